/*
 * Turns the screensaver's argument list into a SaverOptions and builds the help text that
 * describes it. The parser walks the arguments once from left to right, strips the dashes from
 * each name and matches it first against the options that have an effect, then against a table of
 * those merely tolerated. Window ids go through a strict number parser that can also be called on
 * its own. Failures come back as false, the parser's with a message in error; nothing is printed
 * or exited here.
 */
#include "app/saver_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// What other hacks take and this one has no use for; "visual" has a value.
struct IgnoredOption {
    const char* name;
    bool takesValue;
};
// An entry's takesValue must be right: it decides whether the parser steps over the argument that
// follows.
constexpr IgnoredOption kIgnored[] = {
    {"window", false}, {"install", false}, {"visual", true},
    {"fps", false},    {"no-fps", false},  {"mono", false},
};

// The name without its one or two dashes; null for what is no option.
const char* optionName(const char* arg) {
    // A lone "-" or "--" leaves an empty name and gives null, as does an empty argument. Only two
    // dashes are stripped, so "---root" yields "-root", which matches no option.
    if (arg[0] != '-') return nullptr;
    const char* name = arg[1] == '-' ? arg + 2 : arg + 1;
    return *name != '\0' ? name : nullptr;
}

}  // namespace

bool parseWindowId(const char* text, unsigned long& id) {
    // strtoul itself would skip leading blanks and take a sign, wrapping "-1" to a huge value;
    // requiring a digit first rules both out.
    if (text[0] < '0' || text[0] > '9') return false;
    // strtoul reports overflow only through errno and doesn't clear it on success, so an old error
    // would otherwise reject a good id.
    errno = 0;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 0);
    // id is written only after this check: "0x1f" stores 31, while "31z" stops at the z and leaves
    // id as it was.
    if (errno != 0 || *end != '\0' || value == 0) return false;
    id = value;
    return true;
}

// Options read before a bad argument stay set when this returns false. A repeated option
// overwrites the earlier value, and help doesn't end the loop, so a later mistake still fails.
bool parseSaverOptions(int argc, char** argv, SaverOptions& options, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const char* name = optionName(arg);
        if (name == nullptr) {
            error = std::string("unexpected argument '") + arg + "'";
            return false;
        }
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(name, "help") == 0 || std::strcmp(name, "h") == 0) {
            options.help = true;
        } else if (std::strcmp(name, "version") == 0) {
            options.version = true;
        } else if (std::strcmp(name, "root") == 0) {
            options.root = true;
        } else if (std::strcmp(name, "window-id") == 0) {
            if (!hasValue) {
                error = std::string(arg) + " needs a window id";
                return false;
            }
            if (!parseWindowId(argv[++i], options.windowId)) {
                error = std::string(arg) + " '" + argv[i] + "' is not a window id";
                return false;
            }
        } else if (std::strcmp(name, "textures") == 0) {
            if (!hasValue) {
                error = std::string(arg) + " needs a folder";
                return false;
            }
            // Keeps a pointer into argv, not a copy, so argv's strings must outlive options.
            options.textures = argv[++i];
        } else {
            const IgnoredOption* ignored = nullptr;
            for (const IgnoredOption& option : kIgnored) {
                if (std::strcmp(name, option.name) == 0) ignored = &option;
            }
            if (ignored == nullptr) {
                error = std::string("unknown option '") + arg + "'";
                return false;
            }
            if (ignored->takesValue) {
                if (!hasValue) {
                    error = std::string(arg) + " needs a value";
                    return false;
                }
                // Without this step the value in "-visual X" would be read next and refused as an
                // unexpected argument.
                ++i;
            }
        }
    }
    return true;
}

std::string saverUsage(const char* defaultTextures) {
    return std::string(
               "Usage: thalassor [--root] [--window-id ID] [--textures DIR]\n"
               "\n"
               "The Thalassor aquarium as an xscreensaver hack: the program's demo, its\n"
               "autopilot on from the first tick, drawn into the window the screensaver\n"
               "hands over. THALASSOR_RECORD=FILE records the session, as for the program.\n"
               "\n"
               "  --root            draw into the root window, unless a window is named\n"
               "                    (xscreensaver names its own in XSCREENSAVER_WINDOW)\n"
               "  --window-id ID    draw into the window ID (0x hexadecimal, or decimal);\n"
               "                    before XSCREENSAVER_WINDOW\n"
               "  --textures DIR    read sand.raw and surface.raw from DIR (default ") +
           defaultTextures +
           ")\n"
           "  --help            print this help and exit\n"
           "  --version         print the version and exit\n"
           "\n"
           "Options take one dash or two. The options other hacks take, -window,\n"
           "-install, -visual VISUAL, -fps, -no-fps and -mono, are accepted and ignored.\n"
           "Without --root, --window-id or XSCREENSAVER_WINDOW it opens a window of its\n"
           "own. It ends on SIGTERM, SIGINT or SIGHUP and when its window is destroyed.\n"
           "\n"
           "Exit status: 0 when it ends as asked, 1 when it cannot draw (no display, no\n"
           "such window, no OpenGL), 2 on a wrong argument or XSCREENSAVER_WINDOW.\n";
}
