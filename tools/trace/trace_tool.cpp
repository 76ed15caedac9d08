/*
 * Turns a command line into a TraceOptions, then performs one of two runs, with results on
 * standard output and complaints on standard error. Parsing comes first, since its status decides
 * whether a run starts at all. A trace replays a script and, through a hook called as the ticks
 * advance, turns the shared program state into a JSON line at chosen ticks. A verification leaves
 * replay and comparison to verifyRecordingFile and maps the outcome to one line and an exit
 * status. Both flush standard output before they report success, because buffered text can still
 * fail to be written after the replay has gone well.
 */
#include "tools/trace/trace_tool.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/program_state.h"
#include "replay/world_json.h"
#include "tools/common/replay_cli.h"
#include "tools/common/tool_options.h"

namespace {

// Nothing ties this text to the code: the defaults stand in TraceOptions and the exit statuses in
// the functions below, so a change there has to be repeated here.
const char kUsage[] =
    "Usage: thalassor-trace [--ticks N] [--every K] [--bubbles] [--terrain] [SCRIPT]\n"
    "       thalassor-trace --verify RECORDING\n"
    "\n"
    "Replays the input events of SCRIPT through the Thalassor simulation, without a\n"
    "window, and prints the world state as one JSON object a line: for tick 0 (after\n"
    "start-up), after every K-th tick, and after the last tick.\n"
    "\n"
    "With --verify, replays a recording made by 'THALASSOR_RECORD=FILE thalassor',\n"
    "compares every checkpoint with the replayed state and prints one line:\n"
    "'verified N checkpoints over T ticks' (exit status 0), or the first tick whose\n"
    "state differs, with the recorded and the replayed hash, or whose checkpoint is\n"
    "missing, with the lines it belongs between (exit status 1).\n"
    "\n"
    "  --ticks N   number of simulation ticks to run (default: the script's\n"
    "              '# ticks N' line, else 100)\n"
    "  --every K   print every K-th tick (default 1)\n"
    "  --bubbles   include every active bubble slot\n"
    "  --terrain   include the sea floor (tick 0) and the shadow cells (every line)\n"
    "  --help      show this help\n"
    "  --version   show the version\n"
    "\n"
    "SCRIPT is a file of lines 'TICK EVENT ARGS...' ('-' or none: standard input).\n"
    "An event with tick T (0 or more, never smaller than the line before) is\n"
    "delivered after T ticks have run. Events, and the values they take (INT is\n"
    "any whole number from -2147483648 to 2147483647):\n"
    "  keyboard CODE, keyboardup CODE   character key pressed, released; CODE from\n"
    "                                   0 to 255\n"
    "  special K, specialup K           special key pressed, released; K an INT, the\n"
    "                                   toolkit's key number (101 = up arrow)\n"
    "  mouse BUTTON STATE X Y           BUTTON 0 left, 1 middle, 2 right; STATE 0\n"
    "                                   pressed, 1 released; X Y the pointer; all INT\n"
    "  motion X Y                       pointer moved to X Y with a button held; INT\n"
    "  menu VALUE                       pop-up menu choice (0 exit, 1 and 2 the\n"
    "                                   views); INT\n"
    "  windowstatus STATE               window shown (1 to 3) or hidden (0, which\n"
    "                                   lets go of every held key); INT\n"
    "  reshape W H                      window resized to W x H; 0 to 2147483647 each\n"
    "                                   (only rendering uses it)\n"
    "  display                          a frame was drawn that refreshed the vessel's\n"
    "                                   displayed pose (recordings write it)\n"
    "'#' starts a comment, on a line of its own or after an event's arguments;\n"
    "blank lines are ignored. A line '# ticks N' gives the number of ticks to run\n"
    "when --ticks is not given. Events after the last tick are not delivered, and\n"
    "a line on standard error says how many.\n"
    "\n"
    "A recording is such a script with more '#' lines: first the header\n"
    "'# thalassor recording 1', then '# size W H' (the window when the first frame\n"
    "was drawn), checkpoints '# state TICK HASH' after every 50th tick (HASH: FNV-1a\n"
    "64 of the line that --bubbles prints for TICK, as 16 lower-case hex digits; it\n"
    "comes before that tick's events) and last '# ticks N', the ticks the program\n"
    "ran. Lines out of order, ticks that go backwards and malformed lines are\n"
    "refused; in a recording every '# state', '# size' and '# ticks' line is one\n"
    "of these lines, never a comment, and ticks other than 50, 100, 150, ... have\n"
    "no checkpoint.\n"
    "\n"
    "A script is read line by line, each line at most 4096 bytes. A recording's\n"
    "last line without its line end was cut short (a full disk, a killed program):\n"
    "it is left out with a warning, and the lines before it are replayed. SCRIPT\n"
    "and RECORDING name a regular file or '-'; a FIFO or a device is refused.\n"
    "A recording of fewer than 50 ticks has no checkpoint: --verify then prints\n"
    "'nothing checked: ...' and exits with status 0, as for a program that quit at\n"
    "once.\n"
    "\n"
    "Exit status: 0 on success (also after a quit event, and for a recording with\n"
    "nothing to check); 1 when a verified state differs, a checkpoint is missing or\n"
    "the replay quit before a checkpoint; 2 on bad input, or when the trace or the\n"
    "result cannot be written to standard output.\n";

int badUsage(const std::string& message) {
    return badToolUsage("thalassor-trace", message);
}

// Standard output's pending lines, flushed; false with a message on standard
// error when they could not be written (a full disk, a closed pipe).
bool flushOutput(const char* what) {
    // The flush alone is not enough: a write that failed earlier may leave nothing pending, so
    // fflush succeeds while the stream's error flag is still set.
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
    std::fprintf(stderr, "thalassor-trace: cannot write %s to standard output: %s\n", what,
                 std::strerror(errno));
    return false;
}

}  // namespace

