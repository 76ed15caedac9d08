// Replay scripts: toolkit input as text, one event a line as
// "TICK EVENT ARGS...", where TICK is the number of ticks run before the
// event. Hand-written scripts and the program's recordings share the format;
// a recording adds a header, the window size, checkpoints of the world state
// and the number of ticks it ran:
//
//   # thalassor recording 1
//   # size 640 480
//   0 windowstatus 1
//   0 display
//   17 keyboard 119
//   # state 50 bc1c8c6cb1768e3d
//   ...
//   1923 keyboard 27
//   # ticks 1923
//
// A script is read a line at a time and never held whole; a line may hold at
// most kMaxScriptLineBytes. A line ends with a line feed, or a carriage return
// and a line feed; a carriage return alone is refused, since the lines after
// it would read as one comment. In a recording a last line without its line end
// was cut short by a full disk or a kill: it is left out, and the rest reads
// as usual.
//
// Reading and writing only: delivering the events is the tools' business.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/event_kind.h"

struct ReplayEvent {
    std::int64_t tick = 0;  // delivered after this many ticks have run
    ReplayEventKind kind = ReplayEventKind::Keyboard;
    int args[4] = {0, 0, 0, 0};
    std::int64_t line = 0;  // line number in the script, for messages
};

// '# state TICK HASH': the state hash after TICK ticks, before that tick's
// events.
struct ReplayCheckpoint {
    std::int64_t tick = 0;
    std::uint64_t hash = 0;
    std::int64_t line = 0;
};

constexpr int kRecordingVersion = 1;
constexpr std::int64_t kDefaultReplayTicks = 100;
// Far more than any event or directive takes (about 80 bytes at most), so a
// script without line ends costs a refusal, not memory.
constexpr std::size_t kMaxScriptLineBytes = 4096;

struct ReplayScript {
    std::vector<ReplayEvent> events;  // in file order; ticks never decrease
    std::vector<ReplayCheckpoint> checkpoints;  // in file order; ticks increase
    std::int64_t ticks = -1;  // from a '# ticks N' line; -1 without one
    std::int64_t ticksLine = 0;
    bool recording = false;      // the first line is the recording header
    int width = -1, height = -1;  // from '# size W H'; -1 without one
    std::int64_t sizeLine = 0;   // its line; 0 without one
    std::int64_t lastTick = 0;   // the largest tick of any event or checkpoint
    std::int64_t tornLine = 0;   // a recording's last line, left out for want of
                                 // its line end; 0 without one
};

// What a script's lines hold, handed on in file order as they are read
// instead of kept in the script's lists; either returns false to stop the
// reading there (which is no error).
struct ReplayLineHooks {
    std::function<bool(const ReplayEvent& event)> event;
    std::function<bool(const ReplayCheckpoint& checkpoint)> checkpoint;
};

// Parses a whole script. On a bad line returns false with a message of the
// form "NAME:LINE: what is wrong".
bool parseReplayScript(std::string_view text, const std::string& name, ReplayScript& out,
                       std::string& error);

// Reads and parses the script at path; "-" reads standard input. Only a
// regular file is opened, and without waiting, so a FIFO or a device named
// by mistake is refused instead of blocking the reader.
bool readReplayScript(const std::string& path, ReplayScript& out, std::string& error);

// The same, handing the events and checkpoints to hooks: out gets everything
// else, and memory stays the same however long the script is.
bool streamReplayScript(const std::string& path, ReplayScript& out, const ReplayLineHooks& hooks,
                        std::string& error);

// The name messages give the script at path: "<stdin>" for "-".
std::string replayScriptName(const std::string& path);

// Lines as a recording writes them, each with its line end.
std::string recordingHeaderLine();
std::string sizeLine(int width, int height);
std::string checkpointLine(std::int64_t tick, std::uint64_t hash);
std::string ticksLine(std::int64_t ticks);
// "TICK EVENT ARGS..." with as many arguments as the event takes.
std::string eventLine(std::int64_t tick, ReplayEventKind kind, const int* args);

// The number of arguments an event takes.
int replayEventArgCount(ReplayEventKind kind);

