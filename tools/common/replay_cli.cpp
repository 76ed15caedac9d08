/*
 * Settles how many ticks a replay runs and words its notices on standard error.
 * parseTickCountOption checks an option's text, and replayTickCount weighs a tick count against
 * the script's own. The reports read the script and the outcome, keep no state, and stay silent
 * when there is nothing to tell.
 */
#include "tools/common/replay_cli.h"

#include <climits>
#include <cstdio>

#include "platform/terminal.h"
#include "replay/integer_text.h"

bool parseTickCountOption(const std::string& option, const std::string& text, std::int64_t& out,
                          std::string& error) {
    // Zero ticks is a valid run, but any other option starts at 1, so "--every 0" is refused with
    // "from 1 to 2147483647".
    const std::int64_t lo = option == "--ticks" ? 0 : 1;
    if (parseInteger(text, lo, INT32_MAX, out)) return true;
    error = "option " + option + ": '" + text + "' is not a whole number from " + std::to_string(lo) +
            " to " + std::to_string(INT32_MAX);
    return false;
}

std::int64_t replayTickCount(const ReplayScript& script, std::int64_t ticksOption) {
    // A negative count stands for "not given", in the option and in the script alike. With '#
    // ticks 50' in the script, an option of 0 gives 0 and an option of -1 gives 50.
    if (ticksOption >= 0) return ticksOption;
    return script.ticks >= 0 ? script.ticks : kDefaultReplayTicks;
}

void reportUndeliveredEvents(const char* tool, const ReplayScript& script,
                             const ReplayOutcome& outcome) {
    // Events count as delivered from the front: with 5 events and 3 delivered, 2 are left and
    // events[3] is the first of them. The return below must come before that lookup, since with
    // all delivered the index would be one past the end.
    const std::size_t left = script.events.size() - outcome.delivered;
    if (left == 0) return;
    reportUndeliveredEvents(tool, left, script.events[outcome.delivered].line, outcome);
}

void reportUndeliveredEvents(const char* tool, std::size_t left, std::int64_t firstLine,
                             const ReplayOutcome& outcome) {
    if (left == 0) return;
    const std::string events = std::to_string(left) + (left == 1 ? " event was" : " events were");
    if (outcome.quit) {
        std::fprintf(stderr, "%s: %s not delivered: the replay quit at tick %lld (line %lld is the "
                             "first event after the quit)\n",
                     tool, events.c_str(), static_cast<long long>(outcome.lastTick),
                     static_cast<long long>(firstLine));
        return;
    }
    std::fprintf(stderr, "%s: %s not delivered: stamped after the last tick, %lld (from line %lld "
                         "on); run more ticks with --ticks N or a '# ticks N' line\n",
                 tool, events.c_str(), static_cast<long long>(outcome.lastTick),
                 static_cast<long long>(firstLine));
}

void reportTornLine(const char* tool, const std::string& path, const ReplayScript& script) {
    if (script.tornLine == 0) return;
    std::fprintf(stderr, "%s: warning: %s:%lld: the recording's last line has no line end (it was "
                         "cut short there), so it is left out\n",
                 tool, replayScriptName(path).c_str(), static_cast<long long>(script.tornLine));
}

void noteEventsFromTerminal(const char* tool, const std::string& path) {
    if (path != "-" || !platformStdinIsTerminal()) return;
    std::fprintf(stderr, "%s: reading events from standard input, one 'TICK EVENT ARGS' a line; "
                         "end them with %s (see --help)\n",
                 tool, platformEndOfInputKeys());
}
