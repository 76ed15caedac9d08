#include "fuzz/replay_input.h"

#include <algorithm>
#include <string_view>

#include "app/frame_clock.h"
#include "app/input.h"
#include "app/scene_state.h"
#include "sim/tick.h"
#include "sim/world.h"
#include "tests/reliability/invariants.h"
#include "tools/replay.h"

namespace {

bool quitSeen = false;
void noteQuit() { quitSeen = true; }

bool check(ReplayFuzzOutcome& outcome, CheckPoint when, const char* what) {
    const std::string report = findInvariantViolations(world, when);
    if (report.empty()) return true;
    outcome.violation = std::string(what) + " (tick " + std::to_string(outcome.ticks) +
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

    // Each input starts from a fresh process, as the program would.
    resetWorld();
    initSceneState();
    startClock(kTickMs);
    void (*previousHandler)() = quitHandler;
    quitHandler = noteQuit;
    quitSeen = false;

    std::size_t next = 0;
    for (std::int64_t tick = 0; tick <= ticks && !quitSeen; ++tick) {
        if (tick > 0) {
            simulationTick();
            outcome.ticks = tick;
            if (!check(outcome, CheckPoint::AfterTick, "after a tick")) break;
        }
        while (next < script.events.size() && script.events[next].tick == tick) {
            deliverReplayEvent(script.events[next]);
            ++outcome.events;
            if (!check(outcome, CheckPoint::AfterEvent,
                       ("after the event of script line " + std::to_string(script.events[next].line)).c_str())) {
                break;
            }
            ++next;
            if (quitSeen) break;
        }
        if (!outcome.violation.empty()) break;
    }
    outcome.quit = quitSeen;
    quitHandler = previousHandler;
    return outcome;
}
