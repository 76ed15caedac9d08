// Replay scripts: scripted toolkit input, one event a line as
// "TICK EVENT ARGS...", delivered between simulation ticks exactly as the
// toolkit would deliver them between idle calls.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

enum class ReplayEventKind { Keyboard, KeyboardUp, Special, SpecialUp, Mouse, Motion, Menu };

struct ReplayEvent {
    std::int64_t tick = 0;  // delivered after this many ticks have run
    ReplayEventKind kind = ReplayEventKind::Keyboard;
    int args[4] = {0, 0, 0, 0};
    int line = 0;  // line number in the script, for messages
};

struct ReplayScript {
    std::vector<ReplayEvent> events;  // in file order; ticks never decrease
};

// Parses a whole script. On a bad line returns false with a message of the
// form "NAME:LINE: what is wrong".
bool parseReplayScript(std::string_view text, const std::string& name, ReplayScript& out,
                       std::string& error);

// Reads and parses the script at path; "-" reads standard input.
bool readReplayScript(const std::string& path, ReplayScript& out, std::string& error);

// Calls the toolkit callback the event mirrors.
void deliverReplayEvent(const ReplayEvent& event);

struct ReplayOutcome {
    bool quit = false;         // a quit event ended the replay
    std::int64_t lastTick = 0; // ticks run when the replay ended
};

// Sets up the scene as start-up does (without a window), then for each tick
// T from 0 to ticks: runs one simulation tick (T > 0), calls observe(T) and
// delivers the events with tick number T. A quit stops the replay at once.
ReplayOutcome runReplay(const ReplayScript& script, std::int64_t ticks,
                        const std::function<void(std::int64_t tick)>& observe);

// The value of a --ticks (0 or more) or --every (1 or more) option, as the
// replay tools take it; false with a message naming the option otherwise.
bool parseTickCountOption(const std::string& option, const std::string& text, std::int64_t& out,
                          std::string& error);

// Strict decimal integer in [lo, hi]; no sign other than a leading '-',
// no spaces, no trailing characters.
bool parseInteger(std::string_view text, std::int64_t lo, std::int64_t hi, std::int64_t& out);
