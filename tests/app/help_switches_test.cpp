/*
 * Checks the recognition of help switches at two levels, and the usage text. isHelpSwitch judges a
 * single argument by its prefix; helpRequested scans a whole command line and must also know which
 * toolkit options take the next word as their value. Both run from value-parameterised tables,
 * where each row is a test of its own, and PrintTo makes a failing row readable.
 */
#include "app/help_switches.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/app/stdout_capture.h"

namespace {

struct SwitchCase {
    const char* arg;
    bool isHelp;
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it must stay in the namespace of
// SwitchCase; without it the parameter would be printed as raw bytes.
void PrintTo(const SwitchCase& c, std::ostream* os) { *os << '"' << c.arg << '"'; }

class HelpSwitchMatch : public testing::TestWithParam<SwitchCase> {};

TEST_P(HelpSwitchMatch, ComparesThePrefixOfEachSwitch) {
    const SwitchCase& c = GetParam();
    EXPECT_EQ(isHelpSwitch(c.arg), c.isHelp) << "argument \"" << c.arg << "\"";
}

// A switch needs its lead-in and then h, H or ?, and whatever follows is ignored: "-Hx" matches on
// "-H", while "--" ends too soon and " -h" fails on its leading space.
INSTANTIATE_TEST_SUITE_P(
    Arguments, HelpSwitchMatch,
    testing::Values(SwitchCase{"-h", true}, SwitchCase{"-H", true}, SwitchCase{"-?", true},
                    SwitchCase{"/h", true}, SwitchCase{"/H", true}, SwitchCase{"/?", true},
                    SwitchCase{"--h", true}, SwitchCase{"--H", true},
                    SwitchCase{"-help", true}, SwitchCase{"/?x", true},
                    SwitchCase{"--help", true}, SwitchCase{"--Help", true},
                    SwitchCase{"-Hx", true}, SwitchCase{"-x", false}, SwitchCase{"help", false},
                    SwitchCase{"-", false}, SwitchCase{"", false}, SwitchCase{"--", false},
                    SwitchCase{"--x", false}, SwitchCase{"/", false}, SwitchCase{"h", false},
                    SwitchCase{"?", false}, SwitchCase{"/x", false}, SwitchCase{"\\h", false},
                    SwitchCase{"x-h", false}, SwitchCase{" -h", false}));

// A command line as a mutable argument vector, the way the entry gets it.
struct CommandLine {
    // Owns the characters that argv points into, so the strings must not change once argv is
    // filled, and a copy of this struct would still point into the original.
    std::vector<std::string> words;
    std::vector<char*> argv;
    explicit CommandLine(const std::vector<const char*>& args) : words(args.begin(), args.end()) {
        for (std::string& w : words) argv.push_back(&w[0]);
        // A real argument vector ends with a null pointer; argc() counts words, so it leaves this
        // out.
        argv.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(words.size()); }
};

struct LineCase {
    std::vector<const char*> args;
    bool wantsHelp;
    const char* why;
};

void PrintTo(const LineCase& c, std::ostream* os) {
    for (const char* a : c.args) *os << '"' << a << "\" ";
}

class HelpRequested : public testing::TestWithParam<LineCase> {};

TEST_P(HelpRequested, ScansEveryArgumentAfterTheProgramName) {
    CommandLine line(GetParam().args);
    EXPECT_EQ(helpRequested(line.argc(), line.argv.data()), GetParam().wantsHelp) << GetParam().why;
}

// "-display" uses up the next word, so in "-display :7 --help" the scan goes on at "--help", but
// in "-display -h" the "-h" is the value.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, HelpRequested,
    testing::Values(
        LineCase{{"thalassor"}, false, "no arguments"},
        LineCase{{"-h"}, false, "the program name itself is never scanned"},
        LineCase{{"thalassor", "-help"}, true, "a prefix match"},
        LineCase{{"thalassor", "x", "y", "/?"}, true, "after other arguments"},
        LineCase{{"thalassor", "-x", "help", "-"}, false, "near misses only"},
        LineCase{{"thalassor", "-display", ":7", "--help"}, true, "after a toolkit option and its value"},
        LineCase{{"thalassor", "-display", "-h"}, false, "an option's value is not a switch"},
        LineCase{{"thalassor", "-geometry", "-H"}, false, "an option's value is not a switch"},
        LineCase{{"thalassor", "-sync", "-h"}, true, "options without a value skip nothing"},
        LineCase{{"thalassor", "-direct", "-indirect", "-iconic", "-gldebug", "-?"}, true,
                 "all the options without a value"},
        LineCase{{"thalassor", "-display"}, false, "a value missing at the end"},
        LineCase{{"thalassor", "-displayx", "-h"}, true, "only whole option names are the toolkit's"}));

TEST(WriteUsage, WritesTheFourLinesExactly) {
    StdoutCapture out;
    writeUsage();
    EXPECT_EQ(out.text(), "Usage: [-h]\n\n  -h     This help screen\n\n");
}

}  // namespace
