/*
 * Turns held control flags into rates and velocity, moves the vessel by one tick and keeps it
 * inside the tank. applyControls changes the rates first, then calls moveVessel, which integrates,
 * damps and applies the limits, and finally fits the periscope to the new height. All of it works
 * in place on the shared world record. The overhang limit also depends on the side memory that
 * earlier motion steps left in the vessel.
 */
#include "sim/vessel.h"

#include <cmath>

#include "sim/crmath.h"
#include "sim/float_math.h"
#include "sim/bubbles.h"
#include "sim/sea_floor_cell.h"
#include "sim/shadow.h"
#include "sim/tank.h"
#include "sim/world.h"

namespace {

using floatmath::addTo;
using floatmath::scaled;

// Rates added per tick while a flag is held.
constexpr float kPitchStep = 0.22f;       // degrees per tick
constexpr float kTurnStep = 0.33f;        // degrees per tick
constexpr float kRollStep = 0.2f;         // degrees per tick
constexpr float kThrust = 0.02f;          // scene units per tick
constexpr float kPeriscopeStep = 0.02f;   // scene units per tick
constexpr float kPeriscopeTurn = 0.8f;    // degrees per tick
constexpr float kPeriscopeMin = 1.5f;
constexpr float kPropellerKick = 0.4f;    // degrees per tick, per thrust
constexpr float kWakePerThrust = 0.2f;    // bubbles, per thrust
constexpr float kQuarterTurn = 1.5707964f;

// Together with the steps above, this sets the top speeds: a held turn settles at 0.33 / (1 -
// 0.89) = 3 degrees per tick, and one held thrust at about 0.18 units per tick.
constexpr float kDamping = 0.89f;
constexpr float kRollReturn = 0.98f;
constexpr float kWallX = tank::kVesselWallX;
constexpr float kWallZ = tank::kVesselWallZ;
constexpr float kFloorClearance = 3.1f;
constexpr float kSurfaceNoseUpY = 12.6f;
constexpr float kSurfaceY = tank::kSurfaceY;
constexpr float kCeilingY = tank::kVesselCeilingY;
constexpr float kSurfaceSink = 0.002f;
constexpr float kNoseUpPitch = -5.0f;
constexpr float kNoseDownKick = 0.04f;
constexpr float kPitchLimit = 60.0f;
constexpr float kRollLimit = 45.0f;

// The overhang as the motion sees it: the slab against a vessel box of
// +-1.75 in x and z and y-2.75..y+0.75.
constexpr double kBoxHalf = 1.75;
constexpr double kBoxDrop = 1.0;

// Side of the slab per axis: -1 lower, 0 within, +1 upper.
int slabSide(double low, double high, double slabLow, double slabHigh) {
    // Touching counts as outside, so a box placed exactly against a face is already clear.
    if (high <= slabLow) return -1;
    if (low >= slabHigh) return 1;
    return 0;
}

// Velocity is given a fixed inward sign rather than negated, so a vessel that is at the wall and
// already moving inward is not turned back out.
void applySideWalls(Vessel& v) {
    if (v.pos.x >= kWallX) {
        v.pos.x = kWallX;
        v.vel.x = -std::fabs(v.vel.x);
    } else if (v.pos.x < -kWallX) {
        v.pos.x = -kWallX;
        v.vel.x = std::fabs(v.vel.x);
    }
    if (v.pos.z >= kWallZ) {
        v.pos.z = kWallZ;
        v.vel.z = -std::fabs(v.vel.z);
    } else if (v.pos.z < -kWallZ) {
        v.pos.z = -kWallZ;
        v.vel.z = std::fabs(v.vel.z);
    }
}

// One cell under the vessel, no interpolation; outside the grid the floor
// is at the clearance alone.
double floorLevel(const Vessel& v, const SeaFloor& floor) {
    const int n = floor.size;
    const double sizeAsFloat = static_cast<float>(n);
    const int ix = seafloor::lookupColumn(v.pos.x, sizeAsFloat);
    const int iz = seafloor::lookupRow(v.pos.z, sizeAsFloat);
    // With size 30, x = 1 gives 19 * 30 / 36 = 15.8, so column 15. The index uses the live size n
    // as row stride, not the grid's capacity.
    if (ix >= 0 && ix <= n - 1 && iz >= 0 && iz <= n - 1) {
        return static_cast<double>(floor.height[iz * n + ix]) + kFloorClearance;
    }
    return kFloorClearance;
}

// Lifts the vessel to the floor level and sends it upward with half its vertical speed, whichever
// way it was moving.
void applySeaFloor(Vessel& v, const SeaFloor& floor) {
    const double level = floorLevel(v, floor);
    if (v.pos.y < level) {
        v.pos.y = static_cast<float>(level);
        v.vel.y = static_cast<float>(std::fabs(v.vel.y) * 0.5);
    }
}

void applyWaterSurface(Vessel& v) {
    // Acts only on a nose raised by more than 5 degrees, because negative pitch points up; the
    // positive kick turns it down.
    if (v.pos.y >= kSurfaceNoseUpY && v.pitch < kNoseUpPitch) {
        v.pitchRate = addTo(v.pitchRate, kNoseDownKick);
    }
    // Only speed is cut between 13 and 14, not height. A level vessel under held rise thrust
    // therefore still creeps up by 0.02 - 0.002 = 0.018 a tick until the ceiling stops it.
    if (v.pos.y >= kSurfaceY) {
        if (v.pos.y >= kCeilingY) v.pos.y = kCeilingY;
        if (v.vel.y > 0.0f) v.vel.y = 0.0f;
        v.vel.y = addTo(v.vel.y, -static_cast<double>(kSurfaceSink));
    }
}

// Pushes the vessel back out of the slab through the side it came from.
void applyOverhang(Vessel& v) {
    const double x = v.pos.x, y = v.pos.y, z = v.pos.z;
    const int sideX = slabSide(x - kBoxHalf, x + kBoxHalf, tank::kSlabMinX, tank::kSlabMaxX);
    const int sideY = slabSide(y - kBoxHalf - kBoxDrop, y + kBoxHalf - kBoxDrop, tank::kSlabMinY,
                               tank::kSlabMaxY);
    const int sideZ = slabSide(z - kBoxHalf, z + kBoxHalf, tank::kSlabMinZ, tank::kSlabMaxZ);
    // A gap on any one axis means no overlap. The sides are recorded only then, so at least one of
    // them is nonzero and tells an overlapping vessel which way to go back.
    if (sideX != 0 || sideY != 0 || sideZ != 0) {
        v.lastSideX = sideX;
        v.lastSideY = sideY;
        v.lastSideZ = sideZ;
        return;
    }
    // Each axis with a recorded side pushes, so a vessel that came in past a corner is moved on
    // more than one axis. The positions put the box flush with the slab: -5 - 1.75 = -6.75 here.
    if (v.lastSideX == -1) {
        v.pos.x = -6.75f;
        v.vel.x = -std::fabs(v.vel.x);
    } else if (v.lastSideX == 1) {
        v.pos.x = 6.75f;
        v.vel.x = std::fabs(v.vel.x);
    }
    // There is no case for -1: the side walls hold z at -9.9 or above, so the box's upper z edge
    // stays beyond the slab's -12 face.
    if (v.lastSideZ == 1) {
        v.pos.z = -5.25f;
        v.vel.z = std::fabs(v.vel.z);
    }
    // The box is not centred on y: it reaches 0.75 up, giving 7 - 0.75 = 6.25 below the slab, and
    // 2.75 down, giving 7.1 + 2.75 = 9.85 above it.
    if (v.lastSideY == -1) {
        v.vel.y = -std::fabs(v.vel.y);
        v.pos.y = 6.25f;
    } else if (v.lastSideY == 1) {
        v.vel.y = std::fabs(v.vel.y);
        v.pos.y = 9.85f;
    }
}

void applyAttitudeLimits(Vessel& v) {
    // Dropping the rate at the limit lets an opposite input move the angle at once, without first
    // using up the built-up rate.
    if (v.pitch > kPitchLimit) {
        v.pitch = kPitchLimit;
        v.pitchRate = 0.0f;
    } else if (v.pitch < -kPitchLimit) {
        v.pitch = -kPitchLimit;
        v.pitchRate = 0.0f;
    }
    if (v.roll > kRollLimit) {
        v.roll = kRollLimit;
        v.rollRate = 0.0f;
    } else if (v.roll < -kRollLimit) {
        v.roll = -kRollLimit;
        v.rollRate = 0.0f;
    }
}

// Adds the same positive amounts whatever the thrust's sign, so reversing also speeds up the
// propeller.
void addThrustSideEffects() {
    world.propeller.speed = addTo(world.propeller.speed, kPropellerKick);
    world.wakeBudget = addTo(world.wakeBudget, kWakePerThrust);
}

void movePeriscope() {
    const ControlFlags& c = world.controls;
    Periscope& p = world.periscope;
    if (c.periscopeUp) p.length = addTo(p.length, kPeriscopeStep);
    if (c.periscopeDown) p.length = addTo(p.length, -static_cast<double>(kPeriscopeStep));
    if (c.periscopeTurnPos) p.turn = addTo(p.turn, kPeriscopeTurn);
    if (c.periscopeTurnNeg) p.turn = addTo(p.turn, -static_cast<double>(kPeriscopeTurn));
    // The lower bound is applied last so that it wins near the surface.
    const double limit = (13.0 - world.vessel.pos.y) + 1.0;
    // At y = 7 the limit is 7 units. At y = 13 it is 1, below the minimum, and the length ends at
    // 1.5.
    if (p.length > limit) p.length = static_cast<float>(limit);
    if (p.length < kPeriscopeMin) p.length = kPeriscopeMin;
}

// Pushes along the nose, a unit direction built from pitch and heading. Heading 90 with level
// pitch puts the whole amount into x; a nose-down pitch moves part of it into negative y.
void thrustForward(float amount) {
    addThrustSideEffects();
    Vessel& v = world.vessel;
    const double p = static_cast<double>(v.pitch) * kDegreesToRadians;
    const double h = static_cast<double>(v.heading) * kDegreesToRadians;
    const double a = amount;
    v.vel.x = addTo(v.vel.x, crmath::cos(p) * crmath::sin(h) * a);
    v.vel.z = addTo(v.vel.z, crmath::cos(h) * crmath::cos(p) * a);
    v.vel.y = addTo(v.vel.y, -(crmath::sin(p) * a));
}

// Pushes across the heading, tilted by roll; pitch plays no part. A positive amount is to the
// left: at heading 0 and roll 0, h2 is a quarter turn back, its sine is -1, and x gains the full
// amount.
void thrustSideways(float amount) {
    addThrustSideEffects();
    Vessel& v = world.vessel;
    const double h = static_cast<double>(v.heading) * kDegreesToRadians;
    const double r = static_cast<double>(v.roll) * kDegreesToRadians;
    const double h2 = h - kQuarterTurn;
    const double a = amount;
    const double cosR = crmath::cos(r);
    v.vel.x = addTo(v.vel.x, -(crmath::sin(h2) * cosR * a));
    v.vel.z = addTo(v.vel.z, -(crmath::cos(h2) * cosR * a));
    v.vel.y = addTo(v.vel.y, crmath::sin(r) * a);
}

// A positive amount pushes toward the vessel's underside, which is why rise passes a negative one.
// Pitch tilts the push along the heading: nose down, a sinking thrust also drives the vessel
// backward. Roll only reduces the y part.
void thrustVertical(float amount) {
    addThrustSideEffects();
    Vessel& v = world.vessel;
    const double p = static_cast<double>(v.pitch) * kDegreesToRadians;
    const double h = static_cast<double>(v.heading) * kDegreesToRadians;
    const double r = static_cast<double>(v.roll) * kDegreesToRadians;
    const double h2 = h - kQuarterTurn;
    const double a = amount;
    const double sinP = crmath::sin(p);
    v.vel.x = addTo(v.vel.x, -(crmath::cos(h2) * sinP * a));
    v.vel.z = addTo(v.vel.z, crmath::sin(h2) * sinP * a);
    v.vel.y = addTo(v.vel.y, -(crmath::cos(p) * crmath::cos(r) * a));
}

}  // namespace

