/*
 * Calls the input handlers directly and checks what they leave in the two globals, world and
 * program. Keys go through press and release, which set and clear the flags in world.controls;
 * mouse handlers keep buttons and pointer position in program.mouse, from which a motion call
 * works out its drag. Many tests also ask whether an input counts as activity: startIdleDemo sets
 * up a demo begun by idling, and idleDemoEnded tells whether the input stopped it. The fixture
 * swaps the quit handler for a counter.
 */
#include <cmath>

#include "app/input.h"
#include "app/key_bindings.h"
#include "app/program_state.h"
#include "tests/support/sim_fixture.h"

namespace {

int quits = 0;
// Stands in for the real quit handler, so a quit is counted and the test carries on.
void countQuit() { ++quits; }

class Input : public StartedWorld {
protected:
    void SetUp() override {
        StartedWorld::SetUp();
        resetProgramState();
        savedQuit_ = quitHandler;
        quitHandler = countQuit;
        quits = 0;
    }
    void TearDown() override { quitHandler = savedQuit_; }

    static void press(unsigned char key) { onKeyboard(key, 0, 0); }
    static void release(unsigned char key) { onKeyboardUp(key, 0, 0); }
    // The 321 is any non-zero count: activity shows as a fall to 0, and its absence as an
    // unchanged 321.
    static void startIdleDemo() {
        world.autopilot.on = 1;
        world.autopilot.startedByIdle = 1;
        world.idleTicks = 321;
    }
    static bool idleDemoEnded() {
        return world.autopilot.on == 0 && world.autopilot.startedByIdle == 0 && world.idleTicks == 0;
    }

private:
    void (*savedQuit_)() = nullptr;
};

}  // namespace

TEST_F(Input, EveryHeldKeySetsItsFlagOnPressAndClearsItOnRelease) {
    struct Case {
        unsigned char key;
        // A pointer to member lets a single loop check any flag of the record by name.
        int ControlFlags::*flag;
    };
    const Case cases[] = {
        {165, &ControlFlags::pitchDown},      {167, &ControlFlags::pitchUp},
        {164, &ControlFlags::turnLeft},       {166, &ControlFlags::turnRight},
        {'w', &ControlFlags::moveForward},    {'f', &ControlFlags::moveForward},
        {'s', &ControlFlags::moveBack},       {'j', &ControlFlags::moveBack},
        {'a', &ControlFlags::strafeLeft},     {'d', &ControlFlags::strafeRight},
        {'q', &ControlFlags::rollLeft},       {'e', &ControlFlags::rollRight},
        {'r', &ControlFlags::rise},           {'z', &ControlFlags::rise},
        {'c', &ControlFlags::sink},           {'x', &ControlFlags::sink},
        {'t', &ControlFlags::periscopeUp},    {'g', &ControlFlags::periscopeDown},
        {'y', &ControlFlags::periscopeTurnPos}, {'u', &ControlFlags::periscopeTurnNeg},
    };
    for (const Case& c : cases) {
        // Several flags have two keys, such as 'w' and 'f', so each case starts from cleared flags
        // and cannot pass on what an earlier key left.
        world.controls = ControlFlags{};
        press(c.key);
        EXPECT_EQ(world.controls.*c.flag, 1) << "key " << int(c.key);
        release(c.key);
        EXPECT_EQ(world.controls.*c.flag, 0) << "key " << int(c.key);
    }
}

TEST_F(Input, ArrowsArriveAsSpecialKeysAndAsTheirCharacterCodes) {
    // Special key 101 becomes character code 165 (101 + 64), the code bound to pitchDown.
    onSpecial(101, 0, 0);  // up arrow
    EXPECT_EQ(world.controls.pitchDown, 1);
    onSpecialUp(101, 0, 0);
    EXPECT_EQ(world.controls.pitchDown, 0);
    press(166);
    EXPECT_EQ(world.controls.turnRight, 1);
    // The three results are 1 + 128, 108 + 64, and 364 cut to its low eight bits, which is 108.
    EXPECT_EQ(specialKeyCode(1), 129);    // F1
    EXPECT_EQ(specialKeyCode(108), 172);  // Insert
    EXPECT_EQ(specialKeyCode(300), (300 + 64) & 0xFF);
}

