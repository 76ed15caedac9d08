// The platform's millisecond clock: a 32-bit count that wraps after 2^32 ms.
// One implementation file per platform.
#pragma once

#include <cstdint>

std::uint32_t platformClockMs();

// Asks for a clock of whole-millisecond resolution for the rest of the
// process, where the system does not give one by default; the request is
// withdrawn when the process exits. The program calls it once at start.
void platformClockBegin();
