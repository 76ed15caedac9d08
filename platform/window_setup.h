// The window's fixed settings: how it is created, where it then goes, its
// title and its pop-up menu.
#pragma once

// RGBA colour, double buffering, depth buffer (the toolkit's bits).
constexpr unsigned int kDisplayMode = 18;

constexpr int kCreateWindowX = 0;
constexpr int kCreateWindowY = 0;
constexpr int kCreateWindowWidth = 640;
constexpr int kCreateWindowHeight = 480;
constexpr const char* kCreateWindowName = "WinGLProgram";

constexpr const char* kWindowTitle = "Thalassor by Oskvarn, 2001.";
constexpr int kWindowX = 5;
constexpr int kWindowY = 35;

struct PopupMenuEntry {
    const char* label;  // name, tab, the key that does the same
    int value;
};

constexpr PopupMenuEntry kPopupMenu[] = {
    {"Exit\t0", 0},
    {"View\t1", 1},
    {"View\t2", 2},
};

constexpr int kPopupMenuButton = 1;  // the middle button
