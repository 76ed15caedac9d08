/*
 * Runs a parsed script of input events through the simulation and checks recordings against the
 * result. runReplay sets up the scene, then alternates simulation ticks, hooks and events until
 * the ticks run out, a hook returns false or a quit arrives. verifyRecording drives that same loop
 * with a hook that compares state hashes with the recorded checkpoints, and verifyReport words its
 * outcome. The scene, the quit flag and the installed quit handler are shared, so one replay must
 * end before the next begins.
 */
#include "tools/replay.h"

#include <climits>
#include <cstdint>
#include <cstdio>

#include "app/frame_clock.h"
#include "app/input.h"
#include "app/scene_state.h"
#include "replay/state_hash.h"
#include "sim/tick.h"
#include "sim/display_pose.h"
#include "sim/world.h"
#include "tools/platform_terminal.h"

namespace {

// Raised through quitHandler and polled by runReplay after each event. runReplay clears it first,
// so an earlier quit cannot end a later replay.
bool quitRequested = false;
void noteQuit() { quitRequested = true; }

}  // namespace

bool parseTickCountOption(const std::string& option, const std::string& text, std::int64_t& out,
                          std::string& error) {
    // Zero ticks is a valid run that shows only the start-up state. An interval must be at least
    // 1, because callers divide by it.
    const std::int64_t lo = option == "--ticks" ? 0 : 1;
    if (parseInteger(text, lo, INT32_MAX, out)) return true;
    error = "option " + option + ": '" + text + "' is not a whole number from " + std::to_string(lo) +
            " to " + std::to_string(INT32_MAX);
    return false;
}

void deliverReplayEvent(const ReplayEvent& e) {
    const int* a = e.args;
    switch (e.kind) {
        case ReplayEventKind::Keyboard:
            // The cast keeps the low eight bits: 256 would arrive as 0. The script carries no
            // pointer position for keys, hence the zeros.
            onKeyboard(static_cast<unsigned char>(a[0]), 0, 0);
            break;
        case ReplayEventKind::KeyboardUp:
            onKeyboardUp(static_cast<unsigned char>(a[0]), 0, 0);
            break;
        case ReplayEventKind::Special:
            onSpecial(a[0], 0, 0);
            break;
        case ReplayEventKind::SpecialUp:
            onSpecialUp(a[0], 0, 0);
            break;
        case ReplayEventKind::Mouse:
            onMouse(a[0], a[1], a[2], a[3]);
            break;
        case ReplayEventKind::Motion:
            onMotion(a[0], a[1]);
            break;
        case ReplayEventKind::Menu:
            onMenu(a[0]);
            break;
        case ReplayEventKind::WindowStatus:
            onWindowStatus(a[0]);
            break;
        case ReplayEventKind::Display:
            refreshDisplayPose();  // what the program does before it draws a frame
            break;
        case ReplayEventKind::Reshape:
            // Nothing to call here: runReplay hands the size to hooks.reshape, and a replay
            // without that hook ignores the event.
            break;
    }
}

// Tick numbers run from 0 to ticks inclusive: with ticks = 2 the simulation steps twice and
// afterTick is called three times.
ReplayOutcome runReplay(const ReplayScript& script, std::int64_t ticks, const ReplayHooks& hooks) {
    initSceneState();
    startClock(kTickMs);

    quitRequested = false;
    // The loop below must be left by break, not return, or noteQuit would stay installed after the
    // replay.
    void (*previousHandler)() = quitHandler;
    quitHandler = noteQuit;

    ReplayOutcome outcome;
    std::size_t next = 0;
    for (std::int64_t tick = 0; tick <= ticks && !outcome.quit && !outcome.stopped; ++tick) {
        if (tick > 0) simulationTick();
        outcome.lastTick = tick;
        // The hook sees the state before this tick's events. Recorded checkpoints are hashed at
        // that same point, so moving the call below the deliveries would make them differ.
        if (hooks.afterTick && !hooks.afterTick(tick)) {
            outcome.stopped = true;
            break;
        }
        // The match is on equality and next only moves forward, so events must be sorted by tick.
        // One stamped earlier than its predecessor would never match and would hold back all that
        // follow.
        while (next < script.events.size() && script.events[next].tick == tick) {
            const ReplayEvent& event = script.events[next++];
            deliverReplayEvent(event);
            if (event.kind == ReplayEventKind::Reshape && hooks.reshape) {
                hooks.reshape(event.args[0], event.args[1]);
            }
            // Counted before the quit test, so the event that quit is itself delivered and
            // script.events[delivered] is the first one after it.
            outcome.delivered = next;
            if (quitRequested) {
                // The break leaves only the inner loop; the flag in the outer condition ends the
                // run. afterEvent is not called for the quitting event.
                outcome.quit = true;
                break;
            }
            if (hooks.afterEvent && !hooks.afterEvent(event)) {
                outcome.stopped = true;
                break;
            }
        }
    }
    quitHandler = previousHandler;
    return outcome;
}

