// Where the saver's window goes, chosen from the arguments (saver_win32.cpp)
// and used as the window opens (window_win32.cpp).
#pragma once

#include <windows.h>

struct SaverTarget {
    // Null: full screen over every monitor. Otherwise the preview window
    // the system names, which the saver's window fills as its child.
    HWND previewParent = nullptr;
};

extern SaverTarget saverTarget;
