// The flight recorder: an opt-in recording of every input callback, with
// checkpoints of the world state, as a replay script that the tools read
// and verify (replay/script.h has the format). It only observes: nothing it
// does changes the world.
#pragma once

#include <string>

#include "replay/script.h"

// Creates path and writes the header line. False, with the reason in error,
// when path exists already (a file is never replaced) or cannot be created;
// nothing is recorded then.
// Hooks itself into the frame clock's ticks and the quit operation.
bool startRecording(const std::string& path, std::string& error);

// Whether a recording is being written.
bool recordingActive();

// One input callback, before the callback runs, stamped with the ticks run
// so far. Reshapes before the size line are left out: it shows their outcome.
void recordEvent(ReplayEventKind kind, int a0 = 0, int a1 = 0, int a2 = 0, int a3 = 0);

// Each frame, after the displayed pose's refresh and before the drawing: the
// first writes the size line (and the lines held until then); a frame whose
// refresh changed the displayed vessel pose is recorded as a display event,
// since a checkpoint sees that pose.
void recordFrame(bool poseRefreshed);

// After each simulation tick: counts it, and after every 50th writes the
// checkpoint of the state.
void recordTickRan();

// Writes the closing '# ticks N' and closes the file; for the quit paths.
void finishRecording();
