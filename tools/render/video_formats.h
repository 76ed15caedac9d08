// The video formats thalassor-render writes: one row each, holding all that
// differs from one format to another. The writer, the size and clock rules,
// the help text and every message that names the formats are made from
// these rows, so a format is added by adding its row.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class VideoFormat { Mp4, WebM, Gif };

// The pictures a format's encoder takes.
enum class VideoPixels {
    Yuv420,   // 4:2:0 in BT.709's limited range
    Palette,  // 8 bits an entry of one palette for the whole video
};

// The frame sizes a format can store.
enum class VideoSizeRule {
    AnySize,
    EvenSides,  // 4:2:0 chroma: an odd side is made even, one pixel less (2 for 1)
};

// A paletted format's palette, made from sample pictures before the first
// frame, with FFmpeg's palettegen and paletteuse filters.
struct VideoPaletteRule {
    const char* genOptions = nullptr;  // null: the format has no palette
    const char* useOptions = nullptr;
};

// How the encoder counts time. By default in frame periods, so that every
// usual frame rate is written as it always was.
struct VideoClockRule {
    int unitsPerSecond = 0;           // a fixed unit instead (a GIF's centiseconds); 0: the frame period
    int maxTimeBaseTerm = 0;          // frames farther apart than a time base of terms up to this
                                      // are timed in ticks (1/50 s); 0: any term
    std::int64_t maxFrameDelay = 0;   // in units: a frame shown longer is written as repeats of it
                                      // (paletted formats, which keep the frame shown); 0: none
};

// A container that times its track in units of its own: the frame rate's
// numerator doubled up to at least `floor`, taking no step from one frame
// to the next of `stepLimit` units or more. Frames farther apart are timed
// in ticks through `option`, and a frame of `stepLimit` ticks is refused.
struct VideoTrackRule {
    const char* option = nullptr;  // the muxer option that sets the units; null: no such rule
    std::int64_t floor = 0;
    std::int64_t stepLimit = 0;
};

struct VideoFormatRow {
    VideoFormat format;
    const char* extension;     // with its dot, in lower case; file names match it in any case
    const char* aVideo;        // how a message names one video of it
    const char* name;          // how a message of its palette names it
    const char* codecLabel;    // the help's note after the file name; "" where the name says it
    const char* muxer;
    const char* muxerOptions;  // "key=value:key=value"
    const char* encoder;       // FFmpeg's encoder, unless THALASSOR_VIDEO_ENCODER names another
    const char* encoderOptions;  // applied where the encoder knows them
    VideoPixels pixels;
    VideoPaletteRule palette;
    VideoSizeRule size;
    VideoClockRule clock;
    VideoTrackRule track;
    // The gif muxer frees the frame it holds back (to learn its delay) only
    // in its trailer, so an abandoned GIF still gets one, into the file that
    // is removed anyway.
    bool trailerOnAbandon;
};

// The settings favour small files that still show the thin black outlines
// of the tank and the single bubbles.
//
// x264: constant quality 23 tuned for drawn pictures; "veryfast" keeps the
// encoder well ahead of the drawing, and slower presets made files no
// smaller here. The mp4 muxer times a track in 1/12800 s for 1/50 s steps
// and takes no step of INT32_MAX of its units.
//
// VP9: constant quality (no bit rate target) in libvpx's real-time mode at
// speed 5: its "good" mode makes files a sixth smaller but encodes only 15
// to 20 frames a second of these pictures, even with row threads. libvpx
// refuses a time base with either term above 10^9.
//
// GIF: the encoder's own cropping to the changed rectangle, over a palette
// made from samples. Pictures are mapped to it with ordered dithering: it
// is the same at a pixel from frame to frame, so a still part of the
// picture stays unchanged and costs nothing in the next frame, unlike error
// diffusion. Without dithering the fog and the lit walls show bands; Bayer
// scale 4 smooths them for files about a sixth larger. Its muxer counts
// centiseconds, and a delay is a 16-bit count of them (the muxer cuts a
// longer one short).
inline constexpr VideoFormatRow kVideoFormats[] = {
    {VideoFormat::Mp4, ".mp4", "an .mp4 video", "MP4", "H.264",
     "mp4", "movflags=+faststart", "libx264", "preset=veryfast:crf=23:tune=animation",
     VideoPixels::Yuv420, {}, VideoSizeRule::EvenSides,
     {}, {"video_track_timescale", 10000, INT32_MAX}, false},
    {VideoFormat::WebM, ".webm", "a .webm video", "WebM", "VP9",
     "webm", "", "libvpx-vp9", "crf=32:deadline=realtime:cpu-used=5:row-mt=1:tile-columns=1",
     VideoPixels::Yuv420, {}, VideoSizeRule::AnySize,
     {0, 1000000000, 0}, {}, false},
    {VideoFormat::Gif, ".gif", "a .gif video", "GIF", "",
     "gif", "", "gif", "",
     VideoPixels::Palette,
     {"max_colors=256:reserve_transparent=1:stats_mode=full", "dither=bayer:bayer_scale=4:diff_mode=rectangle"},
     VideoSizeRule::AnySize,
     {100, 0, 65535}, {}, true},
};

// The row of a format.
const VideoFormatRow& videoFormatRow(VideoFormat format);

// Items as a list in words, the last joined by `lastJoin`: "a, b or c".
std::string joinedList(const std::vector<std::string>& items, const char* lastJoin);

// The formats' extensions as such a list: ".mp4, .webm or .gif" for "or".
std::string videoExtensionList(const char* lastJoin);

// The format a file name asks for by its extension, in any letter case;
// false when it asks for none of them.
bool videoFormatForPath(const std::string& path, VideoFormat& format);

// Checks a frame size against what the format can store; false with a
// message naming the size otherwise.
bool checkVideoFrameSize(VideoFormat format, int width, int height, std::string& error);

// Makes a frame size one the format can store.
void fitVideoFrameSize(VideoFormat format, int& width, int& height);

// Frames per second as a fraction, so 50 / 3 stays exact.
struct VideoFrameRate {
    int num = 50;
    int den = 1;
};

// Checks that the format can time frames of this rate exactly; false with
// a message naming the limit otherwise. Of the rates 50 / K (K ticks a
// frame, K up to INT32_MAX) only K = INT32_MAX fails, for .mp4: its muxer
// takes no step of that many units from one frame to the next. A GIF frame
// longer than a GIF delay holds (655.35 s) is written as repeats of it.
bool checkVideoFrameRate(VideoFormat format, VideoFrameRate rate, std::string& error);

// The units per second a format's track is timed in for this rate, where
// its container's own would not hold a frame's step; 0 for the container's
// own.
std::int64_t videoTrackTimescale(const VideoFormatRow& row, VideoFrameRate rate);

// Whether the format has one palette for all its frames, made from sample
// pictures given before the first frame.
bool videoFormatHasPalette(VideoFormat format);
