#include "platform/clock.h"

#include <windows.h>
#include <mmsystem.h>

#include <cstdlib>

namespace {

constexpr UINT kTimerPeriodMs = 1;

void endTimerPeriod() { timeEndPeriod(kTimerPeriodMs); }

}  // namespace

// The multimedia timer: milliseconds since the system started, wrapping
// after about 49.7 days.
std::uint32_t platformClockMs() { return static_cast<std::uint32_t>(timeGetTime()); }

// By default the timer may advance in steps of 10 to 16 ms, coarser than a
// 20 ms tick can bear. The request is paired with its release at exit, as
// the system asks; quitting ends the process through exit(), so the
// release runs on every way out but a crash (the system then drops it).
void platformClockBegin() {
    if (timeBeginPeriod(kTimerPeriodMs) == TIMERR_NOERROR) std::atexit(endTimerPeriod);
}
