// A long run of random input through the real input handlers and the tick,
// with every invariant checked after every tick and every event.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/program_state.h"
#include "tests/support/invariants.h"
#include "tests/app/soak_input.h"

#ifndef THALASSOR_SOAK_TICKS
// Taken only when the build defines no count of its own; soakTicks() falls back on it when the
// environment gives no usable number.
#define THALASSOR_SOAK_TICKS 1000000
#endif

namespace {

// Filled by checkWorld through the context pointer runSoak is given, and read by the test
// afterwards. An empty report means that no check has failed.
struct FirstViolation {
    std::uint64_t checks = 0;
    bool afterTick = false;
    std::string report;
};

// The callback for runSoak: false tells it that an invariant broke. The failing check is counted
// too, while afterTick and report are written only on a violation, so a passing check leaves them
// alone.
bool checkWorld(bool afterTick, void* context) {
    auto& seen = *static_cast<FirstViolation*>(context);
    ++seen.checks;
    std::string report =
        findInvariantViolations(world, program, afterTick ? CheckPoint::AfterTick : CheckPoint::AfterEvent);
    if (report.empty()) return true;
    seen.afterTick = afterTick;
    seen.report = std::move(report);
    return false;
}

// A longer soak than the default: THALASSOR_SOAK_TICKS=N in the environment.
std::uint64_t soakTicks() {
    if (const char* env = std::getenv("THALASSOR_SOAK_TICKS")) {
        char* end = nullptr;
        const unsigned long long n = std::strtoull(env, &end, 10);
        // The whole text must be a number above zero: "5000" is taken, while "5000x", "abc" and
        // "0" fall through to the default.
        if (end != env && *end == '\0' && n > 0) return n;
    }
    return THALASSOR_SOAK_TICKS;
}

// Indexed by event kind, like counts.byKind, so the order here must follow the kinds' numbering.
const char* const kKindNames[kSoakEventKinds] = {
    "key presses", "key releases", "special presses", "special releases", "mouse buttons",
    "motions",     "menu choices", "pause or step",   "unpause or demo"};

TEST(Soak, RandomInputKeepsEveryInvariantAfterEveryTickAndEvent) {
    SoakOptions options;
    options.seed = 20011;
    options.ticks = soakTicks();
    FirstViolation seen;
    const SoakCounts counts = runSoak(options, checkWorld, &seen);

    // An ASSERT, so a violation ends the test here and the coverage counts below don't add
    // failures of their own.
    ASSERT_EQ(seen.report, "") << "after tick " << counts.ticks << " and event " << counts.events
                               << (seen.afterTick ? " (checked after the tick)" : " (checked after an event)")
                               << ", seed " << options.seed;
    EXPECT_EQ(counts.ticks, options.ticks);
    EXPECT_GT(counts.quits, 0u) << "quit keys should have been tried";
    for (int k = 0; k < kSoakEventKinds; ++k) {
        EXPECT_GT(counts.byKind[k], 0u) << "no " << kKindNames[k] << " were tried";
    }
    EXPECT_GT(counts.ticksInDemo, 0u) << "the demo mode never ran";
    EXPECT_GT(counts.ticksInBowView, 0u) << "the bow view was never reached";
    EXPECT_GT(counts.ticksPaused, 0u) << "the simulation was never paused";
    // A run of, say, 5000 ticks skips this check alone; the coverage checks above hold for a run
    // of any length.
    if (options.ticks >= 100000) {
        EXPECT_GT(counts.quietSpells, 0u) << "the idle demo was never given a chance to start";
    }

    // The casts match %llu on platforms where std::uint64_t is unsigned long.
    std::printf("soak: %llu ticks, %llu events, %llu invariant checks, %llu quits returned, "
                "%llu quiet spells\n",
                static_cast<unsigned long long>(counts.ticks),
                static_cast<unsigned long long>(counts.events),
                static_cast<unsigned long long>(seen.checks),
                static_cast<unsigned long long>(counts.quits),
                static_cast<unsigned long long>(counts.quietSpells));
    std::printf("soak: ticks in demo mode %llu, in the bow view %llu, paused %llu\n",
                static_cast<unsigned long long>(counts.ticksInDemo),
                static_cast<unsigned long long>(counts.ticksInBowView),
                static_cast<unsigned long long>(counts.ticksPaused));
    for (int k = 0; k < kSoakEventKinds; ++k) {
        // The longest name, "special releases", has 16 letters, so a width of 17 keeps the counts
        // in one column.
        std::printf("soak:   %-17s %llu\n", kKindNames[k],
                    static_cast<unsigned long long>(counts.byKind[k]));
    }
    RecordProperty("ticks", std::to_string(counts.ticks));
    RecordProperty("events", std::to_string(counts.events));
}

}  // namespace
