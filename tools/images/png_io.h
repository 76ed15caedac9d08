// PNG files of 8-bit RGBA pictures, rows from the top down, through libpng.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 4 bytes, top row first
};

// Writes an opaque picture (every alpha 255) as RGB, any other as RGBA. On
// failure returns false with a message naming the file and the cause.
bool writePng(const std::string& path, const RgbaImage& image, std::string& error);

// Reads any PNG, converted to 8-bit RGBA. On failure the message names the
// file and says what it is: missing, a directory, empty, not a PNG, a
// truncated PNG or damaged data.
bool readPng(const std::string& path, RgbaImage& image, std::string& error);
