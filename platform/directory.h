// The working directory, which the texture loads read from. One
// implementation file per platform.
#pragma once

#include <string>

// Makes path the working directory; false with the reason in error.
bool changeDirectory(const char* path, std::string& error);
