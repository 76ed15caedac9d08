#include "platform/file_mode.h"

// Streams are bytes already.
void platformBinaryStdio() {}