TEST_F(Input, ReleasingEitherOfTwoKeysThatShareAFlagClearsIt) {
    press('w');
    press('f');
    // Nothing counts how many keys hold a flag: letting go of 'f' stops the movement though 'w' is
    // still down.
    release('f');
    EXPECT_EQ(world.controls.moveForward, 0);
}

TEST_F(Input, CapitalLettersMatchNoBindingButCountAsActivity) {
    startIdleDemo();
    press('W');
    EXPECT_EQ(world.controls.moveForward, 0);
    EXPECT_TRUE(idleDemoEnded());
}

TEST_F(Input, ReleasingTheCapitalOfAHeldLetterReleasesIt) {
    // Hold 'w', press Shift, let go of 'w': the toolkit reports 'W'.
    press('w');
    // 'W' has no binding for a press, so without folding the case on release the flag would stay
    // set with no key held.
    release('W');
    EXPECT_EQ(world.controls.moveForward, 0);
    press('e');
    release('E');
    EXPECT_EQ(world.controls.rollRight, 0);
}

TEST_F(Input, ReleasingALetterUnderCtrlReleasesIt) {
    // Hold the letter, press Ctrl, let go of the letter: the toolkit reports
    // the control code, 1 for 'a' to 26 for 'z'.
    for (const HeldKeyBinding* b = kHeldKeyBindings; b != kHeldKeyBindings + kHeldKeyBindingCount; ++b) {
        // The table also binds arrow codes such as 165, which have no control code.
        if (b->key < 'a' || b->key > 'z') continue;
        world.controls = ControlFlags{};
        press(b->key);
        // For 'w' this gives 119 - 97 + 1 = 23.
        release(static_cast<unsigned char>(b->key - 'a' + 1));
        EXPECT_EQ(world.controls.*(b->flag), 0) << "'" << b->key << "' released as code " << b->key - 'a' + 1;
    }
}

TEST_F(Input, ControlCodesReleaseOnlyTheirOwnLetter) {
    press('w');
    press('s');
    release(23);  // Ctrl+w
    EXPECT_EQ(world.controls.moveForward, 0);
    EXPECT_EQ(world.controls.moveBack, 1);
    // Codes outside 1 to 26 (Esc, space, the arrows) release no letter.
    for (unsigned char code : {0, 27, 31, 32, 127, 165}) release(code);
    EXPECT_EQ(world.controls.moveBack, 1);
    // Tab, Backspace and Enter are control codes too, of unbound letters.
    press(9);
    release(9);
    // Code 9 is both Tab and Ctrl+i. Its release is looked up as a letter's, finds no binding for
    // 'i' and must leave the burst request alone.
    EXPECT_EQ(world.controls.fireBurst, 1);
    EXPECT_EQ(world.controls.moveBack, 1);
}

TEST_F(Input, HidingTheWindowReleasesEveryHeldKeyAndNothingElse) {
    struct Case {
        const char* name;
        int state;
        bool releases;
    };
    const Case cases[] = {
        {"hidden", 0, true},
        {"fully retained", 1, false},
        {"partially retained", 2, false},
        {"fully covered", 3, false},
        {"unknown", 99, false},
    };
    for (const Case& c : cases) {
        startIdleDemo();
        world.controls = ControlFlags{};
        // Keys that share a flag set it twice, which does no harm; after the loop each flag in the
        // binding table is 1.
        for (int i = 0; i < kHeldKeyBindingCount; ++i) world.controls.*kHeldKeyBindings[i].flag = 1;
        world.controls.fireBurst = 1;
        program.mouse.leftDown = 1;
        // Only state 0 may release anything; a covered window can still have the keyboard, and its
        // keys are still held.
        onWindowStatus(c.state);
        for (int i = 0; i < kHeldKeyBindingCount; ++i) {
            EXPECT_EQ(world.controls.*kHeldKeyBindings[i].flag, c.releases ? 0 : 1)
                << c.name << ", key " << int(kHeldKeyBindings[i].key);
        }
        EXPECT_EQ(world.controls.fireBurst, 1) << c.name << ": a requested burst is no held key";
        EXPECT_EQ(program.mouse.leftDown, 1) << c.name;
        EXPECT_EQ(world.autopilot.on, 1) << c.name << ": no activity";
        EXPECT_EQ(world.idleTicks, 321) << c.name;
    }
}

TEST_F(Input, QuitKeysAndTheExitMenuQuit) {
    press(27);
    press('0');
    onMenu(0);
    // The counter is not reset in between, so 3 means that Esc, '0' and menu entry 0 each quit
    // once.
    EXPECT_EQ(quits, 3);
}

