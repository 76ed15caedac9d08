/*
 * Asks isatty about descriptor 0, where 1 means a terminal.
 */
#include "platform/terminal.h"

#include <unistd.h>

bool platformStdinIsTerminal() { return isatty(STDIN_FILENO) == 1; }

const char* platformEndOfInputKeys() { return "Ctrl-D at the start of a line"; }
