/*
 * Walks a tool's arguments once, left to right, and leaves the meaning of its own options to the
 * onOption callback. The callback's status steers the walk: go on, report an unknown option, or
 * stop with that status.
 */
#include "tools/common/tool_options.h"

#include <algorithm>
#include <cstdio>

#include "tools/common/version.h"

int badToolUsage(const char* tool, const std::string& message) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", tool, message.c_str(), tool);
    return 2;
}

int walkToolOptions(
    int argc, char** argv, const ToolCommandLine& line, std::string& scriptPath,
    const std::function<int(const std::string& option, const std::string& value, int index)>& onOption) {
    // A flag, not a test of scriptPath, so an empty argument counts as the script too.
    bool haveScript = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(line.usage.c_str(), stdout);
            return 0;
        }
        if (arg == "--version") return printVersion(line.tool);
        const bool takesValue =
            std::find(line.valueOptions.begin(), line.valueOptions.end(), arg) != line.valueOptions.end();
        // Checked before argv[i + 1] is read below. The value is taken whatever it looks like, so
        // one starting with '-' is not mistaken for an option.
        if (takesValue && i + 1 >= argc) {
            return badToolUsage(line.tool, "option " + arg + " needs " + line.valueWord);
        }
        if (takesValue || (arg.size() > 1 && arg[0] == '-')) {
            const int status = onOption(arg, takesValue ? argv[i + 1] : "", i);
            if (status == kUnknownOption) return badToolUsage(line.tool, "unknown option '" + arg + "'");
            if (status != kNextArgument) return status;
            // The value is skipped only now, so onOption gets the option's own index.
            if (takesValue) ++i;
        } else if (haveScript) {
            return badToolUsage(line.tool, "more than one script given ('" + scriptPath + "' and '" +
                                               arg + "')");
        } else {
            scriptPath = arg;
            haveScript = true;
        }
    }
    return -1;
}
