#include "platform/record_file.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace {

constexpr const char* kNotARegularFile = "not a regular file";
constexpr const char* kExists = "the file exists, and a recording never replaces one";

}  // namespace

// Only a new file is recorded to: an earlier recording is never lost.
// What is there already is named first; _O_EXCL (the system's CREATE_NEW)
// refuses anything made since, so nothing is ever emptied. A device name
// (NUL, CON) opens as a device, which the check after the opening refuses.
int platformOpenRecordFile(const char* path, std::string& error) {
    struct _stat64 named {};
    if (_stat64(path, &named) == 0) {
        error = (named.st_mode & _S_IFMT) == _S_IFREG ? kExists : kNotARegularFile;
        return -1;
    }
    const int fd = _open(path, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                         _S_IREAD | _S_IWRITE);
    if (fd < 0) {
        error = errno == EEXIST ? kExists : std::strerror(errno);
        return -1;
    }
    struct _stat64 opened {};
    if (_fstat64(fd, &opened) != 0 || (opened.st_mode & _S_IFMT) != _S_IFREG) {
        error = kNotARegularFile;
        _close(fd);
        return -1;
    }
    return fd;
}

bool platformWriteRecordFile(int file, const char* data, std::size_t length, std::string& error) {
    while (length > 0) {
        const unsigned int piece = length > INT_MAX ? INT_MAX : static_cast<unsigned int>(length);
        const int written = _write(file, data, piece);
        if (written < 0) {
            error = std::strerror(errno);
            return false;
        }
        if (written == 0) {  // a full disk: no loop without progress
            error = std::strerror(ENOSPC);
            return false;
        }
        data += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

bool platformCloseRecordFile(int file, std::string& error) {
    if (_close(file) == 0) return true;
    error = std::strerror(errno);
    return false;
}
