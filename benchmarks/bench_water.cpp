// Time of one water evaluation (set-up for a new temperature, density solve
// and Gibbs energy at a new T, P), of the saturation densities, and of one
// evaluation of the real-gas model, with a count of heap allocations made
// inside the timed loops (there should be none). Run by scripts/bench.sh.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "engine_state.hpp"
#include "properties/real_gas.hpp"
#include "properties/water_eos.hpp"

using namespace thermocore;

namespace {

long allocations = 0;

}  // namespace

void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr double R = 8.31451;
volatile double sink = 0.0;

void set_state(double T, double P_bar) {
    GAS_CONSTANT = R;
    CURRENT_TEMPERATURE = EVAL_TEMPERATURE = T;
    CURRENT_PRESSURE = EVAL_PRESSURE = P_bar;
    CURRENT_RT = R * T;
}

// Runs body(k) for k = 0..rounds-1 and prints the mean time per call.
template <class Body>
void run(const char* what, int rounds, Body body) {
    for (int k = 0; k < rounds / 10; ++k) body(k);  // warm-up
    const long before = allocations;
    const auto t0 = std::chrono::steady_clock::now();
    for (int k = 0; k < rounds; ++k) body(k);
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%-44s %9.3f us per call (%d calls, %ld allocations)\n", what, us / rounds, rounds,
                allocations - before);
}

// States cycled through so that every call starts at a new T and P.
constexpr int NUM_STATES = 16;
double state_T(int k) { return 280.0 + 20.0 * (k % NUM_STATES); }
double state_P(int k) { return 1.0 + 50.0 * ((k * 7) % NUM_STATES); }  // bar

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 20000;

    run("water: set-up, density solve, Gibbs energy", rounds, [](int k) {
        const double T = state_T(k), P = state_P(k);
        set_state(T, P);
        set_up_water_terms(T);
        EVAL_T_TERMS(1) = 0.0;
        double rho = 1.11 - 0.0004 * T;
        EVALUATE_WATER_EOS(T, 0.1 * P, rho);
        sink = finish_water_gibbs(T) + rho;
    });

    run("water: saturation densities", rounds / 10, [](int k) {
        const double T = state_T(k);
        set_state(T, 1.0);
        set_up_water_terms(T);
        double rho_l, rho_v;
        COMPUTE_SATURATION_DENSITIES(rho_l, rho_v);
        sink = rho_l + rho_v;
    });

    // A gas phase holding all thirteen named gases.
    static const char* const names[NUM_NAMED_GASES] = {" H2O", " CO2", " CH4", " CO", " O2", " H2", " S2",
                                                       " SO2", " COS", " H2S", " N2", " NH3", " Ar"};
    PHASE_FIRST(1) = 1;
    PHASE_LAST_BASIC(1) = NUM_NAMED_GASES;
    for (int i = 1; i <= NUM_NAMED_GASES; ++i) {
        SPECIES_NAMES(i).blank();
        SPECIES_NAMES(i) = names[i - 1];
        STANDARD_G(i) = 0.0;
    }

    run("real gas: 13 gases, below 4999 bar", rounds / 10, [](int k) {
        set_state(300.0 + 60.0 * (k % NUM_STATES), state_P(k) * 5.0);
        EVALUATE_REAL_GAS_MODEL(1);
        sink = GAS_LN_FUGACITY(1) + GAS_PAIR_COEFF(1, 2);
    });

    run("real gas: 13 gases, above 5000 bar", rounds / 10, [](int k) {
        set_state(500.0 + 60.0 * (k % NUM_STATES), 6000.0 + 1000.0 * (k % NUM_STATES));
        EVALUATE_REAL_GAS_MODEL(1);
        sink = GAS_LN_FUGACITY(1) + GAS_PAIR_COEFF(1, 2);
    });
    return 0;
}
