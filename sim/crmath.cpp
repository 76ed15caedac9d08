#include "sim/crmath.h"

#include <cstdint>
#include <cstring>
#include <limits>

#include "sim/crmath_constants.h"

// Every operation here is a plain IEEE double operation or integer
// arithmetic: no library call, no fused multiply-add (the build forbids
// contraction), so the results are the same on every platform with IEEE
// doubles evaluated in double precision (x86-64's SSE2, any ARM64).

namespace crmath {

namespace {

using namespace constants;

// Arguments below these give x itself (sine) and 1 (cosine): the next term
// of the series is below half an ulp.
constexpr double kSinIsX = 0x1p-26;
constexpr double kCosIsOne = 0x1p-27;

// The fast path's domain, and the smallest reduced argument it accepts:
// below that the reductions' absolute errors (about 2^-131 and 2^-101)
// would no longer be small against the argument. Angles in whole degrees
// times the float factor come within 2^-25 of multiples of pi/2.
constexpr double kFastLimit = 0x1p20;
constexpr double kSmallestFastReduced = 0x1p-31;

// Bounds on the relative error of the two fast evaluations: the quick one
// (a table and short polynomials in doubles, about 2^-66 by analysis) and
// the double-double series (about 2^-99). The tests measure both against
// MPFR.
constexpr double kQuickErrorBound = 0x1p-61;
// The table covers |r| up to (kTableEntries - 0.5) / kTableStep.
constexpr double kQuickLimit = (kTableEntries - 1) / static_cast<double>(kTableStep);
constexpr double kFastErrorBound = 0x1p-94;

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

constexpr std::uint64_t kSignBit = 0x8000000000000000u;
constexpr std::uint64_t kMantissaMask = 0x000FFFFFFFFFFFFFu;
constexpr std::uint64_t kHiddenBit = 0x0010000000000000u;

// ---------------------------------------------------------------------------
// Double-double arithmetic: a value hi + lo with |lo| <= ulp(hi) / 2.

struct DD {
    double hi;
    double lo;
};

DD twoSum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

// Requires |a| >= |b| (or a = 0).
DD fastTwoSum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}

// Veltkamp's split into two halves of 26 bits each.
void split(double a, double& hi, double& lo) {
    const double c = 134217729.0 * a;  // 2^27 + 1
    hi = c - (c - a);
    lo = a - hi;
}

// Dekker's exact product, without a fused multiply-add.
DD twoProduct(double a, double b) {
    const double p = a * b;
    double ah, al, bh, bl;
    split(a, ah, al);
    split(b, bh, bl);
    return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

DD add(DD a, DD b) {
    const DD s = twoSum(a.hi, b.hi);
    const DD t = twoSum(a.lo, b.lo);
    const DD u = fastTwoSum(s.hi, s.lo + t.hi);
    return fastTwoSum(u.hi, t.lo + u.lo);
}

DD multiply(DD a, DD b) {
    const DD p = twoProduct(a.hi, b.hi);
    return fastTwoSum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

DD negated(DD a) { return {-a.hi, -a.lo}; }

DD coefficient(const double (&c)[2]) { return {c[0], c[1]}; }

// sin(r) and cos(r) for |r| <= pi/4 (a little more is fine): Taylor series
// in z = r^2 by Horner's rule, cut where the next term is below 2^-110. The
// terms from kSinTail and kCosTail on add up to less than 2^-53 of the sum,
// so plain doubles carry them well enough; double-double the rest.
constexpr int kSinTail = 8;
constexpr int kCosTail = 9;

DD seriesInZ(const double (*series)[2], int terms, int tail, DD z) {
    double t = series[terms - 1][0];
    for (int n = terms - 2; n >= tail; --n) t = t * z.hi + series[n][0];
    DD sum{t, 0.0};
    for (int n = tail - 1; n >= 0; --n) sum = add(multiply(sum, z), coefficient(series[n]));
    return sum;
}

DD sinOfReduced(DD r) { return multiply(r, seriesInZ(kSinSeries, kSinTerms, kSinTail, multiply(r, r))); }

DD cosOfReduced(DD r) { return seriesInZ(kCosSeries, kCosTerms, kCosTail, multiply(r, r)); }

// a = quadrant * pi/2 + r, |r| <= pi/4, for 0 <= a <= kFastLimit; false
// where r would be too small to be accurate. The accurate reduction keeps
// every term of the four-part pi/2 in double-double (error about 2^-104 of
// r); the quick one adds the last two parts in plain doubles (about 2^-70
// of r at worst), enough for the quick evaluation.
bool reduceFast(double a, bool accurate, DD& r, int& quadrant) {
    if (a <= kPiOver4Down) {
        r = {a, 0.0};
        quadrant = 0;
        return true;
    }
    // k < 2^20, so k times each of the first three parts (33 bits) is exact,
    // and a - k * part1 is exact because the two are within a factor of 2.
    const double k = static_cast<double>(static_cast<std::int64_t>(a * kTwoOverPi + 0.5));
    const double t = a - k * kPio2Part1;
    const DD s = twoSum(t, -(k * kPio2Part2));
    if (accurate) {
        const DD u = add(s, DD{-(k * kPio2Part3), 0.0});
        r = add(u, negated(twoProduct(k, kPio2Part4)));
    } else {
        r = fastTwoSum(s.hi, s.lo - (k * kPio2Part3 + k * kPio2Part4));
    }
    if (!(r.hi >= kSmallestFastReduced || r.hi <= -kSmallestFastReduced)) return false;
    quadrant = static_cast<int>(static_cast<std::int64_t>(k) & 3);
    return true;
}

// Whether hi is the correctly rounded value of anything within the
// relative error bound of hi + lo: the bound must not reach the midpoint
// between hi and its neighbour on lo's side. hi + lo is normalised, so
// hi = RN(hi + lo).
bool roundsSafely(DD v, double bound) {
    const std::uint64_t magnitude = bitsOf(v.hi) & ~kSignBit;
    const std::uint64_t exponent = magnitude >> 52;
    if (exponent <= 53) return false;  // far below any result of these functions
    const double ulp = fromBits((exponent - 52) << 52);
    const bool towardZero = (v.lo < 0.0) != (v.hi < 0.0);
    // Below a power of two the neighbour is half as far.
    const double halfGap = ((magnitude & kMantissaMask) == 0 && towardZero) ? ulp * 0.25 : ulp * 0.5;
    const double absHi = fromBits(magnitude);
    const double absLo = v.lo < 0.0 ? -v.lo : v.lo;
    return absLo < halfGap - absHi * bound;
}

// sin(r) or cos(r) for |r| <= pi/4 to about 2^-66: r = j/64 + b with
// |b| <= 1/128, sin and cos of j/64 from the table, and
//   sin r = S cos b + C sin b,  cos r = C cos b - S sin b,
// where the small parts (cos b - 1, sin b - b, the low word of r) need only
// doubles. C b (or S b) is the one large product and is formed exactly.
DD quickSinCos(DD r, bool cosine) {
    const bool negative = r.hi < 0.0;
    const double rh = negative ? -r.hi : r.hi;
    const double rl = negative ? -r.lo : r.lo;
    // The nearest entry, from rh * 128 (exact) truncated: rh * 64 + 0.5
    // would round up to 1 for the double just below 1/128, and the b of
    // that entry would need 54 bits.
    const int j = (static_cast<int>(rh * (2 * kTableStep)) + 1) >> 1;
    const double* e = kSinCosTable[j];
    const double sh = e[0], sl = e[1], ch = e[2], cl = e[3];
    // Exact: (j - 1/2)/64 <= rh < (j + 1/2)/64, so for j >= 1 rh is within
    // a factor of two of j/64 (Sterbenz), and for j = 0 b is rh.
    const double b = rh - static_cast<double>(j) / kTableStep;
    const double z = b * b;
    const double sinbMinusB = b * z * (-1.0 / 6.0 + z * (1.0 / 120.0 - z * (1.0 / 5040.0)));
    const double cosbMinusOne = z * (-0.5 + z * (1.0 / 24.0 - z * (1.0 / 720.0)));
    DD v;
    if (!cosine) {
        const DD p = twoProduct(ch, b);
        const DD s = twoSum(sh, p.hi);
        const double tail = s.lo + p.lo + sl + cl * b + ch * sinbMinusB + sh * cosbMinusOne +
                            rl * ch - rl * sh * b;
        v = fastTwoSum(s.hi, tail);
        if (negative) v = negated(v);
    } else {
        const DD p = twoProduct(sh, -b);
        const DD s = twoSum(ch, p.hi);
        const double tail = s.lo + p.lo + cl - sl * b + ch * cosbMinusOne - sh * sinbMinusB -
                            rl * sh - rl * ch * b;
        v = fastTwoSum(s.hi, tail);
    }
    return v;
}

// The fast path, for a = |x| in [kCosIsOne, kFastLimit]; cosine selects
// the function. The reduction gives r and the quadrant q of the function
// to take of r (odd: the other function); false outside the domain.
bool reduceForFast(double a, bool cosine, bool accurate, DD& r, int& q) {
    if (!(a <= kFastLimit)) return false;
    int quadrant = 0;
    if (!reduceFast(a, accurate, r, quadrant)) return false;
    // sin(q pi/2 + r) is sin r, cos r, -sin r, -cos r for q = 0..3;
    // cos(q pi/2 + r) is cos r, -sin r, -cos r, sin r.
    q = cosine ? (quadrant + 1) & 3 : quadrant;
    return true;
}

DD withQuadrantSign(DD value, int q) { return (q & 2) ? negated(value) : value; }

bool evaluateSeries(double a, bool cosine, DD& v) {
    DD r;
    int q = 0;
    if (!reduceForFast(a, cosine, true, r, q)) return false;
    v = withQuadrantSign((q & 1) ? cosOfReduced(r) : sinOfReduced(r), q);
    return true;
}

bool evaluateQuick(double a, bool cosine, DD& v) {
    DD r;
    int q = 0;
    if (!reduceForFast(a, cosine, false, r, q)) return false;
    if (!(r.hi <= kQuickLimit && r.hi >= -kQuickLimit)) return false;  // never: |r| <= pi/4
    v = withQuadrantSign(quickSinCos(r, (q & 1) != 0), q);
    return true;
}

// The correctly rounded result by the fast path, if it can vouch for it:
// the quick evaluation decides nearly every argument; where its bound
// reaches a rounding boundary the double-double series decides.
bool fastResult(double a, bool cosine, double& out) {
    DD v;
    if (evaluateQuick(a, cosine, v) && roundsSafely(v, kQuickErrorBound)) {
        out = v.hi;
        return true;
    }
    if (evaluateSeries(a, cosine, v) && roundsSafely(v, kFastErrorBound)) {
        out = v.hi;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// The slow path: unsigned fixed-point numbers of one whole word and
// kFixedFractionWords fraction words, least significant word first.

constexpr int kFractionWords = kFixedFractionWords;
constexpr int kFixedWords = kFractionWords + 1;

struct Fixed {
    std::uint32_t w[kFixedWords];
};

Fixed fixedFromWhole(std::uint32_t whole) {
    Fixed f{};
    f.w[kFractionWords] = whole;
    return f;
}

Fixed piOver2() {
    Fixed f = fixedFromWhole(1);
    for (int i = 0; i < kFractionWords; ++i) f.w[kFractionWords - 1 - i] = kPiOver2Fraction[i];
    return f;
}

bool isZero(const Fixed& a) {
    for (std::uint32_t word : a.w) {
        if (word != 0) return false;
    }
    return true;
}

void addTo(Fixed& a, const Fixed& b) {
    std::uint64_t carry = 0;
    for (int i = 0; i < kFixedWords; ++i) {
        const std::uint64_t t = static_cast<std::uint64_t>(a.w[i]) + b.w[i] + carry;
        a.w[i] = static_cast<std::uint32_t>(t);
        carry = t >> 32;
    }
}

// a -= b, for a >= b.
void subtractFrom(Fixed& a, const Fixed& b) {
    std::uint64_t borrow = 0;
    for (int i = 0; i < kFixedWords; ++i) {
        const std::uint64_t t = static_cast<std::uint64_t>(a.w[i]) - b.w[i] - borrow;
        a.w[i] = static_cast<std::uint32_t>(t);
        borrow = (t >> 32) & 1;
    }
}

// a * b, truncated to the fixed-point grid; the product must stay below 2^32.
Fixed multiply(const Fixed& a, const Fixed& b) {
    std::uint32_t product[2 * kFixedWords] = {};
    for (int i = 0; i < kFixedWords; ++i) {
        std::uint64_t carry = 0;
        for (int j = 0; j < kFixedWords; ++j) {
            const std::uint64_t t =
                static_cast<std::uint64_t>(a.w[i]) * b.w[j] + product[i + j] + carry;
            product[i + j] = static_cast<std::uint32_t>(t);
            carry = t >> 32;
        }
        product[i + kFixedWords] = static_cast<std::uint32_t>(carry);
    }
    Fixed c;
    for (int i = 0; i < kFixedWords; ++i) c.w[i] = product[i + kFractionWords];
    return c;
}

// a / d, truncated.
void divideBy(Fixed& a, std::uint32_t d) {
    std::uint64_t remainder = 0;
    for (int i = kFixedWords - 1; i >= 0; --i) {
        const std::uint64_t current = (remainder << 32) | a.w[i];
        a.w[i] = static_cast<std::uint32_t>(current / d);
        remainder = current % d;
    }
}

// The Taylor series of sin and cos for 0 <= r <= pi/4: from the first term
// (r, or 1), each next one is the last times r^2 / ((2n - 1 + odd)(2n + odd)),
// with odd 1 for sin and 0 for cos. The terms fall from the first on and the
// partial sums stay positive, so the unsigned sums never wrap; each term is
// truncated, by under 2^-320.
Fixed alternatingSeries(const Fixed& r, Fixed first, std::uint32_t odd) {
    const Fixed r2 = multiply(r, r);
    Fixed sum = first;
    Fixed term = first;
    for (std::uint32_t n = 1; n < 200; ++n) {
        term = multiply(term, r2);
        divideBy(term, (2 * n - 1 + odd) * (2 * n + odd));
        if (isZero(term)) break;
        if (n & 1) {
            subtractFrom(sum, term);
        } else {
            addTo(sum, term);
        }
    }
    return sum;
}

Fixed sinSeries(const Fixed& r) { return alternatingSeries(r, r, 1); }

Fixed cosSeries(const Fixed& r) { return alternatingSeries(r, fixedFromWhole(1), 0); }

// 32 bits of the string of bits of 2/pi from bit index `first` on (the
// bit of 2^-first first), as an integer.
std::uint32_t twoOverPiBits(int first) {
    const int word = (first - 1) / 32;
    const int offset = (first - 1) % 32;
    const std::uint32_t high = kTwoOverPiBits[word] << offset;
    const std::uint32_t low = offset == 0 ? 0u : kTwoOverPiBits[word + 1] >> (32 - offset);
    return high | low;
}

// count (<= 32) bits of a little-endian number of `words` words from bit
// `lowest` up; bits past its top read as 0.
std::uint32_t bitsAt(const std::uint32_t* number, int words, int lowest, int count) {
    std::uint64_t pair = 0;
    const int word = lowest / 32;
    const int offset = lowest % 32;
    if (word < words) pair = number[word];
    if (word + 1 < words) pair |= static_cast<std::uint64_t>(number[word + 1]) << 32;
    const std::uint64_t mask = count == 32 ? 0xFFFFFFFFu : ((std::uint64_t{1} << count) - 1);
    return static_cast<std::uint32_t>((pair >> offset) & mask);
}

// a = quadrant * pi/2 + r with r = rho or -rho (negative) and
// 0 <= rho <= pi/4, for any finite a >= kCosIsOne.
struct SlowReduction {
    Fixed rho;
    int quadrant;
    bool negative;
};

SlowReduction reduceSlow(double a) {
    // a = m * 2^e with m an integer of 53 bits.
    const std::uint64_t bits = bitsOf(a);
    const std::uint64_t m = (bits & kMantissaMask) | kHiddenBit;
    const int e = static_cast<int>(bits >> 52) - 1075;

    // a * 2/pi modulo 4: the bits of 2/pi before index e - 1 only add
    // multiples of 4 and are skipped. The window is long enough that the
    // product keeps 320 fraction bits plus 53 + 32 bits of margin against
    // the bits of 2/pi after it.
    constexpr int kWindowWords = 13;
    const int first = e >= 2 ? e - 1 : 1;
    std::uint32_t window[kWindowWords];
    for (int q = 0; q < kWindowWords; ++q) window[kWindowWords - 1 - q] = twoOverPiBits(first + 32 * q);

    constexpr int kProductWords = kWindowWords + 2;
    std::uint32_t product[kProductWords] = {};
    const std::uint32_t mWords[2] = {static_cast<std::uint32_t>(m), static_cast<std::uint32_t>(m >> 32)};
    for (int i = 0; i < 2; ++i) {
        std::uint64_t carry = 0;
        for (int j = 0; j < kWindowWords; ++j) {
            const std::uint64_t t =
                static_cast<std::uint64_t>(mWords[i]) * window[j] + product[i + j] + carry;
            product[i + j] = static_cast<std::uint32_t>(t);
            carry = t >> 32;
        }
        product[i + kWindowWords] = static_cast<std::uint32_t>(carry);
    }
    // The product's fraction bits: the window's last bit stands for
    // 2^-(first + 32 * kWindowWords - 1), and a's last bit for 2^e.
    const int point = 32 * kWindowWords - (e - first + 1);

    SlowReduction out;
    out.quadrant = static_cast<int>(bitsAt(product, kProductWords, point, 2));
    Fixed fraction = fixedFromWhole(0);
    for (int k = 0; k < kFractionWords; ++k) {
        fraction.w[kFractionWords - 1 - k] = bitsAt(product, kProductWords, point - 32 * (k + 1), 32);
    }
    // Past one half, measure from the next multiple of pi/2.
    out.negative = (fraction.w[kFractionWords - 1] >> 31) != 0;
    if (out.negative) {
        out.quadrant += 1;
        Fixed one = fixedFromWhole(1);
        subtractFrom(one, fraction);
        fraction = one;
    }
    out.quadrant &= 3;
    out.rho = multiply(fraction, piOver2());
    return out;
}

// The double nearest a positive fixed-point number (ties to even; the
// slow path's error is far too small for a tie to be in doubt).
double roundToDouble(const Fixed& v) {
    int top = 32 * kFixedWords - 1;
    while (top >= 0 && ((v.w[top / 32] >> (top % 32)) & 1) == 0) --top;
    if (top < 60) return 0.0;  // never: every result here is far above 2^-260
    auto bit = [&](int i) { return (v.w[i / 32] >> (i % 32)) & 1; };
    std::uint64_t mantissa = 0;
    for (int i = top; i > top - 53; --i) mantissa = (mantissa << 1) | bit(i);
    const bool half = bit(top - 53) != 0;
    bool below = false;
    for (int i = top - 54; i >= 0 && !below; --i) below = bit(i) != 0;
    int exponent = top - 32 * kFractionWords;  // value in [2^exponent, 2^(exponent+1))
    if (half && (below || (mantissa & 1))) {
        ++mantissa;
        if (mantissa == (std::uint64_t{1} << 53)) {
            mantissa >>= 1;
            ++exponent;
        }
    }
    const std::uint64_t biased = static_cast<std::uint64_t>(exponent + 1023);
    return fromBits((biased << 52) | (mantissa & kMantissaMask));
}

double evaluateSlow(double a, bool cosine) {
    const SlowReduction red = reduceSlow(a);
    const int q = cosine ? (red.quadrant + 1) & 3 : red.quadrant;
    // sin(r) is odd in r, cos(r) even.
    double value = roundToDouble((q & 1) ? cosSeries(red.rho) : sinSeries(red.rho));
    if (!(q & 1) && red.negative) value = -value;
    return (q & 2) ? -value : value;
}

// ---------------------------------------------------------------------------

enum class Path { Any, SlowOnly };

double sinOn(double x, Path path) {
    const double a = x < 0.0 ? -x : x;
    if (!(a <= std::numeric_limits<double>::max())) return x - x;  // NaN for NaN and infinities
    if (a < kSinIsX) return x;
    double value;
    if (path == Path::Any && fastResult(a, false, value)) return x < 0.0 ? -value : value;
    value = evaluateSlow(a, false);
    return x < 0.0 ? -value : value;
}

double cosOn(double x, Path path) {
    const double a = x < 0.0 ? -x : x;
    if (!(a <= std::numeric_limits<double>::max())) return x - x;
    if (a < kCosIsOne) return 1.0;
    double value;
    if (path == Path::Any && fastResult(a, true, value)) return value;
    return evaluateSlow(a, true);
}

}  // namespace

double sin(double x) { return sinOn(x, Path::Any); }
double cos(double x) { return cosOn(x, Path::Any); }

namespace detail {

namespace {

// The value of |x|'s function through one of the two evaluations, signed
// for x; false outside the fast path's domain.
bool evaluated(double x, bool cosine, bool quick, double& hi, double& lo) {
    const double a = x < 0.0 ? -x : x;
    if (!(a >= (cosine ? kCosIsOne : kSinIsX))) return false;
    DD v;
    if (!(quick ? evaluateQuick(a, cosine, v) : evaluateSeries(a, cosine, v))) return false;
    const bool flip = !cosine && x < 0.0;
    hi = flip ? -v.hi : v.hi;
    lo = flip ? -v.lo : v.lo;
    return true;
}

bool fast(double x, bool cosine, double& out) {
    const double a = x < 0.0 ? -x : x;
    if (!(a >= (cosine ? kCosIsOne : kSinIsX)) || !fastResult(a, cosine, out)) return false;
    if (!cosine && x < 0.0) out = -out;
    return true;
}

}  // namespace

bool sinQuick(double x, double& hi, double& lo) { return evaluated(x, false, true, hi, lo); }
bool cosQuick(double x, double& hi, double& lo) { return evaluated(x, true, true, hi, lo); }
bool sinDoubleDouble(double x, double& hi, double& lo) { return evaluated(x, false, false, hi, lo); }
bool cosDoubleDouble(double x, double& hi, double& lo) { return evaluated(x, true, false, hi, lo); }
bool sinFast(double x, double& out) { return fast(x, false, out); }
bool cosFast(double x, double& out) { return fast(x, true, out); }

double sinSlow(double x) { return sinOn(x, Path::SlowOnly); }
double cosSlow(double x) { return cosOn(x, Path::SlowOnly); }

}  // namespace detail

}  // namespace crmath
