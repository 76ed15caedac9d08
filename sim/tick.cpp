/*
 * Advances the scene by one tick, working on the shared world record. Idle counting and vessel
 * control run first and ignore the pause; the rest runs only when unpaused or when a single step
 * was requested. The autopilot comes after the controls, so flags it sets are first read on the
 * next tick.
 */
#include "sim/tick.h"

#include "sim/float_math.h"
#include "sim/autopilot.h"
#include "sim/bubbles.h"
#include "sim/display_pose.h"
#include "sim/vessel.h"
#include "sim/world.h"

namespace {

using floatmath::addTo;
using floatmath::scaled;

constexpr float kFullTurn = 360.0f;
constexpr float kPropellerDecay = 0.99f;
constexpr float kPropellerIdleSpeed = 1.5f;  // degrees per tick
constexpr float kCausticStepA = 0.112f;      // radians per tick
constexpr float kCausticStepB = 0.03f;

void countIdleTime() {
    world.idleTicks += 1;
    Autopilot& ap = world.autopilot;
    // The strict comparison starts the demo on the 1501st tick counted from 0.
    if (world.idleTicks > kIdleLimitTicks && ap.on == 0 && ap.startedByIdle == 0) {
        ap.on = 1;
        ap.startedByIdle = 1;
    }
    // An idle-started demo holds the counter at 0.
    if (ap.startedByIdle) world.idleTicks = 0;
}

void turnPropeller() {
    Propeller& p = world.propeller;
    p.angle = addTo(p.angle, p.speed);
    if (p.angle >= kFullTurn) p.angle = addTo(p.angle, -static_cast<double>(kFullTurn));
    // Thrust from this tick's control step turns into angle before it decays.
    p.speed = scaled(p.speed, kPropellerDecay);
    // This floor also starts the propeller from its initial speed of 0.
    if (p.speed < kPropellerIdleSpeed) p.speed = kPropellerIdleSpeed;
}

void advanceCaustics() {
    world.causticPhaseA = addTo(world.causticPhaseA, kCausticStepA);
    world.causticPhaseB = addTo(world.causticPhaseB, kCausticStepB);
    if (world.causticPhaseA > kFullTurn) world.causticPhaseA = addTo(world.causticPhaseA, -360.0);
    if (world.causticPhaseB > kFullTurn) world.causticPhaseB = addTo(world.causticPhaseB, -360.0);
}

}  // namespace

void simulationTick() {
    countIdleTime();

    // The vessel answers the controls even while paused.
    applyControls();

    if (world.paused && !world.stepRequested) return;
    // Cleared on unpaused ticks too, so a request never outlives the tick that sees it.
    world.stepRequested = 0;

    if (world.autopilot.on) autopilotStep();

    updateDisplayPose(true);
    turnPropeller();
    advanceCaustics();

    updateBubbles();
    emitVentBubble();
    // The first call advanced the phase after using it; this one brings the pose up to the new
    // phase before the wake is emitted.
    updateDisplayPose(false);
    emitWakeBubbles();
}
