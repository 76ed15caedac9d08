/*
 * Runs whole simulation ticks and checks what they do to the counters, phases and flags of the
 * global world. The cases follow the idle count into the demo, the propeller to its resting
 * speeds, and the pause and single-step flags through the tick. Others check that phases wrap and
 * that a run without input can be repeated exactly. Expected values build on the state the fixture
 * leaves, in which the idle count is 0.
 */
#include "sim/bubbles.h"
#include "sim/random.h"
#include "tests/support/sim_fixture.h"

namespace {
class Tick : public StartedWorld {};
}  // namespace

TEST_F(Tick, DemoModeStartsByItselfInTick1501AndStepsAtOnce) {
    runSimulationTicks(1500);
    EXPECT_EQ(world.autopilot.on, 0);
    EXPECT_EQ(world.idleTicks, 1500);
    // The timer keeps this value while the demo is off, so the jump to 10 or more below can only
    // come from tick 1501.
    EXPECT_EQ(world.autopilot.turnTimer, 1);
    simulationTick();
    EXPECT_EQ(world.autopilot.on, 1);
    EXPECT_EQ(world.autopilot.startedByIdle, 1);
    EXPECT_EQ(world.idleTicks, 0) << "an idle-started demo holds the count at 0";
    EXPECT_GE(world.autopilot.turnTimer, 10) << "its first step chose an action";
}

TEST_F(Tick, UserStartedDemoLetsTheIdleCountRun) {
    world.autopilot.on = 1;
    runSimulationTicks(1600);
    EXPECT_EQ(world.idleTicks, 1600);
    EXPECT_EQ(world.autopilot.startedByIdle, 0);
}

TEST_F(Tick, PropellerIdlesAtOneAndAHalfAndSettlesAtFortyUnderThrust) {
    world.propeller.speed = 30.0f;
    runSimulationTicks(500);
    EXPECT_EQ(world.propeller.speed, 1.5f);
    const float angle = world.propeller.angle;
    simulationTick();
    const float turned = world.propeller.angle - angle;
    // The angle may wrap during the tick: going from 359 to 0.5 gives -358.5, and adding 360
    // restores the turn of 1.5.
    EXPECT_FLOAT_EQ(turned < 0 ? turned + 360.0f : turned, 1.5f);

    // The count stands at 501 here, and 1400 more ticks would carry it past 1500, where the demo
    // starts.
    world.idleTicks = 0;  // as the key press would, so no idle demo takes the controls
    world.controls.moveForward = 1;
    runSimulationTicks(1400);
    EXPECT_NEAR(world.propeller.speed, 39.6f, 1e-3);
}

TEST_F(Tick, PauseFreezesTheSceneButNotTheVessel) {
    world.paused = 1;
    world.controls.moveForward = 1;
    const float bob = world.bobPhase;
    const float caustic = world.causticPhaseA;
    const std::uint32_t rng = randomState();
    runSimulationTicks(10);
    EXPECT_EQ(world.bobPhase, bob);
    EXPECT_EQ(world.causticPhaseA, caustic);
    EXPECT_EQ(randomState(), rng) << "no bubble moved and nothing was emitted";
    EXPECT_GT(world.vessel.pos.x, 0.5f);
    EXPECT_FLOAT_EQ(world.propeller.speed, 4.0f) << "0.4 per tick, no decay";
    EXPECT_FLOAT_EQ(world.wakeBudget, 2.0f) << "0.2 per tick, no spending";
    EXPECT_EQ(world.idleTicks, 10);
    world.paused = 0;
    // With the thrust released, the next tick adds nothing to the wake budget, so the bubbles it
    // emits are those already owed.
    world.controls.moveForward = 0;
    // Ten additions of 0.2 in float need not give exactly 2, and a sum just below it would
    // truncate to 1, so the number owed is read from the state.
    const int owed = static_cast<int>(world.wakeBudget);
    const int before = countActiveBubbles();
    simulationTick();
    EXPECT_GE(owed, 1);
    EXPECT_EQ(countActiveBubbles() - before, 1 + owed) << "one vent bubble and the whole budget";
}

TEST_F(Tick, StepRequestRunsExactlyOneFullTick) {
    world.paused = 1;
    world.stepRequested = 1;
    simulationTick();
    EXPECT_EQ(world.stepRequested, 0);
    EXPECT_FLOAT_EQ(world.bobPhase, 0.01f);
    // The request was used up by the first tick, so these five find the scene paused and leave the
    // phase alone.
    runSimulationTicks(5);
    EXPECT_FLOAT_EQ(world.bobPhase, 0.01f);
}

TEST_F(Tick, RipplePhasesAdvanceAndWrapAt360) {
    simulationTick();
    EXPECT_FLOAT_EQ(world.causticPhaseA, 0.112f);
    EXPECT_FLOAT_EQ(world.causticPhaseB, 0.03f);
    world.causticPhaseA = 359.95f;
    simulationTick();
    // 359.95 + 0.112 is 360.062, which wraps to 0.062. The tolerance allows for the coarser
    // spacing of floats near 360.
    EXPECT_NEAR(world.causticPhaseA, 0.062f, 1e-4);
}

TEST_F(Tick, RunWithoutInputIsTheSameEveryTime) {
    // Long enough to pass tick 1501, so the demo and its choices are part of what must repeat.
    runSimulationTicks(2000);
    const std::uint32_t rng = randomState();
    // A copy, because the reset below overwrites the vessel in place.
    const Vessel v = world.vessel;
    resetWorld();
    initSceneState();
    runSimulationTicks(2000);
    EXPECT_EQ(randomState(), rng);
    EXPECT_EQ(world.vessel.pos.x, v.pos.x);
    EXPECT_EQ(world.vessel.heading, v.heading);
}
