/*
 * Asks the C runtime about stdin; any nonzero _isatty answer means yes.
 */
#include "platform/terminal.h"

#include <io.h>
#include <stdio.h>

bool platformStdinIsTerminal() { return _isatty(_fileno(stdin)) != 0; }

const char* platformEndOfInputKeys() { return "Ctrl-Z and Enter at the start of a line"; }
