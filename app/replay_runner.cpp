#include "app/replay_runner.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "app/events.h"
#include "app/frame_clock.h"
#include "app/input.h"
#include "app/program_state.h"
#include "app/scene_state.h"
#include "replay/state_hash.h"
#include "sim/tick.h"

namespace {

bool quitRequested = false;
void noteQuit() { quitRequested = true; }

}  // namespace

namespace {

// A replay run a step at a time, so that its events can come from a list or
// straight from the lines being read.
struct ReplayRun {
    ReplayOutcome outcome;
    std::int64_t nextTick = 0;  // the tick to run next (0: start-up only so far)
    void (*previousQuitHandler)() = nullptr;
};

void beginRun(ReplayRun& run) {
    initSceneState();
    startClock(kTickMs);
    quitRequested = false;
    run.previousQuitHandler = quitHandler;
    quitHandler = noteQuit;
}

void endRun(const ReplayRun& run) { quitHandler = run.previousQuitHandler; }

bool runEnded(const ReplayRun& run) { return run.outcome.quit || run.outcome.stopped; }

// Runs the ticks up to `tick`, each followed by afterTick; false once the run
// has ended.
bool runTicksTo(ReplayRun& run, std::int64_t tick, const ReplayHooks& hooks) {
    for (; run.nextTick <= tick && !runEnded(run); ++run.nextTick) {
        if (run.nextTick > 0) simulationTick();
        run.outcome.lastTick = run.nextTick;
        if (hooks.afterTick && !hooks.afterTick(run.nextTick)) run.outcome.stopped = true;
    }
    return !runEnded(run);
}

// Delivers an event of the tick last run; false once the run has ended.
bool deliverInRun(ReplayRun& run, const ReplayEvent& event, const ReplayHooks& hooks) {
    deliverEvent(event);
    ++run.outcome.delivered;
    if (quitRequested) {
        run.outcome.quit = true;
        return false;
    }
    if (hooks.afterEvent && !hooks.afterEvent(event)) run.outcome.stopped = true;
    return !runEnded(run);
}

}  // namespace

ReplayOutcome runReplay(const ReplayScript& script, std::int64_t ticks, const ReplayHooks& hooks) {
    ReplayRun run;
    beginRun(run);
    for (const ReplayEvent& event : script.events) {
        if (event.tick > ticks || !runTicksTo(run, event.tick, hooks) ||
            !deliverInRun(run, event, hooks)) {
            break;
        }
    }
    runTicksTo(run, ticks, hooks);
    endRun(run);
    return run.outcome;
}

ReplayOutcome runReplay(const ReplayScript& script, std::int64_t ticks,
                        const std::function<void(std::int64_t tick)>& observe) {
    ReplayHooks hooks;
    hooks.afterTick = [&observe](std::int64_t tick) {
        observe(tick);
        return true;
    };
    return runReplay(script, ticks, hooks);
}

bool runReplayFile(const std::string& path, std::int64_t ticks, const ReplayHooks& hooks,
                   StreamedReplay& replay, std::string& error) {
    replay = StreamedReplay{};
    ReplayRun run;
    beginRun(run);
    // As runReplay: the first event it does not deliver ends the deliveries.
    bool delivering = true;
    ReplayLineHooks lines;
    lines.event = [&](const ReplayEvent& event) {
        bool delivered = false;
        if (delivering && event.tick <= ticks && runTicksTo(run, event.tick, hooks)) {
            deliverInRun(run, event, hooks);  // a quit or a hook's stop ends the run
            delivered = true;
        }
        if (!delivered && replay.undelivered++ == 0) replay.firstUndeliveredLine = event.line;
        delivering = delivered && !runEnded(run);
        return true;
    };
    lines.checkpoint = [](const ReplayCheckpoint&) { return true; };
    ReplayScript header;
    const bool read = streamReplayScript(path, header, lines, error);
    if (read) runTicksTo(run, ticks, hooks);
    endRun(run);
    replay.outcome = run.outcome;
    return read;
}

void beginReplaySteps(ReplaySteps& steps, std::int64_t ticks) {
    ReplayRun run;
    beginRun(run);
    endRun(run);
    steps = ReplaySteps{};
    steps.ticks = ticks;
}

bool continueReplaySteps(ReplaySteps& steps, const ReplayScript& script, std::int64_t batch) {
    if (steps.finished) return true;
    ReplayRun run;
    run.outcome = steps.outcome;
    run.nextTick = steps.nextTick;
    // A quit in the script ends this replay, not the caller, batch by batch.
    quitRequested = false;
    run.previousQuitHandler = quitHandler;
    quitHandler = noteQuit;
    const ReplayHooks none;
    const std::int64_t until = std::min(steps.ticks, run.nextTick + std::max<std::int64_t>(batch, 1) - 1);
    bool going = true;
    while (going && steps.nextEvent < script.events.size()) {
        const ReplayEvent& event = script.events[steps.nextEvent];
        if (event.tick > until) break;
        going = runTicksTo(run, event.tick, none);
        if (!going) break;
        ++steps.nextEvent;
        going = deliverInRun(run, event, none);
    }
    if (going) runTicksTo(run, until, none);
    endRun(run);
    steps.outcome = run.outcome;
    steps.nextTick = run.nextTick;
    steps.finished = runEnded(run) || run.nextTick > steps.ticks;
    return steps.finished;
}