ReplayOutcome runReplay(const ReplayScript& script, std::int64_t ticks,
                        const std::function<void(std::int64_t tick)>& observe) {
    ReplayHooks hooks;
    // The observer has no say in stopping, so the hook returns true. Capturing by reference is
    // enough because hooks does not outlive this call.
    hooks.afterTick = [&observe](std::int64_t tick) {
        observe(tick);
        return true;
    };
    return runReplay(script, ticks, hooks);
}

namespace {

// The lines between which a recording's checkpoint of tick belongs: after the
// last line stamped before it (else the size line, else the header) and
// before the first stamped at it or later (else the closing '# ticks N').
void placeCheckpoint(const ReplayScript& script, std::int64_t tick, int& after, int& before) {
    after = script.sizeLine > 0 ? script.sizeLine : 1;
    before = 0;
    auto place = [&](std::int64_t lineTick, int line) {
        if (lineTick < tick && line > after) after = line;
        if (lineTick >= tick && (before == 0 || line < before)) before = line;
    };
    for (const ReplayEvent& e : script.events) place(e.tick, e.line);
    for (const ReplayCheckpoint& c : script.checkpoints) place(c.tick, c.line);
    if (before == 0) before = script.ticksLine;
}

}  // namespace

// Verified is never assigned here: it has to be the outcome's initial result, which stands unless
// a check replaces it.
VerifyOutcome verifyRecording(const ReplayScript& script, const ReplayHooks& hooks) {
    VerifyOutcome outcome;
    outcome.ticks = script.ticks >= 0 ? script.ticks : script.lastTick;
    auto missing = [&](std::int64_t tick) {
        outcome.result = VerifyOutcome::Result::Missing;
        outcome.missing.tick = tick;
        placeCheckpoint(script, tick, outcome.missing.afterLine, outcome.missing.beforeLine);
    };
    std::size_t next = 0;
    std::string scratch;
    ReplayHooks checking = hooks;
    checking.afterTick = [&](std::int64_t tick) {
        // The caller's hook goes first, and its false ends the replay before this tick's
        // checkpoint is compared.
        if (hooks.afterTick && !hooks.afterTick(tick)) return false;
        // next is the first checkpoint not yet verified. A tick without one is fine in a plain
        // script, but in a recording each checkpoint tick must have its line.
        if (next == script.checkpoints.size() || script.checkpoints[next].tick != tick) {
            if (!script.recording || !isCheckpointTick(tick)) return true;
            missing(tick);
            return false;
        }
        const ReplayCheckpoint& recorded = script.checkpoints[next];
        const std::uint64_t replayed = stateHash(tick, scratch);
        if (replayed != recorded.hash) {
            outcome.result = VerifyOutcome::Result::Differs;
            outcome.differing = recorded;
            outcome.replayedHash = replayed;
            return false;
        }
        ++outcome.verified;
        ++next;
        return true;
    };
    outcome.replay = runReplay(script, outcome.ticks, checking);
    if (outcome.result != VerifyOutcome::Result::Verified) return outcome;
    // After a quit: the first checkpoint the replay did not reach is missing
    // from the file, or the replay ended before it.
    const std::int64_t due = (outcome.replay.lastTick / kCheckpointTicks + 1) * kCheckpointTicks;
    // With checkpoints 50 ticks apart, a quit at tick 120 gives due = 150. A quit at tick 100
    // gives 150 too, as checkpoint 100 was compared before that tick's events.
    const bool dueMissing = next == script.checkpoints.size() || script.checkpoints[next].tick != due;
    if (script.recording && outcome.replay.quit && due <= outcome.ticks && dueMissing) {
        missing(due);
    } else if (next < script.checkpoints.size()) {
        outcome.result = VerifyOutcome::Result::EndedEarly;
        outcome.differing = script.checkpoints[next];
    }
    return outcome;
}

