// Invariants of the world record that hold between simulation ticks and
// after every input event, and a walk over every field of the record so that
// no float escapes the check for NaN and infinity.
#pragma once

#include <string>
#include <type_traits>

#include "sim/world.h"

// The periscope is only clamped by the control step, and a bow-view drag
// moves the vessel outside it, so its bound is checked after ticks only.
enum class CheckPoint { AfterTick, AfterEvent };

// One line per broken invariant, naming the field and its value; empty when
// every invariant holds.
std::string findInvariantViolations(const WorldState& w, CheckPoint when);

// A run of `count` scalars of one type at `first`: a plain field (count 1),
// a Vec3 (count 3, components x y z) or a grid (count cells, or 3 x cells
// for a grid of Vec3). `slot` is the bubble slot, or -1 outside the pool.
struct FieldName {
    const char* path;
    int slot;
    bool vec3;  // components x, y, z
};

static_assert(sizeof(Vec3) == 3 * sizeof(float), "Vec3 is walked as three floats");

// Calls visit(name, first, count) for every field of the record, each byte of
// it exactly once (padding aside). Works on a const or a mutable record, so a
// test can plant bad values through the same walk the checker reads.
template <class World, class Visit>
void visitWorldFields(World& w, Visit&& visit) {
    static_assert(std::is_same_v<std::remove_const_t<World>, WorldState>, "walks WorldState");
    auto v3 = [&](const char* path, auto& vec, int slot = -1) {
        visit(FieldName{path, slot, true}, &vec.x, 3);
    };
    auto one = [&](const char* path, auto& field) { visit(FieldName{path, -1, false}, &field, 1); };

    auto& ve = w.vessel;
    v3("vessel.pos", ve.pos);
    one("vessel.pitch", ve.pitch);
    one("vessel.heading", ve.heading);
    one("vessel.roll", ve.roll);
    v3("vessel.vel", ve.vel);
    one("vessel.pitchRate", ve.pitchRate);
    one("vessel.headingRate", ve.headingRate);
    one("vessel.rollRate", ve.rollRate);
    one("vessel.lastSideX", ve.lastSideX);
    one("vessel.lastSideY", ve.lastSideY);
    one("vessel.lastSideZ", ve.lastSideZ);

    auto& dp = w.displayPose;
    v3("displayPose.pos", dp.pos);
    one("displayPose.pitch", dp.pitch);
    one("displayPose.heading", dp.heading);
    one("displayPose.roll", dp.roll);

    auto& o = w.orbit;
    one("orbit.distance", o.distance);
    one("orbit.roll", o.roll);
    one("orbit.pitch", o.pitch);
    one("orbit.yaw", o.yaw);
    one("orbit.panX", o.panX);
    one("orbit.panY", o.panY);
    one("orbit.panZ", o.panZ);
    v3("orbit.lookOffset", o.lookOffset);

    one("viewMode", w.viewMode);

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

    auto& m = w.mouse;
    one("mouse.leftDown", m.leftDown);
    one("mouse.middleDown", m.middleDown);
    one("mouse.rightDown", m.rightDown);
    one("mouse.x", m.x);
    one("mouse.y", m.y);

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

    auto& k = w.clock;
    one("clock.tickMs", k.tickMs);
    one("clock.fixedStep", k.fixedStep);
    one("clock.firstCall", k.firstCall);
    one("clock.lastTime", k.lastTime);
    one("clock.carryMs", k.carryMs);
    one("clock.pendingTicks", k.pendingTicks);

    one("idleTicks", w.idleTicks);
    one("paused", w.paused);
    one("stepRequested", w.stepRequested);
    one("wakeBudget", w.wakeBudget);
    one("propeller.angle", w.propeller.angle);
    one("propeller.speed", w.propeller.speed);
    one("periscope.length", w.periscope.length);
    one("periscope.turn", w.periscope.turn);
    one("bobPhase", w.bobPhase);
    one("causticPhaseA", w.causticPhaseA);
    one("causticPhaseB", w.causticPhaseB);
    one("sandTextureLoaded", w.sandTextureLoaded);
    one("surfaceTextureLoaded", w.surfaceTextureLoaded);
    one("window.width", w.window.width);
    one("window.height", w.window.height);

    for (int i = 0; i < kBubbleSlots; ++i) {
        auto& b = w.bubbles.slots[i];
        v3("bubbles.slots[].pos", b.pos, i);
        v3("bubbles.slots[].vel", b.vel, i);
        visit(FieldName{"bubbles.slots[].active", i, false}, &b.active, 1);
        visit(FieldName{"bubbles.slots[].life", i, false}, &b.life, 1);
    }
    one("bubbles.lastSlot", w.bubbles.lastSlot);

    // Whole grids, capacity included: cells past the live size must stay sane too.
    auto& s = w.seaFloor;
    one("seaFloor.size", s.size);
    visit(FieldName{"seaFloor.height", -1, false}, &s.height[0], kGridCells);
    visit(FieldName{"seaFloor.shadow", -1, false}, &s.shadow[0], kGridCells);
    visit(FieldName{"seaFloor.vertexNormals", -1, true}, &s.vertexNormals[0].x, 3 * kGridCells);
    visit(FieldName{"seaFloor.faceNormals", -1, true}, &s.faceNormals[0].x, 3 * 2 * kGridCells);
}

// "vessel.pos.y", "bubbles.slots[17].vel.x", "seaFloor.shadow[44]".
std::string describeField(const FieldName& name, int index, int count);
