#include "platform/file_mode.h"

#include <csignal>

// Streams are bytes already.
void platformBinaryStdio() {}

void platformReportClosedPipes() { std::signal(SIGPIPE, SIG_IGN); }
