// The one path of toolkit input. The window's callbacks, the replay runner,
// the soak and the fuzzer all hand an event to deliverEvent, which puts it
// on record (when a recording runs) and does what the toolkit callback does.
#pragma once

#include "replay/script.h"

// The drawing side of a reshape (viewport and projection), set by what
// draws: the program and the render tool's workers. Null draws nothing.
extern void (*reshapeHook)(int width, int height);

// An event's record first, so that a quit it causes comes after its own
// line; then its work. A display event is the frame's work on the world:
// the displayed pose's refresh (its record notes a changed pose). A reshape
// calls the hook and keeps the window's size.
void deliverEvent(const ReplayEvent& event);

// The same for a toolkit callback's arguments, as the windows receive them.
void deliverEvent(ReplayEventKind kind, int a0 = 0, int a1 = 0, int a2 = 0, int a3 = 0);
