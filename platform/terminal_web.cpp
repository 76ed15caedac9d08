#include "platform/terminal.h"

#include <emscripten.h>

// The runtime calls every standard stream a terminal; Node.js knows.
EM_JS(int, nodeStdinIsTerminal, (), {
    if (typeof process !== 'object' || typeof require !== 'function') return 0;
    return require('tty').isatty(0) ? 1 : 0;
});

bool platformStdinIsTerminal() { return nodeStdinIsTerminal() != 0; }

const char* platformEndOfInputKeys() { return "Ctrl-D at the start of a line"; }
