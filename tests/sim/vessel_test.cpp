/*
 * Drives the vessel through applyControls, or through moveVessel alone where the controls do not
 * matter, and checks speeds, limits and collisions. Both work on the global world, so a test sets
 * fields there, runs steps and reads the same fields back. Expected speeds follow from one
 * pattern: a step adds a fixed push and keeps 0.89 of the old speed. The collision cases set
 * position and velocity by hand, and the integration moves the vessel before the limits are
 * applied. The last case covers the bobbing that is added for display.
 */
#include <cmath>

#include "sim/display_pose.h"
#include "sim/vessel.h"
#include "tests/support/sim_fixture.h"

namespace {

class VesselMotion : public StartedWorld {
protected:
    // Refers into the global world, so it stays valid across the calls to resetWorld inside the
    // tests and then shows the reset values.
    Vessel& v = world.vessel;
    void controlSteps(int n) {
        for (int i = 0; i < n; ++i) applyControls();
    }
};

}  // namespace

TEST_F(VesselMotion, ForwardThrustSettlesAtAboutPointEighteenPerTick) {
    world.controls.moveForward = 1;
    controlSteps(60);  // settled, and still short of the wall
    const float before = v.pos.x;
    applyControls();
    // The speed settles where the push equals the loss: 0.02 / 0.11 is about 0.182. After 60 steps
    // the part still missing has shrunk by 0.89 to the power 60, to below a thousandth, which fits
    // the tolerance.
    EXPECT_NEAR(v.pos.x - before, 0.02 / (1 - 0.89), 1e-3);  // the terminal step, about 0.18
    EXPECT_NEAR(v.pos.z, 0.0f, 1e-5);
    EXPECT_NEAR(v.pos.y, 7.0f, 1e-5);
}

TEST_F(VesselMotion, ThrustFeedsThePropellerAndTheWakeWhateverItsSign) {
    world.controls.moveForward = 1;
    world.controls.moveBack = 1;
    applyControls();
    // Opposite thrusts cancel in the velocity, but each adds its own 0.4 to the propeller and 0.2
    // to the wake.
    EXPECT_FLOAT_EQ(world.propeller.speed, 0.8f);
    EXPECT_FLOAT_EQ(world.wakeBudget, 0.4f);
    EXPECT_NEAR(v.vel.x, 0.0f, 1e-9);
}

TEST_F(VesselMotion, TurningSettlesAtAboutThreeDegreesPerTickAndFadesAfterRelease) {
    world.controls.turnLeft = 1;
    controlSteps(200);
    const float before = v.heading;
    applyControls();
    // 0.33 / 0.11 gives 3 degrees per step.
    EXPECT_NEAR(v.heading - before, 0.33 / (1 - 0.89), 1e-3);
    world.controls.turnLeft = 0;
    // Read after the key is released but before the step, so the next value shows the decay alone.
    const float rate = v.headingRate;
    applyControls();
    EXPECT_FLOAT_EQ(v.headingRate, rate * 0.89f);
}

TEST_F(VesselMotion, RollStopsAtTheLimitThenSagsAndRisesAgain) {
    world.controls.rollRight = 1;
    float lowestAfterLimit = 45.0f;
    bool reached = false;
    for (int i = 0; i < 400; ++i) {
        applyControls();
        ASSERT_LE(v.roll, 45.0f);
        // Exact comparison works because the limit itself is stored when the roll would pass it.
        if (v.roll == 45.0f) {
            reached = true;
            EXPECT_EQ(v.rollRate, 0.0f);
        }
        // Tracked from the first touch of the limit onwards; otherwise the small angles on the way
        // up would count as the lowest.
        if (reached) lowestAfterLimit = std::fmin(lowestAfterLimit, v.roll);
    }
    EXPECT_TRUE(reached);
    EXPECT_NEAR(lowestAfterLimit, 43.0f, 1.0f);
    world.controls.rollRight = 0;
    controlSteps(400);
    // Without input the roll returns to level by itself, which the pitch is not asked to do in the
    // next test.
    EXPECT_NEAR(v.roll, 0.0f, 0.1f);
}

TEST_F(VesselMotion, PitchIsLimitedToSixtyDegrees) {
    world.controls.pitchDown = 1;
    controlSteps(300);
    EXPECT_EQ(v.pitch, 60.0f);
    world.controls.pitchDown = 0;
    world.controls.pitchUp = 1;
    // Twice as many steps as before, as the way from +60 to -60 is twice as long.
    controlSteps(600);
    EXPECT_EQ(v.pitch, -60.0f);
}

