// The command-line walk the replay tools share: --help and --version, the
// values of the options that take one, one script, and the messages for a
// missing value, an unknown option and a second script. Each tool says
// which options it has and what they do.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct ToolCommandLine {
    const char* tool = "";                  // its name, for --version and the messages
    std::string usage;                      // what --help prints
    std::vector<std::string> valueOptions;  // the options followed by a value
    const char* valueWord = "a value";      // "option --x needs <valueWord>"
};

// What an option's handler returns to go on with the next argument, and for
// an option the tool does not have.
constexpr int kNextArgument = -2;
constexpr int kUnknownOption = -3;

// The message on standard error with the hint to --help; exit status 2.
int badToolUsage(const char* tool, const std::string& message);

// Walks the arguments in order. --help or -h prints the usage and --version
// the version (status 0); any other option, with its value ("" for one that
// takes none) and its place in argv, goes to onOption, which returns
// kNextArgument, kUnknownOption, or what the walk ends with. The first
// argument that is no option ("-" included) is the script. Returns -1 when
// the tool is to run, else its exit status.
int walkToolOptions(
    int argc, char** argv, const ToolCommandLine& line, std::string& scriptPath,
    const std::function<int(const std::string& option, const std::string& value, int index)>& onOption);
