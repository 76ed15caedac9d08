// What the replay tools share on their command line: the tick count and its
// options, and the messages about events not delivered, a torn last line and
// events read from a terminal. The replays themselves are the program's
// (app/replay_runner.h).
#pragma once

#include <cstdint>
#include <string>

#include "app/replay_runner.h"

// The ticks a replay runs: the --ticks option when given (0 or more), else
// the script's '# ticks N' line, else 100.
std::int64_t replayTickCount(const ReplayScript& script, std::int64_t ticksOption);

// One line on standard error when some events of the script were not
// delivered (stamped after the last tick, or after a quit); nothing when all
// were, so a user learns why an event seemed to do nothing.
void reportUndeliveredEvents(const char* tool, const ReplayScript& script,
                             const ReplayOutcome& outcome);
// The same for `left` events from line firstLine on.
void reportUndeliveredEvents(const char* tool, std::size_t left, std::int64_t firstLine,
                             const ReplayOutcome& outcome);

// One warning on standard error when the reading left out a recording's torn
// last line, naming the script and the line; nothing otherwise.
void reportTornLine(const char* tool, const std::string& path, const ReplayScript& script);

// Before a tool reads events from standard input (path "-"): when that is a
// terminal, says on standard error that it waits for events there and how to
// end them, so the tool does not seem to hang.
void noteEventsFromTerminal(const char* tool, const std::string& path);

// The value of a --ticks (0 or more) or --every (1 or more) option, as the
// replay tools take it; false with a message naming the option otherwise.
bool parseTickCountOption(const std::string& option, const std::string& text, std::int64_t& out,
                          std::string& error);
