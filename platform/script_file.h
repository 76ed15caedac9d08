// Opening a script for reading. A FIFO or a device named as a script would
// block the opening or the reading, or never end, so only a regular file is
// opened, and the opening does not wait. One implementation file per
// platform.
#pragma once

#include <cstdio>
#include <string>

// The regular file at path, open for reading in binary; nullptr with the
// reason, as a message's end, when it is none or cannot be opened.
std::FILE* platformOpenRegularFile(const std::string& path, std::string& whyNot);
