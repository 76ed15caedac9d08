// A preloaded shim that counts the frames the program shows: it stands in
// for glXSwapBuffers (and eglSwapBuffers), notes the time of every swap and passes the call on.
// THALASSOR_SWAP_LOG names the file it writes: the first swap's time as soon
// as it happens, and the totals when the process ends. Times are
// CLOCK_MONOTONIC nanoseconds, the clock the measuring scripts read too.
// THALASSOR_SWAP_COUNT names a file that holds the running count as an
// 8-byte integer, mapped into memory, so a test can tell when frames have
// been shown without any cost to the program but a store per frame.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

using SwapBuffers = void (*)(void*, unsigned long);

struct SwapLog {
    std::uint64_t loadedNs = 0;
    std::uint64_t swaps = 0;
    std::uint64_t firstNs = 0;
    std::uint64_t lastNs = 0;
};

SwapLog swapLog;
volatile std::uint64_t* sharedCount = nullptr;

void mapSharedCount() {
    const char* path = std::getenv("THALASSOR_SWAP_COUNT");
    if (path == nullptr) return;
    const int fd = open(path, O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return;
    if (ftruncate(fd, sizeof(std::uint64_t)) == 0) {
        void* map = mmap(nullptr, sizeof(std::uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (map != MAP_FAILED) sharedCount = static_cast<volatile std::uint64_t*>(map);
    }
    close(fd);  // the mapping stays
}

std::uint64_t nowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::uint64_t>(t.tv_sec) * 1000000000u + static_cast<std::uint64_t>(t.tv_nsec);
}

void writeLog(const char* mode, bool totals) {
    const char* path = std::getenv("THALASSOR_SWAP_LOG");
    if (path == nullptr) return;
    std::FILE* f = std::fopen(path, mode);
    if (f == nullptr) return;
    if (totals) {
        std::fprintf(f, "loaded_ns %llu\nswaps %llu\nlast_swap_ns %llu\n",
                     static_cast<unsigned long long>(swapLog.loadedNs),
                     static_cast<unsigned long long>(swapLog.swaps),
                     static_cast<unsigned long long>(swapLog.lastNs));
    } else {
        std::fprintf(f, "first_swap_ns %llu\n", static_cast<unsigned long long>(swapLog.firstNs));
    }
    std::fclose(f);
}

__attribute__((constructor)) void onLoad() {
    swapLog.loadedNs = nowNs();
    mapSharedCount();
}

__attribute__((destructor)) void onUnload() { writeLog("a", true); }

}  // namespace

// The running count, by name, so a measuring script can read it from the
// process's memory at any moment without stopping it.
extern "C" {
__attribute__((visibility("default"))) volatile std::uint64_t thalassorSwapCount = 0;
}

namespace {

void countSwap() {
    const std::uint64_t now = nowNs();
    if (swapLog.swaps == 0) {
        swapLog.firstNs = now;
        writeLog("w", false);  // at once, so a watcher sees the first frame arrive
    }
    swapLog.lastNs = now;
    ++swapLog.swaps;
    thalassorSwapCount = swapLog.swaps;
    if (sharedCount != nullptr) *sharedCount = swapLog.swaps;
}

}  // namespace

extern "C" void glXSwapBuffers(void* display, unsigned long drawable) {
    static SwapBuffers next = reinterpret_cast<SwapBuffers>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
    next(display, drawable);
    countSwap();
}

// The screensaver of an ES2 build shows its frames through EGL.
extern "C" unsigned eglSwapBuffers(void* display, void* surface) {
    using EglSwapBuffers = unsigned (*)(void*, void*);
    static EglSwapBuffers next = reinterpret_cast<EglSwapBuffers>(dlsym(RTLD_NEXT, "eglSwapBuffers"));
    const unsigned shown = next(display, surface);
    countSwap();
    return shown;
}
