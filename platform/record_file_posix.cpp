#include "platform/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr const char* kNotARegularFile = "not a regular file";

}  // namespace

int platformOpenRecordFile(const char* path, std::string& error) {
    // A FIFO is refused by name before it is opened; the check on the open
    // file covers one swapped in between.
    struct stat named {};
    if (stat(path, &named) == 0 && !S_ISREG(named.st_mode)) {
        error = kNotARegularFile;
        return -1;
    }
    // No O_TRUNC: nothing is emptied before it is known to be a file.
    const int fd = open(path, O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = std::strerror(errno);
        return -1;
    }
    struct stat opened {};
    if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        error = kNotARegularFile;
        close(fd);
        return -1;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 || ftruncate(fd, 0) != 0) {
        error = std::strerror(errno);
        close(fd);
        return -1;
    }
    return fd;
}

bool platformWriteRecordFile(int file, const char* data, std::size_t length, std::string& error) {
    while (length > 0) {
        const ssize_t written = write(file, data, length);
        if (written < 0) {
            if (errno == EINTR) continue;
            error = std::strerror(errno);
            return false;
        }
        if (written == 0) {  // never for a file with room; no loop without progress
            error = "nothing was written";
            return false;
        }
        data += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

bool platformCloseRecordFile(int file, std::string& error) {
    if (close(file) == 0) return true;
    error = std::strerror(errno);
    return false;
}
