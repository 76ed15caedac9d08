// The fixed-step frame clock: idle calls turn elapsed milliseconds into
// whole ticks, carry the remainder, run the due ticks back to back and ask
// for one redraw. The clock reading and the redraw request are hooks, so the
// scheduler runs without a window in tests and tools.
#pragma once

#include <cstdint>

struct FrameClockHooks {
    std::uint32_t (*readClockMs)();  // wrapping 32-bit milliseconds
    void (*requestRedraw)();
    void (*tickRan)() = nullptr;     // after each tick, when set (the recorder)
};

// Defaults: the platform clock, and no redraw (the program installs the
// toolkit's redisplay request).
extern FrameClockHooks frameClockHooks;

// A non-zero period starts the clock with that tick length; 0 stops it
// (the tick length is kept, so the divisor stays positive).
void startClock(int periodMs);

// The toolkit's idle callback.
void onIdle();

// Runs n ticks, then requests one redraw.
void runTicks(int n);

// Milliseconds from the clock's reading `now` until an idle call would run
// the next tick: 0 when one is due (or the next call takes the time base),
// a whole tick while the clock is stopped. A window that sleeps between
// ticks waits this long for its next idle call.
int msUntilNextTick(std::uint32_t now);
