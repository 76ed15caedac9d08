/*
 * Compares two RGBA pictures strictly place by place, with no allowance for moved edges.
 * compareImages gathers counts into an ImageDiff and imagesMatch turns them into a verdict.
 * diffPicture runs the same channel test again, so for equal-sized pictures and one tolerance its
 * red pixels are the ones compareImages counted.
 */
#include "tools/image_diff.h"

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

}  // namespace

ImageDiff compareImages(const RgbaImage& a, const RgbaImage& b, int channelTolerance) {
    ImageDiff diff;
    diff.total = static_cast<long long>(a.width) * a.height;
    // The two checks on the vectors tie the buffers to the dimensions: the loop below runs to
    // width * height and would index past the end of a shorter one.
    diff.sameSize = a.width == b.width && a.height == b.height &&
                    a.pixels.size() == b.pixels.size() &&
                    a.pixels.size() == static_cast<std::size_t>(diff.total) * 4;
    if (!diff.sameSize) return diff;
    for (long long i = 0; i < diff.total; ++i) {
        const int d = largestChannelDelta(&a.pixels[i * 4], &b.pixels[i * 4]);
        if (d > diff.largestDelta) diff.largestDelta = d;
        if (d > channelTolerance) ++diff.differing;
    }
    return diff;
}

bool imagesMatch(const ImageDiff& diff, double differingShare) {
    return diff.sameSize && diff.differing <= differingShare * diff.total;
}

RgbaImage diffPicture(const RgbaImage& expected, const RgbaImage& actual, int channelTolerance) {
    RgbaImage out = expected;
    if (actual.pixels.size() != expected.pixels.size()) return out;
    for (std::size_t i = 0; i < out.pixels.size(); i += 4) {
        const bool differs =
            largestChannelDelta(&expected.pixels[i], &actual.pixels[i]) > channelTolerance;
        for (int c = 0; c < 3; ++c) {
            out.pixels[i + c] = differs ? (c == 0 ? 255 : 0) : expected.pixels[i + c] / 3;
        }
        out.pixels[i + 3] = 255;
    }
    return out;
}