// Status 2 means that no verdict could be reached or delivered, 1 that the verdict is negative.
// Scripts calling the tool can tell an unreadable recording from one whose states differ.
int verifyRecordingTool(const std::string& path) {
    ReplayScript header;
    VerifyOutcome outcome;
    std::string error;
    noteEventsFromTerminal("thalassor-trace", path);
    if (!verifyRecordingFile(path, header, outcome, error)) {
        std::fprintf(stderr, "thalassor-trace: %s\n", error.c_str());
        return 2;
    }
    reportTornLine("thalassor-trace", path, header);
    // A replay that stopped early naturally leaves events behind, so their number is mentioned
    // only when the replay was not stopped.
    if (!outcome.replay.stopped) {
        reportUndeliveredEvents("thalassor-trace", outcome.undelivered,
                                outcome.firstUndeliveredLine, outcome.replay);
    }
    std::printf("%s\n", verifyReport(outcome).c_str());
    // A verdict that never reached its reader must not count as one, so a failed flush overrides
    // both 0 and 1.
    if (!flushOutput("the result")) return 2;
    // Every result other than Verified gives 1; which one it was can be read only from the printed
    // line.
    return outcome.result == VerifyOutcome::Result::Verified ? 0 : 1;
}

// walkToolOptions does the walk and fills in the script path; the lambda handles just the options
// that belong to this tool. A status it returns through badUsage is meant to become the exit
// status of main.
int parseTraceOptions(int argc, char** argv, TraceOptions& options) {
    ToolCommandLine line;
    line.tool = "thalassor-trace";
    line.usage = kUsage;
    // Options listed here are followed by a value, which reaches the lambda as its second
    // argument. --verify is not among them and takes its path from argv itself.
    line.valueOptions = {"--ticks", "--every"};
    line.valueWord = "a number";
    return walkToolOptions(argc, argv, line, options.scriptPath,
                           [&](const std::string& arg, const std::string& value, int index) {
        if (arg == "--verify") {
            // The recording must be the only other argument: '--verify run.txt' has argc 3 and
            // index 1 and passes, while '--bubbles --verify run.txt' has argc 4 and 'run.txt
            // --verify' has index 2, so both are refused.
            if (argc != 3 || index != 1) {
                return badUsage("--verify takes the recording and nothing else: "
                                "thalassor-trace --verify RECORDING");
            }
            options.verify = true;
            options.verifyPath = argv[2];
            // This is the go-on status of parseTraceOptions, not kNextArgument: the path has been
            // taken already and must not be read again as SCRIPT.
            return -1;
        }
        if (arg == "--ticks" || arg == "--every") {
            std::string error;
            // A reference, so that the one parse call below writes straight into the field the
            // option names.
            std::int64_t& count = arg == "--ticks" ? options.ticks : options.every;
            if (!parseTickCountOption(arg, value, count, error)) return badUsage(error);
        } else if (arg == "--bubbles") {
            options.bubbles = true;
        } else if (arg == "--terrain") {
            options.terrain = true;
        } else {
            return kUnknownOption;
        }
        return kNextArgument;
    });
}

