// Sends standard output (or another stream, such as standard error) to a
// temporary file for the life of the object, so a test can read back exactly
// the bytes that were written.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

class StdoutCapture {
public:
    explicit StdoutCapture(std::FILE* stream = stdout) : stream_(stream) {
        std::fflush(stream_);
        file_ = std::tmpfile();
        saved_ = dup(fileno(stream_));
        dup2(fileno(file_), fileno(stream_));
    }
    ~StdoutCapture() {
        restore();
        std::fclose(file_);
    }
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;

    // Everything written so far.
    std::string text() {
        std::fflush(stream_);
        std::string out;
        std::rewind(file_);
        char chunk[4096];
        std::size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, file_)) > 0) out.append(chunk, n);
        return out;
    }

private:
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stream_);
        dup2(saved_, fileno(stream_));
        close(saved_);
        saved_ = -1;
    }
    std::FILE* stream_ = stdout;
    std::FILE* file_ = nullptr;
    int saved_ = -1;
};
