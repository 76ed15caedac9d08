#include "app/input.h"

#include <cstdint>
#include <cstdlib>

#include "app/key_bindings.h"
#include "app/program_state.h"
#include "sim/vessel.h"
#include "sim/world.h"

namespace {

void exitProcess() { std::exit(0); }

void countActivity() {
    world.idleTicks = 0;
    if (world.autopilot.startedByIdle) {
        world.autopilot.on = 0;
        world.autopilot.startedByIdle = 0;
    }
}

// Press actions of the keys that act on their press alone.
void applyPressAction(unsigned char key) {
    switch (key) {
        case keys::kOrbitView:
            world.viewMode = 0;
            break;
        case keys::kBowView:
            world.viewMode = 1;
            break;
        case keys::kEnter:
            world.paused = 1;
            world.stepRequested = 1;
            break;
        case keys::kBackspace:
            if (world.paused) {
                world.paused = 0;
            } else {
                world.autopilot.on = 1 - world.autopilot.on;
            }
            break;
        case keys::kTab:
            world.controls.fireBurst = 1;  // consumed by the next control step
            break;
        case keys::kSpace:
            world.viewMode = world.viewMode < 1 ? world.viewMode + 1 : 0;
            break;
        default:
            if (int ControlFlags::*flag = heldFlagForKey(key)) world.controls.*flag = 1;
            break;
    }
}

// Integer pointer movement times a float factor, added in double.
float dragged(float value, double pixels, float factor) {
    return static_cast<float>(value + pixels * static_cast<double>(factor));
}

}  // namespace

void (*quitHandler)() = exitProcess;

void quitProgram() { quitHandler(); }

namespace {

void handleKeyDown(unsigned char key) {
    world.idleTicks = 0;
    if (key == keys::kEsc || key == keys::kQuit) {
        quitProgram();
        return;  // only a replaced handler comes back
    }
    applyPressAction(key);
    // After the action, so Backspace cannot keep an idle-started demo alive.
    countActivity();
}

void handleKeyUp(unsigned char key) {
    if (int ControlFlags::*flag = heldFlagForKey(key)) world.controls.*flag = 0;
}

}  // namespace

void onKeyboard(unsigned char key, int, int) { handleKeyDown(key); }

void onKeyboardUp(unsigned char key, int, int) {
    handleKeyUp(key);
    // The toolkit reports a letter released under Shift as the capital;
    // release the lower-case key too, or its flag would stay set for ever.
    if (key >= 'A' && key <= 'Z') handleKeyUp(static_cast<unsigned char>(key - 'A' + 'a'));
    // Under Ctrl it reports the control code (23 for 'w'): the same mend.
    if (key >= 1 && key <= 26) handleKeyUp(static_cast<unsigned char>(key - 1 + 'a'));
}

void onSpecial(int key, int, int) { handleKeyDown(specialKeyCode(key)); }

void onSpecialUp(int key, int, int) { handleKeyUp(specialKeyCode(key)); }

void onMouse(int button, int state, int x, int y) {
    countActivity();
    program.mouse.x = x;
    program.mouse.y = y;
    const int down = state == 0 ? 1 : 0;
    // Other buttons (wheel steps arrive as 3 and 4) have no flag.
    switch (button) {
        case 0:
            program.mouse.leftDown = down;
            break;
        case 1:
            program.mouse.middleDown = down;
            break;
        case 2:
            program.mouse.rightDown = down;
            break;
        default:
            break;
    }
}

void onMotion(int x, int y) {
    MouseState& mouse = program.mouse;
    // Wide enough that no jump of the pointer overflows.
    const double dx = static_cast<double>(static_cast<std::int64_t>(x) - mouse.x);
    const double dy = static_cast<double>(static_cast<std::int64_t>(y) - mouse.y);
    mouse.x = x;
    mouse.y = y;

    if (world.viewMode == 0) {
        OrbitCamera& orbit = world.orbit;
        if ((mouse.leftDown && mouse.rightDown) || mouse.middleDown) {
            orbit.panX = dragged(orbit.panX, dx, kPanPerPixel);
            orbit.panY = dragged(orbit.panY, -dy, kPanPerPixel);
            return;
        }
        if (mouse.leftDown) {
            orbit.yaw = dragged(orbit.yaw, -dx, kRotatePerPixel);
            orbit.pitch = dragged(orbit.pitch, dy, kRotatePerPixel);
        }
        if (mouse.rightDown) {
            orbit.distance = dragged(orbit.distance, dy, kZoomPerPixel);
        }
        return;
    }

    if (mouse.leftDown || mouse.middleDown || mouse.rightDown) {
        Vessel& v = world.vessel;
        v.pitch = dragged(v.pitch, -dy, kBowSteerPerPixel);
        v.heading = dragged(v.heading, -dx, kBowSteerPerPixel);
        moveVessel();
    }
}

void onWindowStatus(int state) {
    // A hidden or iconified window gets no more key releases: they go to
    // whatever has the keyboard now, so every held key would stay held.
    if (state != kWindowHidden) return;
    for (int i = 0; i < kHeldKeyBindingCount; ++i) world.controls.*kHeldKeyBindings[i].flag = 0;
}

void onMenu(int value) {
    // Unsigned, so that no menu value can overflow.
    const unsigned char key = static_cast<unsigned char>((48u + static_cast<unsigned>(value)) & 0xFFu);
    handleKeyDown(key);
    handleKeyUp(key);
}
