// libFuzzer target: arbitrary file contents as a texture file, loaded on a
// headless context. A load that reports failure, or texels that differ from
// the file, abort, so the fuzzer keeps the input.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/texture_input.h"
#include "platform/egl/offscreen_context.h"

namespace {

OffscreenContext context;
std::string texturePath;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string error;
    if (!createOffscreenContext(64, 64, context, error)) {
        std::fprintf(stderr, "texture fuzzer: no offscreen context: %s\n", error.c_str());
        std::exit(2);
    }
    char name[] = "/tmp/thalassor-texture-fuzz-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) {
        std::fprintf(stderr, "texture fuzzer: cannot make a temporary file in /tmp\n");
        std::exit(2);
    }
    close(fd);
    texturePath = name;
    // The file is rewritten for every input and goes when the run ends. The
    // context is left to the process's end: destroying it unloads the driver,
    // and the leak check at exit could then not name the driver's frames.
    std::atexit([] { std::remove(texturePath.c_str()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string problem = loadTextureFromBytes(data, size, texturePath);
    if (!problem.empty()) {
        std::fprintf(stderr, "texture load failed: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
