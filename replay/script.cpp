#include "replay/script.h"

#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/script_file.h"
#include "replay/integer_text.h"
#include "replay/state_hash.h"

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
    {"reshape", ReplayEventKind::Reshape, 2, 0, INT_MAX},
    {"display", ReplayEventKind::Display, 0, 0, 0},
};

const EventSyntax& syntaxOf(ReplayEventKind kind) {
    for (const EventSyntax& s : kEventSyntax) {
        if (s.kind == kind) return s;
    }
    return kEventSyntax[0];
}

std::string eventNames() {
    std::string names;
    const std::size_t count = sizeof kEventSyntax / sizeof kEventSyntax[0];
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) names += i + 1 == count ? " or " : ", ";
        names += kEventSyntax[i].name;
    }
    return names;
}

// A line's words, the first few kept (no line needs more) and all counted,
// so that reading a line allocates nothing.
class Words {
public:
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    std::string_view operator[](std::size_t i) const { return i < kKept ? kept_[i] : std::string_view(); }
    void push_back(std::string_view word) {
        if (count_ < kKept) kept_[count_] = word;
        ++count_;
    }

private:
    static constexpr std::size_t kKept = 6;  // "TICK mouse B S X Y"
    std::string_view kept_[kKept];
    std::size_t count_ = 0;
};

