/*
 * Runs arbitrary bytes as a replay and reports the first rule that fails. Bytes that do not parse
 * return at once with only the parse error set. A parsed script is first written out and read
 * back, then cut to a bounded length, and only then replayed on a reset world and program, with
 * hooks that count ticks and events and check the invariants after them. The read-back comes
 * before the cut, so it sees the ticks as the script gave them.
 */
#include "fuzz/replay_input.h"

#include <algorithm>
#include <string_view>

#include "app/program_state.h"
#include "app/replay_runner.h"
#include "sim/world.h"
#include "tests/support/invariants.h"

namespace {

// The message takes its tick and event numbers from the outcome, so a hook must update those
// counts before it calls this. The result is what the hook returns to the replay.
bool check(ReplayFuzzOutcome& outcome, CheckPoint when, const std::string& what) {
    const std::string report = findInvariantViolations(world, program, when);
    if (report.empty()) return true;
    outcome.violation = what + " (tick " + std::to_string(outcome.ticks) +
                        ", events delivered " + std::to_string(outcome.events) + "):\n" + report;
    return false;
}

// Every line the script holds, written as the recorder writes it, reads back
// as the same line.
std::string writtenLinesReadBack(const ReplayScript& script) {
    std::string text;
    if (script.recording) text += recordingHeaderLine();
    // A negative width stands for a script without a size line, so none is written.
    if (script.width >= 0) text += sizeLine(script.width, script.height);
    std::size_t c = 0;
    for (const ReplayEvent& e : script.events) {
        // Checkpoints go ahead of events of the same tick. With checkpoints at 5 and 9 and events
        // at 5 and 7, the text holds checkpoint 5, event 5, event 7, and the loop below adds
        // checkpoint 9.
        for (; c < script.checkpoints.size() && script.checkpoints[c].tick <= e.tick; ++c) {
            text += checkpointLine(script.checkpoints[c].tick, script.checkpoints[c].hash);
        }
        text += eventLine(e.tick, e.kind, e.args);
    }
    for (; c < script.checkpoints.size(); ++c) {
        text += checkpointLine(script.checkpoints[c].tick, script.checkpoints[c].hash);
    }
    if (script.ticks >= 0 && script.recording) text += ticksLine(script.ticks);
    ReplayScript again;
    std::string error;
    if (!parseReplayScript(text, "written", again, error)) return "written lines do not read back: " + error;
    // The counts are compared first because the loops below index both scripts by the sizes of the
    // first.
    if (again.recording != script.recording || again.width != script.width ||
        again.height != script.height || again.events.size() != script.events.size() ||
        again.checkpoints.size() != script.checkpoints.size()) {
        return "written lines read back as another script";
    }
    for (std::size_t i = 0; i < script.events.size(); ++i) {
        const ReplayEvent& a = script.events[i];
        const ReplayEvent& b = again.events[i];
        bool same = a.tick == b.tick && a.kind == b.kind;
        // Only the arguments this kind of event uses are compared.
        for (int k = 0; k < replayEventArgCount(a.kind); ++k) same = same && a.args[k] == b.args[k];
        if (!same) return "the event of line " + std::to_string(a.line) + " reads back changed";
    }
    for (std::size_t i = 0; i < script.checkpoints.size(); ++i) {
        if (script.checkpoints[i].tick != again.checkpoints[i].tick ||
            script.checkpoints[i].hash != again.checkpoints[i].hash) {
            return "the checkpoint of line " + std::to_string(script.checkpoints[i].line) +
                   " reads back changed";
        }
    }
    return "";
}

}  // namespace

ReplayFuzzOutcome runReplayFuzzInput(const std::uint8_t* data, std::size_t size) {
    ReplayFuzzOutcome outcome;
    ReplayScript script;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!parseReplayScript(text, "fuzz", script, outcome.parseError)) return outcome;
    outcome.parsed = true;
    outcome.violation = writtenLinesReadBack(script);
    if (!outcome.violation.empty()) return outcome;

    std::int64_t lastEventTick = 0;
    for (ReplayEvent& event : script.events) {
        // Ticks 10 and 5000 become 10 and 300, so the run lasts min(300, 330) = 300 ticks. If the
        // last event is at 10 it lasts 40, and with no events 30.
        event.tick = std::min(event.tick, kFuzzMaxTicks);
        lastEventTick = event.tick;
    }
    for (ReplayCheckpoint& checkpoint : script.checkpoints) {
        checkpoint.tick = std::min(checkpoint.tick, kFuzzMaxTicks);
    }
    // The replay runs this long, whatever the script's own '# ticks' says.
    script.ticks = std::min(kFuzzMaxTicks, lastEventTick + kFuzzTicksAfterLastEvent);

    // Each input starts from a fresh process, as the program would; then the
    // replay runs exactly as in the tools.
    resetWorld();
    resetProgramState();
    ReplayHooks hooks;
    // Tick 0 is recorded but not checked.
    hooks.afterTick = [&outcome](std::int64_t tick) {
        outcome.ticks = tick;
        return tick == 0 || check(outcome, CheckPoint::AfterTick, "after a tick");
    };
    hooks.afterEvent = [&outcome](const ReplayEvent& event) {
        // Counted before the check, so a report includes the event that broke the invariant.
        ++outcome.events;
        return check(outcome, CheckPoint::AfterEvent,
                     "after the event of script line " + std::to_string(event.line));
    };
    // Checkpoints are compared as --verify compares them; a hash that
    // differs is no fault here, only a broken invariant is.
    const VerifyOutcome verified = verifyRecording(script, hooks);
    outcome.quit = verified.replay.quit;
    outcome.verified = verified.verified;
    if (verified.replay.quit) ++outcome.events;  // the quit was delivered too
    return outcome;
}
