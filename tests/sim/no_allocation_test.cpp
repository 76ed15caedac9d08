// Counts every heap allocation while ticks run with a full pool of live
// bubbles; a tick must allocate nothing.
#include <atomic>
#include <cstdlib>
#include <new>

#include "app/frame_clock.h"
#include "sim/bubbles.h"
#include "tests/support/sim_fixture.h"

namespace {
std::atomic<long> allocations{0};
std::atomic<bool> counting{false};

void* countedAllocation(std::size_t size) {
    if (counting.load()) allocations.fetch_add(1);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return countedAllocation(size); }
void* operator new[](std::size_t size) { return countedAllocation(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

class NoAllocation : public StartedWorld {};

std::uint32_t stepClock = 0;
std::uint32_t readStepClock() { return stepClock; }
void noRedraw() {}

}  // namespace

TEST_F(NoAllocation, TicksWithAFullPoolAllocateNothing) {
    // Fill every slot with a free-floating bubble, steer and thrust, so that
    // every branch of the update and all three emitters run.
    // Low enough that none reaches the surface and retires within the run.
    for (int i = 0; i < kBubbleSlots; ++i) {
        allocateBubble({static_cast<float>(i % 30) - 15.0f, 1.5f + (i % 10) * 0.15f, 0.0f}, {});
    }
    ASSERT_EQ(countActiveBubbles(), kBubbleSlots);
    world.controls.moveForward = 1;
    world.controls.turnLeft = 1;
    world.autopilot.on = 1;

    counting = true;
    for (int i = 0; i < 200; ++i) {
        if (i % 50 == 0) world.controls.fireBurst = 1;
        simulationTick();
    }
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
    EXPECT_EQ(countActiveBubbles(), kBubbleSlots) << "the pool stayed full while being recycled";
}

TEST_F(NoAllocation, FrameClockCatchUpAllocatesNothing) {
    const FrameClockHooks saved = frameClockHooks;
    frameClockHooks = {readStepClock, noRedraw};
    startClock(20);
    stepClock = 0;
    onIdle();
    counting = true;
    stepClock = 10000;
    onIdle();  // 500 ticks back to back
    counting = false;
    frameClockHooks = saved;
    EXPECT_EQ(allocations.load(), 0);
    EXPECT_EQ(world.idleTicks, 500);
}