Words splitWords(std::string_view line) {
    Words words;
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

bool startsLikeNumber(std::string_view word) {
    const char c = word[0];
    return (c >= '0' && c <= '9') || c == '-' || c == '+';
}

// A '#' line such as '# ticks 250': '#' alone, the keyword, then a word
// that starts like a number. Any other '#' line is a comment, so a remark
// such as '# ticks are counted from 0' stays one.
bool isDirective(const Words& words, std::string_view keyword) {
    return words.size() >= 3 && words[0] == "#" && words[1] == keyword && startsLikeNumber(words[2]);
}

// In a recording every '# ticks', '# size' and '# state' line is that
// directive: the recorder writes no remarks, and a damaged line read as one
// would silently drop out (a checkpoint out of the check, the closing tick
// count or the window size out of the replay).
bool isRecordingDirective(const Words& words, std::string_view keyword) {
    return words.size() >= 2 && words[0] == "#" && words[1] == keyword;
}

bool isHeader(const Words& words) {
    return words.size() >= 3 && words[0] == "#" && words[1] == "thalassor" &&
           words[2] == "recording";
}

bool parseHash(std::string_view text, std::uint64_t& out) {
    if (text.size() != 16) return false;
    std::uint64_t value = 0;
    for (char c : text) {
        int digit = 0;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else {
            return false;
        }
        value = value << 4 | static_cast<std::uint64_t>(digit);
    }
    out = value;
    return true;
}

// Reads one script line after another, keeping what the order rules need and
// handing each event and checkpoint on.
class ScriptParser {
public:
    ScriptParser(const std::string& name, ReplayScript& out, const ReplayLineHooks& hooks,
                 std::string& error)
        : name_(name), out_(out), hooks_(hooks), error_(error) {}

    // False when the line is bad (with the message) or a hook stopped.
    bool line(std::int64_t number, std::string_view text) {
        number_ = number;
        if (text.find('\0') != std::string_view::npos) return fail("line holds a NUL byte");
        const Words words = splitWords(text);
        if (words.empty()) return true;
        if (isHeader(words)) return header(words);
        const auto directive = out_.recording ? isRecordingDirective : isDirective;
        if (directive(words, "ticks")) return ticks(words);
        if (directive(words, "size")) return size(words);
        if (directive(words, "state")) return checkpoint(words);
        if (words[0][0] == '#') return true;
        return event(words);
    }

    // The line after the last line end, when the text does not end in one.
    bool lastLine(std::int64_t number, std::string_view text) {
        // A recording's writer ends every line, so its last line without a
        // line end is the piece of one; read, it would be another line (a key
        // code, a size or a directive cut short).
        if (out_.recording) {
            out_.tornLine = number;
            return true;
        }
        return line(number, text);
    }

    // A line refused before it could be read whole.
    bool refuse(std::int64_t number, const std::string& what) {
        number_ = number;
        return fail(what);
    }

    bool failed() const { return failed_; }

private:
    bool fail(const std::string& what) {
        error_ = name_ + ":" + std::to_string(number_) + ": " + what;
        failed_ = true;
        return false;
    }

    bool header(const Words& words) {
        if (number_ != 1) {
            return fail("the recording header '# thalassor recording N' belongs on the first line");
        }
        std::int64_t version = 0;
        if (words.size() != 4 || !parseInteger(words[3], 0, INT_MAX, version)) {
            return fail("expected the recording header '# thalassor recording " +
                        std::to_string(kRecordingVersion) + "'");
        }
        if (version != kRecordingVersion) {
            return fail("recording version " + std::to_string(version) +
                        " is not one this tool reads (it reads version " +
                        std::to_string(kRecordingVersion) + ")");
        }
        out_.recording = true;
        return true;
    }

    // Events and checkpoints after the closing '# ticks N' of a recording.
    bool afterClosingTicks() {
        if (!out_.recording || out_.ticks < 0) return false;
        fail("line after the recording's closing '# ticks " + std::to_string(out_.ticks) +
             "' (line " + std::to_string(out_.ticksLine) + ")");
        return true;
    }

    bool ticks(const Words& words) {
        if (out_.ticks >= 0) {
            return fail("a second '# ticks' line (the first is line " +
                        std::to_string(out_.ticksLine) + ")");
        }
        std::int64_t ticks = 0;
        if (words.size() != 3 || !parseInteger(words[2], 0, INT32_MAX, ticks)) {
            return fail("expected '# ticks N' with N a whole number from 0 to " +
                        std::to_string(INT32_MAX));
        }
        // A recording ends with the ticks it ran, after everything else.
        if (out_.recording && ticks < out_.lastTick) {
            return fail("'# ticks " + std::to_string(ticks) + "' is fewer than the tick " +
                        std::to_string(out_.lastTick) + " of a line before it");
        }
        out_.ticks = ticks;
        out_.ticksLine = number_;
        return true;
    }

    bool size(const Words& words) {
        if (out_.width >= 0) {
            return fail("a second '# size' line (the first is line " +
                        std::to_string(out_.sizeLine) + "; later sizes are reshape events)");
        }
        std::int64_t w = 0, h = 0;
        if (words.size() != 4 || !parseInteger(words[2], 0, INT_MAX, w) ||
            !parseInteger(words[3], 0, INT_MAX, h)) {
            return fail("expected '# size W H' with W and H whole numbers from 0 to " +
                        std::to_string(INT_MAX));
        }
        if (timedLines_ > 0) return fail("'# size W H' comes before every event and checkpoint");
        out_.width = static_cast<int>(w);
        out_.height = static_cast<int>(h);
        out_.sizeLine = number_;
        return true;
    }

    bool checkpoint(const Words& words) {
        ReplayCheckpoint c;
        c.line = number_;
        if (words.size() != 4 || !parseInteger(words[2], 0, INT64_MAX, c.tick) ||
            !parseHash(words[3], c.hash)) {
            return fail("expected '# state TICK HASH' with TICK a whole number of 0 or more and "
                        "HASH 16 lower-case hexadecimal digits");
        }
        if (afterClosingTicks()) return false;
        if (out_.recording && !isCheckpointTick(c.tick)) {
            return fail("a recording has checkpoints only after every " +
                        std::to_string(kCheckpointTicks) + "th tick (" +
                        std::to_string(kCheckpointTicks) + ", " +
                        std::to_string(2 * kCheckpointTicks) + ", " +
                        std::to_string(3 * kCheckpointTicks) + ", ...), not of tick " +
                        std::to_string(c.tick));
        }
        if (c.tick < out_.lastTick) {
            return fail("checkpoint tick " + std::to_string(c.tick) + " goes backwards (after " +
                        std::to_string(out_.lastTick) + ")");
        }
        if (lastCheckpoint_.line > 0 && lastCheckpoint_.tick == c.tick) {
            return fail("a second checkpoint of tick " + std::to_string(c.tick) +
                        " (the first is line " + std::to_string(lastCheckpoint_.line) + ")");
        }
        if (lastEvent_.line > 0 && lastEvent_.tick == c.tick) {
            return fail("checkpoint of tick " + std::to_string(c.tick) + " after an event of that " +
                        "tick (line " + std::to_string(lastEvent_.line) +
                        "): a checkpoint comes before the events of its tick");
        }
        lastCheckpoint_ = c;
        out_.lastTick = c.tick;
        ++timedLines_;
        return hooks_.checkpoint(c);
    }

    bool event(const Words& words) {
        if (words.size() < 2) return fail("expected 'TICK EVENT ARGS...', got " + quoted(words[0]));
        ReplayEvent event;
        event.line = number_;
        if (!parseInteger(words[0], 0, INT64_MAX, event.tick)) {
            return fail("tick number " + quoted(words[0]) + " is not a whole number of 0 or more");
        }
        if (afterClosingTicks()) return false;
        if (event.tick < out_.lastTick) {
            return fail("tick number " + std::to_string(event.tick) + " goes backwards (after " +
                        std::to_string(out_.lastTick) + ")");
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
        lastEvent_ = event;
        out_.lastTick = event.tick;
        ++timedLines_;
        return hooks_.event(event);
    }

    const std::string name_;
    ReplayScript& out_;
    const ReplayLineHooks& hooks_;
    std::string& error_;
    std::int64_t number_ = 0;
    std::int64_t timedLines_ = 0;    // events and checkpoints so far
    ReplayEvent lastEvent_;          // line 0: none yet
    ReplayCheckpoint lastCheckpoint_;
    bool failed_ = false;
};

// Cuts text arriving in pieces into lines for the parser, holding at most one
// line that runs on into the next piece.
class LineSplitter {
public:
    explicit LineSplitter(ScriptParser& parser) : parser_(parser) {}

    // False when the parser stopped, or a line is longer than the bound or
    // holds a carriage return of its own.
    bool feed(const char* data, std::size_t size) {
        const char* end = data + size;
        // A carriage return that ended the last piece needs this one's line feed.
        if (crPending_ && size > 0) {
            crPending_ = false;
            if (*data != '\n') return loneCarriageReturn(number_ + 1);
        }
        while (data < end) {
            // Blank lines cost a count only, however many there are.
            if (partial_.empty() && *data == '\n') {
                ++number_;
                ++data;
                continue;
            }
            const char* lineEnd = static_cast<const char*>(std::memchr(data, '\n', end - data));
            const bool ended = lineEnd != nullptr;
            if (!carriageReturnsEndLines(data, ended ? lineEnd : end, ended)) return false;
            if (lineEnd == nullptr) {
                partial_.append(data, end);
                return partial_.size() <= kMaxScriptLineBytes || tooLong(number_ + 1);
            }
            std::string_view text(data, static_cast<std::size_t>(lineEnd - data));
            if (!partial_.empty()) {
                partial_.append(data, lineEnd);
                text = partial_;
            }
            if (text.size() > kMaxScriptLineBytes) return tooLong(number_ + 1);
            if (!parser_.line(++number_, text)) return false;
            partial_.clear();
            data = lineEnd + 1;
        }
        return true;
    }

    // At the end of the text: its last line, when no line end closes it.
    bool finish() {
        if (crPending_) return loneCarriageReturn(number_ + 1);
        return partial_.empty() || parser_.lastLine(++number_, partial_);
    }

private:
    // A line end is a line feed, or a carriage return and a line feed. A
    // carriage return alone would have every later line read as part of
    // this one (after its first word, as a comment): the reading would go
    // on and find nothing wrong. [from, to) is one line's text in this
    // piece, ended by its line feed when atLineFeed.
    bool carriageReturnsEndLines(const char* from, const char* to, bool atLineFeed) {
        const char* cr = static_cast<const char*>(std::memchr(from, '\r', to - from));
        if (cr == nullptr) return true;
        if (cr + 1 < to) return loneCarriageReturn(number_ + 1);
        if (!atLineFeed) crPending_ = true;  // the next piece tells
        return true;
    }

    bool loneCarriageReturn(std::int64_t number) {
        return parser_.refuse(number, "a carriage return without a line feed (old Mac line ends? "
                                      "a line ends with a line feed, or a carriage return and "
                                      "a line feed)");
    }

    bool tooLong(std::int64_t number) {
        return parser_.refuse(number, "line longer than " + std::to_string(kMaxScriptLineBytes) +
                            " bytes (no script line needs that many; is this a script?)");
    }

    ScriptParser& parser_;
    std::string partial_;
    std::int64_t number_ = 0;
    bool crPending_ = false;  // the last piece ended in a carriage return
};

// The hooks that keep every event and checkpoint in the script's lists.
ReplayLineHooks keepingHooks(ReplayScript& out) {
    ReplayLineHooks hooks;
    hooks.event = [&out](const ReplayEvent& e) {
        out.events.push_back(e);
        return true;
    };
    hooks.checkpoint = [&out](const ReplayCheckpoint& c) {
        out.checkpoints.push_back(c);
        return true;
    };
    return hooks;
}

}  // namespace

bool parseReplayScript(std::string_view text, const std::string& name, ReplayScript& out,
                       std::string& error) {
    out = ReplayScript{};
    const ReplayLineHooks hooks = keepingHooks(out);
    ScriptParser parser(name, out, hooks, error);
    LineSplitter lines(parser);
    return lines.feed(text.data(), text.size()) && lines.finish();
}

std::string replayScriptName(const std::string& path) { return path == "-" ? "<stdin>" : path; }

bool streamReplayScript(const std::string& path, ReplayScript& out, const ReplayLineHooks& hooks,
                        std::string& error) {
    out = ReplayScript{};
    std::FILE* file = stdin;
    if (path != "-") {
        std::string whyNot;
        file = platformOpenRegularFile(path, whyNot);
        if (file == nullptr) {
            error = path + ": " + whyNot;
            return false;
        }
    }
    ScriptParser parser(replayScriptName(path), out, hooks, error);
    LineSplitter lines(parser);
    char buffer[65536];
    bool going = true;
    // A short read is the end (or an error): reading on would wait at a
    // terminal for a second end of input.
    for (std::size_t got = sizeof buffer; going && got == sizeof buffer;) {
        got = std::fread(buffer, 1, sizeof buffer, file);
        going = lines.feed(buffer, got);
    }
    const bool readFailed = going && std::ferror(file) != 0;
    if (going && !readFailed) going = lines.finish();
    if (file != stdin) std::fclose(file);
    if (readFailed) {
        error = replayScriptName(path) + ": cannot read the script";
        return false;
    }
    return going || !parser.failed();
}

bool readReplayScript(const std::string& path, ReplayScript& out, std::string& error) {
    return streamReplayScript(path, out, keepingHooks(out), error);
}

std::string recordingHeaderLine() {
    return "# thalassor recording " + std::to_string(kRecordingVersion) + "\n";
}

std::string sizeLine(int width, int height) {
    return "# size " + std::to_string(width) + " " + std::to_string(height) + "\n";
}

std::string checkpointLine(std::int64_t tick, std::uint64_t hash) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "# state %" PRId64 " %016" PRIx64 "\n", tick, hash);
    return buf;
}

std::string ticksLine(std::int64_t ticks) { return "# ticks " + std::to_string(ticks) + "\n"; }

std::string eventLine(std::int64_t tick, ReplayEventKind kind, const int* args) {
    const EventSyntax& syntax = syntaxOf(kind);
    std::string line = std::to_string(tick) + " " + syntax.name;
    for (int a = 0; a < syntax.argCount; ++a) line += " " + std::to_string(args[a]);
    return line + "\n";
}

int replayEventArgCount(ReplayEventKind kind) { return syntaxOf(kind).argCount; }
