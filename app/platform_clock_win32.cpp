/*
 * Reads the Windows multimedia timer, which counts milliseconds since system start.
 */
#include "app/platform_clock.h"

#include <windows.h>
#include <mmsystem.h>

std::uint32_t platformClockMs() { return static_cast<std::uint32_t>(timeGetTime()); }
