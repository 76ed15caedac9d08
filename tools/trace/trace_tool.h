// thalassor-trace's command line and its two runs: the trace of a script,
// tick by tick, and the check of a recording.
#pragma once

#include <cstdint>
#include <string>

struct TraceOptions {
    std::int64_t ticks = -1;  // none given: the script's '# ticks N', else 100
    std::int64_t every = 1;
    bool bubbles = false;     // every active bubble slot
    bool terrain = false;     // the sea floor at tick 0, the shadow cells on every line
    std::string scriptPath = "-";
    bool verify = false;      // --verify: check the recording at verifyPath
    std::string verifyPath;
};

// Reads the command line into options. Returns -1 to go on, else main's exit
// status: 0 after --help or --version, 2 after a message on standard error
// about bad usage.
int parseTraceOptions(int argc, char** argv, TraceOptions& options);

// --verify: replays the recording and prints one line; the exit status says
// the outcome (0 verified, 1 differs, 2 bad input or output).
int verifyRecordingTool(const std::string& path);

// Replays the script and prints the state as JSON Lines; the exit status
// (0, or 2 on bad input or output).
int traceScript(const TraceOptions& options);
