// Vessel control and motion: held flags to rates and thrust, a damped
// integration per tick, and the tank's limits (walls, floor, surface and the
// overhang slab). Also the display pose with its slow bobbing.
#pragma once

constexpr float kDegreesToRadians = 0.017453292f;

// The control step: runs every tick, paused or not.
void applyControls();

// Each adds 0.4 to the propeller speed and 0.2 to the wake budget, then
// pushes the vessel by `amount` (scene units per tick): forward, to the
// vessel's left, and downward respectively for a positive amount.
void thrustForward(float amount);
void thrustSideways(float amount);
void thrustVertical(float amount);

// The motion step: shadow, integration, damping and limits.
void moveVessel();

// Copies the vessel into displayPose with the bobbing offsets of the current
// phase; advances the phase afterwards when asked.
void updateDisplayPose(bool advancePhase);
