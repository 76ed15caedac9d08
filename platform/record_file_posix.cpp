#include "platform/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr const char* kNotARegularFile = "not a regular file";
constexpr const char* kExists = "the file exists, and a recording never replaces one";
constexpr const char* kSymbolicLink =
    "a symbolic link, and a recording is never written through one";

}  // namespace

int platformOpenRecordFile(const char* path, std::string& error) {
    // What is there already is named before anything is opened: a FIFO is
    // refused rather than waited on, a file or a link rather than emptied.
    struct stat named {};
    if (lstat(path, &named) == 0) {
        error = S_ISLNK(named.st_mode) ? kSymbolicLink
                : S_ISREG(named.st_mode) ? kExists
                                         : kNotARegularFile;
        return -1;
    }
    // Made here or not at all: anything swapped in since is refused by the
    // open itself, a link included, so an earlier recording is never lost.
    const int fd =
        open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = errno == EEXIST ? kExists : std::strerror(errno);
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
