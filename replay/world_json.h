// The world state as one line of JSON, for traces. Floats are printed with
// 9 significant digits, which round-trips a float; a NaN or an infinity as
// the string "NaN", "Infinity" or "-Infinity".
#pragma once

#include <cstdint>
#include <string>

struct WorldJsonOptions {
    bool bubbleSlots = false;  // every active slot in full
    bool shadow = false;       // the non-zero shadow cells
    bool seaFloor = false;     // heights and normals (the tick-0 line)
};

struct ProgramState;

// Appends the JSON object for the state after `tick` ticks, the world's and
// the traced part of the program's, without a line end.
void appendWorldJson(std::string& out, std::int64_t tick, const ProgramState& program,
                     const WorldJsonOptions& options);
