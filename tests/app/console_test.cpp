/*
 * Checks the text and return values of consoleMessage and consoleWarning by capturing the streams
 * they write to. Each test opens its captures before the first call, then compares everything
 * written with the exact expected string. Both functions return the formatted length even when the
 * output is cut, but only a cut warning gets an ending of its own.
 */
#include "app/console_messages.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/app/stdout_capture.h"

namespace {

TEST(ConsoleMessage, WritesTheFormattedTextWithoutAddingALineEnd) {
    StdoutCapture out;
    const int n = consoleMessage("Loading texture %s...", "sand.raw");
    consoleMessage("OK\n");
    EXPECT_EQ(out.text(), "Loading texture sand.raw...OK\n");
    // 16 characters up to the name, 8 for sand.raw and 3 dots; the later OK call does not count.
    EXPECT_EQ(n, 27);
}

TEST(ConsoleMessage, DoesNotFormatAnArgumentASecondTime) {
    StdoutCapture out;
    // A second formatting pass would read arguments that were never passed, and %n would write
    // through one.
    consoleMessage("%s", "100%d %s %n");
    EXPECT_EQ(out.text(), "100%d %s %n");
}

TEST(ConsoleMessage, CutsLongOutputTo1023Characters) {
    const std::string longText(3000, 'x');
    StdoutCapture out;
    const int n = consoleMessage("%s|", longText.c_str());
    const std::string written = out.text();
    EXPECT_EQ(written.size(), 1023u);
    EXPECT_EQ(written, std::string(1023, 'x'));
    EXPECT_EQ(n, 3001) << "the count is of the characters formatted, before the cut";
}

TEST(ConsoleMessage, WritesAMessageThatJustFitsWhole) {
    // 1022 characters plus the exclamation mark make 1023, the longest output that is not cut.
    const std::string text(1022, 'y');
    StdoutCapture out;
    consoleMessage("%s!", text.c_str());
    EXPECT_EQ(out.text(), text + "!");
}

TEST(ConsoleWarning, GoesToStandardErrorAndLeavesStandardOutputAlone) {
    StdoutCapture out;
    StdoutCapture err(stderr);
    consoleMessage("Loading texture %s...", "sand.raw");
    consoleWarning("thalassor: warning: %s\n", "100% odd");
    consoleMessage("OK\n");
    EXPECT_EQ(out.text(), "Loading texture sand.raw...OK\n");
    EXPECT_EQ(err.text(), "thalassor: warning: 100% odd\n");
}

TEST(ConsoleWarning, CutToFitStillEndsItsLine) {
    // Warnings and progress lines share a terminal: a cut warning without
    // its line end would run on into the next ("...AAALoading texture").
    struct Case {
        const char* name;
        std::string text;
        std::string written;
    };
    // A cut line keeps kConsoleBufferBytes - 5 characters, then three dots and the line end:
    // kConsoleBufferBytes - 1 in all, the same length as the just fitting case.
    const Case cases[] = {
        {"far longer than the buffer", std::string(3000, 'A') + "\n",
         std::string(kConsoleBufferBytes - 5, 'A') + "...\n"},
        {"one character too long", std::string(kConsoleBufferBytes - 1, 'A') + "\n",
         std::string(kConsoleBufferBytes - 5, 'A') + "...\n"},
        {"just fitting", std::string(kConsoleBufferBytes - 2, 'A') + "\n",
         std::string(kConsoleBufferBytes - 2, 'A') + "\n"},
    };
    for (const Case& c : cases) {
        StdoutCapture err(stderr);
        const int n = consoleWarning("%s", c.text.c_str());
        // The second warning shows that the first ended its line.
        consoleWarning("next\n");
        EXPECT_EQ(err.text(), c.written + "next\n") << c.name;
        EXPECT_EQ(n, static_cast<int>(c.text.size())) << c.name;
    }
    StdoutCapture err(stderr);
    // The NUL comes first, so no text precedes the ending added by the cut.
    consoleWarning("%c%s\n", '\0', std::string(3000, 'A').c_str());
    EXPECT_EQ(err.text(), "...\n") << "cut at a NUL in an argument";
}

}  // namespace
