// The program's own state beside the world record: the window, the pointer,
// the frame clock and the texture flags. None of it is simulated; the
// program keeps one instance (app/program_state.h). The type and its list of
// fields sit here, below the program, because the state line prints the
// pointer: a recording checks it, since a drag moves by the pointer's last
// position.
#pragma once

#include <type_traits>

#include "sim/world_fields.h"

// Buttons held and the last pointer position, in window pixels. Written by
// the mouse events alone.
struct MouseState {
    int leftDown = 0;
    int middleDown = 0;
    int rightDown = 0;
    int x = 0;
    int y = 0;
};

// The fixed-step scheduler, read and written by the frame clock only.
struct FrameClock {
    int tickMs = 10;  // start-up sets 20
    int fixedStep = 0;
    bool firstCall = true;
    int lastTime = 0;  // ms, the 32-bit reading stored as its bit pattern
    int carryMs = 0;
    int pendingTicks = 0;
};

struct WindowSize {
    int width = 640;  // client size in pixels; written by the reshape event
    int height = 480;
};

struct ProgramState {
    MouseState mouse;
    FrameClock clock;
    WindowSize window;
    // Whether sand.raw and surface.raw loaded; set once at start-up.
    int sandTextureLoaded = 0;
    int surfaceTextureLoaded = 0;
};

// The one list of the record's fields, as visitWorldFields lists the world's:
// the state line prints its State entries right after the world's, in this
// order; a test fails when a byte of the record is in no entry.
template <class Program, class Visit>
void visitProgramFields(Program& p, Visit&& visit) {
    static_assert(std::is_same_v<std::remove_const_t<Program>, ProgramState>,
                  "walks ProgramState");
    using T = FieldTrace;
    auto one = [&](const char* path, auto& field, T trace = T::State) {
        visit(FieldName{path, -1, false, trace}, &field, 1);
    };

    auto& m = p.mouse;
    one("mouse.leftDown", m.leftDown);
    one("mouse.middleDown", m.middleDown);
    one("mouse.rightDown", m.rightDown);
    one("mouse.x", m.x);
    one("mouse.y", m.y);

    // The frame clock, the texture flags and the window size depend on the
    // machine's timing and files, not on the input: a trace or a checkpoint
    // that held them would not repeat.
    auto& k = p.clock;
    one("clock.tickMs", k.tickMs, T::No);
    one("clock.fixedStep", k.fixedStep, T::No);
    one("clock.firstCall", k.firstCall, T::No);
    one("clock.lastTime", k.lastTime, T::No);
    one("clock.carryMs", k.carryMs, T::No);
    one("clock.pendingTicks", k.pendingTicks, T::No);
    one("window.width", p.window.width, T::No);
    one("window.height", p.window.height, T::No);
    one("sandTextureLoaded", p.sandTextureLoaded, T::No);
    one("surfaceTextureLoaded", p.surfaceTextureLoaded, T::No);
}
