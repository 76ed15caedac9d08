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
// Reading and writing only: delivering the events is the tools' business.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class ReplayEventKind {
    Keyboard,
    KeyboardUp,
    Special,
    SpecialUp,
    Mouse,
    Motion,
    Menu,
    WindowStatus,
    Reshape,  // the window's new client size; only rendering uses it
    Display,  // a frame whose drawing refreshed the displayed vessel pose
};

struct ReplayEvent {
    std::int64_t tick = 0;  // delivered after this many ticks have run
    ReplayEventKind kind = ReplayEventKind::Keyboard;
    int args[4] = {0, 0, 0, 0};
    int line = 0;  // line number in the script, for messages
};

// '# state TICK HASH': the state hash after TICK ticks, before that tick's
// events.
struct ReplayCheckpoint {
    std::int64_t tick = 0;
    std::uint64_t hash = 0;
    int line = 0;
};

constexpr int kRecordingVersion = 1;
constexpr std::int64_t kDefaultReplayTicks = 100;

struct ReplayScript {
    std::vector<ReplayEvent> events;  // in file order; ticks never decrease
    std::vector<ReplayCheckpoint> checkpoints;  // in file order; ticks increase
    std::int64_t ticks = -1;  // from a '# ticks N' line; -1 without one
    int ticksLine = 0;
    bool recording = false;      // the first line is the recording header
    int width = -1, height = -1;  // from '# size W H'; -1 without one
    int sizeLine = 0;            // its line; 0 without one
    std::int64_t lastTick = 0;   // the largest tick of any event or checkpoint
};

// Parses a whole script. On a bad line returns false with a message of the
// form "NAME:LINE: what is wrong".
bool parseReplayScript(std::string_view text, const std::string& name, ReplayScript& out,
                       std::string& error);

// Reads and parses the script at path; "-" reads standard input.
bool readReplayScript(const std::string& path, ReplayScript& out, std::string& error);

// Lines as a recording writes them, each with its line end.
std::string recordingHeaderLine();
std::string sizeLine(int width, int height);
std::string checkpointLine(std::int64_t tick, std::uint64_t hash);
std::string ticksLine(std::int64_t ticks);
// "TICK EVENT ARGS..." with as many arguments as the event takes.
std::string eventLine(std::int64_t tick, ReplayEventKind kind, const int* args);

// The number of arguments an event takes.
int replayEventArgCount(ReplayEventKind kind);

// Strict decimal integer in [lo, hi]; no sign other than a leading '-',
// no spaces, no trailing characters.
bool parseInteger(std::string_view text, std::int64_t lo, std::int64_t hi, std::int64_t& out);
