// One fuzz input for the texture loader: the bytes become the whole texture
// file, which is loaded as texture 101 at 256 x 256 on the current context.
// Shared by the fuzzer and its regression test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr int kFuzzTextureName = 101;
constexpr int kFuzzTextureSide = 256;
constexpr std::size_t kFuzzTextureBytes = 256u * 256u * 4u;  // 262,144

// Writes the bytes to `path`, loads it, and checks that the loader reports 1
// and that level 0 holds the file's first 262,144 bytes with a zero tail
// where the file is shorter. Returns what went wrong, or "" when all held.
std::string loadTextureFromBytes(const std::uint8_t* data, std::size_t size,
                                 const std::string& path);
