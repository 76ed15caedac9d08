// The kinds of event a window delivers, and a frame: what the program's one
// event path takes and what the replay format records, one line each. They
// sit here, below the format, because the window's interface speaks in them.
#pragma once

enum class ReplayEventKind {
    Keyboard,
    KeyboardUp,
    Special,
    SpecialUp,
    Mouse,
    Motion,
    Menu,
    WindowStatus,
    Reshape,  // the window's new client size; only rendering uses it
    Display,  // a frame whose drawing refreshed the displayed vessel pose
};