namespace {

// A recording's check, fed its events and checkpoints in file order (which
// puts a checkpoint before the events of its tick), replaying as they come.
// It keeps none of them: where a missing checkpoint belongs follows from the
// lines around the moment it is missed.
class RecordingCheck {
public:
    // header: the recording's other lines, read by the time they are needed;
    // lines stamped after `limit` are not replayed.
    RecordingCheck(const ReplayScript& header, std::int64_t limit, const ReplayHooks& hooks)
        : header_(header), hooks_(hooks), limit_(limit) {
        checking_ = hooks;
        checking_.afterTick = [this](std::int64_t tick) { return afterTick(tick); };
        beginRun(run_);
    }
    ~RecordingCheck() {
        if (!finished_) endRun(run_);
    }
    RecordingCheck(const RecordingCheck&) = delete;
    RecordingCheck& operator=(const RecordingCheck&) = delete;

    void event(const ReplayEvent& e) {
        bool delivered = false;
        if (!runEnded(run_) && e.tick <= limit_) {
            currentLine_ = e.line;
            if (runTicksTo(run_, e.tick, checking_)) {
                deliverInRun(run_, e, checking_);
                delivered = true;
            }
        }
        if (!delivered && outcome_.undelivered++ == 0) outcome_.firstUndeliveredLine = e.line;
        noteLine(e.tick, e.line);
    }

    void checkpoint(const ReplayCheckpoint& c) {
        bool compared = false;
        // A tick already run (a second checkpoint of it) is not run again.
        if (!runEnded(run_) && c.tick <= limit_ && c.tick >= run_.nextTick) {
            currentLine_ = c.line;
            pending_ = &c;
            runTicksTo(run_, c.tick, checking_);
            compared = pending_ == nullptr;
            pending_ = nullptr;
        }
        if (!compared && !haveUnreached_) {
            haveUnreached_ = true;
            unreached_ = c;
        }
        noteLine(c.tick, c.line);
    }

    // After the last line: runs on to `ticks` (the closing line's, at
    // ticksLine, or 0 without one).
    VerifyOutcome finish(std::int64_t ticks, std::int64_t ticksLine) {
        currentLine_ = ticksLine;
        runTicksTo(run_, std::min(ticks, limit_), checking_);
        endRun(run_);
        finished_ = true;
        outcome_.ticks = ticks;
        outcome_.replay = run_.outcome;
        if (outcome_.result != VerifyOutcome::Result::Verified) return outcome_;
        // After a quit: the first checkpoint the replay did not reach is
        // missing from the file, or the replay ended before it.
        const std::int64_t due = dueTick();
        if (header_.recording && run_.outcome.quit && due <= ticks &&
            !(haveUnreached_ && unreached_.tick == due)) {
            missing(due, dueAfter_, dueBefore_ > 0 ? dueBefore_ : ticksLine);
        } else if (haveUnreached_) {
            outcome_.result = VerifyOutcome::Result::EndedEarly;
            outcome_.differing = unreached_;
        }
        return outcome_;
    }

private:
    bool afterTick(std::int64_t tick) {
        if (hooks_.afterTick && !hooks_.afterTick(tick)) return false;
        if (pending_ == nullptr || pending_->tick != tick) {
            if (!header_.recording || !isCheckpointTick(tick)) return true;
            // Every line before the current one is stamped before tick.
            missing(tick, lastLine_, currentLine_);
            return false;
        }
        const std::uint64_t replayed = stateHash(tick, program, scratch_);
        if (replayed != pending_->hash) {
            outcome_.result = VerifyOutcome::Result::Differs;
            outcome_.differing = *pending_;
            outcome_.replayedHash = replayed;
            return false;
        }
        ++outcome_.verified;
        pending_ = nullptr;
        return true;
    }

    // The lines it belongs between: after the last line stamped before it
    // (else the size line, else the header) and before `before` (0: none).
    void missing(std::int64_t tick, std::int64_t after, std::int64_t before) {
        outcome_.result = VerifyOutcome::Result::Missing;
        outcome_.missing.tick = tick;
        outcome_.missing.afterLine = after > 0 ? after : header_.sizeLine > 0 ? header_.sizeLine : 1;
        outcome_.missing.beforeLine = before;
    }

    // The first checkpoint tick after the last tick run.
    std::int64_t dueTick() const {
        return (run_.outcome.lastTick / kCheckpointTicks + 1) * kCheckpointTicks;
    }

