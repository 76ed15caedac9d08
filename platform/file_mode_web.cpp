#include "platform/file_mode.h"

#include <emscripten.h>

#include <csignal>

// Node.js puts /dev/null, opened read-write, in place of a standard stream
// the process was started without, so a tool would read nothing and write
// into nothing where the Linux build finds the stream closed. Such a stream
// is closed again in the runtime's table: reading or writing it then fails
// as it does on Linux (and a shell's own "< /dev/null" opens it one way
// only, so it is left alone).
EM_JS(void, closeStreamsNodeReplaced, (), {
    if (typeof process !== 'object' || typeof require !== 'function') return;
    var fs = require('fs');
    var nullDevice;
    try {
        nullDevice = fs.statSync('/dev/null').rdev;
    } catch (e) {
        return;
    }
    for (var fd = 0; fd <= 1; fd++) {
        try {
            var flags = /flags:[^0-7]*([0-7]+)/.exec(fs.readFileSync('/proc/self/fdinfo/' + fd, 'utf8'));
            var readWrite = flags && (parseInt(flags[1], 8) & 3) === 2;
            if (readWrite && fs.fstatSync(fd).rdev === nullDevice && FS.getStream(fd)) {
                FS.closeStream(fd);
            }
        } catch (e) {
            // No /proc (not Linux): the streams stay as Node.js gives them.
        }
    }
});

void platformBinaryStdio() { closeStreamsNodeReplaced(); }

void platformReportClosedPipes() { std::signal(SIGPIPE, SIG_IGN); }
