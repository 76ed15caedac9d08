/*
 * Turns clock readings into simulation ticks, with its state between idle calls in program.clock.
 * onIdle measures the time passed and hands the whole ticks to runTicks; msUntilNextTick makes the
 * same sum without changing anything, so the two must stay in step.
 */
#include "app/frame_clock.h"

#include "app/program_state.h"
#include "platform/clock.h"
#include "sim/tick.h"

namespace {
void noRedraw() {}
}  // namespace

FrameClockHooks frameClockHooks{platformClockMs, noRedraw};

void startClock(int periodMs) {
    if (periodMs != 0) {
        program.clock.tickMs = periodMs;
        program.clock.fixedStep = 1;
    } else {
        program.clock.fixedStep = 0;
    }
}

void onIdle() {
    FrameClock& clock = program.clock;
    const std::uint32_t now = frameClockHooks.readClockMs();
    // While stopped, each idle call sets firstCall again, so the first call after a restart takes
    // a new time base instead of running the stopped time as ticks.
    if (clock.fixedStep == 0) {
        clock.firstCall = true;
        clock.pendingTicks = 0;
        return;
    }
    std::uint32_t last = static_cast<std::uint32_t>(clock.lastTime);
    if (clock.firstCall) {
        clock.firstCall = false;
        last = now;
    }
    // Unsigned subtraction: the counter's wrap-around needs no special case.
    const std::int64_t elapsed = static_cast<std::int64_t>(clock.carryMs) + (now - last);
    // With a 40 ms tick, a carry of 15 and 70 ms passed, elapsed is 85: 2 ticks run and 5 ms are
    // carried.
    const std::int64_t ticks = elapsed / clock.tickMs;
    clock.lastTime = static_cast<int>(now);
    clock.carryMs = static_cast<int>(elapsed - ticks * clock.tickMs);
    clock.pendingTicks += static_cast<int>(ticks);
    if (clock.pendingTicks > 0) {
        runTicks(clock.pendingTicks);
        clock.pendingTicks = 0;
    }
}

void runTicks(int n) {
    for (int i = 0; i < n; ++i) {
        simulationTick();
        if (frameClockHooks.tickRan != nullptr) frameClockHooks.tickRan();
    }
    frameClockHooks.requestRedraw();
}

int msUntilNextTick(std::uint32_t now) {
    const FrameClock& clock = program.clock;
    if (clock.fixedStep == 0) return clock.tickMs;
    if (clock.firstCall) return 0;
    const std::int64_t elapsed =
        static_cast<std::int64_t>(clock.carryMs) + (now - static_cast<std::uint32_t>(clock.lastTime));
    const std::int64_t left = clock.tickMs - elapsed;
    // An overdue tick makes left negative, which is returned as 0.
    return left > 0 ? static_cast<int>(left) : 0;
}