    void noteLine(std::int64_t tick, std::int64_t line) {
        lastLine_ = line;
        // Until a quit every line is stamped before the checkpoint due next.
        if (!run_.outcome.quit || tick < dueTick()) {
            dueAfter_ = line;
        } else if (dueBefore_ == 0) {
            dueBefore_ = line;
        }
    }

    const ReplayScript& header_;
    const ReplayHooks& hooks_;
    ReplayHooks checking_;
    const std::int64_t limit_;
    ReplayRun run_;
    bool finished_ = false;
    VerifyOutcome outcome_;
    const ReplayCheckpoint* pending_ = nullptr;  // the checkpoint being run to
    std::int64_t lastLine_ = 0;     // the last event or checkpoint line fed
    std::int64_t currentLine_ = 0;  // the line being run to; 0: the end
    bool haveUnreached_ = false;    // a checkpoint the replay did not compare:
    ReplayCheckpoint unreached_;    // the first of them
    std::int64_t dueAfter_ = 0, dueBefore_ = 0;  // the lines around the one due next
    std::string scratch_;
};

}  // namespace

VerifyOutcome verifyRecording(const ReplayScript& script, const ReplayHooks& hooks) {
    const std::int64_t ticks = script.ticks >= 0 ? script.ticks : script.lastTick;
    RecordingCheck check(script, ticks, hooks);
    std::size_t c = 0;
    for (const ReplayEvent& e : script.events) {
        for (; c < script.checkpoints.size() && script.checkpoints[c].tick <= e.tick; ++c) {
            check.checkpoint(script.checkpoints[c]);
        }
        check.event(e);
    }
    for (; c < script.checkpoints.size(); ++c) check.checkpoint(script.checkpoints[c]);
    return check.finish(ticks, script.ticksLine);
}

bool verifyRecordingFile(const std::string& path, ReplayScript& header, VerifyOutcome& outcome,
                         std::string& error) {
    const ReplayHooks none;
    RecordingCheck check(header, INT64_MAX, none);
    // The first event or checkpoint of a file that is not a recording ends
    // the reading: there is nothing to check.
    ReplayLineHooks lines;
    lines.event = [&](const ReplayEvent& e) {
        if (header.recording) check.event(e);
        return header.recording;
    };
    lines.checkpoint = [&](const ReplayCheckpoint& c) {
        if (header.recording) check.checkpoint(c);
        return header.recording;
    };
    if (!streamReplayScript(path, header, lines, error)) return false;
    if (!header.recording) {
        const std::string first = recordingHeaderLine();
        error = replayScriptName(path) + ": not a recording (its first line is not '" +
                first.substr(0, first.size() - 1) + "')";
        return false;
    }
    outcome = check.finish(header.ticks >= 0 ? header.ticks : header.lastTick, header.ticksLine);
    return true;
}

std::string verifyReport(const VerifyOutcome& outcome) {
    char text[256];
    const ReplayCheckpoint& c = outcome.differing;
    switch (outcome.result) {
        case VerifyOutcome::Result::Verified:
            if (outcome.verified == 0) {
                // Not "verified 0 checkpoints": that reads as if something held.
                std::snprintf(text, sizeof text,
                              "nothing checked: the recording ran %lld ticks, and its first "
                              "checkpoint would follow tick %lld",
                              static_cast<long long>(outcome.ticks),
                              static_cast<long long>(kCheckpointTicks));
                break;
            }
            std::snprintf(text, sizeof text, "verified %zu checkpoints over %lld ticks",
                          outcome.verified, static_cast<long long>(outcome.ticks));
            break;
        case VerifyOutcome::Result::Differs:
            std::snprintf(text, sizeof text,
                          "state differs at tick %lld (line %lld): recorded %016llx, replayed %016llx",
                          static_cast<long long>(c.tick), static_cast<long long>(c.line),
                          static_cast<unsigned long long>(c.hash),
                          static_cast<unsigned long long>(outcome.replayedHash));
            break;
        case VerifyOutcome::Result::EndedEarly:
            std::snprintf(text, sizeof text,
                          "the replay quit at tick %lld, before the checkpoint of tick %lld "
                          "(line %lld)",
                          static_cast<long long>(outcome.replay.lastTick),
                          static_cast<long long>(c.tick), static_cast<long long>(c.line));
            break;
        case VerifyOutcome::Result::Missing: {
            const std::string tick = std::to_string(outcome.missing.tick);
            const std::int64_t after = outcome.missing.afterLine;
            const std::int64_t before = outcome.missing.beforeLine;
            return "checkpoint of tick " + tick + " missing: expected '# state " + tick +
                   " HASH' " +
                   (before > 0 ? "between lines " + std::to_string(after) + " and " +
                                     std::to_string(before)
                               : "after line " + std::to_string(after));
        }
    }
    return text;
}
