/*
 * Answers questions about the video formats by looking them up in kVideoFormats: which one a file
 * name means, and which frame sizes and rates it can store. Most functions find the row first and
 * then apply its rules. The size and rate checks set the error text only when they refuse.
 */
#include "tools/render/video_formats.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace {

// A frame, in units of a track timescale.
std::int64_t frameSteps(VideoFrameRate rate, std::int64_t timescale) {
    // The division is exact for the callers here, which pass rate.num or a doubling of it: at 50/3
    // frames a second and timescale 12800, a frame is 3 * 12800 / 50 = 768 units.
    return rate.den * timescale / rate.num;
}

}  // namespace

const VideoFormatRow& videoFormatRow(VideoFormat format) {
    for (const VideoFormatRow& row : kVideoFormats) {
        if (row.format == format) return row;
    }
    // A value without a row gets the first one, so callers can use the reference unchecked.
    return kVideoFormats[0];
}

std::string joinedList(const std::vector<std::string>& items, const char* lastJoin) {
    std::string list;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) list += i + 1 < items.size() ? ", " : std::string(" ") + lastJoin + " ";
        list += items[i];
    }
    return list;
}

std::string videoExtensionList(const char* lastJoin) {
    std::vector<std::string> extensions;
    for (const VideoFormatRow& row : kVideoFormats) extensions.push_back(row.extension);
    return joinedList(extensions, lastJoin);
}

bool videoFormatForPath(const std::string& path, VideoFormat& format) {
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('/');
    // A dot before the last slash belongs to a directory, as in "clips.v2/out", and gives no
    // extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    std::string extension = path.substr(dot);
    // tolower is undefined for negative values other than EOF, hence the unsigned char.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const VideoFormatRow& row : kVideoFormats) {
        if (extension == row.extension) {
            format = row.format;
            return true;
        }
    }
    return false;
}

bool checkVideoFrameSize(VideoFormat format, int width, int height, std::string& error) {
    const VideoFormatRow& row = videoFormatRow(format);
    if (row.size == VideoSizeRule::EvenSides && (width % 2 != 0 || height % 2 != 0)) {
        error = std::string(row.aVideo) + " needs an even width and height, not " + std::to_string(width) +
                "x" + std::to_string(height);
        return false;
    }
    return true;
}

void fitVideoFrameSize(VideoFormat format, int& width, int& height) {
    if (videoFormatRow(format).size != VideoSizeRule::EvenSides) return;
    // Clearing the lowest bit turns 641 into 640 but 1 into 0, which max raises to 2.
    width = std::max(2, width & ~1);
    height = std::max(2, height & ~1);
}

bool checkVideoFrameRate(VideoFormat format, VideoFrameRate rate, std::string& error) {
    const VideoFormatRow& row = videoFormatRow(format);
    // Timed in ticks, the coarsest exact unit, a frame still takes this many.
    if (row.track.option != nullptr && frameSteps(rate, rate.num) >= row.track.stepLimit) {
        error = std::string(row.aVideo) + " holds frames at most " + std::to_string(row.track.stepLimit - 1) +
                " ticks apart, not " + std::to_string(rate.den);
        return false;
    }
    return true;
}

std::int64_t videoTrackTimescale(const VideoFormatRow& row, VideoFrameRate rate) {
    if (row.track.option == nullptr) return 0;
    // Needs a positive rate.num, or the doubling never reaches the floor. For .mp4, 50 doubles to
    // 12800; a step of 8388608 ticks would then be 2147483648 units, past the limit, so 50 is
    // returned.
    std::int64_t timescale = rate.num;
    while (timescale < row.track.floor) timescale *= 2;
    // Too long a step for the container's own: the frame rate's numerator
    // (ticks), the coarsest that is exact.
    return frameSteps(rate, timescale) < row.track.stepLimit ? 0 : rate.num;
}

// The video run asks this both when planning the sample pass and when reading it, so the answers
// must agree.
bool videoFormatHasPalette(VideoFormat format) {
    return videoFormatRow(format).pixels == VideoPixels::Palette;
}
