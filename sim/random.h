// The single pseudo-random generator. Every sequence in the scene (the sea
// floor, the bubbles, the autopilot) is drawn from it, so the order of draws
// is part of the behaviour.
#pragma once

#include <cstdint>

// Advances the state (state * 214013 + 2531011, modulo 2^32) and returns
// bits 16..30 of it: a value from 0 to 32767.
int randomInt();

void seedRandom(std::uint32_t seed);

// The generator's current state, for traces and tests.
std::uint32_t randomState();

// The state before start-up seeds it.
constexpr std::uint32_t kRandomStateAtProcessStart = 1;
