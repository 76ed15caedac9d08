#include "tools/replay.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sstream>

#include "app/frame_clock.h"
#include "app/input.h"
#include "app/scene_state.h"
#include "tools/platform_terminal.h"
#include "sim/tick.h"
#include "sim/world.h"

namespace {

struct EventSyntax {
    const char* name;
    ReplayEventKind kind;
    int argCount;
    std::int64_t lo, hi;  // range of every argument
};

constexpr EventSyntax kEventSyntax[] = {
    {"keyboard", ReplayEventKind::Keyboard, 1, 0, 255},
    {"keyboardup", ReplayEventKind::KeyboardUp, 1, 0, 255},
    {"special", ReplayEventKind::Special, 1, INT_MIN, INT_MAX},
    {"specialup", ReplayEventKind::SpecialUp, 1, INT_MIN, INT_MAX},
    {"mouse", ReplayEventKind::Mouse, 4, INT_MIN, INT_MAX},
    {"motion", ReplayEventKind::Motion, 2, INT_MIN, INT_MAX},
    {"menu", ReplayEventKind::Menu, 1, INT_MIN, INT_MAX},
    {"windowstatus", ReplayEventKind::WindowStatus, 1, INT_MIN, INT_MAX},
};

std::string eventNames() {
    std::string names;
    const std::size_t count = sizeof kEventSyntax / sizeof kEventSyntax[0];
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) names += i + 1 == count ? " or " : ", ";
        names += kEventSyntax[i].name;
    }
    return names;
}

std::vector<std::string_view> splitWords(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        if (i == start) continue;
        // A word starting with '#' after the first begins a comment.
        if (!words.empty() && line[start] == '#') break;
        words.push_back(line.substr(start, i - start));
    }
    return words;
}

std::string quoted(std::string_view word) {
    std::string out = "'";
    for (char c : word.substr(0, 40)) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 32 || u >= 127) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", u);
            out += buf;
        } else {
            out += c;
        }
    }
    if (word.size() > 40) out += "...";
    return out + "'";
}

// A '#' line such as '# ticks 250': '#' alone, the keyword, then a word
// that starts like a number. Any other '#' line is a comment, so a remark
// such as '# ticks are counted from 0' stays one.
bool isDirective(const std::vector<std::string_view>& words, std::string_view keyword) {
    if (words.size() < 3 || words[0] != "#" || words[1] != keyword) return false;
    const char c = words[2][0];
    return (c >= '0' && c <= '9') || c == '-' || c == '+';
}

bool quitRequested = false;
void noteQuit() { quitRequested = true; }

}  // namespace

bool parseInteger(std::string_view text, std::int64_t lo, std::int64_t hi, std::int64_t& out) {
    if (text.empty() || text.size() > 20) return false;
    std::size_t i = 0;
    bool negative = false;
    if (text[0] == '-') {
        negative = true;
        i = 1;
        if (text.size() == 1) return false;
    }
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return false;
        if (value > (INT64_MAX - (c - '0')) / 10) return false;
        value = value * 10 + (c - '0');
    }
    if (negative) value = -value;
    if (value < lo || value > hi) return false;
    out = value;
    return true;
}

bool parseTickCountOption(const std::string& option, const std::string& text, std::int64_t& out,
                          std::string& error) {
    const std::int64_t lo = option == "--ticks" ? 0 : 1;
    if (parseInteger(text, lo, INT32_MAX, out)) return true;
    error = "option " + option + ": '" + text + "' is not a whole number from " + std::to_string(lo) +
            " to " + std::to_string(INT32_MAX);
    return false;
}

bool parseReplayScript(std::string_view text, const std::string& name, ReplayScript& out,
                       std::string& error) {
    out = ReplayScript{};
    std::int64_t previousTick = 0;
    int lineNumber = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNumber;

        auto fail = [&](const std::string& what) {
            error = name + ":" + std::to_string(lineNumber) + ": " + what;
            return false;
        };
        if (line.find('\0') != std::string_view::npos) return fail("line holds a NUL byte");
        const std::vector<std::string_view> words = splitWords(line);
        if (words.empty()) continue;
        if (isDirective(words, "ticks")) {
            if (out.ticks >= 0) {
                return fail("a second '# ticks' line (the first is line " +
                            std::to_string(out.ticksLine) + ")");
            }
            std::int64_t ticks = 0;
            if (words.size() != 3 || !parseInteger(words[2], 0, INT32_MAX, ticks)) {
                return fail("expected '# ticks N' with N a whole number from 0 to " +
                            std::to_string(INT32_MAX));
            }
            out.ticks = ticks;
            out.ticksLine = lineNumber;
            continue;
        }
        if (words[0][0] == '#') continue;
        if (words.size() < 2) return fail("expected 'TICK EVENT ARGS...', got " + quoted(words[0]));

        ReplayEvent event;
        event.line = lineNumber;
        if (!parseInteger(words[0], 0, INT64_MAX, event.tick)) {
            return fail("tick number " + quoted(words[0]) + " is not a whole number of 0 or more");
        }
        if (event.tick < previousTick) {
            return fail("tick number " + std::to_string(event.tick) + " goes backwards (after " +
                        std::to_string(previousTick) + ")");
        }
        const EventSyntax* syntax = nullptr;
        for (const EventSyntax& candidate : kEventSyntax) {
            if (words[1] == candidate.name) syntax = &candidate;
        }
        if (syntax == nullptr) {
            return fail("unknown event " + quoted(words[1]) + " (expected " + eventNames() + ")");
        }
        const int given = static_cast<int>(words.size()) - 2;
        if (given != syntax->argCount) {
            return fail(std::string("event '") + syntax->name + "' takes " +
                        std::to_string(syntax->argCount) + " argument" +
                        (syntax->argCount == 1 ? "" : "s") + ", got " + std::to_string(given) +
                        " (a comment after the arguments starts with '#')");
        }
        event.kind = syntax->kind;
        for (int a = 0; a < given; ++a) {
            std::int64_t value = 0;
            if (!parseInteger(words[2 + a], syntax->lo, syntax->hi, value)) {
                return fail("argument " + quoted(words[2 + a]) + " of '" + syntax->name +
                            "' is not a whole number from " + std::to_string(syntax->lo) +
                            " to " + std::to_string(syntax->hi));
            }
            event.args[a] = static_cast<int>(value);
        }
        previousTick = event.tick;
        out.events.push_back(event);
    }
    return true;
}

