// The one list of the world record's fields. The state line of the traces
// (and so the checkpoint hash) and the invariant checker both walk it, so a
// field added here is traced, hashed and checked for NaN without a second
// edit; a test fails when a byte of the record is in no entry.
//
// The walk runs in the order the state line prints; each entry says whether
// and how the line carries it. The program's own record has a list of its
// own (replay/program_record.h), which the line prints after this one's
// State entries.
#pragma once

#include <cstddef>
#include <type_traits>

#include "sim/world.h"

enum class FieldTrace {
    State,     // in the state line, under the last part of its path
    Bubbles,   // in the state line's pool summary, or its entry of each active slot
    SeaFloor,  // in the state line's sea floor and shadow, written apart
    No,        // never in the state line: see the entry's comment
};

// A run of `count` scalars of one type at `first`: a plain field (count 1),
// a Vec3 (count 3, components x y z), a few fields printed as one array, or a
// grid (count cells, or 3 x cells for a grid of Vec3). `slot` is the bubble
// slot, or -1 outside the pool.
struct FieldName {
    const char* path;
    int slot;
    bool vec3;  // components x, y, z
    FieldTrace trace;
};

static_assert(sizeof(Vec3) == 3 * sizeof(float), "Vec3 is walked as three floats");

// Calls visit(name, first, count) for every field of the record, each byte of
// it exactly once (padding aside). Works on a const or a mutable record, so a
// test can plant bad values through the same walk the checker reads.
template <class World, class Visit>
void visitWorldFields(World& w, Visit&& visit) {
    static_assert(std::is_same_v<std::remove_const_t<World>, WorldState>, "walks WorldState");
    using T = FieldTrace;
    auto v3 = [&](const char* path, auto& vec, T trace = T::State, int slot = -1) {
        visit(FieldName{path, slot, true, trace}, &vec.x, 3);
    };
    auto one = [&](const char* path, auto& field, T trace = T::State) {
        visit(FieldName{path, -1, false, trace}, &field, 1);
    };

    auto& ve = w.vessel;
    v3("vessel.pos", ve.pos);
    one("vessel.pitch", ve.pitch);
    one("vessel.heading", ve.heading);
    one("vessel.roll", ve.roll);
    v3("vessel.vel", ve.vel);
    one("vessel.pitchRate", ve.pitchRate);
    one("vessel.headingRate", ve.headingRate);
    one("vessel.rollRate", ve.rollRate);
    static_assert(offsetof(Vessel, lastSideZ) == offsetof(Vessel, lastSideX) + 2 * sizeof(int),
                  "the three sides are printed as one array");
    visit(FieldName{"vessel.lastSide", -1, false, T::State}, &ve.lastSideX, 3);

    auto& dp = w.displayPose;
    v3("displayPose.pos", dp.pos);
    one("displayPose.pitch", dp.pitch);
    one("displayPose.heading", dp.heading);
    one("displayPose.roll", dp.roll);

    // roll, panZ and the look offset never change: the line leaves them out.
    auto& o = w.orbit;
    one("orbit.distance", o.distance);
    one("orbit.roll", o.roll, T::No);
    one("orbit.pitch", o.pitch);
    one("orbit.yaw", o.yaw);
    one("orbit.panX", o.panX);
    one("orbit.panY", o.panY);
    one("orbit.panZ", o.panZ, T::No);
    v3("orbit.lookOffset", o.lookOffset, T::No);

    one("viewMode", w.viewMode);
    one("paused", w.paused);
    one("stepRequested", w.stepRequested);
    one("idleTicks", w.idleTicks);
    one("wakeBudget", w.wakeBudget);
    one("bobPhase", w.bobPhase);
    one("causticPhaseA", w.causticPhaseA);
    one("causticPhaseB", w.causticPhaseB);

    auto& c = w.controls;
    one("controls.pitchDown", c.pitchDown);
    one("controls.pitchUp", c.pitchUp);
    one("controls.turnLeft", c.turnLeft);
    one("controls.turnRight", c.turnRight);
    one("controls.moveForward", c.moveForward);
    one("controls.moveBack", c.moveBack);
    one("controls.strafeLeft", c.strafeLeft);
    one("controls.strafeRight", c.strafeRight);
    one("controls.rise", c.rise);
    one("controls.sink", c.sink);
    one("controls.rollLeft", c.rollLeft);
    one("controls.rollRight", c.rollRight);
    one("controls.fireBurst", c.fireBurst);
    one("controls.periscopeUp", c.periscopeUp);
    one("controls.periscopeDown", c.periscopeDown);
    one("controls.periscopeTurnPos", c.periscopeTurnPos);
    one("controls.periscopeTurnNeg", c.periscopeTurnNeg);

    auto& a = w.autopilot;
    one("autopilot.on", a.on);
    one("autopilot.startedByIdle", a.startedByIdle);
    one("autopilot.turnAction", a.turnAction);
    one("autopilot.thrustAction", a.thrustAction);
    one("autopilot.turnTimer", a.turnTimer);
    one("autopilot.thrustTimer", a.thrustTimer);
    one("autopilot.cameraTourOn", a.cameraTourOn);
    one("autopilot.pitchRate", a.pitchRate);
    one("autopilot.yawRate", a.yawRate);
    one("autopilot.distanceRate", a.distanceRate);
    one("autopilot.targetPitch", a.targetPitch);
    one("autopilot.targetYaw", a.targetYaw);
    one("autopilot.targetDistance", a.targetDistance);

    one("propeller.angle", w.propeller.angle);
    one("propeller.speed", w.propeller.speed);
    one("periscope.length", w.periscope.length);
    one("periscope.turn", w.periscope.turn);

    // The line prints the pool's summary and each active slot; `active` only
    // selects the slots.
    one("bubbles.lastSlot", w.bubbles.lastSlot, T::Bubbles);
    for (int i = 0; i < kBubbleSlots; ++i) {
        auto& b = w.bubbles.slots[i];
        v3("bubbles.slots[].pos", b.pos, T::Bubbles, i);
        v3("bubbles.slots[].vel", b.vel, T::Bubbles, i);
        visit(FieldName{"bubbles.slots[].active", i, false, T::No}, &b.active, 1);
        visit(FieldName{"bubbles.slots[].life", i, false, T::Bubbles}, &b.life, 1);
    }

    // Whole grids, capacity included: cells past the live size must stay sane too.
    auto& s = w.seaFloor;
    visit(FieldName{"seaFloor.size", -1, false, T::SeaFloor}, &s.size, 1);
    visit(FieldName{"seaFloor.height", -1, false, T::SeaFloor}, &s.height[0], kGridCells);
    visit(FieldName{"seaFloor.shadow", -1, false, T::SeaFloor}, &s.shadow[0], kGridCells);
    visit(FieldName{"seaFloor.vertexNormals", -1, true, T::SeaFloor}, &s.vertexNormals[0].x,
          3 * kGridCells);
    visit(FieldName{"seaFloor.faceNormals", -1, true, T::SeaFloor}, &s.faceNormals[0].x,
          3 * 2 * kGridCells);
}
