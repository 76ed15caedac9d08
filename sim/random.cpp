/*
 * Keeps the whole generator in one 32-bit word; from state 1 the first draw is 41.
 */
#include "sim/random.h"

namespace {
std::uint32_t state = kRandomStateAtProcessStart;
}

int randomInt() {
    state = state * 214013u + 2531011u;  // unsigned arithmetic wraps modulo 2^32
    return static_cast<int>((state >> 16) & 0x7FFFu);
}

void seedRandom(std::uint32_t seed) { state = seed; }

std::uint32_t randomState() { return state; }
