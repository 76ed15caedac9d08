// Reads a video file back through FFmpeg's libraries, as a player would:
// container, codec, size, frame rate, and every frame decoded.
#pragma once

#include <string>
#include <vector>

#include "tools/images/png_io.h"

struct ProbedVideo {
    std::string container;  // libavformat's name of the container, e.g. "gif"
    std::string codec;      // the decoder's name, e.g. "h264"
    std::string pixelFormat;
    int width = 0;
    int height = 0;
    int rateNum = 0;        // frames per second as the stream states it
    int rateDen = 1;
    int frames = 0;         // frames decoded
    std::vector<double> seconds;    // presentation time of each frame
    std::vector<double> durations;  // how long each frame is shown, as its packet states it
    std::vector<RgbaImage> pictures;  // the decoded frames asked for, as opaque RGBA
};

// Decodes the whole file; keeps the pictures of the frame numbers in keep.
// False with a message when the file cannot be opened or decoded.
bool probeVideo(const std::string& path, const std::vector<int>& keep, ProbedVideo& out,
                std::string& error);
