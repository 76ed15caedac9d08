// The platform's millisecond clock: a 32-bit count that wraps after 2^32 ms.
// One implementation file per platform.
#pragma once

#include <cstdint>

std::uint32_t platformClockMs();
