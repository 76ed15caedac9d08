#include <cstdint>

#include "app/frame_clock.h"
#include "app/program_state.h"
#include "tests/support/sim_fixture.h"

namespace {

// SetUp leaves this as it was; idleAt sets it before each onIdle call.
std::uint32_t fakeNow = 0;
int redraws = 0;
std::uint32_t readFakeClock() { return fakeNow; }
void countRedraw() { ++redraws; }

// Idle calls at chosen clock readings, counting ticks and redraws.
class FrameClockTest : public StartedWorld {
protected:
    void SetUp() override {
        StartedWorld::SetUp();
        resetProgramState();
        // The hooks are globals, so they are saved before being replaced and put back in TearDown;
        // otherwise later tests would run on the fake clock.
        saved_ = frameClockHooks;
        frameClockHooks = {readFakeClock, countRedraw};
        redraws = 0;
    }
    void TearDown() override { frameClockHooks = saved_; }

    // Returns the ticks the idle call at `now` ran.
    int idleAt(std::uint32_t now) {
        fakeNow = now;
        const int before = world.idleTicks;
        onIdle();
        EXPECT_EQ(program.clock.pendingTicks, 0) << "nothing is owed when the idle call returns";
        return world.idleTicks - before;
    }

private:
    FrameClockHooks saved_{};
};

}  // namespace

TEST_F(FrameClockTest, StartClockSetsThePeriodAndZeroStopsWithoutStoringIt) {
    EXPECT_EQ(program.clock.tickMs, 10) << "before start-up";
    startClock(20);
    EXPECT_EQ(program.clock.tickMs, 20);
    EXPECT_EQ(program.clock.fixedStep, 1);
    startClock(0);
    EXPECT_EQ(program.clock.tickMs, 20);
    EXPECT_EQ(program.clock.fixedStep, 0);
}

TEST_F(FrameClockTest, IdleCallsBeforeStartingNeitherTickNorRedraw) {
    EXPECT_EQ(idleAt(1000), 0);
    EXPECT_EQ(idleAt(5000), 0);
    EXPECT_EQ(redraws, 0);
    // A call while the clock is stopped must not take the time base, or the first call after the
    // start would count the time before it.
    EXPECT_TRUE(program.clock.firstCall);
}

TEST_F(FrameClockTest, CarriesTheRemainderIntoTheNextCall) {
    struct Step {
        std::uint32_t now;
        int ticks;
        int carry;
    };
    const Step steps[] = {
        {1000, 0, 0},   // the first call takes the time base
        {1019, 0, 19},  // 19 ms: no tick yet
        {1020, 1, 0},   // 1 ms more completes it
        {1065, 2, 5},   // 45 ms: two ticks, 5 carried
        {1080, 1, 0},
    };
    startClock(20);
    int expectedRedraws = 0;
    for (const Step& s : steps) {
        EXPECT_EQ(idleAt(s.now), s.ticks) << "at " << s.now;
        EXPECT_EQ(program.clock.carryMs, s.carry) << "at " << s.now;
        if (s.ticks > 0) ++expectedRedraws;
        EXPECT_EQ(redraws, expectedRedraws) << "one redraw per idle call that ticked";
    }
}

TEST_F(FrameClockTest, TenSecondStallRunsFiveHundredTicksAndOneRedraw) {
    startClock(20);
    idleAt(50);
    EXPECT_EQ(idleAt(10050), 500);
    EXPECT_EQ(redraws, 1);
}

TEST_F(FrameClockTest, WrappedClockReadingStillMeasuresTheTrueElapsedTime) {
    startClock(20);
    // The reading wraps to 0 after 16 ms, so the difference must be taken in unsigned 32-bit
    // arithmetic.
    idleAt(0xFFFFFFF0u);
    EXPECT_EQ(idleAt(0x00000024u), 2);  // 16 + 36 = 52 ms
    EXPECT_EQ(program.clock.carryMs, 12);
}