void applyControls() {
    const ControlFlags& c = world.controls;
    Vessel& v = world.vessel;

    // Attitude rates.
    if (c.pitchDown) v.pitchRate = addTo(v.pitchRate, kPitchStep);
    if (c.pitchUp) v.pitchRate = addTo(v.pitchRate, -static_cast<double>(kPitchStep));
    if (c.turnLeft) v.headingRate = addTo(v.headingRate, kTurnStep);
    if (c.turnRight) v.headingRate = addTo(v.headingRate, -static_cast<double>(kTurnStep));
    if (c.rollLeft) v.rollRate = addTo(v.rollRate, -static_cast<double>(kRollStep));
    if (c.rollRight) v.rollRate = addTo(v.rollRate, kRollStep);

    // Thrust; opposite flags cancel in the velocity but both still spin the
    // propeller and feed the wake.
    if (c.moveForward) thrustForward(kThrust);
    if (c.moveBack) thrustForward(-kThrust);
    if (c.strafeLeft) thrustSideways(kThrust);
    if (c.strafeRight) thrustSideways(-kThrust);
    if (c.rise) thrustVertical(-kThrust);
    if (c.sink) thrustVertical(kThrust);

    // Runs after the flags are applied so that they move the vessel in the same tick. The thrust
    // directions above therefore use the attitude from before this move.
    moveVessel();
    // Must follow the move, since the length limit depends on the vessel's new height.
    movePeriscope();

    if (world.controls.fireBurst) {
        // Cleared here so that one request gives one burst, even if the flag's source does not
        // reset it.
        world.controls.fireBurst = 0;
        emitBowBurst();
    }
}

