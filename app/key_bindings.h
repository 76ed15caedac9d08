// The keyboard's bindings on the 8-bit key-code space: character codes as
// delivered, special keys moved above them (arrows at 164 to 167).
#pragma once

#include "sim/world.h"

namespace keys {
constexpr unsigned char kBackspace = 8;
constexpr unsigned char kTab = 9;
constexpr unsigned char kEnter = 13;
constexpr unsigned char kEsc = 27;
constexpr unsigned char kSpace = 32;
constexpr unsigned char kQuit = '0';
constexpr unsigned char kOrbitView = '1';
constexpr unsigned char kBowView = '2';
constexpr unsigned char kLeftArrow = 164;
constexpr unsigned char kUpArrow = 165;
constexpr unsigned char kRightArrow = 166;
constexpr unsigned char kDownArrow = 167;
constexpr unsigned char kForward = 'w';
constexpr unsigned char kForwardAlt = 'f';
constexpr unsigned char kBack = 's';
constexpr unsigned char kBackAlt = 'j';
constexpr unsigned char kStrafeLeft = 'a';
constexpr unsigned char kStrafeRight = 'd';
constexpr unsigned char kRollLeft = 'q';
constexpr unsigned char kRollRight = 'e';
constexpr unsigned char kRise = 'r';
constexpr unsigned char kRiseAlt = 'z';
constexpr unsigned char kSink = 'c';
constexpr unsigned char kSinkAlt = 'x';
constexpr unsigned char kPeriscopeUp = 't';
constexpr unsigned char kPeriscopeDown = 'g';
constexpr unsigned char kPeriscopeTurnPos = 'y';
constexpr unsigned char kPeriscopeTurnNeg = 'u';
}  // namespace keys

// A key held down sets its flag, its release clears it.
struct HeldKeyBinding {
    unsigned char key;
    int ControlFlags::*flag;
};

extern const HeldKeyBinding kHeldKeyBindings[];
extern const int kHeldKeyBindingCount;

// The held flag a key drives, or null when it drives none.
int ControlFlags::*heldFlagForKey(unsigned char key);

// Toolkit special-key number to key code: k + 128 below 100, else k + 64,
// kept to 8 bits.
unsigned char specialKeyCode(int key);
