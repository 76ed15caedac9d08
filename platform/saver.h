// A screensaver's start on a desktop that runs one: what the system asks
// for on the command line, and the window the aquarium then draws in. One
// implementation per desktop (Windows' in platform/win32/).
#pragma once

struct SaverStart {
    // Draw the aquarium in the window the arguments chose; otherwise the
    // start has done its work (a settings box, a message) and ends.
    bool run = false;
    int exitStatus = 0;
    // The folder of the texture files: the saver's own, never the working
    // directory, which the system chooses.
    const char* textureDir = nullptr;
};

SaverStart beginSaver(int argc, char** argv);
