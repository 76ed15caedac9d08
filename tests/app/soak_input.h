// Seeded random toolkit input for soak runs: every key code pressed and
// released, special keys with any number, mouse buttons 0 to 7, pointer
// jumps up to the ends of the int range, menu values, pause, step and demo
// toggles, and quiet spells long enough for the idle demo to start. Its own
// generator, so the soak never disturbs the simulation's draws.
#pragma once

#include <cstdint>

// SplitMix64: small, fast and good enough to spread events around.
struct SoakRandom {
    std::uint64_t state;

    std::uint64_t next();
    // Uniform-enough value in [0, n).
    std::uint32_t below(std::uint32_t n);
    // Any 32-bit int, with the two ends and 0 drawn more often than chance.
    int anyInt();
};

enum SoakEventKind {
    kSoakKeyDown,
    kSoakKeyUp,
    kSoakSpecialDown,
    kSoakSpecialUp,
    kSoakMouse,
    kSoakMotion,
    kSoakMenu,
    kSoakPauseOrStep,
    kSoakUnpauseOrDemo,
    kSoakEventKinds
};

struct SoakCounts {
    std::uint64_t ticks = 0;
    std::uint64_t events = 0;
    std::uint64_t byKind[kSoakEventKinds] = {};
    std::uint64_t quits = 0;        // quit keys and menu 0, answered by a returning handler
    std::uint64_t quietSpells = 0;  // idle stretches long enough to start the demo
    // Ticks that ended in each state, so a soak that never reached one shows.
    std::uint64_t ticksInDemo = 0;
    std::uint64_t ticksInBowView = 0;
    std::uint64_t ticksPaused = 0;
};

struct SoakOptions {
    std::uint64_t seed = 1;
    std::uint64_t ticks = 1000;
};

// Called after every tick and every event; returns false to stop the run.
using SoakCheck = bool (*)(bool afterTick, void* context);

// Sets up the scene as start-up does, then runs `ticks` ticks with random
// events between them. Quits are counted and return. Restores the quit
// handler it replaced.
SoakCounts runSoak(const SoakOptions& options, SoakCheck check, void* context);
