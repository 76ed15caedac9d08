// The simulation's sine and cosine against MPFR: every result must be the
// correctly rounded one, on ordinary arguments, on the edges of each code
// path and of each entry of the quick evaluation's table, and on the
// doubles nearest to multiples of pi/2 in every binade, where the argument
// reduction is hardest.
#include "sim/crmath.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

enum class Function { Sin, Cos };

const char* nameOf(Function f) { return f == Function::Sin ? "sin" : "cos"; }

std::uint64_t bitsOf(double x) {
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

double fromBits(std::uint64_t b) {
    double x;
    std::memcpy(&x, &b, sizeof x);
    return x;
}

std::string hex(double x) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%a", x);
    return buf;
}

// MPFR numbers that clean up after themselves.
struct Mpfr {
    mpfr_t v;
    explicit Mpfr(mpfr_prec_t precision) { mpfr_init2(v, precision); }
    ~Mpfr() { mpfr_clear(v); }
    Mpfr(const Mpfr&) = delete;
    Mpfr& operator=(const Mpfr&) = delete;
};

void evaluate(Function f, mpfr_t out, double x) {
    Mpfr arg(53);
    mpfr_set_d(arg.v, x, MPFR_RNDN);  // exact
    if (f == Function::Sin) {
        mpfr_sin(out, arg.v, MPFR_RNDN);
    } else {
        mpfr_cos(out, arg.v, MPFR_RNDN);
    }
}

// The correctly rounded double. MPFR's exponent range is wider than a
// double's, but no result here is subnormal but sin(x) = x for subnormal x,
// which a 53-bit rounding gives exactly.
double correctlyRounded(Function f, double x) {
    Mpfr r(53);
    evaluate(f, r.v, x);
    return mpfr_get_d(r.v, MPFR_RNDN);
}

// |hi + lo - f(x)| / |f(x)|, with f(x) to 400 bits.
double relativeError(Function f, double x, double hi, double lo) {
    Mpfr exact(400);
    Mpfr approx(400);
    evaluate(f, exact.v, x);
    mpfr_set_d(approx.v, hi, MPFR_RNDN);
    mpfr_add_d(approx.v, approx.v, lo, MPFR_RNDN);
    mpfr_sub(approx.v, approx.v, exact.v, MPFR_RNDN);
    mpfr_div(approx.v, approx.v, exact.v, MPFR_RNDN);
    return std::fabs(mpfr_get_d(approx.v, MPFR_RNDN));
}

double ours(Function f, double x) { return f == Function::Sin ? crmath::sin(x) : crmath::cos(x); }
double slowPath(Function f, double x) {
    return f == Function::Sin ? crmath::detail::sinSlow(x) : crmath::detail::cosSlow(x);
}
double library(Function f, double x) { return f == Function::Sin ? std::sin(x) : std::cos(x); }

double nextUp(double x) { return std::nextafter(x, std::numeric_limits<double>::infinity()); }
double nextDown(double x) { return std::nextafter(x, -std::numeric_limits<double>::infinity()); }

// Each value with its neighbours on either side, and all of them negated.
std::vector<double> withNeighbours(const std::vector<double>& centres) {
    std::vector<double> out;
    for (double c : centres) {
        const double around[] = {nextDown(c), c, nextUp(c)};
        for (double x : around) {
            if (!std::isfinite(x)) continue;
            out.push_back(x);
            out.push_back(-x);
        }
    }
    return out;
}

// The boundaries of the code paths: zero and subnormals, the thresholds
// below which sin x = x and cos x = 1, pi/4 (no reduction below it), 2^20
// (the end of the fast reduction), the largest double.
std::vector<double> edgeArguments() {
    const double pi = 3.141592653589793;
    return withNeighbours({0.0, std::numeric_limits<double>::denorm_min(), 0x1p-1040,
                           std::numeric_limits<double>::min(), 0x1p-100, 0x1p-28, 0x1p-27,
                           0x1.8p-27, 0x1p-26, 0x1.8p-26, 0x1p-25, 0x1p-24, pi / 4, 0.5, 1.0,
                           pi / 2, pi, 2.0, 1e5, 0x1p20, 0x1p21, 1e22, 0x1p60, 0x1p200, 1e300,
                           std::numeric_limits<double>::max()});
}

