// The tools' --version: the project's version as the build gives it (the
// project version in the top CMakeLists.txt, its one home).
#pragma once

#include <cstdio>

#ifndef THALASSOR_VERSION
#error "THALASSOR_VERSION comes from the build (tools/CMakeLists.txt)"
#endif

// Prints "TOOL VERSION" on standard output; main's exit status, as for --help.
inline int printVersion(const char* tool) {
    std::printf("%s %s\n", tool, THALASSOR_VERSION);
    return 0;
}
