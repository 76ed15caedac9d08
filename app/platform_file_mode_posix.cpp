#include "app/platform_file_mode.h"

// Streams are bytes already.
void platformBinaryStdio() {}
