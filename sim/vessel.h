// Vessel control and motion: held flags to rates and thrust, a damped
// integration per tick, and the tank's limits (walls, floor, surface and the
// overhang slab).
#pragma once

// The control step: runs every tick, paused or not.
void applyControls();

// The motion step: shadow, integration, damping and limits.
void moveVessel();