// In each binade [2^e, 2^(e+1)), e = 0..1023, doubles very near a multiple
// of pi/2: m * 2^(e-52) with m in [2^52, 2^53) makes m * frac(2^(e-52) * 2/pi)
// nearly whole where m is a small multiple of one of the last
// continued-fraction denominators below 2^53 of that fraction.
std::vector<double> nearMultiplesOfHalfPi() {
    std::vector<double> centres;
    const double lowest = 0x1p52;
    const double highest = 0x1p53;
    for (int e = 0; e <= 1023; ++e) {
        Mpfr beta(e + 600);
        Mpfr t(e + 600);
        mpfr_const_pi(beta.v, MPFR_RNDN);
        mpfr_ui_div(beta.v, 2, beta.v, MPFR_RNDN);
        mpfr_mul_2si(beta.v, beta.v, e - 52, MPFR_RNDN);
        mpfr_frac(beta.v, beta.v, MPFR_RNDN);
        mpfr_set(t.v, beta.v, MPFR_RNDN);
        // Denominators q(n) = a(n) q(n-1) + q(n-2), in doubles (exact below 2^53).
        double qPrev = 1.0;  // q(n-2)
        double q = 0.0;      // q(n-1)
        std::vector<double> denominators;
        for (int n = 0; n < 80; ++n) {
            if (mpfr_zero_p(t.v)) break;
            mpfr_ui_div(t.v, 1, t.v, MPFR_RNDN);
            const double a = mpfr_get_d(t.v, MPFR_RNDZ);
            mpfr_frac(t.v, t.v, MPFR_RNDN);
            const double next = std::floor(a) * q + qPrev;
            if (!(next < highest)) break;
            qPrev = q;
            q = next;
            denominators.push_back(q);
        }
        const std::size_t kept = denominators.size() < 4 ? denominators.size() : 4;
        for (std::size_t i = denominators.size() - kept; i < denominators.size(); ++i) {
            // The smallest multiple of q in the binade, and the next one.
            const double d = denominators[i];
            const double c = std::ceil(lowest / d);
            for (double m : {c * d, (c + 1.0) * d}) {
                if (m >= lowest && m < highest) centres.push_back(std::ldexp(m, e - 52));
            }
        }
    }
    // Multiples of pi/2 in the fast path's range, by brute force.
    for (int k = 1; k <= 5000; ++k) centres.push_back(k * 1.5707963267948966);
    return withNeighbours(centres);
}

// The quick evaluation's table holds sin and cos of j/64; a reduced
// argument is measured from the nearest entry, so the edges between entries
// are at (j + 1/2)/64 (the last one reachable below pi/4). The doubles
// nearest k pi/2 + or - each edge, for many quarter turns k (small ones, all
// of them; then sparser, past the fast reduction's 2^20 and into the slow
// path), each with its neighbours. For k = 0 the reduced argument is the
// argument itself, so there a few more doubles on either side.
std::vector<double> tableEdgesAfterQuarterTurns() {
    constexpr int kTableStep = 64;
    const double quarterPi = 0.7853981633974483;
    std::vector<double> turns;
    for (int k = 0; k <= 200; ++k) turns.push_back(k);
    for (double k = 201.0; k < 0x1p36; k = std::floor(k * 1.37)) turns.push_back(k);
    for (double k : {667544.0, 667545.0, 0x1p40, 0x1p40 + 1.0}) turns.push_back(k);  // x near 2^20; beyond
    Mpfr halfPi(300);
    Mpfr t(300);
    mpfr_const_pi(halfPi.v, MPFR_RNDN);
    mpfr_div_2ui(halfPi.v, halfPi.v, 1, MPFR_RNDN);
    std::vector<double> centres;
    for (int j = 0; (j + 0.5) / kTableStep < quarterPi; ++j) {
        const double edge = (j + 0.5) / kTableStep;
        for (double k : turns) {
            for (double side : {edge, -edge}) {
                mpfr_mul_d(t.v, halfPi.v, k, MPFR_RNDN);
                mpfr_add_d(t.v, t.v, side, MPFR_RNDN);
                centres.push_back(mpfr_get_d(t.v, MPFR_RNDN));
            }
        }
        double below = edge;
        double above = edge;
        for (int n = 0; n < 4; ++n) {
            below = nextDown(below);
            above = nextUp(above);
            centres.push_back(below);
            centres.push_back(above);
        }
    }
    return withNeighbours(centres);
}

