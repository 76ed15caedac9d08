#include "fuzz/replay_input.h"

#include <algorithm>
#include <string_view>

#include "sim/world.h"
#include "tests/reliability/invariants.h"
#include "tools/replay.h"

namespace {

bool check(ReplayFuzzOutcome& outcome, CheckPoint when, const std::string& what) {
    const std::string report = findInvariantViolations(world, when);
    if (report.empty()) return true;
    outcome.violation = what + " (tick " + std::to_string(outcome.ticks) +
                        ", events delivered " + std::to_string(outcome.events) + "):\n" + report;
    return false;
}

}  // namespace

ReplayFuzzOutcome runReplayFuzzInput(const std::uint8_t* data, std::size_t size) {
    ReplayFuzzOutcome outcome;
    ReplayScript script;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!parseReplayScript(text, "fuzz", script, outcome.parseError)) return outcome;
    outcome.parsed = true;

    std::int64_t lastEventTick = 0;
    for (ReplayEvent& event : script.events) {
        event.tick = std::min(event.tick, kFuzzMaxTicks);
        lastEventTick = event.tick;
    }
    const std::int64_t ticks = std::min(kFuzzMaxTicks, lastEventTick + kFuzzTicksAfterLastEvent);

    // Each input starts from a fresh process, as the program would; then the
    // replay runs exactly as in the tools.
    resetWorld();
    ReplayHooks hooks;
    hooks.afterTick = [&outcome](std::int64_t tick) {
        outcome.ticks = tick;
        return tick == 0 || check(outcome, CheckPoint::AfterTick, "after a tick");
    };
    hooks.afterEvent = [&outcome](const ReplayEvent& event) {
        ++outcome.events;
        return check(outcome, CheckPoint::AfterEvent,
                     "after the event of script line " + std::to_string(event.line));
    };
    const ReplayOutcome replay = runReplay(script, ticks, hooks);
    outcome.quit = replay.quit;
    if (replay.quit) ++outcome.events;  // the quit was delivered too
    return outcome;
}
