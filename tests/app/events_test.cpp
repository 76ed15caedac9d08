// The one event path: what each event does beyond its handler.
#include <cstring>

#include "app/events.h"
#include "app/input.h"
#include "app/program_state.h"
#include "sim/display_pose.h"
#include "tests/support/sim_fixture.h"

namespace {

int hookCalls = 0;
int hookWidth = 0, hookHeight = 0;
void noteReshape(int width, int height) {
    ++hookCalls;
    hookWidth = width;
    hookHeight = height;
}

class Events : public StartedWorld {
protected:
    void SetUp() override {
        StartedWorld::SetUp();
        resetProgramState();
        savedHook_ = reshapeHook;
        hookCalls = 0;
    }
    void TearDown() override { reshapeHook = savedHook_; }

private:
    void (*savedHook_)(int, int) = nullptr;
};

}  // namespace

// The drawing side gets every reshape, a minimised window's too; the size
// kept is the last one with a height, which the recorder's size line shows.
TEST_F(Events, AReshapeCallsTheHookAndKeepsTheLastSizeWithAHeight) {
    struct Case {
        const char* name;
        int width, height;
        int keptWidth, keptHeight;
    };
    const Case cases[] = {
        {"a new size", 800, 600, 800, 600},
        {"minimised", 300, 0, 800, 600},
        {"no width", 0, 200, 0, 200},
    };
    reshapeHook = noteReshape;
    int calls = 0;
    for (const Case& c : cases) {
        deliverEvent(ReplayEventKind::Reshape, c.width, c.height);
        EXPECT_EQ(hookCalls, ++calls) << c.name;
        EXPECT_EQ(hookWidth, c.width) << c.name;
        EXPECT_EQ(hookHeight, c.height) << c.name;
        EXPECT_EQ(program.window.width, c.keptWidth) << c.name;
        EXPECT_EQ(program.window.height, c.keptHeight) << c.name;
    }
    reshapeHook = nullptr;  // nothing draws: the size is still kept
    deliverEvent(ReplayEventKind::Reshape, 1024, 768);
    EXPECT_EQ(hookCalls, calls);
    EXPECT_EQ(program.window.width, 1024);
    EXPECT_EQ(program.window.height, 768);
}

// A display event is the frame's work on the world: the pose the frame
// shows, the same refresh the program's display callback does.
TEST_F(Events, ADisplayEventRefreshesTheDisplayedPose) {
    world.vessel.pos = {3.0f, 8.0f, -2.0f};
    world.vessel.heading = 45.0f;
    const VesselPose before = world.displayPose;
    deliverEvent(ReplayEventKind::Display);
    const VesselPose delivered = world.displayPose;
    world.displayPose = before;
    refreshDisplayPose();
    EXPECT_EQ(std::memcmp(&delivered, &world.displayPose, sizeof(VesselPose)), 0);
    EXPECT_NE(std::memcmp(&delivered, &before, sizeof(VesselPose)), 0) << "the pose follows the vessel";
}

// Every input kind reaches its handler with its arguments.
TEST_F(Events, EachInputKindReachesItsHandler) {
    deliverEvent(ReplayEventKind::Mouse, 0, 0, 17, 23);
    EXPECT_EQ(program.mouse.leftDown, 1);
    EXPECT_EQ(program.mouse.x, 17);
    EXPECT_EQ(program.mouse.y, 23);
    deliverEvent(ReplayEventKind::Motion, 20, 29);
    EXPECT_EQ(program.mouse.x, 20);
    EXPECT_EQ(program.mouse.y, 29);
    deliverEvent(ReplayEventKind::Keyboard, '2');
    EXPECT_EQ(world.viewMode, 1);
    deliverEvent(ReplayEventKind::Menu, 1);
    EXPECT_EQ(world.viewMode, 0);
    deliverEvent(ReplayEventKind::Keyboard, 'w');
    EXPECT_EQ(world.controls.moveForward, 1);
    deliverEvent(ReplayEventKind::KeyboardUp, 'w');
    EXPECT_EQ(world.controls.moveForward, 0);
    deliverEvent(ReplayEventKind::Keyboard, 'w');
    deliverEvent(ReplayEventKind::WindowStatus, kWindowHidden);
    EXPECT_EQ(world.controls.moveForward, 0) << "a hidden window lets go of held keys";
}
