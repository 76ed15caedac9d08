// A replay run in batches, as a web page holds one a slice at a time: the
// same world as the replay run at once, and the held tick bounded.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "app/held_replay.h"
#include "app/program_state.h"
#include "app/replay_runner.h"
#include "replay/script.h"
#include "replay/state_hash.h"
#include "sim/world.h"

namespace {

// Reads the global program state, so the line describes whichever run came last. Take it before
// the next reset or replay overwrites that state.
std::string stateAfter(std::int64_t tick) {
    std::string line;
    writeStateLine(line, tick, program);
    return line;
}

// Uses EXPECT rather than ASSERT because a fatal assertion cannot return from a function that
// yields a value. After a parse failure the caller still gets the script as the parser left it.
ReplayScript parsed(const char* text) {
    ReplayScript script;
    std::string error;
    EXPECT_TRUE(parseReplayScript(text, "t", script, error)) << error;
    return script;
}

// Events at tick 0, on batch edges, several in one tick, a quit.
constexpr const char* kDrive =
    "0 keyboard 119\n3 keyboard 99\n3 special 102\n8 keyboardup 99\n9 specialup 102\n"
    "40 keyboard 9\n41 mouse 0 0 300 200\n42 motion 340 220\n43 mouse 0 1 340 220\n";
// Key 27 quits at tick 5, so the key at tick 9 must stay undelivered. The delivered count shows it
// if a batched run goes on past the quit.
constexpr const char* kQuit = "0 keyboard 119\n5 keyboard 27\n9 keyboard 115\n";

}  // namespace

TEST(ReplaySteps, ReachTheSameWorldAsOneReplayHoweverTheBatchesAreCut) {
    struct Case {
        const char* name;
        const char* script;
        std::int64_t ticks;
    };
    const Case cases[] = {
        {"events up to the end", kDrive, 43},
        {"ticks past the last event", kDrive, 130},
        {"an end before some events", kDrive, 8},
        {"tick 0 only", kDrive, 0},
        {"a quit ends it", kQuit, 50},
        {"no events", "", 77},
    };
    for (const Case& c : cases) {
        const ReplayScript script = parsed(c.script);
        resetWorld();
        resetProgramState();
        const ReplayOutcome whole = runReplay(script, c.ticks, [](std::int64_t) {});
        const std::string wanted = stateAfter(whole.lastTick);
        // Size 1 cuts after every tick, while 3 and 7 put cuts among the events of kDrive. 256
        // exceeds the longest case, 130 ticks, and 1 << 40 does not fit in 32 bits, so a narrowed
        // batch size would show.
        for (const std::int64_t batch : {std::int64_t{1}, std::int64_t{3}, std::int64_t{7},
                                         std::int64_t{256}, std::int64_t{1} << 40}) {
            // Both runs act on the same globals. Without these resets a batch run would start from
            // the world the previous one left.
            resetWorld();
            resetProgramState();
            ReplaySteps steps;
            beginReplaySteps(steps, c.ticks);
            int calls = 0;
            // The call cap turns a replay that never reports its end into failed comparisons below
            // instead of a hang.
            while (!continueReplaySteps(steps, script, batch) && ++calls < 100000) {
            }
            SCOPED_TRACE(std::string(c.name) + ", batches of " + std::to_string(batch));
            EXPECT_EQ(steps.outcome.lastTick, whole.lastTick);
            EXPECT_EQ(steps.outcome.quit, whole.quit);
            EXPECT_EQ(steps.outcome.delivered, whole.delivered);
            EXPECT_EQ(stateAfter(steps.outcome.lastTick), wanted);
        }
    }
}

TEST(HeldReplay, HoldsTheTickItCanAndSaysWhichOrThatTheScriptIsMissing) {
    const std::string shortScript = testing::TempDir() + "held_short.txt";
    const std::string longScript = testing::TempDir() + "held_long.txt";
    std::ofstream(shortScript) << "10 keyboard 119\n";
    // The sum is formed before the stream insertion, so the last event lies 500 ticks past the
    // limit. The temporary stream closes at the end of the statement, which puts the text on disk
    // before the replay reads it.
    std::ofstream(longScript) << "10 keyboard 119\n" << kHeldReplayTickLimit + 500 << " keyboard 99\n";
    struct Case {
        const char* name;
        std::string path;
        const char* tick;
        // -1 marks a script that could not be read, distinct from 0, a replay held at its start.
        std::int64_t held;
    };
    const Case cases[] = {
        {"a tick inside the script", shortScript, "5", 5},
        {"a tick past it, within the limit", shortScript, "1000", 1000},
        {"no tick", shortScript, nullptr, 0},
        {"a tick that is no number", shortScript, "-1", 0},
        {"a tick past the limit", shortScript, "100000000", kHeldReplayTickLimit},
        {"a long script's own length", longScript, "100000000", kHeldReplayTickLimit + 500},
        {"a script that is not there", testing::TempDir() + "held_missing.txt", "10", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetWorld();
        resetProgramState();
        askHeldReplay(c.path.c_str(), c.tick);
        int slices = 1;
        while (!runHeldReplay() && ++slices < 1000000) {
        }
        EXPECT_EQ(heldReplayTick(), c.held);
    }
    std::remove(shortScript.c_str());
    std::remove(longScript.c_str());
}
