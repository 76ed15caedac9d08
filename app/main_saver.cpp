// The screensaver's entry: the program, its demo on from the first tick, in
// a window through Xlib and GLX (platform/x11/). It reads its texture files
// from the installed folder, since a screensaver daemon's working directory
// is arbitrary.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/program.h"
#include "app/saver_options.h"
#include "platform/x11/x11_target.h"

#ifndef THALASSOR_VERSION
#error "THALASSOR_VERSION and THALASSOR_SAVER_TEXTURES come from the build (app/CMakeLists.txt)"
#endif

namespace {

int refuse(const std::string& what) {
    std::fprintf(stderr, "thalassor: %s\n\n%s", what.c_str(),
                 saverUsage(THALASSOR_SAVER_TEXTURES).c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    SaverOptions options;
    std::string error;
    if (!parseSaverOptions(argc, argv, options, error)) return refuse(error);
    if (options.help) {
        std::fputs(saverUsage(THALASSOR_SAVER_TEXTURES).c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("thalassor (screensaver) %s\n", THALASSOR_VERSION);
        return 0;
    }
    // The daemon names its window in the environment, the settings dialog's
    // preview on the command line as well; the command line wins.
    X11Target target;
    target.windowId = options.windowId;
    target.root = options.root;
    target.input = false;  // the daemon ends it when the user comes back
    const char* handed = std::getenv("XSCREENSAVER_WINDOW");
    if (target.windowId == 0 && handed != nullptr && *handed != '\0' &&
        !parseWindowId(handed, target.windowId)) {
        return refuse(std::string("XSCREENSAVER_WINDOW '") + handed + "' is not a window id");
    }
    setX11Target(target);

    ProgramFrontEnd frontEnd;
    frontEnd.demoFromStart = true;
    frontEnd.textureDirectory = options.textures != nullptr ? options.textures : THALASSOR_SAVER_TEXTURES;
    // The program's own switches are not the screensaver's: it sees none.
    char* programArgs[] = {argv[0], nullptr};
    return runProgram(1, programArgs, frontEnd);
}
