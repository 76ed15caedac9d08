// Keyboard, mouse and menu events onto the world state. Every key press,
// menu choice and mouse button event counts as activity: it restarts the
// idle count and ends a demo mode that the idle timeout started.
#pragma once

#include "platform/window.h"  // kWindowHidden, the status onWindowStatus acts on

// The quit operation; ends the process with status 0. Tests and tools
// replace the handler, which may then return.
void quitProgram();
extern void (*quitHandler)();

// Toolkit callbacks; the pointer position of key events is ignored.
void onKeyboard(unsigned char key, int x, int y);
void onKeyboardUp(unsigned char key, int x, int y);
void onSpecial(int key, int x, int y);
void onSpecialUp(int key, int x, int y);
void onMouse(int button, int state, int x, int y);
void onMotion(int x, int y);
void onMenu(int value);

// The toolkit's window-status callback. Hidden (or iconified) releases every
// held key flag; covered does not, since a covered window can keep the
// keyboard, and its key releases still arrive.
void onWindowStatus(int state);

// Drag factors, per pixel.
constexpr float kPanPerPixel = 0.033333335f;     // 1/30
constexpr float kRotatePerPixel = 0.6666667f;    // 2/3, degrees
constexpr float kZoomPerPixel = 0.1f;
constexpr float kBowSteerPerPixel = 0.2f;        // degrees
