/*
 * Compares two RGBA pictures while forgiving edges that moved by a pixel. compareImages and
 * diffPicture both pass sameShape before they index the buffers, and both leave the verdict on a
 * pixel to pixelDiffers, so for one tolerance the counted pixels and the red ones agree.
 * imagesMatch then weighs the count against the allowed share.
 */
#include "tools/images/image_diff.h"

#include <cstdlib>

namespace {

int largestChannelDelta(const std::uint8_t* a, const std::uint8_t* b) {
    int largest = 0;
    for (int c = 0; c < 4; ++c) {
        const int d = std::abs(int(a[c]) - int(b[c]));
        if (d > largest) largest = d;
    }
    return largest;
}

// True when some pixel of `other` at most one pixel away from (x, y) is
// within the tolerance of `image` at (x, y): a rasteriser that samples a
// little differently moves edges by a pixel, and that is not a fault.
bool hasNearMatch(const RgbaImage& image, const RgbaImage& other, int x, int y,
                  int channelTolerance) {
    const std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4];
    for (int dy = -1; dy <= 1; ++dy) {
        const int qy = y + dy;
        if (qy < 0 || qy >= other.height) continue;
        for (int dx = -1; dx <= 1; ++dx) {
            const int qx = x + dx;
            if (qx < 0 || qx >= other.width) continue;
            const std::uint8_t* q = &other.pixels[(static_cast<std::size_t>(qy) * other.width + qx) * 4];
            if (largestChannelDelta(p, q) <= channelTolerance) return true;
        }
    }
    return false;
}

// Both directions are needed. Take a red dot on black in a that b lacks: b's black pixel finds
// black beside the dot in a, but a's red pixel finds nothing close in b. Asking one way would miss
// either lost or added details.
bool pixelDiffers(const RgbaImage& a, const RgbaImage& b, int x, int y, int channelTolerance) {
    return !hasNearMatch(a, b, x, y, channelTolerance) || !hasNearMatch(b, a, x, y, channelTolerance);
}

bool sameShape(const RgbaImage& a, const RgbaImage& b) {
    return a.width == b.width && a.height == b.height && a.pixels.size() == b.pixels.size() &&
           a.pixels.size() == static_cast<std::size_t>(a.width) * a.height * 4;
}

}  // namespace

ImageDiff compareImages(const RgbaImage& a, const RgbaImage& b, int channelTolerance) {
    ImageDiff diff;
    diff.total = static_cast<long long>(a.width) * a.height;
    diff.sameSize = sameShape(a, b);
    if (!diff.sameSize) return diff;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * a.width + x) * 4;
            const int d = largestChannelDelta(&a.pixels[i], &b.pixels[i]);
            if (d > diff.largestDelta) diff.largestDelta = d;
            // A shortcut that changes no result: the pixel at the same place is among the
            // candidates in both directions, so pixelDiffers would return false too.
            if (d <= channelTolerance) continue;
            if (pixelDiffers(a, b, x, y, channelTolerance)) ++diff.differing;
        }
    }
    return diff;
}

bool imagesMatch(const ImageDiff& diff, double differingShare) {
    // At 640 x 480 and a share of 0.0005 the limit is 153.6, so 153 differing pixels match and 154
    // do not.
    return diff.sameSize && diff.differing <= differingShare * diff.total;
}

RgbaImage diffPicture(const RgbaImage& expected, const RgbaImage& actual, int channelTolerance) {
    RgbaImage out = expected;
    if (!sameShape(expected, actual)) return out;
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            std::uint8_t* p = &out.pixels[(static_cast<std::size_t>(y) * out.width + x) * 4];
            // Looks at expected, not at out, whose earlier neighbours have already been dimmed or
            // painted red.
            const bool differs = pixelDiffers(expected, actual, x, y, channelTolerance);
            for (int c = 0; c < 3; ++c) p[c] = differs ? (c == 0 ? 255 : 0) : p[c] / 3;
            p[3] = 255;
        }
    }
    return out;
}
