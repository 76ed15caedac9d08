// Replays of scripted toolkit input (replay/script.h): each event delivered
// between simulation ticks exactly as the toolkit would deliver it between
// idle calls, through the program's one event path (app/events.h), and
// recordings checked against their checkpoints.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "replay/script.h"

struct ReplayOutcome {
    bool quit = false;          // a quit event ended the replay
    bool stopped = false;       // a hook ended it
    std::int64_t lastTick = 0;  // ticks run when the replay ended
    std::size_t delivered = 0;  // events delivered, from the first on
};

// What a replay calls back; each hook returns false to end the replay there.
struct ReplayHooks {
    // After tick T has run (T = 0: after start-up), before the events of T.
    std::function<bool(std::int64_t tick)> afterTick;
    // After each event has been delivered (a quit ends the replay first).
    // A reshape's drawing side goes to reshapeHook (app/events.h).
    std::function<bool(const ReplayEvent& event)> afterEvent;
};

// Sets up the scene as start-up does (without a window), then for each tick
// T from 0 to ticks: runs one simulation tick (T > 0), calls afterTick(T)
// and delivers the events with tick number T, each followed by afterEvent.
// A quit stops the replay at once. Neither the world nor the program's
// record is reset first: a fresh process, or the caller (resetWorld,
// resetProgramState), starts them from their initial values.
ReplayOutcome runReplay(const ReplayScript& script, std::int64_t ticks, const ReplayHooks& hooks);

// The same with observe(T) as the only hook.
ReplayOutcome runReplay(const ReplayScript& script, std::int64_t ticks,
                        const std::function<void(std::int64_t tick)>& observe);

// The same replay over the events of the script file at path, read while
// they are replayed: nothing of the script is kept, so memory stays the same
// however long it is. The script was read once before (readReplayScript or
// streamReplayScript, for its ticks and its errors); false with a message
// when it cannot be read again. undelivered counts the events not delivered
// (stamped after `ticks`, after a quit or a hook's stop), the first on
// firstUndeliveredLine.
struct StreamedReplay {
    ReplayOutcome outcome;
    std::size_t undelivered = 0;
    std::int64_t firstUndeliveredLine = 0;
};
bool runReplayFile(const std::string& path, std::int64_t ticks, const ReplayHooks& hooks,
                   StreamedReplay& replay, std::string& error);

// The same replay run a batch of ticks at a time, for a caller that must
// keep answering between batches (a web page): the same ticks and events in
// the same order as runReplay with no hooks, however the batches are cut.
struct ReplaySteps {
    ReplayOutcome outcome;
    std::int64_t ticks = 0;     // the tick it ends at
    std::int64_t nextTick = 0;  // the tick to run next
    std::size_t nextEvent = 0;  // the script's next event to deliver
    bool finished = false;
};

// Sets up the scene as runReplay does, for a replay to `ticks`.
void beginReplaySteps(ReplaySteps& steps, std::int64_t ticks);

// Runs up to `batch` more ticks (batch >= 1) with their events; true once the
// replay has reached its tick or a quit has ended it.
bool continueReplaySteps(ReplaySteps& steps, const ReplayScript& script, std::int64_t batch);

struct VerifyOutcome {
    enum class Result {
        Verified,    // every checkpoint matched
        Differs,     // the replayed state differs at `differing`
        EndedEarly,  // a quit ended the replay before `differing` was reached
        Missing,     // a recording lacks the checkpoint of `missing.tick`
    };
    Result result = Result::Verified;
    std::size_t verified = 0;      // checkpoints that matched
    std::int64_t ticks = 0;        // ticks the recording ran
    ReplayCheckpoint differing;    // the first checkpoint not matched
    std::uint64_t replayedHash = 0;
    struct {
        std::int64_t tick = 0;
        std::int64_t afterLine = 0, beforeLine = 0;  // the lines it belongs between; 0: none
    } missing;
    ReplayOutcome replay;
    std::size_t undelivered = 0;          // events not delivered (after a quit, say)
    std::int64_t firstUndeliveredLine = 0;  // the first of them
};

// Replays a recording for the ticks it ran (its '# ticks N', else its last
// tick) and compares every checkpoint with the hash of the replayed state at
// that tick; stops at the first that differs. A recording (its header read)
// has a checkpoint after every 50th tick of those, up to the last: the first
// one missing fails it too, even past a quit of the replay. The hooks run as
// well.
VerifyOutcome verifyRecording(const ReplayScript& script, const ReplayHooks& hooks = {});

// The same for the recording at path ("-": standard input), replayed while it
// is read: nothing of it is kept, so memory stays the same however long it
// runs. False with a message, and no outcome, for a file that cannot be read,
// holds a bad line or is not a recording (header.recording tells that case).
bool verifyRecordingFile(const std::string& path, ReplayScript& header, VerifyOutcome& outcome,
                         std::string& error);

// The one line that reports the outcome, without a line end. A recording too
// short to hold a checkpoint (under 50 ticks) passes, and the line says that
// nothing was checked.
std::string verifyReport(const VerifyOutcome& outcome);
