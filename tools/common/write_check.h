// Whether a tool can write a file at a path, checked before a long run so
// that it does not end in a lost picture or video.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "tools/common/is_directory.h"

// The directory a file of this path goes in ("." for a bare name).
inline std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// False with a message naming the path when its directory is missing, the
// path is a directory, or the system refuses to write the file that is
// there or to create one in the directory, for the reason errno gives (no
// permission, a read-only file system).
inline bool checkCanWrite(const std::string& path, std::string& error) {
    const std::string dir = directoryOf(path);
    if (!isDirectory(dir)) {
        error = "cannot write '" + path + "': no directory '" + dir + "'";
        return false;
    }
    if (isDirectory(path)) {
        error = "cannot write '" + path + "': it is a directory";
        return false;
    }
    if (access(path.c_str(), F_OK) == 0) {
        if (access(path.c_str(), W_OK) == 0) return true;
        error = "cannot write '" + path + "': " + std::strerror(errno);
        return false;
    }
    if (access(dir.c_str(), W_OK) == 0) return true;
    error = "cannot write '" + path + "': cannot create a file in '" + dir + "' (" + std::strerror(errno) + ")";
    return false;
}
