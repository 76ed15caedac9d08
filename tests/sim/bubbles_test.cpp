/*
 * Checks how bubbles are stored, emitted and moved by putting the world in a chosen state, running
 * one piece of the simulation and comparing pool slots with worked values. Motion tests place one
 * bubble and call updateBubbles directly, so emitters add nothing; wake tests run whole ticks and
 * count active bubbles. Both rely on world.bubbles, where lastSlot names the slot filled by the
 * latest allocation and so must be read before another one.
 */
#include <cmath>

#include "sim/bubbles.h"
#include "sim/random.h"
#include "sim/vessel.h"
#include "tests/support/sim_fixture.h"

namespace {

class Bubbles : public StartedWorld {
protected:
    Bubble& slot(int i) { return world.bubbles.slots[i]; }
    // The reference points into the pool itself, so later updates show through it.
    Bubble& single(Vec3 pos, Vec3 vel) {
        allocateBubble(pos, vel);
        return slot(world.bubbles.lastSlot);
    }
};

// The result is the growth of the active count less the vent's one, so a bubble expiring in the
// same tick would lower it.
int wakeBubblesPerTick() {
    // Vent bubbles are one per tick; count the rest by watching lastSlot move.
    const int before = countActiveBubbles();
    simulationTick();
    return countActiveBubbles() - before - 1;
}

}  // namespace

TEST_F(Bubbles, AllocationTakesTheFirstFreeSlotFromTheLastOne) {
    world.bubbles.lastSlot = 500;
    single({1, 2, 3}, {0, 0, 0});
    EXPECT_EQ(world.bubbles.lastSlot, 500) << "the search starts at lastSlot itself";
    single({1, 2, 3}, {0, 0, 0});
    EXPECT_EQ(world.bubbles.lastSlot, 501);
    // With 500 onwards all taken, the search from 501 finds nothing up to the end of the pool and
    // has to wrap.
    for (int i = 502; i < kBubbleSlots; ++i) slot(i).active = 1;
    single({1, 2, 3}, {0, 0, 0});
    EXPECT_EQ(world.bubbles.lastSlot, 0) << "wraps to the start";
    EXPECT_EQ(slot(0).life, 0);
}

TEST_F(Bubbles, FullPoolOverwritesTheSlotsAfterTheLastInTurn) {
    for (Bubble& b : world.bubbles.slots) b.active = 1;
    world.bubbles.lastSlot = 997;
    const int expected[] = {998, 999, 0, 1};
    for (int want : expected) {
        single({5, 5, 5}, {0, 0, 0});
        EXPECT_EQ(world.bubbles.lastSlot, want);
        EXPECT_EQ(slot(want).pos.x, 5.0f);
    }
    // Overwriting replaces bubbles, so the count stays at the pool's size.
    EXPECT_EQ(countActiveBubbles(), kBubbleSlots);
}

TEST_F(Bubbles, WakeEmitsOneBubbleEveryTenTicksWithoutThrust) {
    int emittedAt = -1;
    for (int tick = 1; tick <= 11; ++tick) {
        if (wakeBubblesPerTick() > 0 && emittedAt < 0) emittedAt = tick;
    }
    EXPECT_EQ(emittedAt, 11);
}

TEST_F(Bubbles, HeldThrustEmitsThreeWakeBubblesEveryTenTicks) {
    world.controls.moveForward = 1;
    runSimulationTicks(20);
    int total = 0;
    for (int i = 0; i < 100; ++i) total += wakeBubblesPerTick();
    // 100 ticks at three per ten give 30; the margin of one allows for where the window falls in
    // the cycle.
    EXPECT_NEAR(total, 30, 1);
}

TEST_F(Bubbles, VentBubbleIsHeldUnderTheOverhangUntilItDriftsOut) {
    // Only the update under test: no emitters, no other bubbles.
    Bubble& b = single({0.0f, 7.0f, -9.0f}, {0.0f, 0.0f, 0.0f});
    auto inCatchColumn = [&] {
        return b.pos.x >= -5 && b.pos.x <= 5 && b.pos.z >= -12 && b.pos.z <= -7;
    };
    int caughtTicks = 0;
    int tick = 0;
    for (; tick < 20000 && inCatchColumn(); ++tick) {
        updateBubbles();
        // Checked again after the update, because a bubble that has just left the column is no
        // longer bound by the 7.9 ceiling.
        if (!inCatchColumn()) break;
        ASSERT_LE(b.pos.y, 7.9f) << "tick " << tick;
        if (b.pos.y == 7.9f) ++caughtTicks;
    }
    EXPECT_GT(caughtTicks, 10);
    ASSERT_FALSE(inCatchColumn()) << "still held after " << tick << " ticks";
    int rise = 0;
    // The cap on steps turns a bubble that never surfaces into a failure below instead of an
    // endless loop.
    while (b.pos.y < 13.0f && rise < 1000) {
        updateBubbles();
        ++rise;
    }
    EXPECT_EQ(b.pos.y, 13.0f) << "free of the overhang it rises to the surface";
}

