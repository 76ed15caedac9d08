// trig_table [COUNT]: prints, for COUNT arguments (default 200000) made by a
// fixed integer generator, one line of hexadecimal bit patterns:
//   x  crmath::sin(x)  crmath::cos(x)  std::sin(x)  std::cos(x)
// Run by the builds of two platforms, the crmath columns must agree line
// for line; the std columns show where the platforms' C libraries differ.
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/file_mode.h"
#include "sim/crmath.h"

namespace {

std::uint64_t state = 0x9E3779B97F4A7C15u;

// splitmix64: the same numbers everywhere.
std::uint64_t next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
}

double uniform(double lo, double hi) {
    return lo + static_cast<double>(next() >> 11) * 0x1p-53 * (hi - lo);
}

// The ranges the simulation uses most (angles of a few turns, the bobbing
// phase), a wider one, and arbitrary bit patterns.
double argument(std::uint64_t i) {
    switch (i % 4) {
        case 0: return uniform(-7.0, 7.0);
        case 1: return uniform(0.0, 720.0);
        case 2: return uniform(-1e6, 1e6);
        default: {
            double x;
            const std::uint64_t bits = next();
            std::memcpy(&x, &bits, sizeof x);
            return std::isfinite(x) ? x : 1.0;
        }
    }
}

void appendHex(std::string& line, double x) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    char digits[17];
    for (int i = 15; i >= 0; --i) {
        digits[i] = "0123456789abcdef"[bits & 15];
        bits >>= 4;
    }
    digits[16] = '\0';
    if (!line.empty()) line += ' ';
    line += digits;
}

}  // namespace

int main(int argc, char** argv) {
    platformBinaryStdio();
    long count = 200000;
    if (argc > 2 || (argc == 2 && (count = std::strtol(argv[1], nullptr, 10)) <= 0)) {
        std::fputs("usage: trig_table [COUNT]  (COUNT a whole number above 0)\n", stderr);
        return 2;
    }
    std::string line;
    for (long i = 0; i < count; ++i) {
        const double x = argument(static_cast<std::uint64_t>(i));
        line.clear();
        appendHex(line, x);
        appendHex(line, crmath::sin(x));
        appendHex(line, crmath::cos(x));
        appendHex(line, std::sin(x));
        appendHex(line, std::cos(x));
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
