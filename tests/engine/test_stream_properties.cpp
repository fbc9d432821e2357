// Stream properties: TQSTXP and the evaluation before a calculation, on the
// C-O data-file. The expected values come straight from the species'
// Gibbs-energy data: G from the standard-state evaluation, S = -dG/dT and
// Cp = -T d2G/dT2 by central differences, H = G + TS, V = dG/dP, and ideal
// mixing of the gas written out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "calculation/stream_properties.hpp"
#include "engine_state.hpp"
#include "properties/standard_state.hpp"
#include "test_support.hpp"
#include "thermocore.h"

using namespace thermocore;

namespace {

// The values are positions, not just labels: they index option_name, the v array of Props and
// INCOMING_PROPERTY alike, so the order CP, H, S, G, V has to stay the same in all of them.
// Counting starts at 1, which is why option_name opens with an unused empty entry.
enum Prop { CP = 1, H = 2, S = 3, G = 4, V = 5 };
const char* const option_name[] = {"", "CP", "H", "S", "G", "V"};

// Six slots for five properties, so that a Prop value indexes directly; slot 0 stays zero and the
// operators below skip it.
struct Props {
    double v[6] = {};
    double& operator[](int k) { return v[k]; }
    double operator[](int k) const { return v[k]; }
};

// Turns molar values into those of an amount. One factor serves all five, since Cp, H, S, G and V
// each grow in proportion to the amount.
Props operator*(double f, const Props& a) {
    Props r;
    for (int k = 1; k <= 5; ++k) r[k] = f * a[k];
    return r;
}
Props operator+(const Props& a, const Props& b) {
    Props r;
    for (int k = 1; k <= 5; ++k) r[k] = a[k] + b[k];
    return r;
}

// G (J/mol) of species sp from its standard-state data at T (K) and P (bar).
double gibbs(int32_t sp, double T, double P) {
    // The evaluation reads its conditions from globals, so they are saved here and put back before
    // returning. Without that, working out an expected value would itself disturb the conditions
    // that the tests compare after TQSTXP. CURRENT_RT is kept too, although it is not assigned
    // here.
    const double t0 = CURRENT_TEMPERATURE, p0 = CURRENT_PRESSURE, rt0 = CURRENT_RT;
    const double et0 = EVAL_TEMPERATURE, ep0 = EVAL_PRESSURE;
    CURRENT_TEMPERATURE = EVAL_TEMPERATURE = T;
    CURRENT_PRESSURE = EVAL_PRESSURE = P;
    EVALUATE_STANDARD_PROPERTIES(0, sp, sp);
    // STANDARD_G is dimensionless (G/RT), hence the factor R T at the same T that was just
    // evaluated.
    const double g = STANDARD_G(sp) * GAS_CONSTANT * T;
    CURRENT_TEMPERATURE = t0;
    CURRENT_PRESSURE = p0;
    CURRENT_RT = rt0;
    EVAL_TEMPERATURE = et0;
    EVAL_PRESSURE = ep0;
    return g;
}

// Molar Cp, H, S, G, V (J/K, J, J/K, J, dm3) of a pure condensed species.
Props condensed(int32_t sp, double T, double P) {
    // Steps of the central differences: half a kelvin, and a thousandth of the pressure, so 0.003
    // bar at 3 bar. The relative pressure step keeps P - dp above zero at low pressures.
    const double h = 0.5, dp = 1e-3 * P;
    // Three values of G, at T - 0.5, T and T + 0.5, serve both the first and the second
    // derivative.
    const double g0 = gibbs(sp, T, P), gp = gibbs(sp, T + h, P), gm = gibbs(sp, T - h, P);
    Props r;
    r[G] = g0;
    r[S] = -(gp - gm) / (2 * h);
    r[H] = g0 + T * r[S];
    // The second difference subtracts nearly equal numbers, divides by 0.25 and multiplies by T,
    // so rounding in G is magnified far more than in S. This is why expect_props allows Cp a wider
    // tolerance.
    r[CP] = -T * (gp - 2 * g0 + gm) / (h * h);
    // 1 J/bar is 1e-5 m3, that is 0.01 dm3.
    r[V] = 0.01 * (gibbs(sp, T, P + dp) - gibbs(sp, T, P - dp)) / (2 * dp);  // J/bar to dm3
    return r;
}

// Contribution of an ideal-gas constituent of mole fraction x at T and P:
// its data at 1 bar plus RT ln(xP).
Props ideal_gas(int32_t sp, double x, double T, double P) {
    // Taken at 1 bar so that the stream's pressure enters only once, through ln(xP). H and Cp need
    // no correction: the terms added to G and to T S cancel in H. With x = 0.25 and P = 2, ln(0.5)
    // = -0.693, so G falls by 0.693 RT and S rises by 0.693 R.
    Props r = condensed(sp, T, 1.0);
    const double R = GAS_CONSTANT;
    r[G] += R * T * std::log(x * P);
    r[S] -= R * std::log(x * P);
    // Replaces the volume from the pressure difference by the ideal-gas one; at 1500 K and 2 bar
    // that is about 62.4 dm3 per mole.
    r[V] = 0.01 * R * T / P;
    return r;
}

// Here and in the helpers below, err starts at -7 so that a call which never sets it cannot pass
// for a success. The array holds temperature first, then pressure.
int32_t sttp(const std::string& name, double t, double p) {
    double vals[2] = {t, p};
    int32_t err = -7;
    TQSTTP(name.data(), static_cast<int64_t>(name.size()), vals, &err);
    return err;
}

// Adds amount of a constituent to a stream; returns its species index.
int32_t stca(const std::string& name, int32_t phase, int32_t constituent, double amount) {
    int32_t err = -7;
    TQSTCA(name.data(), static_cast<int64_t>(name.size()), &phase, &constituent, &amount, &err);
    EXPECT_EQ(err, 0) << name;
    // The newest entry sits at CONDITION_COUNT, so the species index must be read before anything
    // else is added.
    return INCOMING_SPECIES(CONDITION_COUNT);
}

double stxp(const std::string& name, const std::string& option, int32_t& err) {
    double value = -123.0;
    err = -7;
    TQSTXP(name.data(), static_cast<int64_t>(name.size()), option.data(), static_cast<int64_t>(option.size()),
           &value, &err);
    return value;
}

int32_t csu(const std::string& option, const std::string& unit) {
    int32_t err = -7;
    TQCSU(option.data(), static_cast<int64_t>(option.size()), unit.data(), static_cast<int64_t>(unit.size()), &err);
    return err;
}

int32_t conf_s(int32_t f) {
    int32_t b = 0, c = 0, err = -7;
    TQCONF("S", 1, &f, &b, &c, &err);
    return err;
}

int32_t phase_index(const std::string& name) {
    int32_t p = 0, err = -7;
    TQINP(name.data(), static_cast<int64_t>(name.size()), &p, &err);
    EXPECT_EQ(err, 0) << name;
    return p;
}

int32_t constituent_index(const std::string& name, int32_t phase) {
    int32_t c = 0, err = -7;
    TQINPC(name.data(), static_cast<int64_t>(name.size()), &phase, &c, &err);
    EXPECT_EQ(err, 0) << name;
    return c;
}

// Asks TQSTXP for the five properties one by one. The tolerance is relative, but never tighter
// than for a value of 1: a wanted H of -250000 may be off by 0.25, a wanted 0.3 by 1e-6.
void expect_props(const std::string& stream, const Props& want, double cp_tol = 1e-4) {
    for (int k = CP; k <= V; ++k) {
        int32_t err = 0;
        const double got = stxp(stream, option_name[k], err);
        if (err == -1) GTEST_SKIP() << MESSAGE_LINES(1).text();
        ASSERT_EQ(err, 0) << option_name[k];
        const double tol = (k == CP ? cp_tol : 1e-6) * std::max(1.0, std::abs(want[k]));
        EXPECT_NEAR(got, want[k], tol) << stream << " " << option_name[k];
    }
}

// Loads the data-file afresh for each test and looks up indices by name. These are phase and
// constituent numbers as a caller counts them; the species index that the expected values need
// comes from stca.
class StreamProperties : public ::testing::Test {
protected:
    void SetUp() override {
        const int32_t err = test_support::load_datafile("CO.dat");
        if (err != 0) GTEST_SKIP() << "CO.dat not loaded (error " << err << ")";
        gas = phase_index("gas_ideal");
        graphite = phase_index("C_Graphite(s)");
        co = constituent_index("CO", gas);
        co2 = constituent_index("CO2", gas);
        // The calculation's own conditions differ from every stream's.
        CURRENT_TEMPERATURE = EVAL_TEMPERATURE = 1000.0;
        CURRENT_PRESSURE = EVAL_PRESSURE = 1.0;
        // Has to agree with the 1000 K set above, because the first test checks that TQSTXP leaves
        // this product unchanged too.
        CURRENT_RT = GAS_CONSTANT * 1000.0;
    }
    int32_t gas = 0, graphite = 0, co = 0, co2 = 0;
};

TEST_F(StreamProperties, PureStoichiometricSpeciesAtTheStreamsConditions) {
    ASSERT_EQ(sttp("solid", 1200.0, 3.0), 0);
    const int32_t sp = stca("solid", graphite, 1, 2.0);
    // Zeroes RESULTS_STATE as well as remembering the zero, so the 2 found afterwards must have
    // been written during the calls in between.
    const int32_t results_before = RESULTS_STATE = 0;
    expect_props("solid", 2.0 * condensed(sp, 1200.0, 3.0));

    // The caller's conditions and amounts are as they were.
    EXPECT_EQ(CURRENT_TEMPERATURE, 1000.0);
    EXPECT_EQ(CURRENT_PRESSURE, 1.0);
    EXPECT_EQ(EVAL_TEMPERATURE, 1000.0);
    EXPECT_EQ(EVAL_PRESSURE, 1.0);
    EXPECT_DOUBLE_EQ(CURRENT_RT, GAS_CONSTANT * 1000.0);
    EXPECT_EQ(INCOMING_AMOUNT(CONDITION_COUNT, 1), 2.0);
    EXPECT_NE(RESULTS_STATE, results_before);
    EXPECT_EQ(RESULTS_STATE, 2);
}

TEST_F(StreamProperties, GasMixtureIncludesIdealMixing) {
    const double T = 1500.0, P = 2.0;
    ASSERT_EQ(sttp("flue", T, P), 0);
    const int32_t s_co = stca("flue", gas, co, 1.0);
    const int32_t s_co2 = stca("flue", gas, co2, 3.0);
    // One mole of CO and three of CO2 give the fractions 1/4 and 3/4; each molar contribution is
    // then weighted by its own amount.
    const Props want = 1.0 * ideal_gas(s_co, 0.25, T, P) + 3.0 * ideal_gas(s_co2, 0.75, T, P);
    expect_props("flue", want);
}

TEST_F(StreamProperties, StreamsAreEvaluatedApartAndTogether) {
    ASSERT_EQ(sttp("gas", 900.0, 0.5), 0);
    ASSERT_EQ(sttp("solid", 1300.0, 1.0), 0);
    const int32_t s_co = stca("gas", gas, co, 2.0);
    const int32_t s_c = stca("solid", graphite, 1, 1.5);
    const Props a = 2.0 * ideal_gas(s_co, 1.0, 900.0, 0.5);
    const Props b = 1.5 * condensed(s_c, 1300.0, 1.0);
    expect_props("gas", a);
    expect_props("solid", b);

    // Before a calculation all streams are summed in internal units, and every
    // entry carries its stream's conditions.
    double scratch = 0.0;
    int32_t err = -7;
    // Option 0 with blank names leaves the results in INCOMING_PROPERTY; scratch only fills the
    // argument and is not checked.
    PREPARE_STREAM_PROPERTIES(0, " ", " ", scratch, err);
    ASSERT_EQ(err, 0);
    const Props sum = a + b;
    for (int k = CP; k <= V; ++k)
        EXPECT_NEAR(INCOMING_PROPERTY(k), sum[k], (k == CP ? 1e-4 : 1e-6) * std::max(1.0, std::abs(sum[k]))) << k;
    EXPECT_EQ(ENTRY_TEMPERATURE(1), 900.0);
    EXPECT_EQ(ENTRY_PRESSURE(1), 0.5);
    EXPECT_EQ(ENTRY_TEMPERATURE(2), 1300.0);
    EXPECT_EQ(ENTRY_PRESSURE(2), 1.0);
}

TEST_F(StreamProperties, ValuesInTheCurrentUnits) {
    ASSERT_EQ(sttp("flue", 1500.0, 2.0), 0);
    stca("flue", gas, co, 1.0);
    stca("flue", gas, co2, 1.0);
    Props si;
    for (int k = CP; k <= V; ++k) {
        int32_t err = 0;
        si[k] = stxp("flue", option_name[k], err);
        ASSERT_EQ(err, 0);
    }
    ASSERT_EQ(csu("ENERGY", "cal"), 0);
    ASSERT_EQ(csu("TEMPERATURE", "F"), 0);
    ASSERT_EQ(csu("VOLUME", "cm3"), 0);
    ASSERT_EQ(csu("PRESSURE", "atm"), 0);
    // A Fahrenheit degree is 1/1.8 K, so Cp and S are divided by 4.184 and by 1.8, giving a factor
    // of about 0.1328, while H and G change with the energy unit alone. The switch to atm must
    // change nothing, since the stream's conditions were stored before it.
    const double per_degree = 1.0 / (4.184 * 1.8);
    const double factor[] = {0, per_degree, 1.0 / 4.184, per_degree, 1.0 / 4.184, 1000.0};
    for (int k = CP; k <= V; ++k) {
        int32_t err = 0;
        const double got = stxp("flue", option_name[k], err);
        ASSERT_EQ(err, 0);
        EXPECT_NEAR(got, si[k] * factor[k], 1e-9 * std::abs(si[k] * factor[k])) << option_name[k];
    }
}

TEST_F(StreamProperties, SwitchAndSourceDecideTheEvaluationBeforeACalculation) {
    struct Case {
        const char* what;
        int32_t switch_value;
        bool setc_entries;
        bool empty_table;
        bool written;
    };
    const Case cases[] = {
        {"switch on", 1, false, false, true},
        {"switch off", 0, false, false, false},
        {"TQSETC entries", 1, true, false, false},
        {"empty table", 1, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t cleared = -7;
        // A blank name clears the streams, so no case inherits entries from the one before; the
        // TQSETC case in particular needs an empty table.
        TQSTRM(" ", 1, &cleared);
        ASSERT_EQ(conf_s(c.switch_value), 0);
        if (c.setc_entries) {
            int32_t p = graphite, ci = 1, n = 0, err = -7;
            double v = 1.0;
            TQSETC("IA", 2, &p, &ci, &v, &n, &err);
            ASSERT_EQ(err, 0);
        } else {
            ASSERT_EQ(sttp("feed", 1200.0, 1.0), 0);
            if (!c.empty_table) stca("feed", graphite, 1, 1.0);
        }
        // The marker -5 shows whether the evaluation wrote anything: a skipped one must return no
        // error and leave all five values untouched.
        INCOMING_PROPERTY.fill(-5.0);
        double scratch = 0.0;
        int32_t err = -7;
        PREPARE_STREAM_PROPERTIES(0, " ", " ", scratch, err);
        EXPECT_EQ(err, 0);
        if (c.written)
            EXPECT_NE(INCOMING_PROPERTY(H), -5.0);
        else
            for (int k = CP; k <= V; ++k) EXPECT_EQ(INCOMING_PROPERTY(k), -5.0) << k;
    }
}

TEST_F(StreamProperties, Refusals) {
    struct Case {
        const char* what;
        std::string name, option;
        int32_t err;
        double value;  // the answer when err is 0
    };
    ASSERT_EQ(sttp("empty", 1000.0, 1.0), 0);
    ASSERT_EQ(sttp("feed", 1000.0, 1.0), 0);
    stca("feed", graphite, 1, 1.0);
    // The bad condition is reported here, yet the stream is still expected to accept a
    // constituent, and TQSTXP must then repeat the same error. The zero temperature below works
    // alike with 510.
    EXPECT_EQ(sttp("vacuum", 1000.0, 0.0), 509);
    stca("vacuum", graphite, 1, 1.0);
    EXPECT_EQ(sttp("frozen", 0.0, 1.0), 510);
    stca("frozen", graphite, 1, 1.0);
    const Case cases[] = {
        {"no such stream", "nowhere", "H", 202, 0},
        {"option not in the table", "feed", "X", 201, 0},
        {"stream without constituents", "empty", "H", 0, 0.0},
        {"pressure not above zero", "vacuum", "H", 509, 0},
        {"temperature not above zero", "frozen", "G", 510, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t err = 0;
        const double value = stxp(c.name, c.option, err);
        EXPECT_EQ(err, c.err);
        if (c.err == 0) {
            EXPECT_EQ(value, c.value);
        }
    }
    int32_t err = 0;
    stxp("nowhere", "H", err);
    EXPECT_EQ(std::string(MESSAGE_LINES(1).text()).find("nowhere") != std::string::npos, true);
    // Read directly after the failing call, while the message and routine name still belong to it.
    EXPECT_EQ(CURRENT_ROUTINE.text(), "TQSTXP");

    // Entries of TQSETC are no stream: the one slot of that mode answers 0.
    int32_t e2 = 0;
    TQSTRM(" ", 1, &e2);
    int32_t p = graphite, ci = 1, n = 0;
    double v = 1.0;
    TQSETC("IA", 2, &p, &ci, &v, &n, &e2);
    ASSERT_EQ(e2, 0);
    // The name left in slot 1 reaches that slot.
    const double value = stxp("empty", "H", err);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(value, 0.0);

    // Without a data-file.
    TQAHS(&e2);
    // The expected 104 rather than 202 shows that the missing data-file is reported ahead of the
    // stream name.
    stxp("feed", "H", err);
    EXPECT_EQ(err, 104);
}

}  // namespace