std::string verifyReport(const VerifyOutcome& outcome) {
    // Missing returns its own string; the other cases fill this buffer. A new result needs a case
    // too, since text is uninitialised until then.
    char text[256];
    const ReplayCheckpoint& c = outcome.differing;
    switch (outcome.result) {
        case VerifyOutcome::Result::Verified:
            std::snprintf(text, sizeof text, "verified %zu checkpoints over %lld ticks",
                          outcome.verified, static_cast<long long>(outcome.ticks));
            break;
        case VerifyOutcome::Result::Differs:
            std::snprintf(text, sizeof text,
                          "state differs at tick %lld (line %d): recorded %016llx, replayed %016llx",
                          static_cast<long long>(c.tick), c.line,
                          static_cast<unsigned long long>(c.hash),
                          static_cast<unsigned long long>(outcome.replayedHash));
            break;
        case VerifyOutcome::Result::EndedEarly:
            std::snprintf(text, sizeof text,
                          "the replay quit at tick %lld, before the checkpoint of tick %lld "
                          "(line %d)",
                          static_cast<long long>(outcome.replay.lastTick),
                          static_cast<long long>(c.tick), c.line);
            break;
        case VerifyOutcome::Result::Missing: {
            const std::string tick = std::to_string(outcome.missing.tick);
            const int after = outcome.missing.afterLine, before = outcome.missing.beforeLine;
            return "checkpoint of tick " + tick + " missing: expected '# state " + tick +
                   " HASH' " +
                   (before > 0 ? "between lines " + std::to_string(after) + " and " +
                                     std::to_string(before)
                               : "after line " + std::to_string(after));
        }
    }
    return text;
}

std::int64_t replayTickCount(const ReplayScript& script, std::int64_t ticksOption) {
    // Zero counts as given: --ticks 0 overrides a '# ticks 300' line.
    if (ticksOption >= 0) return ticksOption;
    return script.ticks >= 0 ? script.ticks : kDefaultReplayTicks;
}

void reportUndeliveredEvents(const char* tool, const ReplayScript& script,
                             const ReplayOutcome& outcome) {
    // delivered is both a count and the index of the first event left over; the return on zero
    // keeps that index in range.
    const std::size_t left = script.events.size() - outcome.delivered;
    if (left == 0) return;
    const ReplayEvent& first = script.events[outcome.delivered];
    const std::string events = std::to_string(left) + (left == 1 ? " event was" : " events were");
    // More ticks cannot help after a quit, so only the other message suggests them. Callers skip
    // this function when a hook stopped the replay, as neither wording would fit.
    if (outcome.quit) {
        std::fprintf(stderr, "%s: %s not delivered: the replay quit at tick %lld (line %d is the "
                             "first event after the quit)\n",
                     tool, events.c_str(), static_cast<long long>(outcome.lastTick), first.line);
        return;
    }
    std::fprintf(stderr, "%s: %s not delivered: stamped after the last tick, %lld (from line %d "
                         "on); run more ticks with --ticks N or a '# ticks N' line\n",
                 tool, events.c_str(), static_cast<long long>(outcome.lastTick), first.line);
}

void noteEventsFromTerminal(const char* tool, const std::string& path) {
    // Without this note a tool waiting for typed input would look hung. It goes to standard error
    // to keep it out of the tool's output.
    if (path != "-" || !platformStdinIsTerminal()) return;
    std::fprintf(stderr, "%s: reading events from standard input, one 'TICK EVENT ARGS' a line; "
                         "end them with %s (see --help)\n",
                 tool, platformEndOfInputKeys());
}
