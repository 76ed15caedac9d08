// Which window the X11 front-end draws into, chosen by its entry before the
// window opens: a screensaver draws into a window the screensaver daemon or
// its settings dialog made, or into the root window. Without a call the
// window is one of its own that takes the program's input.
#pragma once

struct X11Target {
    unsigned long windowId = 0;  // another client's window; 0: none named
    bool root = false;           // the root window, when no window is named
    // A window of its own delivers the program's input (the desktop
    // program's); a screensaver's takes none, in its own window as in others'.
    bool input = true;
};

void setX11Target(const X11Target& target);
