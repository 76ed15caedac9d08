// The script format as the recorder writes it and the tools read it: every
// line written reads back as written, and a recording out of order or with a
// malformed line is refused with its line number.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <string>

#include "app/scene_state.h"
#include "replay/integer_text.h"
#include "replay/program_record.h"
#include "replay/script.h"
#include "replay/state_hash.h"
#include "replay/world_json.h"
#include "sim/world.h"
#include "tests/support/tool_runner.h"

namespace {

// Pins the script text format from both sides: the line writers' output is compared with literal
// text and then read back, and faulty text must be refused with the right line number. parsed()
// and refusal() wrap the same parser, one for text that must be accepted and one for text that
// must not, and both name the text "t", so that an error starts "t:LINE:". Both record a failure
// without stopping the test, which then goes on with whatever the parser left. contentOf() turns a
// script back into text, so that two readings can be compared as strings. The last tests cover the
// pieces underneath: the hash function, the integer reader and the hash of the world's state line.
ReplayScript parsed(const std::string& text) {
    ReplayScript script;
    std::string error;
    EXPECT_TRUE(parseReplayScript(text, "t", script, error)) << error << "\nin:\n" << text;
    return script;
}

// Returns the parser's message so that the caller can check its position and wording. If the text
// is wrongly accepted, the failure is recorded here with the text itself, and the caller's own
// checks will usually fail as well.
std::string refusal(const std::string& text) {
    ReplayScript script;
    std::string error;
    EXPECT_FALSE(parseReplayScript(text, "t", script, error)) << "accepted:\n" << text;
    return error;
}

TEST(ScriptLines, EveryEventWrittenReadsBackAsWritten) {
    struct Case {
        ReplayEventKind kind;
        // Four values are what Mouse needs. A shorter initialiser leaves the rest zero, and the
        // loop below compares only as many as the kind takes.
        int args[4];
        const char* line;
    };
    const Case cases[] = {
        {ReplayEventKind::Keyboard, {255}, "7 keyboard 255\n"},
        {ReplayEventKind::KeyboardUp, {0}, "7 keyboardup 0\n"},
        {ReplayEventKind::Special, {INT_MIN}, "7 special -2147483648\n"},
        {ReplayEventKind::SpecialUp, {101}, "7 specialup 101\n"},
        {ReplayEventKind::Mouse, {2, 1, -5, INT_MAX}, "7 mouse 2 1 -5 2147483647\n"},
        {ReplayEventKind::Motion, {-1, 480}, "7 motion -1 480\n"},
        {ReplayEventKind::Menu, {2}, "7 menu 2\n"},
        {ReplayEventKind::WindowStatus, {0}, "7 windowstatus 0\n"},
        {ReplayEventKind::Reshape, {0, INT_MAX}, "7 reshape 0 2147483647\n"},
        {ReplayEventKind::Display, {}, "7 display\n"},
    };
    for (const Case& c : cases) {
        const std::string line = eventLine(7, c.kind, c.args);
        EXPECT_EQ(line, c.line);
        const ReplayScript script = parsed(line);
        // This has to stop the test rather than just record a failure, since events[0] is read
        // next.
        ASSERT_EQ(script.events.size(), 1u) << c.line;
        const ReplayEvent& e = script.events[0];
        EXPECT_EQ(e.tick, 7) << c.line;
        EXPECT_EQ(e.kind, c.kind) << c.line;
        // The bound comes from the kind, so Motion compares two values and Display none. What the
        // parser leaves in the unused places is not checked.
        for (int a = 0; a < replayEventArgCount(c.kind); ++a) EXPECT_EQ(e.args[a], c.args[a]) << c.line;
    }
}

TEST(ScriptLines, ARecordingReadsBackWithItsSizeCheckpointsAndTicks) {
    const std::string text = recordingHeaderLine() + sizeLine(800, 600) + eventLine(0, ReplayEventKind::Display, nullptr) +
                             checkpointLine(50, 0x0123456789abcdefu) + "51 keyboard 27 # a note\n" +
                             checkpointLine(100, 0xfedcba9876543210u) + ticksLine(120) + "\n# a remark\n";
    EXPECT_EQ(recordingHeaderLine(), "# thalassor recording 1\n");
    EXPECT_EQ(checkpointLine(50, 0x0123456789abcdefu), "# state 50 0123456789abcdef\n");
    // A small hash is padded with zeros to 16 digits, because the reader refuses a hash of any
    // other length.
    EXPECT_EQ(checkpointLine(7, 1), "# state 7 0000000000000001\n");
    const ReplayScript script = parsed(text);
    EXPECT_TRUE(script.recording);
    EXPECT_EQ(script.width, 800);
    EXPECT_EQ(script.height, 600);
    EXPECT_EQ(script.ticks, 120);
    // The last tick comes from the checkpoint at 100: checkpoints count as well as events (the
    // last event is at 51), while the closing count of 120 does not.
    EXPECT_EQ(script.lastTick, 100);
    ASSERT_EQ(script.checkpoints.size(), 2u);
    EXPECT_EQ(script.checkpoints[0].tick, 50);
    EXPECT_EQ(script.checkpoints[0].hash, 0x0123456789abcdefu);
    EXPECT_EQ(script.checkpoints[0].line, 4);
    EXPECT_EQ(script.checkpoints[1].hash, 0xfedcba9876543210u);
    ASSERT_EQ(script.events.size(), 2u);
    // The event shares its line with a trailing note, which must neither add an argument nor
    // disturb the line number.
    EXPECT_EQ(script.events[1].line, 5);
}

TEST(ScriptLines, CommentsThatOnlyLookLikeRecordingLinesStayComments) {
    const ReplayScript script =
        parsed("# state of the vessel: calm\n# size matters not\n# ticks are counted from 0\n"
               "#state 5 0123456789abcdef\n# thalassor\n# state\n# state abc 0123456789abcdef\n"
               "0 keyboard 119\n");
    EXPECT_FALSE(script.recording);
    // -1 means that the script gave no size, and likewise no tick count below. Without the header,
    // "# size matters not" is a remark, though "# size 640" is refused even in such a script, as
    // the table of refusals shows.
    EXPECT_EQ(script.width, -1);
    EXPECT_EQ(script.ticks, -1);
    EXPECT_TRUE(script.checkpoints.empty());
    EXPECT_EQ(script.events.size(), 1u);
}

TEST(ScriptLines, AHandWrittenScriptMayGiveItsTicksFirst) {
    // The same three lines would be refused under a recording header: the events follow the '#
    // ticks' line, tick 20 lies beyond its 10, and 30 is not a multiple of 50.
    const ReplayScript script = parsed("# ticks 10\n20 keyboard 27\n# state 30 0123456789abcdef\n");
    EXPECT_EQ(script.ticks, 10);
    EXPECT_EQ(script.events.size(), 1u);
}

TEST(ScriptLines, OutOfOrderOrMalformedRecordingLinesAreRefusedWithTheirLine) {
    const std::string head = "# thalassor recording 1\n# size 640 480\n";
    struct Case {
        std::string text;
        const char* where;
        const char* what;
    };
    // Each text has one fault, and the order of ticks is tried from several sides. A checkpoint of
    // tick 50 has to come before the events of tick 50, so "50 keyboard 1" followed by "# state
    // 50" is refused although the tick does not go backwards.
    const Case cases[] = {
        // Out of order.
        {"0 keyboard 1\n# thalassor recording 1\n", "t:2:", "belongs on the first line"},
        {"# thalassor recording 1\n3 keyboard 1\n# size 640 480\n", "t:3:", "comes before every event"},
        {"# thalassor recording 1\n# state 50 0123456789abcdef\n# size 1 1\n", "t:3:", "comes before every event"},
        {head + "# size 800 600\n", "t:3:", "a second '# size' line (the first is line 2"},
        {head + "50 keyboard 1\n# state 50 0123456789abcdef\n", "t:4:", "after an event of that tick (line 3)"},
        {head + "# state 100 0123456789abcdef\n# state 50 0123456789abcdef\n", "t:4:", "checkpoint tick 50 goes backwards (after 100)"},
        {head + "# state 50 0123456789abcdef\n# state 50 0123456789abcdef\n", "t:4:", "a second checkpoint of tick 50 (the first is line 3)"},
        {head + "# state 50 0123456789abcdef\n49 keyboard 1\n", "t:4:", "tick number 49 goes backwards (after 50)"},
        {head + "60 keyboard 1\n# state 50 0123456789abcdef\n", "t:4:", "checkpoint tick 50 goes backwards (after 60)"},
        {head + "60 keyboard 1\n# ticks 59\n", "t:4:", "'# ticks 59' is fewer than the tick 60"},
        {head + "# ticks 60\n60 keyboard 1\n", "t:4:", "after the recording's closing '# ticks 60' (line 3)"},
        {head + "# ticks 60\n# state 60 0123456789abcdef\n", "t:4:", "closing '# ticks 60'"},
        // Malformed.
        {"# thalassor recording 2\n", "t:1:", "recording version 2 is not one this tool reads"},
        {"# thalassor recording\n", "t:1:", "expected the recording header '# thalassor recording 1'"},
        {"# thalassor recording one\n", "t:1:", "expected the recording header"},
        {head + "# state 50 0123456789abcde\n", "t:3:", "16 lower-case hexadecimal digits"},
        {head + "# state 50 0123456789ABCDEF\n", "t:3:", "16 lower-case hexadecimal digits"},
        {head + "# state 50 0123456789abcdeg\n", "t:3:", "16 lower-case hexadecimal digits"},
        {head + "# state 50 0x23456789abcdef\n", "t:3:", "16 lower-case hexadecimal digits"},
        {head + "# state 50\n", "t:3:", "expected '# state TICK HASH'"},
        {head + "# state 50 0123456789abcdef 7\n", "t:3:", "expected '# state TICK HASH'"},
        {head + "# state -5 0123456789abcdef\n", "t:3:", "expected '# state TICK HASH'"},
        {head + "# state 5x 0123456789abcdef\n", "t:3:", "expected '# state TICK HASH'"},
        // In a recording every '# state' line is a checkpoint, never a comment.
        {head + "# state abc 0123456789abcdef\n", "t:3:", "expected '# state TICK HASH'"},
        {head + "# state\n", "t:3:", "expected '# state TICK HASH'"},
        {head + "# state  \n", "t:3:", "expected '# state TICK HASH'"},
        {head + "# state of the vessel\n", "t:3:", "expected '# state TICK HASH'"},
        // Ticks at which the recorder writes none.
        {head + "# state 75 0123456789abcdef\n", "t:3:", "checkpoints only after every 50th tick (50, 100, 150, ...), not of tick 75"},
        {head + "# state 0 0123456789abcdef\n", "t:3:", "not of tick 0"},
        {head + "# state 50 0123456789abcdef\n# state 149 0123456789abcdef\n", "t:4:", "not of tick 149"},
        // Nor is any '# ticks' or '# size' line of a recording a comment.
        {head + "# ticks abc\n", "t:3:", "expected '# ticks N'"},
        {head + "# ticks\n", "t:3:", "expected '# ticks N'"},
        {"# thalassor recording 1\n# size of the window\n", "t:2:", "expected '# size W H'"},
        {"# size 640\n", "t:1:", "expected '# size W H'"},
        {"# size 640 -1\n", "t:1:", "expected '# size W H'"},
        {"0 reshape 640\n", "t:1:", "'reshape' takes 2 arguments, got 1"},
        {"0 reshape -1 480\n", "t:1:", "argument '-1' of 'reshape' is not a whole number from 0 to"},
        {"0 display 1\n", "t:1:", "'display' takes 0 arguments, got 1"},
    };
    for (const Case& c : cases) {
        const std::string error = refusal(c.text);
        // rfind with position 0 can match only at the start, so this is a prefix test. The wording
        // below may stand anywhere in the message.
        EXPECT_EQ(error.rfind(c.where, 0), 0u) << "where: " << error << "\nin:\n" << c.text;
        EXPECT_NE(error.find(c.what), std::string::npos) << "what: " << error << "\nin:\n" << c.text;
    }
}

// What a script's complete lines hold, for comparing two readings.
std::string contentOf(const ReplayScript& s) {
    // Events are listed first and checkpoints after them, so their order relative to each other in
    // the file is not compared. Line numbers, lastTick and tornLine are left out too; the torn
    // line has to be, since a cut text and its complete lines differ in exactly that.
    std::string text = std::to_string(s.recording) + " size " + std::to_string(s.width) + "x" +
                       std::to_string(s.height) + " ticks " + std::to_string(s.ticks) + "\n";
    for (const ReplayEvent& e : s.events) text += eventLine(e.tick, e.kind, e.args);
    for (const ReplayCheckpoint& c : s.checkpoints) text += checkpointLine(c.tick, c.hash);
    return text;
}

TEST(TornLines, ARecordingCutAtAnyByteReadsAsItsCompleteLines) {
    // A full disk or a kill cuts a recording anywhere: what a piece of a line
    // would read as ("17 keyboard 1", "# size 640 4", "# s") must not count.
    const std::string text = recordingHeaderLine() + sizeLine(640, 480) +
                             eventLine(0, ReplayEventKind::Display, nullptr) + "17 keyboard 119\n" +
                             "39 motion 355 120\n" + checkpointLine(50, 0xbc1c8c6cb1768e3du) +
                             "# a remark\n" + "\n" + checkpointLine(100, 0x0123456789abcdefu) +
                             "120 keyboard 27\n" + ticksLine(120);
    // The cuts start after the complete header because both readings must be of a recording. With
    // a cut inside the header, the text of complete lines would be empty and have nothing to mark
    // it as one.
    const std::size_t headerEnd = recordingHeaderLine().size();
    for (std::size_t cut = headerEnd; cut <= text.size(); ++cut) {
        // Finds the start of the line that the cut falls in. The header is 24 bytes long: a cut at
        // 24 finds its line feed at 23 and gives 24, so nothing is torn, while a cut at 25 also
        // gives 24 and leaves one byte of a torn line.
        const std::size_t lineStart = text.rfind('\n', cut - 1) + 1;
        const ReplayScript whole = parsed(text.substr(0, lineStart));
        const ReplayScript piece = parsed(text.substr(0, cut));
        const bool torn = cut > lineStart;
        EXPECT_EQ(contentOf(piece), contentOf(whole)) << "cut after " << text.substr(0, cut);
        const auto lines = static_cast<std::int64_t>(std::count(text.begin(), text.begin() + cut, '\n'));
        // The torn line is numbered from 1, and 0 means there is none. A cut at 25 has one line
        // feed before it, so the torn line is 2.
        EXPECT_EQ(piece.tornLine, torn ? lines + 1 : 0) << "cut after " << text.substr(0, cut);
    }
}

TEST(TornLines, AHandWrittenScriptsLastLineCountsWithoutItsLineEnd) {
    struct Case {
        const char* text;
        std::size_t events;
        // Read only when the case has events; the remark's 0 is a filler.
        int firstArg;
    };
    const Case cases[] = {
        {"0 keyboard 1", 1, 1},
        {"0 keyboard 119\n5 keyboard 27", 2, 119},
        {"# a remark without its line end", 0, 0},
    };
    for (const Case& c : cases) {
        const ReplayScript script = parsed(c.text);
        EXPECT_EQ(script.tornLine, 0) << c.text;
        ASSERT_EQ(script.events.size(), c.events) << c.text;
        if (c.events > 0) {
            EXPECT_EQ(script.events[0].args[0], c.firstArg) << c.text;
        }
    }
    // A last line without its line end is dropped in a recording but read in a hand-written
    // script, so its faults must be reported as well.
    EXPECT_NE(refusal("0 keyboard 1\n3 keyboard 1x").find("t:2:"), std::string::npos)
        << "a hand-written last line is checked as any other";
    // The header alone, without its line end, is still the header.
    EXPECT_TRUE(parsed("# thalassor recording 1").recording);
}

TEST(LineLength, ALineOfTheBoundReadsAndALongerOneIsRefusedWithItsNumber) {
    // "0 keyboard 119 #" is 16 bytes, and dashes fill the line up to the bound. They belong to a
    // comment, which shows that the bound applies to the whole line and not just to the part that
    // is read.
    const std::string fits = "0 keyboard 119 #" + std::string(kMaxScriptLineBytes - 16, '-');
    // Guards the 16 counted by hand: with a wrong length, the cases below would no longer sit
    // right at the bound.
    ASSERT_EQ(fits.size(), kMaxScriptLineBytes);
    EXPECT_EQ(parsed("\n" + fits + "\n").events.size(), 1u);
    // A carriage return before the line end is one byte more.
    for (const std::string& text : {"\n" + fits + "-\n", "\n" + fits + "-", "\n" + fits + "\r\n",
                                    "\n" + std::string(1 << 20, '7') + "\n0 keyboard 1\n"}) {
        const std::string error = refusal(text);
        EXPECT_EQ(error.rfind("t:2: line longer than 4096 bytes", 0), 0u) << error;
    }
}

// A recording as the recorder writes it, with a line end of choice.
std::string recordingWith(const std::string& lineEnd) {
    // Built with plain line feeds first, so that the recordings compared later differ only in
    // their line ends.
    std::string text = recordingHeaderLine() + sizeLine(640, 480) + "17 keyboard 119\n" +
                       "# a remark\n" + "\n" + checkpointLine(50, 0xbc1c8c6cb1768e3du) +
                       "55 keyboard 27\n" + ticksLine(55);
    std::string out;
    for (char c : text) out += c == '\n' ? lineEnd : std::string(1, c);
    return out;
}

TEST(LineEnds, ACarriageReturnWithoutALineFeedIsRefusedWithItsLine) {
    // Read as a space, a lone carriage return would leave a whole file with
    // old Mac line ends one line: a recording's header, then a comment.
    const std::string endless = "0 keyboard 119\r" + std::string(kMaxScriptLineBytes, '#');
    struct Case {
        const char* name;
        std::string text;
        const char* where;
    };
    // Two cases fix which rule wins. A return that ends a recording's last line is refused, not
    // passed over as a torn line. The last text is 15 bytes and then a full bound of '#', too long
    // for one line, yet the carriage return is what must be reported.
    const Case cases[] = {
        {"a recording with carriage returns only", recordingWith("\r"), "t:1: "},
        {"a script with carriage returns only", "0 keyboard 119\r5 keyboard 27\r", "t:1: "},
        {"one inside a line", "0 keyboard 119\n5 keyboard\r27\n", "t:2: "},
        {"one after a comment", "# hold w\rand more\n0 keyboard 119\n", "t:1: "},
        {"one on a line of its own", "0 keyboard 119\n\r0 keyboard 27\n", "t:2: "},
        {"one that ends the text", "0 keyboard 119\n5 keyboard 27\r", "t:2: "},
        {"one that ends a recording's last line", recordingHeaderLine() + "0 display\r", "t:2: "},
        {"one before the length bound", endless, "t:1: "},
    };
    for (const Case& c : cases) {
        const std::string error = refusal(c.text);
        // The whole message is compared here, not a part of it, which is why the positions in the
        // table end with a space.
        EXPECT_EQ(error, std::string(c.where) +
                             "a carriage return without a line feed (old Mac line ends? a line "
                             "ends with a line feed, or a carriage return and a line feed)")
            << c.name;
    }
}

TEST(LineEnds, ACarriageReturnAndALineFeedEndALineAsALineFeedDoes) {
    const ReplayScript unix = parsed(recordingWith("\n"));
    // Makes sure that the recording was really read, so that the comparison below is not between
    // two empty scripts.
    ASSERT_EQ(unix.checkpoints.size(), 1u);
    EXPECT_EQ(contentOf(parsed(recordingWith("\r\n"))), contentOf(unix));
    EXPECT_EQ(parsed("0 keyboard 119\r\n\r\n5 keyboard 27\r\n").events.size(), 2u);
}

// Read from a file, the text comes in pieces of 64 KiB: a line end split
// between two pieces is one line end, and a lone carriage return at the end
// of a piece is refused.
TEST(LineEnds, ALineEndSplitBetweenTwoPiecesOfTheFileIsOne) {
    TempDir dir;
    const std::string path = dir.file("script.txt");
    // Must equal the size of the pieces the file reader takes. With another value the carriage
    // return would no longer fall on the boundary, and the test could pass without trying it.
    const std::size_t piece = 65536;
    // Blank lines up to where the next line's carriage return is the piece's
    // last byte.
    const std::string key = "0 keyboard 119";
    // The key is 14 bytes, so 65521 line feeds, the key and the carriage return make exactly
    // 65536.
    const std::string before = std::string(piece - key.size() - 1, '\n') + key + "\r";
    ASSERT_EQ(before.size(), piece);
    struct Case {
        const char* name;
        std::string after;
        bool reads;
    };
    const Case cases[] = {
        {"its line feed in the next piece", "\n5 keyboard 27\n", true},
        {"another line in the next piece", "5 keyboard 27\n", false},
        {"nothing after it", "", false},
    };
    // The number of the key's line is one more than the line feeds before it: 65536 - 14 = 65522.
    const auto line = static_cast<std::int64_t>(before.size() - key.size());
    for (const Case& c : cases) {
        {
            // The inner block closes the stream before the file is read, so that no bytes are
            // still waiting in its buffer. Binary mode keeps the line ends as given, and
            // truncation removes the text of the case before.
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << before << c.after;
        }
        ReplayScript script;
        std::string error;
        // The reader must remember a carriage return that ended a piece until it sees what
        // follows. In the last case nothing does, and the end of the file must not let it through.
        EXPECT_EQ(readReplayScript(path, script, error), c.reads) << c.name;
        if (c.reads) {
            EXPECT_EQ(script.events.size(), 2u) << c.name;
        } else {
            EXPECT_EQ(error.rfind(path + ":" + std::to_string(line) +
                                      ": a carriage return without a line feed", 0),
                      0u)
                << c.name << ": " << error;
        }
    }
}

TEST(StateHash, IsFnv1a64WithTheStandardBasisAndPrime) {
    struct Case {
        const char* bytes;
        std::uint64_t hash;
    };
    // Fixed answers hold the function in place: recordings store these hashes as text, so a
    // different constant or order of steps would make their checkpoints disagree with a replay.
    const Case cases[] = {
        {"", 0xcbf29ce484222325u},
        {"a", 0xaf63dc4c8601ec8cu},
        {"foobar", 0x85944171f73967e8u},
    };
    for (const Case& c : cases) EXPECT_EQ(fnv1a64(c.bytes), c.hash) << "'" << c.bytes << "'";
}

TEST(ScriptLines, IntegersAreStrictDecimalsInTheirRange) {
    struct Case {
        const char* text;
        // Both ends belong to the range: with 0 to 10, "10" is read and "11" is refused.
        std::int64_t lo, hi;
        bool ok;
        std::int64_t value;
    };
    const Case cases[] = {
        {"0", 0, 10, true, 0},
        {"10", 0, 10, true, 10},
        {"-1", -5, 5, true, -1},
        {"-9223372036854775808", INT64_MIN, 0, false, 0},  // beyond what the digits hold
        {"9223372036854775807", 0, INT64_MAX, true, INT64_MAX},
        {"9223372036854775808", 0, INT64_MAX, false, 0},
        {"11", 0, 10, false, 0},
        {"-0", -5, 5, false, 0},  // no writer writes it; a tick of "-0" is a typing slip
        {"-00", -5, 5, false, 0},
        {"-", -5, 5, false, 0},
        {"+1", 0, 5, false, 0},
        {" 1", 0, 5, false, 0},
        {"1 ", 0, 5, false, 0},
        {"", 0, 5, false, 0},
        {"0x1", 0, 5, false, 0},
    };
    for (const Case& c : cases) {
        std::int64_t value = 0;
        EXPECT_EQ(parseInteger(c.text, c.lo, c.hi, value), c.ok) << "'" << c.text << "'";
        // The value is checked only after a success; what a refused text leaves in it is not laid
        // down here.
        if (c.ok) {
            EXPECT_EQ(value, c.value) << "'" << c.text << "'";
        }
    }
    // The script reader applies the same strictness to ticks: "-0" is refused for its spelling,
    // although its value would be in order.
    EXPECT_NE(refusal("-0 keyboard 1\n").find("tick number '-0'"), std::string::npos);
}

TEST(StateHash, HashesTheBubbleTraceLineOfTheTick) {
    // The world is a global that other tests may have changed, so it is put into its starting
    // state before the bubble is set.
    resetWorld();
    initSceneState();
    world.bubbles.slots[5].active = 1;
    // These numbers are exact in binary, so the text expected below, "1.5, 2, -3", has no rounding
    // digits.
    world.bubbles.slots[5].pos = {1.5f, 2.0f, -3.0f};
    std::string line;
    WorldJsonOptions options;
    // The line that stateHash builds lists the bubble slots, so the line written here for
    // comparison must list them too.
    options.bubbleSlots = true;
    const ProgramState program;
    appendWorldJson(line, 250, program, options);
    std::string scratch;
    EXPECT_EQ(stateHash(250, program, scratch), fnv1a64(line));
    // stateHash leaves the line it hashed in scratch. Comparing the texts shows where two lines
    // differ, which unequal hashes cannot.
    EXPECT_EQ(scratch, line);
    EXPECT_NE(line.find("[5, 1.5, 2, -3, "), std::string::npos) << "slots are in the line: " << line;
    // Nothing but the tick has changed, from 250 to 251, so the same state at another tick must
    // hash differently.
    EXPECT_NE(stateHash(251, program, scratch), fnv1a64(line)) << "the tick is part of the line";
}

}  // namespace