TEST_F(Bubbles, CaughtBubbleBouncesDownAtAFifthOfItsSpeed) {
    // One step would take it to 7.85 + 0.08 = 7.93, past the 7.9 ceiling, so the first update
    // catches it.
    Bubble& b = single({0.0f, 7.85f, -9.0f}, {0.0f, 0.08f, 0.0f});
    seedRandom(12345);
    updateBubbles();
    EXPECT_EQ(b.pos.y, 7.9f);
    // The drift step then adds its rise to the bounced speed.
    EXPECT_LT(b.vel.y, 0.0f);
    // A fifth of 0.08 reversed is -0.016; with the drift's rise the speed ends near -0.01375.
    EXPECT_NEAR(b.vel.y, -0.016f + 0.00225f, 0.0003f);
}

TEST_F(Bubbles, SurfaceRestLastsEightyToOneHundredTwentyNineTicks) {
    for (int trial = 0; trial < 30; ++trial) {
        Bubble& b = single({1.0f, 12.95f, 1.0f}, {0.01f, 0.08f, 0.0f});
        updateBubbles();
        ASSERT_EQ(b.pos.y, 13.0f);
        EXPECT_EQ(b.vel.y, 0.0f);
        const int life = b.life + 1;  // one tick already spent
        EXPECT_GE(life, 80);
        EXPECT_LE(life, 129);
        const float vx = b.vel.x;
        updateBubbles();
        EXPECT_FLOAT_EQ(b.vel.x, vx * 0.998f) << "resting bubbles only slow down";
        // Two updates have run by now, so the count starts at 2 to be comparable with life.
        int ticks = 2;
        while (b.active && ticks < 200) {
            updateBubbles();
            ++ticks;
        }
        EXPECT_FALSE(b.active);
        EXPECT_EQ(ticks, life);
    }
}

TEST_F(Bubbles, BubbleBelowTheBottomIsSetThereAndRisesAgain) {
    Bubble& b = single({1.0f, 1.1f, 1.0f}, {0.0f, -0.3f, 0.0f});
    updateBubbles();
    EXPECT_EQ(b.pos.y, 1.0f);
    EXPECT_GT(b.vel.y, 0.0f) << "vy set to 0, then the drift adds its rise";
    EXPECT_LE(b.vel.y, 0.0025f);
}

TEST_F(Bubbles, WallsNegateTheVelocityEvenWhenItPointsInward) {
    // The step to 17.94 is still beyond the wall at 17.9, so the bubble is caught although it
    // moves inward; the next step, to about 17.91, is caught too.
    Bubble& b = single({17.95f, 5.0f, 0.0f}, {-0.01f, 0.0f, 0.0f});
    updateBubbles();
    EXPECT_EQ(b.pos.x, 17.9f);
    EXPECT_GT(b.vel.x, 0.0f) << "negated to point outward";
    updateBubbles();
    EXPECT_EQ(b.pos.x, 17.9f);
    EXPECT_LT(b.vel.x, 0.0f) << "caught and negated again";
}

TEST_F(Bubbles, BowBurstLeavesTwoUnitsAheadAlongTheDisplayedDirection) {
    world.bobPhase = 0.4f;
    world.vessel.heading = 90.0f;
    world.controls.fireBurst = 1;
    applyControls();
    EXPECT_EQ(world.controls.fireBurst, 0);
    EXPECT_EQ(countActiveBubbles(), 50);
    const double p = world.displayPose.pitch * 0.017453292f;
    for (int i = 0; i < 50; ++i) {
        const Bubble& b = slot(i);
        EXPECT_NEAR(b.pos.x, world.displayPose.pos.x + 2 * std::cos(p), 1e-5);
        EXPECT_NEAR(b.pos.y, world.displayPose.pos.y - 2 * std::sin(p), 1e-5);
        const double speed = std::sqrt(b.vel.x * b.vel.x + b.vel.y * b.vel.y + b.vel.z * b.vel.z);
        EXPECT_GE(speed, 0.0099);
        EXPECT_LE(speed, 0.2991);
    }
    // At zero pitch the offsets above would be plain 2 and 0, and the position checks could not
    // tell whether pitch was used.
    EXPECT_NE(world.displayPose.pitch, 0.0f) << "the bobbing pitch is included";
}

TEST_F(Bubbles, VentBubblesStartAtRestWithinTheVentRadius) {
    for (int i = 0; i < 200; ++i) emitVentBubble();
    for (int i = 0; i < 200; ++i) {
        const Bubble& b = slot(i);
        EXPECT_EQ(b.pos.y, 4.0f);
        // The vent's centre is x = 0, z = -9; the slack over 0.3 absorbs float rounding.
        EXPECT_LE(std::hypot(b.pos.x, b.pos.z + 9.0f), 0.30001);
        EXPECT_EQ(b.vel.x, 0.0f);
        EXPECT_EQ(b.vel.y, 0.0f);
        EXPECT_EQ(b.vel.z, 0.0f);
    }
}
