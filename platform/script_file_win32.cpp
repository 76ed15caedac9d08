#include "platform/script_file.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstring>

std::FILE* platformOpenRegularFile(const std::string& path, std::string& whyNot) {
    // The C runtime refuses to open a directory at all, so it is told first.
    struct _stat64 info {};
    if (_stat64(path.c_str(), &info) == 0 && (info.st_mode & _S_IFMT) == _S_IFDIR) {
        whyNot = "is a directory, not a script file";
        return nullptr;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        whyNot = std::string("cannot open the script: ") + std::strerror(errno);
        return nullptr;
    }
    // A device name (NUL, CON) or a pipe opens as a character device or a pipe.
    if (_fstat64(_fileno(file), &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG) {
        whyNot = "is not a regular file (a device or a pipe?), not a script file";
        std::fclose(file);
        return nullptr;
    }
    return file;
}
