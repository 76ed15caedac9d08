// The program's one window and its event loop, as a toolkit gives them: one
// implementation per toolkit (the desktop's in platform/glut/, a web page's
// in platform/web/). The program says what each callback does in a record
// of plain functions; the window only wires them to the toolkit.
#pragma once

#include <cstdint>

#include "platform/event_kind.h"

// The window-status argument of a hidden (or iconified) window.
constexpr int kWindowHidden = 0;

struct WindowCallbacks {
    // Draws the frame; the window shows it afterwards.
    void (*display)();
    // Between frames, while the program runs live.
    void (*idle)();
    // Every input callback as its event kind and the toolkit's arguments
    // (key events without the pointer position): the program's event path.
    void (*input)(ReplayEventKind kind, int a0, int a1, int a2, int a3);
    // A web page may ask for a replay held at a tick instead of the live
    // program: heldReplayAsked as the window opens (the tick as the page
    // wrote it), runHeldReplay once, before the first frame. The desktop
    // window never asks.
    void (*heldReplayAsked)(const char* script, const char* tick);
    void (*runHeldReplay)();
    // Milliseconds from the clock's reading until the next tick is due, for
    // a window that sleeps between idle calls instead of spinning.
    int (*msUntilNextTick)(std::uint32_t now) = nullptr;
};

// Starts the toolkit with the command line; before any other call here.
void startWindowToolkit(int& argc, char** argv);

// Creates the window, its graphics context current afterwards, registers
// the callbacks in their fixed order and attaches the pop-up menu.
void openWindow(const WindowCallbacks& callbacks);

// How quitting ends the program with this window; null where ending the
// process does.
using WindowQuit = void (*)();
WindowQuit windowQuit();

// Called as the user closes the window; the desktop toolkit ends the
// process afterwards.
void onWindowClose(void (*closing)());

void setWindowTitle(const char* title);
void positionWindow(int x, int y);
void resizeWindow(int width, int height);
void requestRedisplay();

// The toolkit's event loop, for the rest of the process.
void runWindowLoop();
