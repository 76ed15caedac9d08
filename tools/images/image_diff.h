// Comparison of two rendered pictures with a tolerance that absorbs the
// rasteriser's rounding but not a wrong colour or a missing piece.
#pragma once

#include "tools/images/png_io.h"

// A pixel differs when any channel differs by more than this many counts
// from the pixel at the same place and from its eight neighbours in the
// other picture (looked at both ways), so edges a pixel apart still match.
constexpr int kDefaultChannelTolerance = 8;
// Pictures match when at most this share of their pixels differ. Small
// enough that the six lamp spheres missing (0.066% of a 640 x 480 frame)
// fail; a change of rasteriser moves edges by a pixel, which the
// neighbourhood above absorbs, but not where several edges meet.
constexpr double kDefaultDifferingShare = 0.0005;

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
