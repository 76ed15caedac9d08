/*
 * Maps keys to the control flags they hold down, by a linear search of one table that the press,
 * release and window-hidden handlers share. Special keys must go through specialKeyCode first to
 * match their entries.
 */
#include "app/key_bindings.h"

// Two keys may drive one flag, as w and f do; a flag is not a count, so releasing either key
// clears it. Each key should appear once, since the search stops at its first entry.
const HeldKeyBinding kHeldKeyBindings[] = {
    {keys::kUpArrow, &ControlFlags::pitchDown},
    {keys::kDownArrow, &ControlFlags::pitchUp},
    {keys::kLeftArrow, &ControlFlags::turnLeft},
    {keys::kRightArrow, &ControlFlags::turnRight},
    {keys::kForward, &ControlFlags::moveForward},
    {keys::kForwardAlt, &ControlFlags::moveForward},
    {keys::kBack, &ControlFlags::moveBack},
    {keys::kBackAlt, &ControlFlags::moveBack},
    {keys::kStrafeLeft, &ControlFlags::strafeLeft},
    {keys::kStrafeRight, &ControlFlags::strafeRight},
    {keys::kRollLeft, &ControlFlags::rollLeft},
    {keys::kRollRight, &ControlFlags::rollRight},
    {keys::kRise, &ControlFlags::rise},
    {keys::kRiseAlt, &ControlFlags::rise},
    {keys::kSink, &ControlFlags::sink},
    {keys::kSinkAlt, &ControlFlags::sink},
    {keys::kPeriscopeUp, &ControlFlags::periscopeUp},
    {keys::kPeriscopeDown, &ControlFlags::periscopeDown},
    {keys::kPeriscopeTurnPos, &ControlFlags::periscopeTurnPos},
    {keys::kPeriscopeTurnNeg, &ControlFlags::periscopeTurnNeg},
};

// Counted here because the header declares the array without a size.
const int kHeldKeyBindingCount = static_cast<int>(sizeof kHeldKeyBindings / sizeof kHeldKeyBindings[0]);

int ControlFlags::*heldFlagForKey(unsigned char key) {
    for (const HeldKeyBinding& binding : kHeldKeyBindings) {
        if (binding.key == key) return binding.flag;
    }
    // Callers must test for null before applying the result to a ControlFlags object.
    return nullptr;
}

unsigned char specialKeyCode(int key) {
    // In unsigned arithmetic, so no key number can overflow; only the low
    // 8 bits are kept either way.
    const unsigned k = static_cast<unsigned>(key);
    // Special key 100 becomes 164 and 103 becomes 167, the arrow codes; 1 becomes 129.
    const unsigned code = key < 100 ? k + 128u : k + 64u;
    return static_cast<unsigned char>(code & 0xFFu);
}
