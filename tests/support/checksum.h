// FNV-1a over bytes: pins a large result (a picture, a height grid) in one
// number, so a test fails when any byte of it changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

inline std::uint64_t fnv1a64(const void* data, std::size_t bytes) {
    std::uint64_t hash = 0xcbf29ce484222325u;
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < bytes; ++i) {
        hash ^= p[i];
        hash *= 0x100000001b3u;
    }
    return hash;
}

// The checksum as written in the tests, for a failure message.
inline std::string checksumText(std::uint64_t hash) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(hash));
    return text;
}
