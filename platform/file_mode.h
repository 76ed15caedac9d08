// Standard input, output and error as byte streams: what a tool writes is
// the same bytes on every platform (no carriage return put before each line
// end), so its output compares byte for byte across platforms.
// One implementation file per platform.
#pragma once

void platformBinaryStdio();

// A write to a closed pipe (a reader that has gone, as `| head` does) fails
// with an error the tool reports, instead of ending the process silently by
// a signal.
void platformReportClosedPipes();
