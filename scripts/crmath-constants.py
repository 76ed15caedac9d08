#!/usr/bin/env python3
"""Writes sim/crmath_constants.h, the constants of the simulation's own sine
and cosine (sim/crmath.cpp), from pi computed here with exact integer
arithmetic; pi is checked against bc's value before anything is written.

Usage: crmath-constants.py [--check] [OUTPUT]

Without --check, writes OUTPUT (default: sim/crmath_constants.h beside this
script's project). With --check, writes nothing and exits 1 if OUTPUT differs
from what would be written, so a hand edit or a changed generator is caught.
"""

import os
import shutil
import subprocess
import sys
from fractions import Fraction

PI_BITS = 1800          # binary digits of pi carried; the table below needs about 1550
TABLE_WORDS = 48        # 32-bit words of 2/pi: 1536 bits, enough for the largest double
FIXED_FRACTION_WORDS = 10  # fraction words of the slow path's fixed-point numbers
SIN_TERMS = 14          # z^0 .. z^13 of sin(r)/r, z = r^2
COS_TERMS = 15          # z^0 .. z^14 of cos(r)
TABLE_STEP = 64         # sin and cos of j/64 ...
TABLE_ENTRIES = 53      # ... for j = 0..52, past pi/4 * 64 = 50.3


def arctan_inverse(n, bits):
    """atan(1/n) * 2^bits, truncated, by its alternating series in integers
    (each term truncated: the error is below one unit per term)."""
    total, term, k, sign = 0, (1 << bits) // n, 1, 1
    n2 = n * n
    while term:
        total += sign * (term // k)
        term //= n2
        k += 2
        sign = -sign
    return total


def pi_scaled(bits):
    """floor(pi * 2^bits), from Machin's formula with 64 guard bits."""
    guard = 64
    b = bits + guard
    pi = 16 * arctan_inverse(5, b) - 4 * arctan_inverse(239, b)
    return pi >> guard


def check_against_bc(pi_int, bits):
    """Compares the first 500 decimal digits with those of bc -l's 4*a(1)."""
    bc = shutil.which("bc")
    if bc is None:
        sys.exit("crmath-constants.py: bc is needed to check pi (install the bc package)")
    digits = 500
    out = subprocess.run([bc, "-l"], input="scale=%d\n4*a(1)\n" % (digits + 10),
                         capture_output=True, text=True, check=True).stdout
    theirs = out.replace("\\\n", "").strip().replace(".", "")[:digits]
    ours = str(pi_int * 10 ** (digits + 10) >> bits)[:digits]
    if theirs != ours:
        sys.exit("crmath-constants.py: pi disagrees with bc's:\n ours   %s\n theirs %s" %
                 (ours[:60], theirs[:60]))


def sin_cos_scaled(numerator, denominator, bits):
    """floor-ish sin and cos of numerator/denominator, times 2^bits, by their
    Taylor series in integers (each term truncated: a few units of error)."""
    x = (numerator << bits) // denominator
    one = 1 << bits
    sin_sum, cos_sum = 0, 0
    term, n = one, 0  # x^n / n!
    while term:
        if n % 4 == 0:
            cos_sum += term
        elif n % 4 == 1:
            sin_sum += term
        elif n % 4 == 2:
            cos_sum -= term
        else:
            sin_sum -= term
        n += 1
        term = term * x // one // n
    return sin_sum, cos_sum


def check_table_against_bc(table):
    """Compares each sin(j/64) and cos(j/64) with bc -l's s() and c()."""
    bc = shutil.which("bc")
    script = "scale=60\n" + "".join("s(%d/%d)\nc(%d/%d)\n" % (j, TABLE_STEP, j, TABLE_STEP)
                                    for j in range(TABLE_ENTRIES))
    out = subprocess.run([bc, "-l"], input=script, capture_output=True, text=True, check=True).stdout
    values = [Fraction(v.strip()) for v in out.replace("\\\n", "").split("\n") if v.strip()]
    if len(values) != 2 * len(table):
        sys.exit("crmath-constants.py: bc gave %d values, want %d" % (len(values), 2 * len(table)))
    for j, (s, c) in enumerate(table):
        for name, ours, theirs in (("sin", s, values[2 * j]), ("cos", c, values[2 * j + 1])):
            if abs(ours - theirs) > Fraction(1, 10 ** 55):
                sys.exit("crmath-constants.py: %s(%d/%d) disagrees with bc's" % (name, j, TABLE_STEP))


def next_down(x):
    """The double below a positive double."""
    import struct
    bits = struct.unpack("<Q", struct.pack("<d", x))[0]
    return struct.unpack("<d", struct.pack("<Q", bits - 1))[0]


def double_double(value):
    """hi + lo nearest to an exact rational: hi = RN(value), lo = RN(value - hi)."""
    hi = float(value)
    lo = float(value - Fraction(hi))
    return hi, lo


def truncate_bits(value, fraction_bits):
    """value truncated to a multiple of 2^-fraction_bits."""
    return Fraction(int(value * (1 << fraction_bits)), 1 << fraction_bits)


def significant_bits(value):
    """Number of significant bits of a positive dyadic rational."""
    num, den = value.numerator, value.denominator
    while num % 2 == 0:
        num //= 2
    return num.bit_length()


def generate():
    pi_int = pi_scaled(PI_BITS)
    check_against_bc(pi_int, PI_BITS)
    pi = Fraction(pi_int, 1 << PI_BITS)  # below pi by less than 2^-1800
    pio2 = pi / 2

    # Cody-Waite parts of pi/2: three of at most 33 significant bits, so that
    # k * part is exact for k < 2^20, and a last one rounded to a double.
    c1 = truncate_bits(pio2, 32)
    c2 = truncate_bits(pio2 - c1, 65)
    c3 = truncate_bits(pio2 - c1 - c2, 98)
    c4 = float(pio2 - c1 - c2 - c3)
    for part in (c1, c2, c3):
        assert significant_bits(part) <= 33
        assert float(part) == part
    parts_error = abs(pio2 - c1 - c2 - c3 - Fraction(c4))
    assert parts_error < Fraction(1, 1 << 150), parts_error

    # 2/pi as a string of bits after the binary point, 32 to a word.
    # floor(2/pi * 2^table_bits) = floor(2^(table_bits+1) / pi); pi_int is
    # below pi by less than one unit, which moves the quotient by far less
    # than its last bit.
    table_bits = TABLE_WORDS * 32
    two_over_pi = (1 << (table_bits + 1 + PI_BITS)) // pi_int
    assert two_over_pi < (1 << table_bits)
    words = [(two_over_pi >> (32 * (TABLE_WORDS - 1 - i))) & 0xFFFFFFFF for i in range(TABLE_WORDS)]

    # The fraction of pi/2 (pi/2 - 1) in FIXED_FRACTION_WORDS words, truncated.
    fraction_bits = FIXED_FRACTION_WORDS * 32
    pio2_fixed = (pi_int >> (PI_BITS + 1 - fraction_bits)) - (1 << fraction_bits)
    assert 0 < pio2_fixed < (1 << fraction_bits)
    pio2_words = [(pio2_fixed >> (32 * (FIXED_FRACTION_WORDS - 1 - i))) & 0xFFFFFFFF
                  for i in range(FIXED_FRACTION_WORDS)]

    # The largest double not above pi/4: arguments up to it need no reduction.
    pio4_down = float(pi / 4)
    if Fraction(pio4_down) > pi / 4:
        pio4_down = next_down(pio4_down)
    assert Fraction(pio4_down) <= pi / 4

    factorials = [1]
    for n in range(1, 2 * max(SIN_TERMS, COS_TERMS) + 2):
        factorials.append(factorials[-1] * n)
    table_bits = 400
    table = []
    for j in range(TABLE_ENTRIES):
        s_int, c_int = sin_cos_scaled(j, TABLE_STEP, table_bits)
        table.append((Fraction(s_int, 1 << table_bits), Fraction(c_int, 1 << table_bits)))
    check_table_against_bc(table)

    sin_coeffs = [double_double(Fraction((-1) ** n, factorials[2 * n + 1])) for n in range(SIN_TERMS)]
    cos_coeffs = [double_double(Fraction((-1) ** n, factorials[2 * n])) for n in range(COS_TERMS)]

    def hexf(x):
        return x.hex() if x != 0 else "0x0p+0"

    out = []
    out.append("// Generated by scripts/crmath-constants.py from pi computed there in exact")
    out.append("// integer arithmetic and checked against bc. Do not edit: run the script.")
    out.append("#pragma once")
    out.append("")
    out.append("#include <cstdint>")
    out.append("")
    out.append("namespace crmath::constants {")
    out.append("")
    out.append("// Nearest double to 2/pi, for choosing the quadrant.")
    out.append("constexpr double kTwoOverPi = %s;" % hexf(float(2 / pi)))
    out.append("")
    out.append("// pi/2 = kPio2Part1 + kPio2Part2 + kPio2Part3 + kPio2Part4 + e, |e| < 2^-150;")
    out.append("// the first three have at most 33 significant bits.")
    out.append("constexpr double kPio2Part1 = %s;" % hexf(float(c1)))
    out.append("constexpr double kPio2Part2 = %s;" % hexf(float(c2)))
    out.append("constexpr double kPio2Part3 = %s;" % hexf(float(c3)))
    out.append("constexpr double kPio2Part4 = %s;" % hexf(c4))
    out.append("")
    out.append("// Bits of 2/pi after the binary point, most significant first: bit 1 of")
    out.append("// the string (2^-1) is the top bit of word 0.")
    out.append("constexpr int kTwoOverPiWords = %d;" % TABLE_WORDS)
    out.append("constexpr std::uint32_t kTwoOverPiBits[kTwoOverPiWords] = {")
    for i in range(0, TABLE_WORDS, 6):
        out.append("    " + " ".join("0x%08X," % w for w in words[i:i + 6]))
    out.append("};")
    out.append("")
    out.append("// The largest double not above pi/4.")
    out.append("constexpr double kPiOver4Down = %s;" % hexf(pio4_down))
    out.append("")
    out.append("// pi/2 - 1 as a fraction of %d bits, truncated, most significant word first." %
               fraction_bits)
    out.append("constexpr int kFixedFractionWords = %d;" % FIXED_FRACTION_WORDS)
    out.append("constexpr std::uint32_t kPiOver2Fraction[kFixedFractionWords] = {")
    for i in range(0, FIXED_FRACTION_WORDS, 5):
        out.append("    " + " ".join("0x%08X," % w for w in pio2_words[i:i + 5]))
    out.append("};")
    out.append("")
    out.append("// sin(r) / r = sum of kSinSeries[n] * r^(2n): (-1)^n / (2n+1)! as hi + lo.")
    out.append("constexpr int kSinTerms = %d;" % SIN_TERMS)
    out.append("constexpr double kSinSeries[kSinTerms][2] = {")
    for hi, lo in sin_coeffs:
        out.append("    {%s, %s}," % (hexf(hi), hexf(lo)))
    out.append("};")
    out.append("")
    out.append("// cos(r) = sum of kCosSeries[n] * r^(2n): (-1)^n / (2n)! as hi + lo.")
    out.append("constexpr int kCosTerms = %d;" % COS_TERMS)
    out.append("constexpr double kCosSeries[kCosTerms][2] = {")
    for hi, lo in cos_coeffs:
        out.append("    {%s, %s}," % (hexf(hi), hexf(lo)))
    out.append("};")
    out.append("")
    out.append("// sin(j/%d) and cos(j/%d) for j = 0..%d, each as hi + lo." %
               (TABLE_STEP, TABLE_STEP, TABLE_ENTRIES - 1))
    out.append("constexpr int kTableStep = %d;" % TABLE_STEP)
    out.append("constexpr int kTableEntries = %d;" % TABLE_ENTRIES)
    out.append("constexpr double kSinCosTable[kTableEntries][4] = {")
    for s_value, c_value in table:
        sh, sl = double_double(s_value)
        ch, cl = double_double(c_value)
        out.append("    {%s, %s, %s, %s}," % (hexf(sh), hexf(sl), hexf(ch), hexf(cl)))
    out.append("};")
    out.append("")
    out.append("}  // namespace crmath::constants")
    return "\n".join(out) + "\n"


def main():
    if any(a in ("-h", "--help") for a in sys.argv[1:]):
        print(__doc__.strip())
        return
    args = sys.argv[1:]
    check = "--check" in args
    args = [a for a in args if a != "--check"]
    if any(a.startswith("-") for a in args) or len(args) > 1:
        sys.exit(__doc__)
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    path = args[0] if args else os.path.join(root, "sim", "crmath_constants.h")
    text = generate()
    if check:
        try:
            with open(path) as f:
                current = f.read()
        except OSError as e:
            sys.exit("crmath-constants.py: cannot read %s: %s" % (path, e))
        if current != text:
            sys.exit("crmath-constants.py: %s is not what the generator writes; run "
                     "scripts/crmath-constants.py and read the difference" % path)
        return
    with open(path, "w") as f:
        f.write(text)


if __name__ == "__main__":
    main()