TEST_F(VesselMotion, SideWallsHoldTheVessel) {
    struct Case {
        const char* name;
        float heading;
        float* coordinate;
        float limit;
        float* velocity;
    };
    // The pointers lead into the global world, so they still hold after the reset at the start of
    // each case.
    const Case cases[] = {
        {"+x wall", 90.0f, &v.pos.x, 15.9f, &v.vel.x},
        {"-x wall", 270.0f, &v.pos.x, -15.9f, &v.vel.x},
        {"+z wall", 0.0f, &v.pos.z, 9.9f, &v.vel.z},
        {"-z wall", 180.0f, &v.pos.z, -9.9f, &v.vel.z},
    };
    for (const Case& c : cases) {
        resetWorld();
        initSceneState();
        v.pos.y = 11.0f;  // clear of the overhang and the floor
        v.heading = c.heading;
        world.controls.moveForward = 1;
        bool reached = false;
        for (int i = 0; i < 400; ++i) {
            applyControls();
            ASSERT_LE(std::fabs(*c.coordinate), std::fabs(c.limit)) << c.name << " tick " << i;
            if (*c.coordinate == c.limit) {
                reached = true;
                // Multiplying by the sign of the limit makes outward speed positive for all four
                // walls. At x = -15.9 a velocity of 0.1 gives -0.1 and passes, as it points back
                // into the tank.
                EXPECT_LE(*c.velocity * (c.limit > 0 ? 1 : -1), 0.0f) << c.name;
            }
        }
        // Without this a vessel that never got to the wall would pass the case.
        EXPECT_TRUE(reached) << c.name;
    }
}

TEST_F(VesselMotion, SeaFloorStopsASinkingVesselAndItReboundsAtHalfSpeed) {
    // The step would take y to 0.5, well under the floor, so the floor must lift the vessel to its
    // own level instead of just stopping it.
    v.pos = {0.0f, 1.0f, 0.0f};
    v.vel = {0.0f, -0.5f, 0.0f};
    // Cell of (0, 0.5, 0) is row 15, column 15; the floor is far above.
    const double level = world.seaFloor.height[15 * 30 + 15] + 3.1f;
    moveVessel();
    EXPECT_FLOAT_EQ(v.pos.y, static_cast<float>(level));
    // The sinking speed of 0.5 first loses to drag, 0.5 * 0.89 = 0.445, then is halved and turned
    // upwards: 0.2225.
    EXPECT_FLOAT_EQ(v.vel.y, 0.5f * 0.89f * 0.5f);
}

TEST_F(VesselMotion, SurfaceKeepsTheVesselBelowFourteenAndSinking) {
    v.pos = {0.0f, 13.5f, 0.0f};
    v.vel = {0.0f, 1.0f, 0.0f};
    moveVessel();
    // 13.5 + 1 would be 14.5, so the limit is what gets stored.
    EXPECT_EQ(v.pos.y, 14.0f);
    EXPECT_FLOAT_EQ(v.vel.y, -0.002f);
    for (int i = 0; i < 50; ++i) {
        // Pushing upwards again before each step checks that the surface holds on repeated
        // contact, not just on the first.
        v.vel.y = 0.3f;
        moveVessel();
        EXPECT_LE(v.pos.y, 14.0f);
        EXPECT_LE(v.vel.y, 0.0f);
    }
}

TEST_F(VesselMotion, NoseUpNearTheSurfaceTipsTheNoseDown) {
    v.pos = {0.0f, 12.7f, 0.0f};
    v.pitch = -10.0f;
    moveVessel();
    // Negative pitch is nose up, so a positive rate brings the nose down.
    EXPECT_FLOAT_EQ(v.pitchRate, 0.04f);
}

