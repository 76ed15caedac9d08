// One fuzz input for the replay path: the bytes are taken as a replay script;
// what parses runs through the simulation with the invariants checked after
// every tick and every event, its checkpoints compared as --verify compares
// them, and every line it holds written out again and read back. Shared by
// the fuzzer and its regression test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Longest run per input, so one input costs milliseconds, not seconds; later
// event ticks are pulled back to it.
constexpr std::int64_t kFuzzMaxTicks = 300;
// Ticks run after the last event, so its effects reach the checks.
constexpr std::int64_t kFuzzTicksAfterLastEvent = 30;

struct ReplayFuzzOutcome {
    bool parsed = false;
    std::string parseError;  // when the bytes are no script
    std::int64_t ticks = 0;  // ticks run
    std::size_t events = 0;  // events delivered
    bool quit = false;       // a quit event ended the run
    std::size_t verified = 0;  // checkpoints whose hash the replay matched
    std::string violation;   // broken invariants or a line that does not read back as
                             // written, with where; empty when all held
};

ReplayFuzzOutcome runReplayFuzzInput(const std::uint8_t* data, std::size_t size);
