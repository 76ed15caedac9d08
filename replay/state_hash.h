// The checkpoint hash of the world state: FNV-1a (64 bits) of the state line
// that 'thalassor-trace --bubbles' prints, so anyone with a trace can
// recompute it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A recording checks the state after every this many ticks.
constexpr std::int64_t kCheckpointTicks = 50;

// Whether a recording has a checkpoint after tick: 50, 100, 150, ...
constexpr bool isCheckpointTick(std::int64_t tick) {
    return tick != 0 && tick % kCheckpointTicks == 0;
}

std::uint64_t fnv1a64(std::string_view bytes);

struct ProgramState;

// The state line for the current world and the program's record after tick
// ticks, with every active bubble slot, without a line end; replaces out's
// contents.
void writeStateLine(std::string& out, std::int64_t tick, const ProgramState& program);

// fnv1a64 of that line; scratch holds the line afterwards.
std::uint64_t stateHash(std::int64_t tick, const ProgramState& program, std::string& scratch);