bool readReplayScript(const std::string& path, ReplayScript& out, std::string& error) {
    std::string text;
    std::string name = path;
    if (path == "-") {
        name = "<stdin>";
        std::ostringstream buffer;
        buffer << std::cin.rdbuf();
        text = buffer.str();
    } else {
        std::error_code ec;
        if (std::filesystem::is_directory(path, ec)) {
            error = path + ": is a directory, not a script file";
            return false;
        }
        std::FILE* file = std::fopen(path.c_str(), "rb");
        if (file == nullptr) {
            error = path + ": cannot open the script (does the file exist and is it readable?)";
            return false;
        }
        char buffer[65536];
        std::size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
        const bool failed = std::ferror(file) != 0;
        std::fclose(file);
        if (failed) {
            error = path + ": cannot read the script";
            return false;
        }
    }
    return parseReplayScript(text, name, out, error);
}

void deliverReplayEvent(const ReplayEvent& e) {
    const int* a = e.args;
    switch (e.kind) {
        case ReplayEventKind::Keyboard:
            onKeyboard(static_cast<unsigned char>(a[0]), 0, 0);
            break;
        case ReplayEventKind::KeyboardUp:
            onKeyboardUp(static_cast<unsigned char>(a[0]), 0, 0);
            break;
        case ReplayEventKind::Special:
            onSpecial(a[0], 0, 0);
            break;
        case ReplayEventKind::SpecialUp:
            onSpecialUp(a[0], 0, 0);
            break;
        case ReplayEventKind::Mouse:
            onMouse(a[0], a[1], a[2], a[3]);
            break;
        case ReplayEventKind::Motion:
            onMotion(a[0], a[1]);
            break;
        case ReplayEventKind::Menu:
            onMenu(a[0]);
            break;
        case ReplayEventKind::WindowStatus:
            onWindowStatus(a[0]);
            break;
    }
}

ReplayOutcome runReplay(const ReplayScript& script, std::int64_t ticks, const ReplayHooks& hooks) {
    initSceneState();
    startClock(kTickMs);

    quitRequested = false;
    void (*previousHandler)() = quitHandler;
    quitHandler = noteQuit;

    ReplayOutcome outcome;
    std::size_t next = 0;
    for (std::int64_t tick = 0; tick <= ticks && !outcome.quit && !outcome.stopped; ++tick) {
        if (tick > 0) simulationTick();
        outcome.lastTick = tick;
        if (hooks.afterTick && !hooks.afterTick(tick)) {
            outcome.stopped = true;
            break;
        }
        while (next < script.events.size() && script.events[next].tick == tick) {
            const ReplayEvent& event = script.events[next++];
            deliverReplayEvent(event);
            outcome.delivered = next;
            if (quitRequested) {
                outcome.quit = true;
                break;
            }
            if (hooks.afterEvent && !hooks.afterEvent(event)) {
                outcome.stopped = true;
                break;
            }
        }
    }
    quitHandler = previousHandler;
    return outcome;
}

ReplayOutcome runReplay(const ReplayScript& script, std::int64_t ticks,
                        const std::function<void(std::int64_t tick)>& observe) {
    ReplayHooks hooks;
    hooks.afterTick = [&observe](std::int64_t tick) {
        observe(tick);
        return true;
    };
    return runReplay(script, ticks, hooks);
}

std::int64_t replayTickCount(const ReplayScript& script, std::int64_t ticksOption) {
    if (ticksOption >= 0) return ticksOption;
    return script.ticks >= 0 ? script.ticks : kDefaultReplayTicks;
}

void reportUndeliveredEvents(const char* tool, const ReplayScript& script,
                             const ReplayOutcome& outcome) {
    const std::size_t left = script.events.size() - outcome.delivered;
    if (left == 0) return;
    const ReplayEvent& first = script.events[outcome.delivered];
    const std::string events = std::to_string(left) + (left == 1 ? " event was" : " events were");
    if (outcome.quit) {
        std::fprintf(stderr, "%s: %s not delivered: the replay quit at tick %lld (line %d is the "
                             "first event after the quit)\n",
                     tool, events.c_str(), static_cast<long long>(outcome.lastTick), first.line);
        return;
    }
    std::fprintf(stderr, "%s: %s not delivered: stamped after the last tick, %lld (from line %d "
                         "on); run more ticks with --ticks N or a '# ticks N' line\n",
                 tool, events.c_str(), static_cast<long long>(outcome.lastTick), first.line);
}

void noteEventsFromTerminal(const char* tool, const std::string& path) {
    if (path != "-" || !platformStdinIsTerminal()) return;
    std::fprintf(stderr, "%s: reading events from standard input, one 'TICK EVENT ARGS' a line; "
                         "end them with %s (see --help)\n",
                 tool, platformEndOfInputKeys());
}
