// Whether a path names an existing directory, for the tools' checks of
// where they read and write.
#pragma once

#include <sys/stat.h>

#include <string>

inline bool isDirectory(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}