TEST_F(Input, ViewKeysAndSpaceChooseTheView) {
    // Starting with '2' leaves view 0, so the '1' that follows has something to change.
    press('2');
    EXPECT_EQ(world.viewMode, 1);
    press('1');
    EXPECT_EQ(world.viewMode, 0);
    press(' ');
    EXPECT_EQ(world.viewMode, 1);
    press(' ');
    EXPECT_EQ(world.viewMode, 0);
    onMenu(2);
    EXPECT_EQ(world.viewMode, 1);
    onMenu(1);
    EXPECT_EQ(world.viewMode, 0);
}

TEST_F(Input, EnterPausesAndStepsBackspaceResumesOrTogglesTheDemo) {
    // The first Enter does both jobs: it pauses and asks for one step.
    press(13);
    EXPECT_EQ(world.paused, 1);
    EXPECT_EQ(world.stepRequested, 1);
    // Clears the first request by hand, so the next check can only see the one made by the second
    // Enter.
    world.stepRequested = 0;
    press(13);
    EXPECT_EQ(world.stepRequested, 1) << "Enter while paused requests one more step";
    press(8);
    EXPECT_EQ(world.paused, 0);
    EXPECT_EQ(world.autopilot.on, 0) << "Backspace while paused only unpauses";
    press(8);
    EXPECT_EQ(world.autopilot.on, 1);
    EXPECT_EQ(world.autopilot.startedByIdle, 0);
    // 'w' is activity, but activity ends a demo only when startedByIdle is set, and Backspace left
    // it at 0.
    press('w');
    EXPECT_EQ(world.autopilot.on, 1) << "a demo started by the user survives other input";
    press(8);
    EXPECT_EQ(world.autopilot.on, 0);
}

TEST_F(Input, BackspaceDuringAnIdleDemoLeavesItOff) {
    startIdleDemo();
    // Backspace is activity and also the demo toggle. If the activity ended the demo and the
    // toggle then acted on the new state, the demo would start again.
    press(8);
    EXPECT_TRUE(idleDemoEnded());
}

TEST_F(Input, TabRequestSurvivesItsRelease) {
    press(9);
    // A held key's flag would be cleared here; a request has to outlast the key, or a quick tap
    // could be lost before anything acts on it.
    release(9);
    EXPECT_EQ(world.controls.fireBurst, 1);
}

TEST_F(Input, MenuChoiceCountsAsActivityLikeAKeyPress) {
    startIdleDemo();
    onMenu(2);
    EXPECT_TRUE(idleDemoEnded());
    onMenu(1000);  // no binding; still activity, no crash
    EXPECT_EQ(world.idleTicks, 0);
}

TEST_F(Input, KeyReleaseIsNoActivity) {
    startIdleDemo();
    release('w');
    EXPECT_EQ(world.autopilot.on, 1);
    EXPECT_EQ(world.idleTicks, 321);
}

TEST_F(Input, MouseButtonsSetTheirFlagsAndCountAsActivity) {
    struct Case {
        int button;
        int MouseState::*flag;
    };
    const Case cases[] = {{0, &MouseState::leftDown}, {1, &MouseState::middleDown}, {2, &MouseState::rightDown}};
    for (const Case& c : cases) {
        startIdleDemo();
        // State 0 is a press and 1 a release, the reverse of the flag values they store.
        onMouse(c.button, 0, 10, 20);
        EXPECT_EQ(program.mouse.*c.flag, 1);
        EXPECT_TRUE(idleDemoEnded());
        startIdleDemo();
        onMouse(c.button, 1, 11, 21);
        EXPECT_EQ(program.mouse.*c.flag, 0);
        EXPECT_TRUE(idleDemoEnded()) << "a release counts too";
    }
    EXPECT_EQ(program.mouse.x, 11);
    EXPECT_EQ(program.mouse.y, 21);
}

