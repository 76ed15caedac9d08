/*
 * Stands in for the keyboard by holding random actions. Each autopilotStep counts down two
 * independent actions, one for turning or pitching and one for thrust, writes their flags in
 * world.controls, and draws a replacement when a timer runs out. It then draws for the view and
 * the camera tour, which moves the orbit camera only in view 0. Adding, dropping or reordering a
 * randomInt call shifts the choices that follow.
 */
#include "sim/autopilot.h"

#include <cmath>

#include "sim/float_math.h"
#include "sim/random.h"
#include "sim/world.h"

namespace {

constexpr float kSwitchScale = 0.061037019f;  // 2000/32767
constexpr double kOrbitViewBound = 3.0;
constexpr double kBowViewBound = 1.0;
constexpr double kTourOnBound = 2.0;
constexpr double kTourOffBound = 2.0;

constexpr float kTourPitchPush = 0.005f;
constexpr float kTourYawPush = 0.005f;
constexpr float kTourDistancePush = 0.002f;
constexpr float kTourDamping = 0.99f;
constexpr double kTargetReached = 1.5;
constexpr float kTargetPitchScale = 0.00061037019f;     // 20/32767
constexpr float kTargetYawScale = 0.010986663f;         // 360/32767
constexpr float kTargetDistanceMin = 25.0f;
constexpr float kTargetDistanceScale = 0.00045777764f;  // 15/32767

// The flag an attitude action drives, or null for the idle choices.
int* turnFlag(int action) {
    ControlFlags& c = world.controls;
    if (action >= 1 && action <= 3) return &c.pitchDown;
    if (action >= 4 && action <= 6) return &c.pitchUp;
    if (action >= 7 && action <= 16) return &c.turnLeft;
    if (action >= 17 && action <= 26) return &c.turnRight;
    return nullptr;
}

int* thrustFlag(int action) {
    ControlFlags& c = world.controls;
    if (action >= 1 && action <= 30) return &c.moveForward;
    if (action >= 31 && action <= 40) return &c.moveBack;
    return nullptr;
}

// randomInt() * 2000/32767 compared with a bound; one draw per call.
bool switchDrawBelow(double bound) {
    // With a bound of 3.0 the draws 0 to 49 pass: 49 gives 2.99 and 50 gives 3.05.
    return randomInt() * static_cast<double>(kSwitchScale) < bound;
}

double towards(double difference) { return difference > 0.0 ? 1.0 : -1.0; }

// Steady pushes level off at 99 times the push, since (99p + p) * 0.99 = 99p: 0.495 per step for
// pitch and yaw, 0.198 for distance.
float pushedRate(float rate, float push, double sign) {
    return static_cast<float>((rate + push * sign) * static_cast<double>(kTourDamping));
}

void flyCameraTour() {
    Autopilot& ap = world.autopilot;
    OrbitCamera& orbit = world.orbit;
    orbit.pitch = floatmath::addTo(orbit.pitch, ap.pitchRate);
    orbit.yaw = floatmath::addTo(orbit.yaw, ap.yawRate);
    orbit.distance = floatmath::addTo(orbit.distance, ap.distanceRate);

    // Measured after the move above. Yaw is a plain difference without wrapping, so from 350 to a
    // target of 10 the camera swings back through 340 degrees.
    const double pitchLeft = static_cast<double>(ap.targetPitch) - orbit.pitch;
    const double yawLeft = static_cast<double>(ap.targetYaw) - orbit.yaw;
    const double distanceLeft = static_cast<double>(ap.targetDistance) - orbit.distance;

    ap.pitchRate = pushedRate(ap.pitchRate, kTourPitchPush, towards(pitchLeft));
    ap.yawRate = pushedRate(ap.yawRate, kTourYawPush, towards(yawLeft));
    ap.distanceRate = pushedRate(ap.distanceRate, kTourDistancePush, towards(distanceLeft));

    // A new target steers from the next step on, as this step's push is already made.
    if (std::fabs(pitchLeft) < kTargetReached) {
        ap.targetPitch = static_cast<float>(randomInt() * static_cast<double>(kTargetPitchScale));
    }
    if (std::fabs(yawLeft) < kTargetReached) {
        ap.targetYaw = static_cast<float>(randomInt() * static_cast<double>(kTargetYawScale));
    }
    if (std::fabs(distanceLeft) < kTargetReached) {
        ap.targetDistance = static_cast<float>(
            kTargetDistanceMin + randomInt() * static_cast<double>(kTargetDistanceScale));
    }
}

}  // namespace

void autopilotStep() {
    Autopilot& ap = world.autopilot;

    // Hold the current actions' flags, dropping them in the step that ends them.
    ap.turnTimer -= 1;
    ap.thrustTimer -= 1;
    // A timer set to 10 holds the flag at 1 for nine steps; the tenth writes 0 and picks the next
    // action, whose flag rises one step later.
    const int turnHeld = ap.turnTimer > 0 ? 1 : 0;
    const int thrustHeld = ap.thrustTimer > 0 ? 1 : 0;
    // Must come before the new choice: once turnAction is replaced, the old flag could no longer
    // be found and would stay set.
    if (int* flag = turnFlag(ap.turnAction)) *flag = turnHeld;
    if (int* flag = thrustFlag(ap.thrustAction)) *flag = thrustHeld;

    // Choose new actions; turns last longer than pitch changes.
    if (ap.turnTimer <= 0) {
        // A draw of 16384 gives 491520 / 32767 = 15, a left turn. Results of 0 and from 27 up
        // drive no flag.
        ap.turnAction = (randomInt() * 30) / 32767;
        if (ap.turnAction > 6) {
            ap.turnTimer = 10 + (randomInt() * 60) / 32767;
        } else {
            ap.turnTimer = 10 + (randomInt() * 10) / 32767;
        }
    }
    if (ap.thrustTimer <= 0) {
        ap.thrustAction = (randomInt() * 45) / 32767;
        ap.thrustTimer = 10 + (randomInt() * 70) / 32767;
    }

    // Four switch draws every step; a later one that passes wins.
    if (switchDrawBelow(kOrbitViewBound)) world.viewMode = 0;
    if (switchDrawBelow(kBowViewBound)) world.viewMode = 1;
    if (switchDrawBelow(kTourOnBound)) ap.cameraTourOn = 1;
    if (switchDrawBelow(kTourOffBound)) ap.cameraTourOn = 0;

    if (world.viewMode == 0 && ap.cameraTourOn) {
        flyCameraTour();
    }
}
