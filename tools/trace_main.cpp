// thalassor-trace: replays scripted input through the simulation without a
// window and prints the world state as JSON Lines, tick by tick.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/platform_file_mode.h"
#include "tools/replay.h"
#include "tools/world_json.h"

namespace {

const char kUsage[] =
    "Usage: thalassor-trace [--ticks N] [--every K] [--bubbles] [--terrain] [SCRIPT]\n"
    "\n"
    "Replays the input events of SCRIPT through the Thalassor simulation, without a\n"
    "window, and prints the world state as one JSON object a line: for tick 0 (after\n"
    "start-up), after every K-th tick, and after the last tick.\n"
    "\n"
    "  --ticks N   number of simulation ticks to run (default 100)\n"
    "  --every K   print every K-th tick (default 1)\n"
    "  --bubbles   include every active bubble slot\n"
    "  --terrain   include the sea floor (tick 0) and the shadow cells (every line)\n"
    "  --help      show this help\n"
    "\n"
    "SCRIPT is a file of lines 'TICK EVENT ARGS...' ('-' or none: standard input);\n"
    "blank lines and lines starting with '#' are ignored. Events:\n"
    "  keyboard CODE, keyboardup CODE   character key (0 to 255) pressed, released\n"
    "  special K, specialup K           special key (toolkit number, 101 = up arrow)\n"
    "  mouse BUTTON STATE X Y           button 0 left, 1 middle, 2 right; state 0 down\n"
    "  motion X Y                       pointer moved with a button held\n"
    "  menu VALUE                       pop-up menu choice (0 exit, 1 and 2 views)\n"
    "An event with tick T is delivered after T ticks have run.\n"
    "\n"
    "Exit status: 0 on success (also after a quit event), 2 on bad input.\n";

// Returns the status as well as printing, so that a caller can report and leave main in one
// statement.
int badUsage(const std::string& message) {
    std::fprintf(stderr, "thalassor-trace: %s\nTry 'thalassor-trace --help'.\n", message.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // Comes before anything is read or printed, the help text included, because a stream's mode
    // should be settled before its first use.
    platformBinaryStdio();
    std::int64_t ticks = 100;
    std::int64_t every = 1;
    WorldJsonOptions options;
    // Kept apart from options because it drives two settings with different timing: shadow for
    // every line, seaFloor for tick 0 only.
    bool terrain = false;
    std::string scriptPath = "-";
    // The path alone cannot show whether a script was named, since '-' is both the default and a
    // valid argument.
    bool haveScript = false;

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--ticks" || arg == "--every") {
            // The value is the next argument, so its presence is checked before argv[i + 1] is
            // used.
            if (i + 1 >= argc) return badUsage("option " + arg + " needs a number");
            std::string error;
            if (!parseTickCountOption(arg, argv[i + 1], arg == "--ticks" ? ticks : every, error)) {
                return badUsage(error);
            }
            // Steps over the value just read; otherwise the 50 of '--ticks 50' would be taken for
            // the script.
            ++i;
        } else if (arg == "--bubbles") {
            options.bubbleSlots = true;
        } else if (arg == "--terrain") {
            // The size test lets a lone '-' through to the branches below, where it names standard
            // input; anything longer that starts with a dash and was not matched above is refused.
            terrain = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return badUsage("unknown option '" + arg + "'");
        } else if (haveScript) {
            return badUsage("more than one script given ('" + scriptPath + "' and '" + arg + "')");
        } else {
            scriptPath = arg;
            haveScript = true;
        }
    }

    ReplayScript script;
    std::string error;
    if (!readReplayScript(scriptPath, script, error)) {
        std::fprintf(stderr, "thalassor-trace: %s\n", error.c_str());
        return 2;
    }

    options.shadow = terrain;
    std::string line;
    auto observe = [&](std::int64_t tick) {
        // With --ticks 10 --every 4 this lets ticks 0, 4, 8 and 10 through; the last test adds the
        // final tick when it is no multiple.
        if (tick != 0 && tick % every != 0 && tick != ticks) return;
        line.clear();
        // A copy, so that switching on the sea floor for tick 0 does not carry over to later
        // lines.
        WorldJsonOptions lineOptions = options;
        lineOptions.seaFloor = terrain && tick == 0;
        appendWorldJson(line, tick, lineOptions);
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stdout);
    };
    const ReplayOutcome outcome = runReplay(script, ticks, observe);
    if (outcome.quit) {
        std::printf("{\"tick\": %lld, \"quit\": true}\n", static_cast<long long>(outcome.lastTick));
    }
    // The writes during the replay are not checked one by one. A failure among them sets the
    // stream's error flag, which ferror finds here even if the flush itself succeeds.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "thalassor-trace: cannot write the trace to standard output\n");
        return 1;
    }
    return 0;
}