TEST_F(FrameClockTest, RestartingNeverMakesUpTheTimeSpentStopped) {
    startClock(20);
    idleAt(100);
    idleAt(130);  // one tick, 10 carried
    startClock(0);
    EXPECT_EQ(idleAt(5000), 0);
    startClock(20);
    EXPECT_EQ(idleAt(9000), 0) << "the first call after a restart takes a new time base";
    EXPECT_EQ(program.clock.carryMs, 10) << "the carry survives the stop";
    // 10 ms since the new base and the 10 carried make one 20 ms tick.
    EXPECT_EQ(idleAt(9010), 1);
}

// A window that sleeps between ticks wakes when the next one is due: never
// later (the carry counts), never while one is already due.
TEST_F(FrameClockTest, TimeToTheNextTickCountsTheCarryAndTheWrap) {
    struct Case {
        const char* what;
        std::uint32_t base;   // idle call that takes the time base
        std::uint32_t later;  // a second idle call, or the same reading
        std::uint32_t asked;
        int expected;
    };
    const Case cases[] = {
        {"just after the time base", 1000, 1000, 1000, 20},
        {"part of a tick gone", 1000, 1000, 1013, 7},
        {"a tick due", 1000, 1000, 1020, 0},
        {"more than a tick due", 1000, 1000, 1047, 0},
        {"after ticks that left a carry of 5", 1000, 1065, 1065, 15},
        {"carry and time together", 1000, 1065, 1079, 1},
        {"across the wrap", 0xFFFFFFF0u, 0xFFFFFFF0u, 0x00000002u, 2},
    };
    for (const Case& c : cases) {
        resetProgramState();
        startClock(20);
        idleAt(c.base);
        idleAt(c.later);
        fakeNow = c.asked;
        EXPECT_EQ(msUntilNextTick(), c.expected) << c.what;
    }
}

TEST_F(FrameClockTest, TimeToTheNextTickBeforeTheTimeBaseAndWhileStopped) {
    startClock(20);
    fakeNow = 500;
    EXPECT_EQ(msUntilNextTick(), 0) << "the first idle call is due at once";
    idleAt(500);
    startClock(0);
    EXPECT_EQ(msUntilNextTick(), 20) << "stopped: look again a tick later";
}

// Waiting what the clock says, and not a millisecond less, runs a tick.
TEST_F(FrameClockTest, TimeToTheNextTickIsWhatTheNextIdleCallNeedsToRunOne) {
    struct Case {
        std::uint32_t idle;  // the last idle call
        std::uint32_t now;
        int waitMs;
    };
    // After a first call at 1000 and one at 1065 (5 ms carried).
    const Case cases[] = {
        {1000, 1000, 20},  // the time base just taken: a whole tick
        {1000, 1013, 7},
        {1065, 1065, 15},  // the carry counts towards it
        {1065, 1079, 1},
        {1065, 1080, 0},   // due
        {1065, 1200, 0},   // overdue: never negative
    };
    startClock(20);
    fakeNow = 500;
    EXPECT_EQ(msUntilNextTick(), 0) << "the first call takes the time base at once";
    for (const Case& c : cases) {
        resetProgramState();
        startClock(20);
        idleAt(1000);
        if (c.idle != 1000) idleAt(c.idle);
        fakeNow = c.now;
        EXPECT_EQ(msUntilNextTick(), c.waitMs) << "idle at " << c.idle << ", now " << c.now;
        // Waiting that long, and not a millisecond less, runs a tick.
        if (c.waitMs > 0) {
            EXPECT_EQ(idleAt(c.now + c.waitMs - 1), 0);
            EXPECT_EQ(idleAt(c.now + c.waitMs), 1);
        }
    }
    startClock(0);
    fakeNow = 5000;
    EXPECT_EQ(msUntilNextTick(), 20) << "stopped: a whole tick";
}
