/*
 * Moves the whole process; a failure gives GetLastError's number, without message text.
 */
#include "platform/directory.h"

#include <windows.h>

bool changeDirectory(const char* path, std::string& error) {
    if (SetCurrentDirectoryA(path) != 0) return true;
    error = "system error " + std::to_string(GetLastError());
    return false;
}