std::vector<double> uniformArguments(std::uint64_t seed, double lo, double hi, int n) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> u(lo, hi);
    std::vector<double> out(n);
    for (double& x : out) x = u(rng);
    return out;
}

// Every finite double is as likely as any other: mostly huge or tiny.
std::vector<double> bitPatternArguments(std::uint64_t seed, int n) {
    std::mt19937_64 rng(seed);
    std::vector<double> out;
    while (static_cast<int>(out.size()) < n) {
        const double x = fromBits(rng());
        if (std::isfinite(x)) out.push_back(x);
    }
    return out;
}

// What the simulation passes: float angles in degrees times the float
// factor 0.017453292, the bobbing phase (a float below 360) and twice it.
std::vector<double> simulationArguments(std::uint64_t seed, int n) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<float> degrees(-36000.0f, 36000.0f);
    std::uniform_real_distribution<float> phase(0.0f, 360.0f);
    std::vector<double> out;
    for (int i = 0; i < n; ++i) {
        out.push_back(static_cast<double>(degrees(rng)) * 0.017453292f);
        const double p = phase(rng);
        out.push_back(p);
        out.push_back(2.0 * p);
    }
    return out;
}

// Whole degrees times the float factor, as a vessel at rest pointing along
// an axis gives: within 2^-25 of multiples of pi/2.
std::vector<double> wholeDegreeArguments() {
    std::vector<double> out;
    for (int degrees = -3600; degrees <= 3600; ++degrees) {
        out.push_back(static_cast<double>(static_cast<float>(degrees)) * 0.017453292f);
    }
    return out;
}

struct ArgumentSet {
    const char* name;
    std::vector<double> arguments;
};

const std::vector<ArgumentSet>& argumentSets() {
    static const std::vector<ArgumentSet> sets = {
        {"edges of the code paths", edgeArguments()},
        {"near multiples of pi/2", nearMultiplesOfHalfPi()},
        {"table edges after quarter turns", tableEdgesAfterQuarterTurns()},
        {"uniform in [-4, 4]", uniformArguments(1, -4.0, 4.0, 50000)},
        {"uniform in [-400, 400]", uniformArguments(2, -400.0, 400.0, 50000)},
        {"uniform in [-2^20, 2^20]", uniformArguments(3, -0x1p20, 0x1p20, 20000)},
        {"uniform in [-1e9, 1e9]", uniformArguments(4, -1e9, 1e9, 10000)},
        {"random bit patterns", bitPatternArguments(5, 20000)},
        {"the simulation's angles", simulationArguments(6, 20000)},
        {"whole degrees", wholeDegreeArguments()},
    };
    return sets;
}

TEST(CorrectlyRoundedTrig, EveryResultIsTheDoubleNearestTheExactValue) {
    for (const ArgumentSet& set : argumentSets()) {
        for (Function f : {Function::Sin, Function::Cos}) {
            int failures = 0;
            int libraryDiffers = 0;
            for (double x : set.arguments) {
                const double want = correctlyRounded(f, x);
                const double got = ours(f, x);
                if (bitsOf(library(f, x)) != bitsOf(want)) ++libraryDiffers;
                if (bitsOf(got) != bitsOf(want) && ++failures <= 5) {
                    ADD_FAILURE() << nameOf(f) << "(" << hex(x) << ") = " << hex(got) << ", want "
                                  << hex(want) << " (" << set.name << ")";
                }
            }
            EXPECT_EQ(failures, 0) << nameOf(f) << ", " << set.name;
            std::printf("%s, %s: %zu arguments; the C library's result is not the nearest double "
                        "for %d\n",
                        nameOf(f), set.name, set.arguments.size(), libraryDiffers);
        }
    }
}

// The slow path decides only the arguments the fast one declines, so few of
// the above reach it: here it answers all of them.
TEST(CorrectlyRoundedTrig, TheSlowPathAloneIsCorrectlyRoundedToo) {
    for (const ArgumentSet& set : argumentSets()) {
        const std::size_t step = set.arguments.size() > 20000 ? set.arguments.size() / 20000 : 1;
        for (Function f : {Function::Sin, Function::Cos}) {
            int failures = 0;
            for (std::size_t i = 0; i < set.arguments.size(); i += step) {
                const double x = set.arguments[i];
                const double want = correctlyRounded(f, x);
                const double got = slowPath(f, x);
                if (bitsOf(got) != bitsOf(want) && ++failures <= 5) {
                    ADD_FAILURE() << "slow " << nameOf(f) << "(" << hex(x) << ") = " << hex(got)
                                  << ", want " << hex(want) << " (" << set.name << ")";
                }
            }
            EXPECT_EQ(failures, 0) << "slow " << nameOf(f) << ", " << set.name;
        }
    }
}

