// Video files drawn by thalassor-render, written through FFmpeg's libraries
// in the format the file name asks for (see video_formats.h).
//
// The file is written under a temporary name in the same directory and
// renamed only when it is complete, so a failed or abandoned video leaves
// nothing behind: not the file asked for and not the temporary one. Only a
// process killed outright (SIGKILL, which no handler sees) leaves its
// temporary file, FILE.tmp-PID-XXXXXX; the next video of the same name
// removes it once that process has gone.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tools/render/video_formats.h"

// One drawn picture of the video's size: RGB bytes with a fourth byte per
// pixel that is ignored (the window shows no alpha), rows from the bottom up
// as OpenGL reads them.
struct VideoPicture {
    const unsigned char* rgbx = nullptr;
    int width = 0;
    int height = 0;
};

struct VideoWriterState;  // the FFmpeg objects, seen only by video_writer.cpp
struct VideoWriterStateDeleter {
    void operator()(VideoWriterState* state) const;  // frees, and removes an unfinished file
};

struct VideoWriter {
    std::string path;      // the file asked for
    VideoFormat format = VideoFormat::Mp4;
    int width = 0;
    int height = 0;
    std::int64_t framesWritten = 0;
    std::unique_ptr<VideoWriterState, VideoWriterStateDeleter> state;  // null when closed
};

// Creates the temporary file and opens the encoder and the container, so a
// path that cannot be written or an encoder this machine lacks is reported
// before any frame is drawn. The environment variable THALASSOR_VIDEO_ENCODER
// names another FFmpeg encoder to use instead of the format's own.
bool openVideo(const std::string& path, VideoFormat format, int width, int height,
               VideoFrameRate rate, VideoWriter& out, std::string& error);

// A sample picture for the palette of a format that has one, given before
// the first frame (a few spread over the whole video are enough).
bool addVideoPaletteSample(VideoWriter& writer, const VideoPicture& picture, std::string& error);

// Converts, encodes and writes one frame.
bool writeVideoFrame(VideoWriter& writer, const VideoPicture& picture, std::string& error);

// Drains the encoder and completes the container under the temporary name;
// nothing more may be written. On failure the temporary file is removed.
bool completeVideo(VideoWriter& writer, std::string& error);

// Renames the completed file to its own name: the last step, after which
// the video stands. Until it, abandoning the video removes the file.
bool keepVideo(VideoWriter& writer, std::string& error);

// Both: the video completed and renamed.
bool finishVideo(VideoWriter& writer, std::string& error);

// Stops and removes the unfinished file; safe on a closed writer.
void abandonVideo(VideoWriter& writer);