namespace {

// Hooks for a pass that only checks the script: both answer true, so reading carries on, and the
// events they are given are dropped.
ReplayLineHooks skippingHooks() {
    ReplayLineHooks hooks;
    hooks.event = [](const ReplayEvent&) { return true; };
    hooks.checkpoint = [](const ReplayCheckpoint&) { return true; };
    return hooks;
}

}  // namespace

// A named file is gone through twice, first for errors and the tick count, then for the replay.
// Bad input is thus refused before the first JSON line is printed.
int traceScript(const TraceOptions& options) {
    ReplayScript script;
    std::string error;
    noteEventsFromTerminal("thalassor-trace", options.scriptPath);
    // A file is read for its errors and its ticks first, keeping none of
    // its events: they are read again as they are replayed.
    const bool read = options.scriptPath == "-"
                          ? readReplayScript(options.scriptPath, script, error)
                          : streamReplayScript(options.scriptPath, script, skippingHooks(), error);
    if (!read) {
        std::fprintf(stderr, "thalassor-trace: %s\n", error.c_str());
        return 2;
    }
    reportTornLine("thalassor-trace", options.scriptPath, script);
    // This has to follow the first reading, which picks up the script's '# ticks N' line. The -1
    // that options.ticks starts with stands for no --ticks.
    const std::int64_t ticks = replayTickCount(script, options.ticks);

    WorldJsonOptions json;
    json.bubbleSlots = options.bubbles;
    json.shadow = options.terrain;
    std::string line;
    ReplayHooks hooks;
    // The result tells the replay whether to go on: true for a tick that is skipped or written in
    // full, false after a short write.
    hooks.afterTick = [&](std::int64_t tick) {
        // With 100 ticks and every at 30, lines appear for ticks 0, 30, 60, 90 and 100: the first
        // and last are printed even when they are no multiple.
        if (tick != 0 && tick % options.every != 0 && tick != ticks) return true;
        // The string lives outside the hook and is only emptied here, so its storage can serve
        // again for the next tick.
        line.clear();
        WorldJsonOptions lineOptions = json;
        // The sea floor goes out once, with tick 0, while the shadow cells set in json appear on
        // every line; hence the copy of the options for each line.
        lineOptions.seaFloor = options.terrain && tick == 0;
        appendWorldJson(line, tick, program, lineOptions);
        line += '\n';
        // A write that failed ends the run: the rest could not be written either.
        return std::fwrite(line.data(), 1, line.size(), stdout) == line.size();
    };
    ReplayOutcome outcome;
    if (options.scriptPath == "-") {
        // Standard input cannot be read twice: its events were kept.
        outcome = runReplay(script, ticks, hooks);
        if (!outcome.stopped) reportUndeliveredEvents("thalassor-trace", script, outcome);
    } else {
        // A file is read again while it is replayed, so that a script of any
        // length costs the same memory.
        StreamedReplay replay;
        // The second reading can fail although the first succeeded, for instance when the file has
        // changed in between. Lines already written then stay in the output, and status 2 marks
        // the trace as incomplete.
        if (!runReplayFile(options.scriptPath, ticks, hooks, replay, error)) {
            std::fprintf(stderr, "thalassor-trace: %s\n", error.c_str());
            return 2;
        }
        outcome = replay.outcome;
        if (!outcome.stopped) {
            reportUndeliveredEvents("thalassor-trace", replay.undelivered,
                                    replay.firstUndeliveredLine, outcome);
        }
    }
    // A quit event adds a closing line of another shape, such as {"tick": 42, "quit": true} when
    // lastTick is 42, and leaves the exit status at 0.
    if (outcome.quit) {
        std::printf("{\"tick\": %lld, \"quit\": true}\n", static_cast<long long>(outcome.lastTick));
    }
    return flushOutput("the trace") ? 0 : 2;
}
