/*
 * Looks for a request for help among the arguments and writes the usage text. helpRequested sets
 * the toolkit's options aside first and passes only the remaining arguments to isHelpSwitch.
 */
#include "app/help_switches.h"

#include <cstring>

#include "app/console_messages.h"

namespace {

struct HelpSwitch {
    const char* text;
    // Two characters let "-h" match "-help"; the double-dash entries need three, since two would
    // match every argument that starts with "--".
    int compared;  // leading characters compared
};

// In the order they are tried.
constexpr HelpSwitch kHelpSwitches[] = {
    {"-h", 2},
    {"-H", 2},
    {"-?", 2},
    {"/h", 2},
    {"/H", 2},
    {"/?", 2},
    {"--h", 3},
    {"--H", 3},
};

struct ToolkitOption {
    const char* name;
    bool takesValue;
};

// The options the windowing toolkit takes out of the command line itself.
constexpr ToolkitOption kToolkitOptions[] = {
    {"-display", true},
    {"-geometry", true},
    {"-direct", false},
    {"-indirect", false},
    {"-iconic", false},
    {"-gldebug", false},
    {"-sync", false},
};

// Four pieces, written one after the other.
constexpr const char* kUsagePieces[] = {
    "Usage: [-h]\n",
    "\n",
    "  -h     This help screen\n",
    "\n",
};

const ToolkitOption* toolkitOption(const char* arg) {
    for (const ToolkitOption& option : kToolkitOptions) {
        // The whole name must match, unlike the help switches' prefixes.
        if (std::strcmp(arg, option.name) == 0) return &option;
    }
    return nullptr;
}

}  // namespace

bool isHelpSwitch(const char* arg) {
    for (const HelpSwitch& s : kHelpSwitches) {
        if (std::strncmp(arg, s.text, static_cast<std::size_t>(s.compared)) == 0) return true;
    }
    return false;
}

bool helpRequested(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (const ToolkitOption* option = toolkitOption(argv[i])) {
            // Steps over the value as well. If the option comes last, i reaches argc and the loop
            // ends without reading further.
            if (option->takesValue) ++i;
            continue;
        }
        if (isHelpSwitch(argv[i])) return true;
    }
    return false;
}

void writeUsage() {
    for (const char* piece : kUsagePieces) consoleMessage("%s", piece);
}
