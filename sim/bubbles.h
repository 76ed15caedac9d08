// Bubbles: a fixed pool of 1000 slots, the per-tick update, and the three
// emitters (the vent, the wake behind the stern, and the bow burst).
#pragma once

#include "sim/vec3.h"

// Takes the first free slot from lastSlot on, wrapping; with every slot
// live it overwrites the slot after lastSlot. Never fails.
void allocateBubble(Vec3 pos, Vec3 vel);

// Sets position, velocity and the active flag of every slot to zero.
void clearBubblePool();

void updateBubbles();
void emitVentBubble();
void emitWakeBubbles();
void emitBowBurst();

int countActiveBubbles();
