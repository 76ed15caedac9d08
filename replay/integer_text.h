// Whole numbers as the replay format writes them, and as the tools take
// them on their command lines. A library of its own, with no dependencies,
// so that a tool can read a number without linking the simulation.
#pragma once

#include <cstdint>
#include <string_view>

// Strict decimal integer in [lo, hi]; no sign other than a leading '-' (and
// none on zero), no spaces, no trailing characters.
bool parseInteger(std::string_view text, std::int64_t lo, std::int64_t hi, std::int64_t& out);
