// Comparison of two rendered pictures with a tolerance that absorbs the
// rasteriser's rounding but not a wrong colour or a missing piece.
#pragma once

#include "tools/png_io.h"

// A pixel differs when any channel differs by more than this many counts.
constexpr int kDefaultChannelTolerance = 8;
// Pictures match when at most this share of their pixels differ.
constexpr double kDefaultDifferingShare = 0.005;

struct ImageDiff {
    bool sameSize = false;
    long long differing = 0;  // pixels beyond the channel tolerance
    long long total = 0;
    int largestDelta = 0;     // largest channel difference anywhere
};

ImageDiff compareImages(const RgbaImage& a, const RgbaImage& b, int channelTolerance);

bool imagesMatch(const ImageDiff& diff, double differingShare);

// Picture of where two same-sized pictures differ: the expected picture
// dimmed, with the differing pixels in full red.
RgbaImage diffPicture(const RgbaImage& expected, const RgbaImage& actual, int channelTolerance);
