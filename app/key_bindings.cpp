#include "app/key_bindings.h"

const HeldKeyBinding kHeldKeyBindings[] = {
    {keys::kUpArrow, &ControlFlags::pitchDown},
    {keys::kDownArrow, &ControlFlags::pitchUp},
    {keys::kLeftArrow, &ControlFlags::turnLeft},
    {keys::kRightArrow, &ControlFlags::turnRight},
    {'w', &ControlFlags::moveForward},
    {'f', &ControlFlags::moveForward},
    {'s', &ControlFlags::moveBack},
    {'j', &ControlFlags::moveBack},
    {'a', &ControlFlags::strafeLeft},
    {'d', &ControlFlags::strafeRight},
    {'q', &ControlFlags::rollLeft},
    {'e', &ControlFlags::rollRight},
    {'r', &ControlFlags::rise},
    {'z', &ControlFlags::rise},
    {'c', &ControlFlags::sink},
    {'x', &ControlFlags::sink},
    {'t', &ControlFlags::periscopeUp},
    {'g', &ControlFlags::periscopeDown},
    {'y', &ControlFlags::periscopeTurnPos},
    {'u', &ControlFlags::periscopeTurnNeg},
};

const int kHeldKeyBindingCount = static_cast<int>(sizeof kHeldKeyBindings / sizeof kHeldKeyBindings[0]);

int ControlFlags::*heldFlagForKey(unsigned char key) {
    for (const HeldKeyBinding& binding : kHeldKeyBindings) {
        if (binding.key == key) return binding.flag;
    }
    return nullptr;
}

unsigned char specialKeyCode(int key) {
    // In unsigned arithmetic, so no key number can overflow; only the low
    // 8 bits are kept either way.
    const unsigned k = static_cast<unsigned>(key);
    const unsigned code = key < 100 ? k + 128u : k + 64u;
    return static_cast<unsigned char>(code & 0xFFu);
}
