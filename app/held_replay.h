// A replay held at a tick instead of the live program, as a web page asks
// for one to compare its frame with the render tool's pictures.
#pragma once

#include <cstdint>

// The furthest a held replay goes past a short script: a script of its own
// length may go to its last tick, however far (its lines are the bound).
constexpr std::int64_t kHeldReplayTickLimit = 100000;

// Takes the request: the script's path, and the tick as written (null: 0).
// A tick that is no number from 0 on is warned about and taken as 0.
void askHeldReplay(const char* script, const char* tick);

// Runs the held replay a slice at a time (about 20 ms of ticks), so that the
// page keeps answering: true once it is done. The first call reads the
// script; one that cannot be read is warned about, and the program shows its
// start instead. A tick past the script's length and the limit above is
// warned about and held at the furthest allowed.
bool runHeldReplay();

// Once done: the tick held, or -1 when the script could not be read.
// Before: the ticks run so far.
std::int64_t heldReplayTick();