void moveVessel() {
    Vessel& v = world.vessel;

    // The shadow shows where the vessel stood before this step moves it.
    updateSeaFloorShadow();

    // Integrate.
    v.pos.x = addTo(v.pos.x, v.vel.x);
    v.pos.y = addTo(v.pos.y, v.vel.y);
    v.pos.z = addTo(v.pos.z, v.vel.z);
    v.pitch = addTo(v.pitch, v.pitchRate);
    v.heading = addTo(v.heading, v.headingRate);

    // Damp; the roll integrates the undamped rate and returns toward 0.
    const double rollRate = v.rollRate;
    // Damping follows the integration, so this tick's thrust moves the vessel at full strength and
    // only the remainder is reduced.
    v.vel.x = scaled(v.vel.x, kDamping);
    v.vel.y = scaled(v.vel.y, kDamping);
    v.vel.z = scaled(v.vel.z, kDamping);
    v.pitchRate = scaled(v.pitchRate, kDamping);
    v.rollRate = scaled(v.rollRate, kDamping);
    v.headingRate = scaled(v.headingRate, kDamping);
    // With no roll rate, a roll of 10 degrees becomes 9.8 after one tick, so the vessel rights
    // itself; pitch and heading have no such return.
    v.roll = static_cast<float>((static_cast<double>(v.roll) + rollRate) * kRollReturn);

    // Limits, in this order: walls, floor, surface, overhang, attitude.
    applySideWalls(v);
    // The walls come first so that the floor lookup gets an x and z inside the grid, and the
    // overhang check relies on the same clamped z.
    applySeaFloor(v, world.seaFloor);
    applyWaterSurface(v);
    applyOverhang(v);
    applyAttitudeLimits(v);
}