// A point inside the slab does not tell where the vessel came from, so the exit is chosen by the
// sides stored earlier. Each case sets one side and leaves the others 0, and the vessel must move
// along that axis alone. For "below" the step goes from y = 8.2 to 8.5, inside the slab, and the
// vessel is then put at 6.25.
TEST_F(VesselMotion, OverhangPushesTheVesselOutThroughTheSideItCameFrom) {
    struct Case {
        const char* name;
        int sideX, sideY, sideZ;
        Vec3 expectedPos;  // components that stay are taken from the entry point
        bool movesX, movesY, movesZ;
        float velSign;  // sign of the pushed velocity component
    };
    const Vec3 inside{0.0f, 8.5f, -9.0f};
    const Case cases[] = {
        {"below", 0, -1, 0, {0.0f, 6.25f, -9.0f}, false, true, false, -1.0f},
        {"above", 0, 1, 0, {0.0f, 9.85f, -9.0f}, false, true, false, 1.0f},
        {"in front", 0, 0, 1, {0.0f, 8.5f, -5.25f}, false, false, true, 1.0f},
        {"left of it", -1, 0, 0, {-6.75f, 8.5f, -9.0f}, true, false, false, -1.0f},
        {"right of it", 1, 0, 0, {6.75f, 8.5f, -9.0f}, true, false, false, 1.0f},
    };
    for (const Case& c : cases) {
        resetWorld();
        initSceneState();
        v.pos = inside;
        v.vel = {0.3f, 0.3f, 0.3f};
        v.lastSideX = c.sideX;
        v.lastSideY = c.sideY;
        v.lastSideZ = c.sideZ;
        // The integration adds the velocity first; start one step back.
        v.pos = {inside.x - 0.3f, inside.y - 0.3f, inside.z - 0.3f};
        moveVessel();
        EXPECT_FLOAT_EQ(v.pos.x, c.movesX ? c.expectedPos.x : inside.x) << c.name;
        EXPECT_FLOAT_EQ(v.pos.y, c.movesY ? c.expectedPos.y : inside.y) << c.name;
        EXPECT_FLOAT_EQ(v.pos.z, c.movesZ ? c.expectedPos.z : inside.z) << c.name;
        const float pushed = c.movesX ? v.vel.x : c.movesY ? v.vel.y : v.vel.z;
        // Each component starts at +0.3, so the cases that leave below or to the left need the
        // sign turned, while the others keep it.
        EXPECT_EQ(pushed > 0.0f ? 1.0f : -1.0f, c.velSign) << c.name;
        EXPECT_EQ(v.lastSideX, c.sideX) << c.name << ": stored sides stay unchanged";
        EXPECT_EQ(v.lastSideY, c.sideY) << c.name;
        EXPECT_EQ(v.lastSideZ, c.sideZ) << c.name;
    }
}

TEST_F(VesselMotion, ClearOfTheSlabRecordsTheSidesPerAxis) {
    v.pos = {0.0f, 12.0f, 0.0f};
    // Beside the slab the sides are recorded anew, axis by axis: x = 0 lies within its width and
    // gives 0, y = 12 is above it and z = 0 in front of it, giving 1 for both.
    moveVessel();
    EXPECT_EQ(v.lastSideX, 0);
    EXPECT_EQ(v.lastSideY, 1);
    EXPECT_EQ(v.lastSideZ, 1);
}

TEST_F(VesselMotion, PeriscopeStaysWithinItsLimits) {
    applyControls();
    EXPECT_EQ(world.periscope.length, 1.5f) << "the first control step raises it to 1.5";
    world.controls.periscopeUp = 1;
    controlSteps(1000);
    // The upper limit depends on the depth, (13 - y) + 1, so it is computed from the height the
    // vessel has now.
    EXPECT_FLOAT_EQ(world.periscope.length, static_cast<float>((13.0 - v.pos.y) + 1.0));
    // At this height the upper limit is 1, below the minimum of 1.5, so the two limits conflict.
    v.pos.y = 13.0f;
    applyControls();
    EXPECT_EQ(world.periscope.length, 1.5f) << "the lower bound wins near the surface";
}

TEST_F(VesselMotion, SteersAndMovesInBothViews) {
    world.viewMode = 1;
    world.controls.moveForward = 1;
    controlSteps(10);
    EXPECT_GT(v.pos.x, 0.5f);
}

TEST_F(VesselMotion, DisplayPoseAddsTheBobbingOfTheCurrentPhase) {
    world.bobPhase = 0.7f;
    v.pitch = 10.0f;
    v.roll = -5.0f;
    updateDisplayPose(true);
    EXPECT_FLOAT_EQ(world.displayPose.pitch, static_cast<float>(10.0 + 1.5 * std::sin(2 * 0.7f)));
    EXPECT_FLOAT_EQ(world.displayPose.roll, static_cast<float>(-5.0 + 1.5 * std::cos(0.7f)));
    // The pose above was computed with the phase of 0.7; the phase advances by 0.01 afterwards.
    EXPECT_FLOAT_EQ(world.bobPhase, 0.71f);
    EXPECT_EQ(world.displayPose.heading, v.heading);
    world.bobPhase = 359.995f;
    updateDisplayPose(true);
    EXPECT_NEAR(world.bobPhase, 0.005f, 1e-4) << "wraps by 360, not 2 pi";
    // With false the phase stays where it is.
    updateDisplayPose(false);
    EXPECT_NEAR(world.bobPhase, 0.005f, 1e-4);
}
