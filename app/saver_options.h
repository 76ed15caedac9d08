// The screensaver's command line, as xscreensaver and its users write it:
// options with one dash or two, the window to draw into, and the options
// other hacks take, which are accepted and ignored.
#pragma once

#include <string>

struct SaverOptions {
    unsigned long windowId = 0;      // --window-id; 0: none given
    bool root = false;               // --root
    const char* textures = nullptr;  // --textures DIR; null: the installed folder
    bool help = false;
    bool version = false;
};

// False, with what was wrong in error, for an argument it does not take.
bool parseSaverOptions(int argc, char** argv, SaverOptions& options, std::string& error);

// A window id as X tools print it: hexadecimal with 0x, or decimal; not 0.
bool parseWindowId(const char* text, unsigned long& id);

// The usage text; the default texture folder named in it.
std::string saverUsage(const char* defaultTextures);
