/*
 * Moves the whole process with chdir; error is written only on failure.
 */
#include "platform/directory.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

bool changeDirectory(const char* path, std::string& error) {
    if (chdir(path) == 0) return true;
    error = std::strerror(errno);
    return false;
}
