// A preloaded shim that counts the frames the program shows: it stands in
// for glXSwapBuffers, notes the time of every swap and passes the call on.
// THALASSOR_SWAP_LOG names the file it writes: the first swap's time as soon
// as it happens, and the totals when the process ends. Times are
// CLOCK_MONOTONIC nanoseconds, the clock the measuring scripts read too.

#include <dlfcn.h>
#include <time.h>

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

__attribute__((constructor)) void onLoad() { swapLog.loadedNs = nowNs(); }

__attribute__((destructor)) void onUnload() { writeLog("a", true); }

}  // namespace

// The running count, by name, so a measuring script can read it from the
// process's memory at any moment without stopping it.
extern "C" {
__attribute__((visibility("default"))) volatile std::uint64_t thalassorSwapCount = 0;
}

extern "C" void glXSwapBuffers(void* display, unsigned long drawable) {
    static SwapBuffers next = reinterpret_cast<SwapBuffers>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
    next(display, drawable);
    const std::uint64_t now = nowNs();
    if (swapLog.swaps == 0) {
        swapLog.firstNs = now;
        writeLog("w", false);  // at once, so a watcher sees the first frame arrive
    }
    swapLog.lastNs = now;
    ++swapLog.swaps;
    thalassorSwapCount = swapLog.swaps;
}