TEST_F(Input, WheelAndOtherButtonsWriteNoFlagAndMoveNothing) {
    // 3 and 4 are the wheel in the usual X numbering. The others, -1 and 1000 above all, check
    // that a number beyond the three buttons is never used to pick a flag.
    for (int button : {3, 4, 5, 7, -1, 1000}) {
        startIdleDemo();
        const OrbitCamera orbit = world.orbit;
        onMouse(button, 0, 5, 5);
        EXPECT_EQ(program.mouse.leftDown + program.mouse.middleDown + program.mouse.rightDown, 0) << button;
        EXPECT_TRUE(idleDemoEnded()) << button;
        // The pointer moves from (5, 5) to (50, 50), so a button wrongly taken as held would turn,
        // zoom or pan the camera.
        onMotion(50, 50);
        EXPECT_EQ(world.orbit.yaw, orbit.yaw) << button;
        EXPECT_EQ(world.orbit.distance, orbit.distance) << button;
    }
}

TEST_F(Input, OrbitDragsRotateZoomAndPan) {
    struct Case {
        const char* name;
        int left, middle, right;
        float yaw, pitch, distance, panX, panY;
    };
    // A drag of dx = 30, dy = -15 from (100, 100).
    const float dx = 30, dy = -15;
    // A reset camera has yaw 0, pitch 15 and distance 30. The drag gives yaw -20 and pitch 5 when
    // rotating, distance 28.5 when zooming, and pan (1, 0.5) when panning. Left and right together
    // pan instead of rotating and zooming at once.
    const Case cases[] = {
        {"left rotates", 1, 0, 0, -dx * 0.6666667f, 15 + dy * 0.6666667f, 30, 0, 0},
        {"right zooms", 0, 0, 1, 0, 15, 30 + dy * 0.1f, 0, 0},
        {"left and right pan", 1, 0, 1, 0, 15, 30, dx * 0.033333335f, -dy * 0.033333335f},
        {"middle pans", 0, 1, 0, 0, 15, 30, dx * 0.033333335f, -dy * 0.033333335f},
    };
    for (const Case& c : cases) {
        world.orbit = OrbitCamera{};
        // Each case starts again at (100, 100), because a motion call stores the new pointer
        // position as the start of the next drag.
        program.mouse = MouseState{c.left, c.middle, c.right, 100, 100};
        onMotion(130, 85);
        EXPECT_FLOAT_EQ(world.orbit.yaw, c.yaw) << c.name;
        EXPECT_FLOAT_EQ(world.orbit.pitch, c.pitch) << c.name;
        EXPECT_FLOAT_EQ(world.orbit.distance, c.distance) << c.name;
        EXPECT_FLOAT_EQ(world.orbit.panX, c.panX) << c.name;
        EXPECT_FLOAT_EQ(world.orbit.panY, c.panY) << c.name;
        EXPECT_EQ(program.mouse.x, 130);
        EXPECT_EQ(program.mouse.y, 85);
    }
}

TEST_F(Input, DragIsNoActivity) {
    startIdleDemo();
    program.mouse.leftDown = 1;
    onMotion(40, 40);
    // Motion alone leaves an idle demo running; it was the button press before a real drag that
    // counted.
    EXPECT_EQ(world.autopilot.on, 1);
    EXPECT_EQ(world.idleTicks, 321);
}

TEST_F(Input, BowViewDragSteersTheVesselAndRunsOneMotionStep) {
    world.viewMode = 1;
    program.mouse = MouseState{1, 0, 0, 100, 100};
    world.vessel.vel = {0.1f, 0.0f, 0.0f};
    onMotion(110, 120);  // right and down
    EXPECT_FLOAT_EQ(world.vessel.pitch, -4.0f) << "dragging down lifts the nose";
    EXPECT_FLOAT_EQ(world.vessel.heading, 88.0f);
    // The position moves by the velocity of 0.1 once; a second step would have carried the vessel
    // further.
    EXPECT_FLOAT_EQ(world.vessel.pos.x, 0.1f) << "one motion step ran";
    const Vessel before = world.vessel;
    program.mouse.leftDown = 0;
    onMotion(200, 200);
    EXPECT_EQ(world.vessel.pitch, before.pitch) << "no button held: nothing moves";
}

TEST_F(Input, HugePointerJumpsDoNotOverflow) {
    // The smallest int is written as a subtraction because 2147483648 does not fit an int literal.
    program.mouse = MouseState{1, 0, 0, -2147483647 - 1, 0};
    onMotion(2147483647, 0);
    EXPECT_TRUE(std::isfinite(world.orbit.yaw));
    // The jump is 4294967295 pixels, which no int holds. At 0.6666667 per pixel the yaw is about
    // -2.86e9; a difference wrapped to -1 would give about +0.67 and fail here.
    EXPECT_LT(world.orbit.yaw, -2.8e9f);
}
