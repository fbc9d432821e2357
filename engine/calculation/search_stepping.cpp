// Search engine shared by target searches and phase maps: files trials,
// keeps the best trial on each side of zero with a snapshot of the
// equilibrium found there, chooses the next trial and interpolates the final
// answer between the two kept sides.
#include <algorithm>
#include <cmath>

#include "calculation/calculation.hpp"
#include "calculation/calculation_control.hpp"
#include "calculation/targets.hpp"
#include "models/models.hpp"
#include "properties/standard_state.hpp"

namespace thermocore {

namespace {

// Stored as a residual for a trial that gave no usable result. It is negative, so sign tests alone
// take it for a real negative residual; the code compares with this exact value wherever that
// would matter.
constexpr double failed = -1e6;             // minimisation failed or no residual
constexpr double ln_floor = -172.693881974553;  // ln 1e-75, the engine's clip

// The equilibrium at one kept side.
struct SideSnapshot {
    FArray1<double, 1, NSP> amount;          // SPECIES_AMOUNT
    FArray1<double, 1, NSP> activity;        // x * phase activity, or ln a of a stoichiometric species
    FArray1<double, 1, MAX_PHASES> phase_activity;
    FArray1<double, 1, MAX_CONDITIONS> incoming_used;
};
// These two snapshots outlive the calls: INIT_TARGET_SEARCH fills them while a trial's results are
// still in the shared arrays, and ESTIMATE_TARGET_VALUE mixes them at the end of the search. One
// set serves one search at a time.
SideSnapshot negative_side;
SideSnapshot positive_side;

// The lowest bit decides, so both 1 and the -1 stored in this engine's flags count as true, while
// 0 and 2 count as false.
bool is_true(int32_t v) { return (v & 1) != 0; }

// Phases whose presence differs between the two kept sides (none without phases).
int32_t status_changes() {
    if (LAST_PHASE_INDEX < FIRST_PHASE_INDEX) return 0;
    return COUNT_STATUS_CHANGES(PHASE_PRESENT_NEGATIVE, PHASE_PRESENT_POSITIVE);
}

// std::clamp requires its lower bound not to exceed the upper one, so the two limits are sorted
// before use.
double clip(double v) { return std::clamp(v, std::min(SEARCH_LOW, SEARCH_HIGH), std::max(SEARCH_LOW, SEARCH_HIGH)); }

// The exact comparison works because clip returns the limit itself, unrounded, for a value outside
// the range.
bool on_limit(double v) { return v == SEARCH_LOW || v == SEARCH_HIGH; }

// A residual held at plus or minus 172.69, or set to 1e6, still shows a sign but no slope, so it
// must not enter an interpolation. The value -1e6 passes this test and has to be excluded
// separately.
bool finite_residual(double r) { return std::fabs(r) != -ln_floor && r != 1e6; }

void take_snapshot(SideSnapshot& snap, FArray1<int32_t, 1, MAX_PHASES>& present) {
    const int32_t first = std::max(FIRST_PHASE_INDEX, 1);
    const int32_t last = std::min(LAST_PHASE_INDEX, MAX_PHASES);
    for (int32_t p = first; p <= last; ++p) present(p) = PHASE_PRESENT(p);
    const int32_t nsol = std::min(NUM_SOLUTION_PHASES, MAX_SOLUTION_PHASES);
    for (int32_t p = first; p <= nsol; ++p) {
        snap.phase_activity(p) = PHASE_ACTIVITY(p);
        for (int32_t j = PHASE_FIRST(p); j <= PHASE_END(p); ++j) {
            snap.amount(j) = SPECIES_AMOUNT(j);
            // The product keeps information on an absent phase whose activity is below 1.
            // ESTIMATE_TARGET_VALUE mixes these products and then divides by their sum to get mole
            // fractions again.
            snap.activity(j) = MOLE_FRACTION(j) * PHASE_ACTIVITY(p);
        }
    }
    for (int32_t p = std::max(nsol + 1, first); p <= last; ++p) {
        const int32_t s = PURE_PHASE_SPECIES(p);
        if (s < 1 || s > NSP) continue;
        snap.amount(s) = SPECIES_AMOUNT(s);
        snap.activity(s) = SPECIES_DRIVING_FORCE(s);
    }
    // The amounts are saved under the same two conditions under which STEP_TARGET_SEARCH calls
    // same_searched_amounts; in other searches incoming_used keeps older values and must not be
    // read.
    if (TARGET_VARIABLE == TARGET_VARIABLE_AMOUNT && TARGET_KIND == TARGET_KIND_MAP_LOCATING) {
        const int32_t n = std::min(CONDITION_COUNT, MAX_CONDITIONS);
        for (int32_t i = 1; i <= n; ++i) snap.incoming_used(i) = INCOMING_AMOUNT_USED(i);
    }
}

// Every searched entry used the same amount at both kept sides.
bool same_searched_amounts() {
    const int32_t n = std::min(CONDITION_COUNT, MAX_CONDITIONS);
    for (int32_t i = 1; i <= n; ++i) {
        if (INCOMING_KIND(i) != INCOMING_KIND_AMOUNT || INCOMING_SEARCH_DELTA(i) == 0.0) continue;
        const double a = negative_side.incoming_used(i);
        const double b = positive_side.incoming_used(i);
        // The tolerance is relative to the larger amount: 1.0 and 1.00000004 differ by 4e-8 and
        // count as equal, while 1.0 and 1.0000001 do not. With no searched entry at all the result
        // is true.
        if (std::fabs(a - b) > 5e-8 * std::max(std::fabs(a), std::fabs(b))) return false;
    }
    return true;
}

// Outcome of choosing the next trial in slot 3.
struct StepOutcome {
    double trial = 0.0;
    int32_t state = 0;      // 0 converged, > 0 failure, < 0 continue
    bool ended = false;     // converged or failed: no further trial
    bool jumped = false;    // sent to a range limit this call
};

// The search ends here with this state (0 converged, > 0 failed).
void end_search(StepOutcome& out, int32_t state) {
    out.state = state;
    out.ended = true;
}

// A range limit as the next trial, once: when it was tried already the
// search ends with state 11.
void try_limit(StepOutcome& out, int32_t& tried, double limit) {
    // The flag is 0 before the limit is used and -1 after, so a second request for the same limit
    // ends the search instead of repeating the trial.
    if (tried) {
        end_search(out, 11);
        return;
    }
    tried = -1;
    out.trial = limit;
}

// A trial at or past the range limit that is also the end of the points
// tried: the opposite limit once, and state 11 (nothing left) or the given
// state (both limits jumped to) after that.
void jump_to_opposite_limit(StepOutcome& out, bool nothing_left, int32_t state, double limit, double& bracket) {
    if (nothing_left) {
        end_search(out, 11);
    } else if (LIMIT_JUMPS == 2) {
        end_search(out, state);
    } else {
        LIMIT_JUMPS = 2;
        out.trial = limit;
        bracket = limit;
        out.jumped = true;
    }
}

// One side still empty: the lower limit first, then the upper one, then 11.
void jump_to_limit(StepOutcome& out) {
    // The counter is shared with jump_to_opposite_limit, which sets it straight to 2. After such a
    // jump a request here ends the search with state 11, which prevents the trials from swinging
    // between the limits without end.
    if (LIMIT_JUMPS >= 2) {
        end_search(out, 11);
        return;
    }
    ++LIMIT_JUMPS;
    out.jumped = true;
    if (LIMIT_JUMPS == 1) {
        out.trial = SEARCH_LOW;
        BRACKET_LOW = SEARCH_LOW;
    } else {
        out.trial = SEARCH_HIGH;
        BRACKET_HIGH = SEARCH_HIGH;
    }
}

// Keeps a trial within the permitted range and the current bracket.
void apply_range_limits(StepOutcome& out, double K, double J) {
    const double L = SEARCH_LOW, H = SEARCH_HIGH;
    double& t = out.trial;
    if (t <= K && K == L) {
        // K equal to L means that the lower limit has been evaluated already, so a trial there or
        // beyond brings nothing new. With L = 300, H = 2000 and K = 300, a proposed 250 becomes
        // 2000, and a later repeat ends with state 12. The upper limit mirrors this with state 13.
        jump_to_opposite_limit(out, HIGH_LIMIT_TRIED || t == K, 12, H, BRACKET_HIGH);
        return;
    }
    if (t >= J && J == H) {
        jump_to_opposite_limit(out, LOW_LIMIT_TRIED || t == J, 13, L, BRACKET_LOW);
        return;
    }
    if (t < L && BRACKET_LOW == L) {
        try_limit(out, LOW_LIMIT_TRIED, L);
        if (out.ended) return;
    } else if (t > H && BRACKET_HIGH == H) {
        try_limit(out, HIGH_LIMIT_TRIED, H);
        if (out.ended) return;
    } else if (t < BRACKET_LOW) {
        // A trial outside a narrowed bracket is pulled halfway back and the bracket edge follows
        // it. With K = 500, BRACKET_LOW = 400 and a proposed 350, both the trial and the new edge
        // become 450. This shrinking is what lets STEP_TARGET_SEARCH notice an exhausted one-sided
        // bracket.
        t = 0.5 * (K + BRACKET_LOW);
        BRACKET_LOW = t;
    } else if (t > BRACKET_HIGH) {
        t = 0.5 * (J + BRACKET_HIGH);
        BRACKET_HIGH = t;
    }
    // A zero product means that one side is still empty, since a filed residual is never exactly
    // zero. Once limit jumps have begun, the trial chosen above is then dropped in favour of the
    // next limit or of state 11.
    if (LIMIT_JUMPS != 0 && NEGATIVE_RESIDUAL * POSITIVE_RESIDUAL == 0.0) jump_to_limit(out);
}

// Fraction of the bracket a trial must keep from each end.
double bracket_margin(double Fn, double Fp, double half_range, double width) {
    // The order of these tests matters, since the first match wins. For a target kind beyond
    // TARGET_KIND_SYSTEM_LAST, residuals of -0.5 and 0.5 give 0.1, and -5 and 0.5 give 0.5, which
    // amounts to bisection near the ends. For the kinds up to it, -0.5 and 0.5 already give 0.01.
    if (Fn > -1e-10 || Fp < 1e-10 ||
        (TARGET_KIND <= TARGET_KIND_SYSTEM_LAST &&
         (Fn > -0.001 || Fp < 0.001 || std::min(-Fn, Fp) > 0.001 * std::max(-Fn, Fp))))
        return 0.01;
    if (Fn < -1.0 || Fp > 1.0) return 0.5;
    if (Fn < -0.01 || Fp > 0.01) return 0.1;
    if (Fn > -0.001 * Fp || Fp < -0.001 * Fn) return 0.5;
    if (!(Fn > -0.01 * Fp) && !(Fp < -0.01 * Fn) && PROBE_STEP > 0.0 && width < half_range) return 0.01;
    return 0.1;
}

// The residual of the middle point is the smallest or largest of the three.
bool middle_is_extreme() {
    // Point 1 stands in for the middle when two points coincide and none lies strictly between the
    // outer ones.
    int32_t mid = 1;
    const double K = std::min({SEARCH_POINT(1), SEARCH_POINT(2), SEARCH_POINT(3)});
    const double J = std::max({SEARCH_POINT(1), SEARCH_POINT(2), SEARCH_POINT(3)});
    for (int32_t i = 1; i <= 3; ++i)
        if (SEARCH_POINT(i) != K && SEARCH_POINT(i) != J) mid = i;
    const double f = SEARCH_RESIDUAL(mid);
    const double lo = std::min({SEARCH_RESIDUAL(1), SEARCH_RESIDUAL(2), SEARCH_RESIDUAL(3)});
    const double hi = std::max({SEARCH_RESIDUAL(1), SEARCH_RESIDUAL(2), SEARCH_RESIDUAL(3)});
    return f == lo || f == hi;
}

// Step 6: all three trials usable.
void step_all_usable(StepOutcome& out, double K, double J) {
    const double L = SEARCH_LOW, H = SEARCH_HIGH;
    const double x1 = SEARCH_POINT(1), x2 = SEARCH_POINT(2), x3 = SEARCH_POINT(3);
    const double F1 = SEARCH_RESIDUAL(1), F2 = SEARCH_RESIDUAL(2), F3 = SEARCH_RESIDUAL(3);
    const double Fn = NEGATIVE_RESIDUAL, Fp = POSITIVE_RESIDUAL;
    const double xn = NEGATIVE_VALUE, xp = POSITIVE_VALUE;
    const double x = x3;

    // The newest residual is practically zero but no trial of opposite sign is known, so a step of
    // one hundredth of the search step is taken across the point to find one. It goes towards an
    // older point of opposite sign if there is one, otherwise away from point 2. Clearing
    // PROBE_STEP makes this happen once per search.
    if (PROBE_STEP != 0.0 && std::fabs(F3) <= 1e-7 && !(Fn < 0.0 && Fp != 0.0)) {
        const double ps = std::fabs(PROBE_STEP);
        auto toward = [&](double target) { return target >= x ? x + ps : x - ps; };
        if (F1 * F3 < 0.0)
            out.trial = toward(x1);
        else if (F3 * F2 < 0.0)
            out.trial = toward(x2);
        else
            out.trial = clip(x2 >= x ? x - ps : x + ps);
        PROBE_STEP = 0.0;
        return;
    }

    const bool inside = K != L && K != H && J != L && J != H;
    if (inside && Fn != 0.0 && Fp != 0.0) {
        // The newest residual lies beyond both older ones although one of them already had its
        // sign, so the last step moved away from zero. The parabola is then switched off and the
        // code below falls back to halving.
        const bool lowest = F3 < F1 && F3 < F2 && F3 < 0.0 && (F1 < 0.0 || F2 < 0.0);
        const bool highest = F3 > F1 && F3 > F2 && F3 > 0.0 && (F1 > 0.0 || F2 > 0.0);
        if (lowest || highest) QUADRATIC_ENABLED = 0;
    }

    // The parabola through the three points has curvature proportional to am. When am is tiny
    // beside an the points lie almost on a line and the divisions below would blow up; the other
    // tests reject coinciding points, equal residuals and clipped residuals for the same reason.
    const double an = (F2 - F1) * (x3 - x2);
    const double am = (x2 - x1) * (F3 - F2) - an;
    const bool quadratic = QUADRATIC_ENABLED && finite_residual(F1) && finite_residual(F2) && finite_residual(F3) &&
                           std::fabs(F3 - F2) > 1e-5 * std::fabs(F2) &&
                           std::min(std::fabs(F2 - F1), std::fabs(F3 - F1)) > 1e-5 * std::fabs(F1) &&
                           std::fabs(x3 - x2) > 1e-10 * std::fabs(x2) &&
                           std::min(std::fabs(x2 - x1), std::fabs(x3 - x1)) > 1e-10 * std::fabs(x1) &&
                           std::fabs(am) > 1e-10 * std::fabs(an);
    if (quadratic) {
        // V is the vertex of the parabola and D the squared distance from it to the roots. For
        // points 1, 2, 4 with residuals -1, 2, 14, an = 6 and am = 6, so V = 0 and D = 16 - 14 =
        // 2, which gives roots at plus and minus 1.41421.
        const double V = 0.5 * (x2 + (x1 * (x2 - x1) * (F3 - F2) - an * x3) / am);
        const double D = (x3 - V) * (x3 - V) - (x2 - x1) * F3 * (x3 - x1) * (x3 - x2) / am;
        double t;
        if (D > 0.0) {
            const double s = std::sqrt(D);
            // R and T tell which root lies among the points. In the example above K = 1 and J = 4,
            // so R = 2.414 and T = 2.586; V = 0 is below both, the left root falls outside and the
            // trial is V + s = 1.41421. When both roots are inside or both outside, the vertex is
            // tried instead.
            const double R = std::min(K + s, J), T = std::max(J - s, K);
            if (V < std::min(R, T)) {
                t = V + s;
            } else if (V > std::max(R, T)) {
                t = V - s;
            } else {
                t = V;
                if (V < R || V > T) {
                    if (middle_is_extreme()) {
                        BRACKET_LOW = K;
                        BRACKET_HIGH = J;
                    }
                } else if (Fn < 0.0 && Fp > 0.0) {
                    const int32_t k = std::fabs(F1) <= std::fabs(F2) ? 1 : 2;
                    if (SEARCH_RESIDUAL(k) < 0.0) {
                        NEGATIVE_VALUE = SEARCH_POINT(k);
                        NEGATIVE_RESIDUAL = SEARCH_RESIDUAL(k);
                    } else {
                        POSITIVE_VALUE = SEARCH_POINT(k);
                        POSITIVE_RESIDUAL = SEARCH_RESIDUAL(k);
                    }
                }
            }
        } else {
            // The parabola does not reach zero here. The vertex is the best guess, but while the
            // newest residual is still large the move from x is held to s.
            const double s = std::sqrt(std::fabs(D));
            if (std::fabs(F3) > 1e-7) {
                t = std::clamp(V, x - s, x + s);
                if (middle_is_extreme()) {
                    BRACKET_LOW = std::min(K, t);
                    BRACKET_HIGH = std::max(J, t);
                }
            } else {
                t = V;
            }
        }
        if (NEGATIVE_RESIDUAL * POSITIVE_RESIDUAL != 0.0) {
            // The kept sides are read again instead of using Fn and Fp, because the branch above
            // may have replaced one of them.
            const double an_ = NEGATIVE_RESIDUAL, ap_ = POSITIVE_RESIDUAL;
            const double bn = NEGATIVE_VALUE, bp = POSITIVE_VALUE;
            const double lo = std::min(bn, bp), hi = std::max(bn, bp);
            if (t < lo || t > hi) {
                // A trial outside the kept values is replaced by linear interpolation: with -1 at
                // 1000 and 3 at 1100 it becomes 1025. If that practically repeats the newest
                // point, a position 1 % in from the negative side is taken.
                t = bn - an_ * (bn - bp) / (an_ - ap_);
                if (std::fabs(t - clip(x)) < 0.01 * std::fabs(t)) t = bn + 0.01 * (bp - bn);
            } else if (t == lo) {
                t = lo + 0.01 * (hi - lo);
            } else if (t == hi) {
                t = hi - 0.01 * (hi - lo);
            } else {
                const double u = bracket_margin(an_, ap_, 0.5 * (H - L), hi - lo);
                // z compares the distances to the two ends and holds whichever end is higher. With
                // bn = 1000, bp = 1100 and u = 0.1, a trial of 1005 has z = 0.053 and moves to
                // 1010, and 1095 has z = 19 and moves to 1090. A trial equal to bp was shifted
                // above, so the divisor is not zero.
                const double z = (t - bn) / (bp - t);
                if (z < u)
                    t = bn + u * (bp - bn);
                else if (z * u > 1.0)
                    t = bp + u * (bn - bp);
            }
        }
        out.trial = t;
        return;
    }

    if (Fn < 0.0 && Fp > 0.0) {
        out.trial = 0.5 * (xn + xp);
        if (std::fabs(xn - xp) < 1e-10 * std::fabs(xp)) {
            end_search(out, 0);
            // An ended search does not copy out.trial in STEP_TARGET_SEARCH, so the converged
            // midpoint has to be stored here.
            SEARCH_VALUE = out.trial;
            return;
        }
        // Halving stays in force until both residuals are within 0.001 of zero; then the parabola
        // may be used again.
        if (K > L && J < H) QUADRATIC_ENABLED = (Fn > -0.001 && Fp < 0.001) ? -1 : 0;
        return;
    }

    // No proper bracket: try the range limits, lower one first.
    if (!LOW_LIMIT_TRIED && K != L) {
        out.trial = L;
        BRACKET_LOW = L;
        LOW_LIMIT_TRIED = -1;
    } else if (!HIGH_LIMIT_TRIED) {
        LOW_LIMIT_TRIED = -1;
        out.trial = H;
        BRACKET_HIGH = H;
        HIGH_LIMIT_TRIED = -1;
    } else {
        end_search(out, 11);
    }
}

// Step 9: away from a region where the trials fail.
void escape(StepOutcome& out, double K, double J, bool both_failed) {
    const double L = SEARCH_LOW, H = SEARCH_HIGH, S = SEARCH_STEP;
    if (both_failed && ESCAPE_COUNT == 0) {
        // The first escape goes one step against the search direction, past the points tried: K =
        // 1000 and S = 100 give 900, and a further failure gives 800. If the first value would
        // reach a range limit, the limits are used directly.
        ESCAPE_VALUE = clip(S > 0.0 ? K - S : J - S);
        if (ESCAPE_VALUE > L && ESCAPE_VALUE < H) {
            out.trial = ESCAPE_VALUE;
            // Both kept values become point 1, and update_memory then copies it into the two older
            // slots. The equal values are not taken for convergence, because the negative residual
            // is still the failure value.
            NEGATIVE_VALUE = POSITIVE_VALUE = SEARCH_POINT(1);
            ESCAPE_COUNT = 1;
            return;
        }
        ESCAPE_COUNT = 2;
    } else if (both_failed && ESCAPE_COUNT == 1) {
        out.trial = clip(ESCAPE_VALUE - S);
        ESCAPE_COUNT = 2;
        return;
    }
    // The opposite limit of the one the points reached; the upper one first.
    const double x = SEARCH_POINT(3), p1 = SEARCH_POINT(1);
    if (x != L && p1 != L && (x == H || p1 == H))
        try_limit(out, LOW_LIMIT_TRIED, L);
    else
        try_limit(out, HIGH_LIMIT_TRIED, H);
}

// Step 7: one of the three trials failed.
void step_with_failure(StepOutcome& out, double K, double J) {
    const double Fn = NEGATIVE_RESIDUAL, Fp = POSITIVE_RESIDUAL;
    if (Fn == failed && Fp == failed) {
        escape(out, K, J, true);
        return;
    }
    auto bad = [](int32_t i) { return SEARCH_RESIDUAL(i) == failed; };
    int32_t odd;
    // The odd point is the one whose success or failure differs from the other two: if only point
    // 1 failed, bad(1) differs from bad(2) and bad(3), so it is 1.
    if (bad(1) == bad(2))
        odd = 3;
    else
        odd = bad(1) != bad(3) ? 1 : 2;
    const int32_t a = odd == 1 ? 2 : 1;
    const int32_t b = odd == 3 ? 2 : 3;
    const double xo = SEARCH_POINT(odd);
    for (int32_t o : {a, b}) {
        // A failed and a usable trial this close together mark the edge of the failing region, and
        // no further trial could separate them, so the search ends as converged.
        if (std::fabs(xo - SEARCH_POINT(o)) <= 1e-6 * std::fabs(xo)) {
            end_search(out, 0);
            return;
        }
    }
    const int32_t nearer = std::fabs(xo - SEARCH_POINT(a)) <= std::fabs(xo - SEARCH_POINT(b)) ? a : b;
    const double lo_b = std::min(BRACKET_LOW, BRACKET_HIGH), hi_b = std::max(BRACKET_LOW, BRACKET_HIGH);
    const double fallback = std::clamp(0.5 * (xo + SEARCH_POINT(nearer)), lo_b, hi_b);
    if (odd == 3 || bad(3)) {
        out.trial = fallback;
        return;
    }
    // The odd point failed; p (the other of points 1 and 2) and point 3 are usable.
    const int32_t p = a;
    const double xp_ = SEARCH_POINT(p), Fp_ = SEARCH_RESIDUAL(p);
    const double x3 = SEARCH_POINT(3), F3 = SEARCH_RESIDUAL(3);
    if (std::fabs(Fp_ - F3) > 1e-5 * std::fabs(F3)) {
        // This is the secant through the two usable points. With -2 at 1000, -1 at 1050 and a
        // failure at 1100 it gives 1100, back in the failing region, so the midpoint 1075 is tried
        // instead. With -1 and -2 it gives 950, away from the failure, and is used as long as the
        // bracket allows it.
        const double g = std::clamp(xp_ - Fp_ * (xp_ - x3) / (Fp_ - F3), lo_b, hi_b);
        if (Fn != failed && Fp != failed) {
            out.trial = g;
            return;
        }
        const bool odd_largest = xo >= J;
        if ((odd_largest && g < K) || (!odd_largest && g > J)) {
            out.trial = g;
            return;
        }
        if (odd_largest)
            BRACKET_LOW = std::min(xp_, x3);
        else
            BRACKET_HIGH = std::max(xp_, x3);
        out.trial = fallback;
        return;
    }
    if (Fp_ < 0.0 || std::fabs(NEGATIVE_VALUE - POSITIVE_VALUE) > 1e-6 * std::fabs(POSITIVE_VALUE)) {
        out.trial = fallback;
        return;
    }
    escape(out, K, J, false);
}

// Step 10: which older point the newest trial replaces.
void update_memory(int32_t count) {
    // With both sides filled, the older points are the kept sides themselves, so the next step
    // interpolates across the bracket. A side holding the failure value counts as filled too.
    if (NEGATIVE_RESIDUAL < 0.0 && POSITIVE_RESIDUAL != 0.0) {
        SEARCH_POINT(1) = NEGATIVE_VALUE;
        SEARCH_RESIDUAL(1) = NEGATIVE_RESIDUAL;
        SEARCH_POINT(2) = POSITIVE_VALUE;
        SEARCH_RESIDUAL(2) = POSITIVE_RESIDUAL;
        return;
    }
    int32_t k;
    if (std::fabs(SEARCH_RESIDUAL(2)) > std::fabs(SEARCH_RESIDUAL(1)))
        k = 2;
    else if (on_limit(SEARCH_POINT(2)) && !on_limit(SEARCH_POINT(3)))
        k = 1;
    else if (on_limit(SEARCH_POINT(3)))
        k = 2;
    else
        k = 1;
    SEARCH_POINT(k) = SEARCH_POINT(3);
    SEARCH_RESIDUAL(k) = SEARCH_RESIDUAL(3);
    // At step 50 both older residuals become equal. F2 - F1 is then zero at the next step, which
    // rules out the parabola and breaks a search that creeps along one side.
    if (count == 50) SEARCH_RESIDUAL(3 - k) = SEARCH_RESIDUAL(3);
}

}  // namespace

// Files the trial just calculated and must run before STEP_TARGET_SEARCH for the same slot.
// SEARCH_RESIDUAL(slot) and SEARCH_VALUE must be set and the trial's phase results still in place,
// because the snapshots copy them. Slot 1 starts a new search and clears the state of the last
// one.
void INIT_TARGET_SEARCH(int32_t& slot) {
    if (slot == 1) {
        PROBE_STEP = 0.01 * std::fabs(SEARCH_STEP);
        LIMIT_JUMPS = 0;
        ESCAPE_COUNT = 0;
        NEGATIVE_RESIDUAL = POSITIVE_RESIDUAL = 0.0;
        NEGATIVE_VALUE = POSITIVE_VALUE = 0.0;
        BRACKET_HIGH = SEARCH_HIGH;
        BRACKET_LOW = SEARCH_LOW;
        QUADRATIC_ENABLED = -1;
        REVERSED_FIRST_STEP = -1;
        LOW_LIMIT_TRIED = HIGH_LIMIT_TRIED = 0;
    }
    if (slot < 1 || slot > 3) return;
    double r = SEARCH_RESIDUAL(slot);
    // A search stalled on one point with a zero residual: force a sign change.
    if (slot == 3 && std::fabs(r) <= 1e-10 && NEGATIVE_RESIDUAL * POSITIVE_RESIDUAL == 0.0 &&
        SEARCH_POINT(1) != 0.0 && SEARCH_POINT(2) != 0.0 && SEARCH_VALUE != 0.0) {
        const double hi = std::max({SEARCH_POINT(1), SEARCH_POINT(2), SEARCH_VALUE});
        const double lo = std::min({SEARCH_POINT(1), SEARCH_POINT(2), SEARCH_VALUE});
        if (std::fabs(hi / lo - 1.0) < 1e-10) r = SEARCH_RESIDUAL(1) > 0.0 ? -std::fabs(r) : std::fabs(r);
    }
    // Zero means an empty side throughout the search, so an exact hit is filed as a tiny positive
    // residual.
    if (r == 0.0) r = 1e-14;
    SEARCH_RESIDUAL(slot) = r;

    // A failure never displaces a real residual but fills whatever side has none, even both. If
    // the first trial fails and the second gives 2.0, the negative side stays failed and the
    // positive side holds 2.0, which brackets the edge of the failing region. In slot 3 a new real
    // residual replaces the old one even when it is further from zero.
    const bool no_real_negative = NEGATIVE_RESIDUAL == 0.0 || NEGATIVE_RESIDUAL == failed;
    if (r <= 0.0 && (r != failed || no_real_negative) &&
        (slot == 3 || r >= NEGATIVE_RESIDUAL || NEGATIVE_RESIDUAL == 0.0)) {
        NEGATIVE_RESIDUAL = r;
        NEGATIVE_VALUE = SEARCH_VALUE;
        take_snapshot(negative_side, PHASE_PRESENT_NEGATIVE);
    }
    if (slot == 2 && POSITIVE_RESIDUAL > 0.0 && POSITIVE_RESIDUAL < r) return;
    if (r >= 0.0 || (r == failed && POSITIVE_RESIDUAL <= 0.0)) {
        POSITIVE_RESIDUAL = r;
        POSITIVE_VALUE = SEARCH_VALUE;
        take_snapshot(positive_side, PHASE_PRESENT_POSITIVE);
    }
}

// Turns the filed trial into the next one: SEARCH_VALUE and slot are set for the caller, and
// CALCULATION_STATE becomes negative to go on, 0 when converged or positive on failure. Slot 1
// takes a plain step, slot 2 a secant or a midpoint, and slot 3 is used from then on.
void STEP_TARGET_SEARCH(int32_t& slot) {
    bool single_change = false;
    if (TARGET_VARIABLE > TARGET_VARIABLE_AMOUNT) {
        // The offset is a mark for one call. It is removed even when the step limit stops the
        // search just below, so that the comparisons with TARGET_VARIABLE_AMOUNT work again.
        TARGET_VARIABLE -= TARGET_VARIABLE_SINGLE_CHANGE;
        single_change = true;
    }
    if (SEARCH_STEP_COUNT >= 99) {
        CALCULATION_STATE = 7;
        return;
    }
    const int32_t count = SEARCH_STEP_COUNT + 1;
    if (slot < 1 || slot > 3) slot = 3;
    const double L = SEARCH_LOW, H = SEARCH_HIGH, S = SEARCH_STEP;
    SEARCH_POINT(slot) = clip(SEARCH_VALUE);

    if (slot == 1) {
        const bool down = TARGET_KIND == TARGET_KIND_PRECIPITATION && SEARCH_RESIDUAL(1) < 0.0;
        REVERSED_FIRST_STEP = down ? -1 : 0;
        SEARCH_VALUE = clip(down ? SEARCH_POINT(1) - S : SEARCH_POINT(1) + S);
        SEARCH_POINT(3) = SEARCH_VALUE - SEARCH_POINT(1);  // the displacement taken
        SEARCH_STEP_COUNT = count;
        slot = 2;
        CALCULATION_STATE = -3;
        return;
    }

    const double Fn = NEGATIVE_RESIDUAL, Fp = POSITIVE_RESIDUAL;
    const double xn = NEGATIVE_VALUE, xp = POSITIVE_VALUE;

    if (slot == 2) {
        const double x1 = SEARCH_POINT(1), x2 = SEARCH_POINT(2);
        const double F1 = SEARCH_RESIDUAL(1), F2 = SEARCH_RESIDUAL(2);
        const double x = SEARCH_VALUE;
        const bool finite = finite_residual(F1) && finite_residual(F2);
        double t;
        // Nearly equal residuals would throw a secant far away, so another full step is taken. Two
        // failures in a row also end up here, their residuals being identical.
        if (std::fabs(F2) * 1e-5 >= std::fabs(F1 - F2)) {
            t = clip(x + S);
        } else if (Fn == failed || Fp == failed) {
            // Point 3 still holds the displacement of the first step, so this goes halfway back:
            // from 1000 to 1100 and then to 1050.
            t = clip(x - 0.5 * SEARCH_POINT(3));
        } else if (!finite) {
            t = 0.5 * (x1 + x2);
        } else if (Fn * Fp != 0.0 && status_changes() > 0) {
            // A phase that appears or vanishes bends the residual curve, which makes a straight
            // line through the two sides unreliable.
            t = 0.5 * (xn + xp);
        } else if (Fn < 0.0 && Fp > 0.0) {
            t = xn + (xp - xn) * Fn / (Fn - Fp);
        } else {
            // The secant may extrapolate, but by no more than one step past the two points. With S
            // = 100, residuals 4 at 1000 and 3 at 1100 point to 1400, and the trial becomes 1200
            // if the range allows it.
            const double g = x1 + (x2 - x1) * F1 / (F1 - F2);
            double a = x1, b = x2;
            if (REVERSED_FIRST_STEP) std::swap(a, b);
            double lo, hi;
            if (S > 0.0) {
                lo = std::max(a - S, L);
                hi = std::min(b + S, H);
            } else {
                lo = std::max(b + S, L);
                hi = std::min(a - S, H);
            }
            if (lo > hi) std::swap(lo, hi);
            t = std::clamp(g, lo, hi);
            // Not back onto a range limit already evaluated.
            if (t == a && on_limit(a)) t = t == lo ? hi : lo;
            if (t == b && on_limit(b)) t = lo;
        }
        SEARCH_VALUE = t;
        SEARCH_STEP_COUNT = count;
        slot = 3;
        CALCULATION_STATE = -3;
        return;
    }

    // Slot 3: every later trial.
    CALCULATION_STATE = 0;
    const double K = std::min({SEARCH_POINT(1), SEARCH_POINT(2), SEARCH_POINT(3)});
    const double J = std::max({SEARCH_POINT(1), SEARCH_POINT(2), SEARCH_POINT(3)});
    const double o = std::fabs(xn - xp), m = std::fabs(xp);
    const bool both_sides = Fn * Fp != 0.0;
    StepOutcome out;
    out.trial = SEARCH_VALUE;

    // An ended search leaves SEARCH_VALUE and the remembered points as they are. Otherwise the
    // newest point, already stored in slot 3, moves into the older slots.
    auto finish = [&](const StepOutcome& r, int32_t continuing) {
        if (r.ended) {
            CALCULATION_STATE = r.state;
            return;
        }
        SEARCH_VALUE = r.trial;
        update_memory(count);
        CALCULATION_STATE = r.jumped ? -1 : continuing;
    };

    // With one side empty and hardly any bracket left, more trials inside it are pointless. For S
    // = 100 and BRACKET_LOW = 1000 this applies below a width of 10, and the range limits are
    // tried next.
    if (!both_sides && (BRACKET_HIGH - BRACKET_LOW) < std::max(0.1 * std::fabs(S), 0.001 * std::fabs(BRACKET_LOW))) {
        SEARCH_STEP_COUNT = count;
        jump_to_limit(out);
        finish(out, -1);
        return;
    }

    // Convergence. A bracket needs a trial on each side: with one side
    // missing its value is a placeholder and proves nothing.
    bool converged = false;
    bool amounts_differ = false;
    if (!both_sides || o == 0.0) {
        converged = both_sides && o == 0.0 && Fn != failed;
    } else if (Fn != failed) {
        if (o < 1e-10) {
            converged = true;
        } else if (TARGET_KIND == TARGET_KIND_FORMATION && TARGET_VALUE > 0.0) {
            converged = o < 1e-8 * m;
        } else if (TARGET_VARIABLE < TARGET_VARIABLE_AMOUNT) {
            converged = !single_change &&
                        ((Fn > -1e-10 && Fp < 1e-10 && Fp != failed) || o < 1e-6 * m);
        } else {
            converged = (Fn > -1e-9 && Fp < 1e-9 && Fp != failed) || o < 1e-7 * m ||
                        (!QUADRATIC_ENABLED && o < 5e-7 * m) || (std::fabs(SEARCH_VALUE) < 1e-4 && o < 1e-5 * m);
        }
    }
    if (!converged && TARGET_VARIABLE == TARGET_VARIABLE_AMOUNT && TARGET_KIND == TARGET_KIND_MAP_LOCATING &&
        ((Fn == failed) != (Fp == failed))) {
        converged = same_searched_amounts();
        amounts_differ = !converged;
    }
    if (converged) {
        SEARCH_STEP_COUNT = count;
        CALCULATION_STATE = 0;
        return;
    }
    if (!amounts_differ || SEARCH_RESIDUAL(3) != failed) SEARCH_STEP_COUNT = count;

    int32_t changes = 0;
    const bool formation_like =
        TARGET_KIND >= TARGET_KIND_MAP && TARGET_KIND <= TARGET_KIND_FORMATION && TARGET_VALUE == 0.0;
    if (!formation_like && Fn != 0.0 && Fn != failed && Fp > 0.0)
        changes = status_changes();
    // The state -2 tells the caller that no phase change was counted between the sides, and -1
    // that there was one; a jump to a range limit also gives -1.
    const int32_t continuing = changes == 0 ? -2 : -1;

    if (changes == 1 || changes == 2) {
        out.trial = 0.5 * (xn + xp);
    } else if (SEARCH_RESIDUAL(1) != failed && SEARCH_RESIDUAL(2) != failed && SEARCH_RESIDUAL(3) != failed) {
        step_all_usable(out, K, J);
    } else {
        step_with_failure(out, K, J);
    }
    if (!out.ended) apply_range_limits(out, K, J);
    finish(out, continuing);
}

void ESTIMATE_TARGET_VALUE() {
    const double Fn = NEGATIVE_RESIDUAL, Fp = POSITIVE_RESIDUAL;
    const double xn = NEGATIVE_VALUE, xp = POSITIVE_VALUE;
    double w;
    // With one side unusable there is nothing to interpolate: the value is the midpoint, while w
    // takes the whole equilibrium from the usable side.
    if (Fn == failed) {
        w = 1.0;
        SEARCH_VALUE = 0.5 * (xn + xp);
    } else if (std::fabs(Fp) == 1e6) {
        w = 0.0;
        SEARCH_VALUE = 0.5 * (xn + xp);
    } else {
        if (TARGET_KIND >= TARGET_KIND_MAP && TARGET_KIND <= TARGET_KIND_PRECIPITATION) {
            if (Fn < ln_floor)
                w = 1.0;
            else if (Fp > -ln_floor)
                w = 0.0;
            else
                w = (std::exp(Fn) - 1.0) / (std::exp(Fn) - std::exp(Fp));
        } else {
            w = Fn / (Fn - Fp);
        }
        SEARCH_VALUE = xn + w * (xp - xn);
    }
    auto mix = [w](double a, double b) { return a + w * (b - a); };

    PREPARE_AND_MINIMISE_AT_TARGET(0);
    EVAL_PRESSURE = CURRENT_PRESSURE;
    EVAL_TEMPERATURE = CURRENT_TEMPERATURE;
    // The phase loop subtracts STANDARD_G, so the standard properties are evaluated first, at the
    // temperature and pressure left by the call above.
    EVALUATE_STANDARD_PROPERTIES(3, 1, NUM_SPECIES);

    const int32_t first = std::max(FIRST_PHASE_INDEX, 1);
    const int32_t last = std::min(LAST_PHASE_INDEX, MAX_PHASES);
    const int32_t nsol = std::min(NUM_SOLUTION_PHASES, MAX_SOLUTION_PHASES);
    const SideSnapshot& a = negative_side;
    const SideSnapshot& b = positive_side;
    for (int32_t p = first; p <= last; ++p) {
        if (!is_true(PHASE_PRESENT(p)) && (is_true(PHASE_PRESENT_NEGATIVE(p)) || is_true(PHASE_PRESENT_POSITIVE(p))))
            PHASE_PRESENT(p) = -1;
        if (p > nsol) {
            const int32_t s = PURE_PHASE_SPECIES(p);
            if (s < 1 || s > NSP) continue;
            if (a.amount(s) > 0.0 || b.amount(s) > 0.0) {
                double n = mix(a.amount(s), b.amount(s));
                // A stoichiometric phase found at one side keeps at least this trace, so mixing
                // cannot round it away. Solution species below 1e-75 are set to zero instead.
                if (n > 0.0) n = std::max(n, 1e-75);
                SPECIES_AMOUNT(s) = n;
                SPECIES_DRIVING_FORCE(s) = 0.0;
            } else if (a.activity(s) == ln_floor || b.activity(s) == ln_floor) {
                SPECIES_DRIVING_FORCE(s) = ln_floor;
            } else {
                SPECIES_DRIVING_FORCE(s) = mix(a.activity(s), b.activity(s));
            }
            continue;
        }
        if (PHASE_CALC_STATUS(p) <= 0) continue;
        const int32_t j0 = PHASE_FIRST(p), j1 = PHASE_END(p);
        double sum = 0.0;
        for (int32_t j = j0; j <= j1; ++j) {
            if (a.amount(j) == 0.0 && b.amount(j) == 0.0) continue;
            double n = mix(a.amount(j), b.amount(j));
            if (n < 1e-75) n = 0.0;
            SPECIES_AMOUNT(j) = n;
            sum += n;
        }
        PHASE_AMOUNT(p) = sum;
        if (sum > 0.0) {
            // A phase with an amount is stable, hence activity 1. Its mole fractions must be set
            // before the potentials are computed from them.
            PHASE_ACTIVITY(p) = 1.0;
            for (int32_t j = j0; j <= j1; ++j) MOLE_FRACTION(j) = SPECIES_AMOUNT(j) / sum;
            COMPUTE_PHASE_POTENTIALS(p, 4);
            for (int32_t j = j0; j <= j1; ++j)
                if (SPECIES_DRIVING_FORCE(j) != ln_floor && SPECIES_AMOUNT(j) > 0.0)
                    SPECIES_DRIVING_FORCE(j) = CHEMICAL_POTENTIAL(j) - STANDARD_G(j);
            continue;
        }
        double xsum = 0.0;
        for (int32_t j = j0; j <= j1; ++j) {
            if (a.activity(j) == 0.0 && b.activity(j) == 0.0) continue;
            MOLE_FRACTION(j) = mix(a.activity(j), b.activity(j));
            xsum += MOLE_FRACTION(j);
        }
        if (!(xsum > 0.0)) {
            PHASE_ACTIVITY(p) = xsum;
            for (int32_t j = j0; j <= j1; ++j) SPECIES_DRIVING_FORCE(j) = ln_floor;
            continue;
        }
        // The mixed products add up to less than 1 for an unstable phase: 0.2 and 0.3 become
        // fractions 0.4 and 0.6. The lost scale returns through the phase activity, whose
        // logarithm is added below.
        for (int32_t j = j0; j <= j1; ++j) MOLE_FRACTION(j) /= xsum;
        double act = mix(a.phase_activity(p), b.phase_activity(p));
        if (std::fabs(act - 1.0) < 1e-14) act = 1.0;
        PHASE_ACTIVITY(p) = act;
        const int32_t first_instance = PHASE_COPY_COUNT(p) > 0 ? PHASE_COPY(p, 1) : 0;
        if (first_instance > 0 && first_instance < p) {
            // A later copy of a phase takes its values from the first one, which the ascending
            // loop has already handled. If the copies start at species 10 and 20, the shift is
            // -10.
            const int32_t shift = PHASE_FIRST(first_instance) - j0;
            for (int32_t j = j0; j <= j1; ++j) SPECIES_DRIVING_FORCE(j) = SPECIES_DRIVING_FORCE(j + shift);
        } else {
            COMPUTE_PHASE_POTENTIALS(p, 4);
            const double ln_act = act > 0.0 ? std::log(act) : ln_floor;
            for (int32_t j = j0; j <= j1; ++j)
                if (MOLE_FRACTION(j) > 0.0 && SPECIES_DRIVING_FORCE(j) != ln_floor)
                    SPECIES_DRIVING_FORCE(j) = CHEMICAL_POTENTIAL(j) + ln_act - STANDARD_G(j);
        }
    }

    // These terms are added after the phase loop, because that loop overwrites the values. An
    // entry at the floor stays there, so it can still be recognised by exact comparison.
    for (int32_t i = 1; i <= ACTIVITY_TERM_COUNT; ++i) {
        const int32_t s = ACTIVITY_TERM_SPECIES(i);
        if (s < 1 || s > NSP) continue;
        if (SPECIES_DRIVING_FORCE(s) != ln_floor)
            SPECIES_DRIVING_FORCE(s) += ACTIVITY_TERM_A(s) / CURRENT_TEMPERATURE + ACTIVITY_TERM_B(s);
    }

    CURRENT_PRESSURE = EVAL_PRESSURE;
    CURRENT_TEMPERATURE = EVAL_TEMPERATURE;
    if (TARGET_VARIABLE == TARGET_VARIABLE_AMOUNT && TARGET_KIND == TARGET_KIND_FORMATION) {
        // Stoichiometric phases absent at either side hold no amount.
        for (int32_t p = std::max(nsol + 1, first); p <= last; ++p) {
            const int32_t s = PURE_PHASE_SPECIES(p);
            if (s < 1 || s > NSP) continue;
            // Mixing 0 and 0.2 would leave 0.1 of a phase that is just forming, so the amount is
            // set back to zero.
            if (a.amount(s) == 0.0 || b.amount(s) == 0.0) SPECIES_AMOUNT(s) = 0.0;
        }
    }
}

}  // namespace thermocore