// The fast path trusts its quick value to within 2^-61 and its
// double-double value to within 2^-94 relative error when it decides the
// rounding; measured, the errors must stay well inside those bounds, and
// the path must decide nearly all ordinary arguments.
struct FastEvaluation {
    const char* name;
    bool (*sin)(double, double&, double&);
    bool (*cos)(double, double&, double&);
    double wanted;  // the largest error accepted here
};

TEST(CorrectlyRoundedTrig, FastPathErrorsStayWellInsideTheBoundsItAssumes) {
    const FastEvaluation evaluations[] = {
        {"quick", crmath::detail::sinQuick, crmath::detail::cosQuick, 0x1p-64},
        {"double-double", crmath::detail::sinDoubleDouble, crmath::detail::cosDoubleDouble, 0x1p-100},
    };
    for (const FastEvaluation& evaluation : evaluations) {
        for (const ArgumentSet& set : argumentSets()) {
            for (Function f : {Function::Sin, Function::Cos}) {
                double worst = 0.0;
                double worstAt = 0.0;
                for (double x : set.arguments) {
                    double hi = 0.0;
                    double lo = 0.0;
                    if (!(f == Function::Sin ? evaluation.sin : evaluation.cos)(x, hi, lo)) continue;
                    const double error = relativeError(f, x, hi, lo);
                    if (error > worst) {
                        worst = error;
                        worstAt = x;
                    }
                }
                EXPECT_LE(worst, evaluation.wanted) << evaluation.name << " " << nameOf(f) << " at "
                                                    << hex(worstAt) << " (" << set.name << ")";
            }
        }
    }
    int declined = 0;
    const std::vector<double> ordinary = uniformArguments(7, -400.0, 400.0, 100000);
    for (double x : ordinary) {
        double out = 0.0;
        if (!crmath::detail::sinFast(x, out)) ++declined;
        if (!crmath::detail::cosFast(x, out)) ++declined;
    }
    EXPECT_LT(declined, 20) << "of " << 2 * ordinary.size() << " ordinary arguments";
}

// Arguments whose reduced value is the double just below 1/128, the first
// table edge: as it is, and after 58 and 29 quarter turns. MPFR's values
// are written out, so that a change in the reference shows too.
TEST(CorrectlyRoundedTrig, ReducedJustBelowTheFirstTableEdge) {
    struct Case {
        Function f;
        double x;
        double nearest;
    };
    const Case cases[] = {
        {Function::Sin, 0x1.fffffffffffffp-8, 0x1.fffeaaaaeeeeep-8},
        {Function::Sin, 0x1.6c64bc45dc8dep+6, 0x1.fffeaaaaeeeedp-8},
        {Function::Cos, 0x1.6c5cbc45dc8dep+5, 0x1.fffeaaaaeeeeep-8},
    };
    for (const Case& c : cases) {
        for (double sign : {1.0, -1.0}) {
            const double x = sign * c.x;
            const double want = c.f == Function::Sin ? sign * c.nearest : c.nearest;
            EXPECT_EQ(bitsOf(correctlyRounded(c.f, x)), bitsOf(want))
                << "MPFR's " << nameOf(c.f) << "(" << hex(x) << ")";
            EXPECT_EQ(bitsOf(ours(c.f, x)), bitsOf(want))
                << nameOf(c.f) << "(" << hex(x) << ") = " << hex(ours(c.f, x)) << ", want " << hex(want);
        }
    }
}

TEST(CorrectlyRoundedTrig, SpecialValues) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double x : {inf, -inf, nan}) {
        EXPECT_TRUE(std::isnan(crmath::sin(x))) << x;
        EXPECT_TRUE(std::isnan(crmath::cos(x))) << x;
    }
    EXPECT_TRUE(std::signbit(crmath::sin(-0.0)));
    EXPECT_FALSE(std::signbit(crmath::sin(0.0)));
    EXPECT_EQ(crmath::cos(-0.0), 1.0);
    EXPECT_EQ(crmath::sin(-std::numeric_limits<double>::denorm_min()),
              -std::numeric_limits<double>::denorm_min());
}

}  // namespace
