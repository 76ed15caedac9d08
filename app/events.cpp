/*
 * Carries one event through two stages, the recorder and then the work for its kind. Key, mouse,
 * menu and window-status events go on to the input handlers, while a reshape is worked here on the
 * shared program state. A display event leaves early, because its record depends on the outcome of
 * its work.
 */
#include "app/events.h"

#include "app/input.h"
#include "app/program_state.h"
#include "app/recorder.h"
#include "sim/display_pose.h"

void (*reshapeHook)(int width, int height) = nullptr;

void deliverEvent(const ReplayEvent& event) {
    const int* a = event.args;
    if (event.kind == ReplayEventKind::Display) {
        // The refresh runs first here, since its result tells recordFrame whether the pose
        // changed.
        recordFrame(refreshDisplayPose());
        return;
    }
    recordEvent(event.kind, a[0], a[1], a[2], a[3]);
    // The events carry no pointer position for keys: the handlers ignore it.
    switch (event.kind) {
        case ReplayEventKind::Keyboard:
            onKeyboard(static_cast<unsigned char>(a[0]), 0, 0);
            break;
        case ReplayEventKind::KeyboardUp:
            onKeyboardUp(static_cast<unsigned char>(a[0]), 0, 0);
            break;
        case ReplayEventKind::Special:
            onSpecial(a[0], 0, 0);
            break;
        case ReplayEventKind::SpecialUp:
            onSpecialUp(a[0], 0, 0);
            break;
        case ReplayEventKind::Mouse:
            onMouse(a[0], a[1], a[2], a[3]);
            break;
        case ReplayEventKind::Motion:
            onMotion(a[0], a[1]);
            break;
        case ReplayEventKind::Menu:
            onMenu(a[0]);
            break;
        case ReplayEventKind::WindowStatus:
            onWindowStatus(a[0]);
            break;
        case ReplayEventKind::Reshape:
            // The hook runs for a minimised window too, so it has to accept a height of 0.
            if (reshapeHook != nullptr) reshapeHook(a[0], a[1]);
            // A minimised window (height 0) keeps the size it had.
            if (a[1] != 0) program.window = {a[0], a[1]};
            break;
        // Never reached, as display events returned above; it keeps the switch complete.
        case ReplayEventKind::Display:
            break;
    }
}

// Packs the arguments by position; those a kind does not use stay 0 by default and are recorded as
// such.
void deliverEvent(ReplayEventKind kind, int a0, int a1, int a2, int a3) {
    ReplayEvent event;
    event.kind = kind;
    event.args[0] = a0;
    event.args[1] = a1;
    event.args[2] = a2;
    event.args[3] = a3;
    deliverEvent(event);
}
