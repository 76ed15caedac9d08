// The recording's file, written straight to the system: nothing is held in
// a buffer, so a piece that failed to go out cannot reach the file later.
// One implementation file per platform.
#pragma once

#include <cstddef>
#include <string>

// Creates path, a new regular file, for writing. Whatever is there already
// is refused and left as it is: a file (an earlier recording), a symbolic
// link, a FIFO (with no reader, opening one would wait for ever) or a
// device. The file's descriptor, or -1 with the reason in error.
int platformOpenRecordFile(const char* path, std::string& error);

// Writes all length bytes; false with the reason in error when the system
// takes fewer.
bool platformWriteRecordFile(int file, const char* data, std::size_t length, std::string& error);

// Closes the file; false with the reason in error when the close fails.
bool platformCloseRecordFile(int file, std::string& error);
