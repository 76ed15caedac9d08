#include "app/recorder.h"

#include <cstdint>
#include <cstring>

#include "app/console_messages.h"
#include "app/frame_clock.h"
#include "app/input.h"
#include "app/program_state.h"
#include "platform/record_file.h"
#include "replay/state_hash.h"

namespace {

// The one recording of the process; lives from startRecording to the quit
// (the program starts it before its first tick).
struct Recorder {
    int file = -1;             // the platform's descriptor; -1 when not recording
    std::string path;
    std::int64_t ticks = 0;    // ticks run, counted where the frame clock runs them
    bool sizeWritten = false;  // the '# size' line is out
    std::string early;         // lines that come before it, held until it is written
    std::string stateLine;     // scratch for the checkpoint line, kept for its capacity
    void (*quit)() = nullptr;  // the quit handler this recording wraps
};

Recorder recorder;

void quitAfterRecording();

// Closes the file and takes the recorder out of the tick and quit paths.
// False, with the reason in error, when the close fails.
bool closeFile(std::string& error) {
    const bool closed = platformCloseRecordFile(recorder.file, error);
    recorder.file = -1;
    frameClockHooks.tickRan = nullptr;
    if (quitHandler == quitAfterRecording) quitHandler = recorder.quit;
    return closed;
}

// Written through at once, so a killed program leaves a valid script up to
// its last line. A failed write ends the recording with one warning; a
// close after it has nothing left to add and is not reported again.
void writeThrough(const std::string& line) {
    if (recorder.file < 0) return;
    std::string error;
    if (!platformWriteRecordFile(recorder.file, line.data(), line.size(), error)) {
        consoleWarning("Recording stopped: cannot write to %s (%s)\n", recorder.path.c_str(),
                       error.c_str());
        std::string ignored;
        closeFile(ignored);
    }
}

// The size line is the window at the first frame, so the lines that come
// before the first frame (the toolkit's first window status, at most) wait
// for it; a first checkpoint or a quit before any frame writes it as well.
void writeLine(const std::string& line) {
    if (recorder.sizeWritten) {
        writeThrough(line);
    } else {
        recorder.early += line;
    }
}

void writeSizeOnce() {
    if (recorder.sizeWritten) return;
    recorder.sizeWritten = true;
    writeThrough(sizeLine(program.window.width, program.window.height));
    writeThrough(recorder.early);
    recorder.early.clear();
}

void quitAfterRecording() {
    void (*quit)() = recorder.quit;
    finishRecording();
    quit();
}

}  // namespace

bool startRecording(const std::string& path, std::string& error) {
    const int file = platformOpenRecordFile(path.c_str(), error);
    if (file < 0) return false;
    if (recorder.file >= 0) finishRecording();  // one recording at a time
    recorder.file = file;
    recorder.path = path;
    recorder.ticks = 0;
    recorder.sizeWritten = false;
    recorder.early.clear();
    // The largest state line (1000 live bubbles) fits, so checkpoints do not
    // allocate as the pool fills.
    recorder.stateLine.reserve(160 * 1024);
    frameClockHooks.tickRan = recordTickRan;
    recorder.quit = quitHandler;
    quitHandler = quitAfterRecording;
    writeThrough(recordingHeaderLine());
    return true;
}

bool recordingActive() { return recorder.file >= 0; }

void recordEvent(ReplayEventKind kind, int a0, int a1, int a2, int a3) {
    if (recorder.file < 0) return;
    // The size line shows where the resizes before it ended.
    if (kind == ReplayEventKind::Reshape && !recorder.sizeWritten) return;
    const int args[4] = {a0, a1, a2, a3};
    writeLine(eventLine(recorder.ticks, kind, args));
}

void recordFrame(bool poseRefreshed) {
    if (recorder.file < 0) return;
    writeSizeOnce();
    if (poseRefreshed) writeLine(eventLine(recorder.ticks, ReplayEventKind::Display, nullptr));
}

void recordTickRan() {
    if (recorder.file < 0) return;
    ++recorder.ticks;
    if (!isCheckpointTick(recorder.ticks)) return;
    writeSizeOnce();
    writeLine(checkpointLine(recorder.ticks, stateHash(recorder.ticks, program, recorder.stateLine)));
}

void finishRecording() {
    if (recorder.file < 0) return;
    writeSizeOnce();
    writeLine(ticksLine(recorder.ticks));
    if (recorder.file < 0) return;  // the write failed and said so
    std::string error;
    if (!closeFile(error)) {
        consoleWarning("Recording stopped: cannot close %s (%s)\n", recorder.path.c_str(),
                       error.c_str());
    }
}
