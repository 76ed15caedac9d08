#include "platform/file_mode.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>

// The C runtime opens the standard streams in text mode, which writes
// "\r\n" for "\n" and reads "\r\n" back as "\n".
void platformBinaryStdio() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

// No SIGPIPE here: a write to a closed pipe fails already.
void platformReportClosedPipes() {}
