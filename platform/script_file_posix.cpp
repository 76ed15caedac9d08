#include "platform/script_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Called only for modes that are not regular files, so what passes all three tests is reported as
// a device.
std::string kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "is a directory, not a script file";
    if (S_ISFIFO(mode)) return "is a FIFO, not a script file (give '-' to read standard input)";
    if (S_ISSOCK(mode)) return "is a socket, not a script file";
    return "is a device, not a script file";
}

}  // namespace

std::FILE* platformOpenRegularFile(const std::string& path, std::string& whyNot) {
    // Looked at before it is opened: where O_NONBLOCK is not passed on (the
    // web build's runtime), opening a FIFO would wait for a writer.
    struct stat named {};
    if (stat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode)) {
        whyNot = kindOf(named.st_mode);
        return nullptr;
    }
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        whyNot = std::string("cannot open the script: ") + std::strerror(errno);
        return nullptr;
    }
    struct stat info {};
    const bool known = fstat(fd, &info) == 0;
    if (!known || !S_ISREG(info.st_mode)) {
        whyNot = known ? kindOf(info.st_mode)
                       : std::string("cannot open the script: ") + std::strerror(errno);
        close(fd);
        return nullptr;
    }
    // A regular file never blocks; reads go back to the usual kind.
    const int flags = fcntl(fd, F_GETFL);
    std::FILE* file = flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 ? fdopen(fd, "rb")
                                                                                  : nullptr;
    if (file == nullptr) {
        whyNot = std::string("cannot open the script: ") + std::strerror(errno);
        close(fd);
    }
    return file;
}
