/*
 * Adds a sway of at most 1.5 degrees to the vessel's pitch and roll and stores the result in
 * world.displayPose, leaving the vessel itself untouched.
 */
#include "sim/display_pose.h"

#include <cstring>

#include "sim/crmath.h"
#include "sim/float_math.h"
#include "sim/world.h"

using floatmath::addTo;

void updateDisplayPose(bool advancePhase) {
    const Vessel& v = world.vessel;
    VesselPose& pose = world.displayPose;
    const double phase = world.bobPhase;
    pose.pos = v.pos;
    pose.heading = v.heading;
    pose.pitch = static_cast<float>(v.pitch + 1.5 * crmath::sin(2.0 * phase));
    pose.roll = static_cast<float>(v.roll + 1.5 * crmath::cos(phase));
    // The pose above used the phase from before this step, so a following call without an advance
    // gives a different pose.
    if (advancePhase) {
        world.bobPhase = addTo(world.bobPhase, 0.01f);
        if (world.bobPhase > 360.0f) world.bobPhase = addTo(world.bobPhase, -360.0);
    }
}

bool refreshDisplayPose() {
    const VesselPose before = world.displayPose;
    updateDisplayPose(false);
    // Bit for bit: a pose that went from 0 to -0 is a change the hash sees.
    return std::memcmp(&before, &world.displayPose, sizeof before) != 0;
}
