// The tank as the simulation meets it: the inside spans x -18..18 and
// z -12..12, y up from the base. The limits that keep the vessel and the
// bubbles inside, and the overhang slab both avoid, have this one home.
#pragma once

namespace tank {

constexpr float kSurfaceY = 13.0f;  // the water's surface

// Where the vessel's centre is held: its hull reaches 2.1 beyond it.
constexpr float kVesselWallX = 15.9f;
constexpr float kVesselWallZ = 9.9f;
constexpr float kVesselCeilingY = 14.0f;

// Where a bubble's centre is held, just inside the glass.
constexpr float kBubbleWallX = 17.9f;
constexpr float kBubbleWallZ = 11.9f;

// The overhang slab, against the back wall.
constexpr float kSlabMinX = -5.0f;
constexpr float kSlabMaxX = 5.0f;
constexpr float kSlabMinY = 7.0f;
constexpr float kSlabMaxY = 7.1f;
constexpr float kSlabMinZ = -12.0f;
constexpr float kSlabMaxZ = -7.0f;

}  // namespace tank
