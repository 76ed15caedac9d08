// thalassor-render --video: every K-th tick of a replay drawn on the headless
// context and encoded into one video file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/common/replay_cli.h"
#include "tools/render/render_setup.h"
#include "tools/render/video_writer.h"

struct VideoJob {
    std::string path;
    VideoFormat format = VideoFormat::Mp4;
    int width = 640;   // the video's frame size
    int height = 480;
    int windowWidth = 640;  // the window's size when the replay starts
    int windowHeight = 480;
    std::int64_t ticks = 100;
    std::int64_t every = 1;    // ticks per frame: 50 / every frames per second
    bool progress = false;     // rewrite a progress line on standard error
    int workers = 0;           // drawing processes; 0: as many as the machine is worth
};

// The frame size and the window's size at the start: the frame size is
// the --size option's (sizeGiven), else the recording's '# size' (at most
// 8192 on a side), else 640 x 480, fitted to the format; the window starts
// at the recording's size, else at the frame size.
void chooseVideoSizes(const ReplayScript& script, bool sizeGiven, VideoJob& job);

// The frame rate of a video of every `every`-th tick (every tick for 0).
VideoFrameRate videoFrameRate(std::int64_t every);

// Frames of a video of `ticks` ticks: tick 0 and every `every`-th tick.
std::int64_t videoFrameCount(std::int64_t ticks, std::int64_t every);

// The progress line, without its leading carriage return.
std::string videoProgressLine(std::int64_t done, std::int64_t total, double seconds);

// Draws the frames in worker processes (see frame_workers.h) and writes the
// video. Must be called before this process makes a rendering context.
// textureDirs are as setUpRendering takes them; setUpDone is told how the
// drawing found the texture files (its record holds no context). Returns the exit
// status: 0 when the video is written; 1 when no rendering context can be
// made, 2 when the video cannot be written, each with a message. A failed
// video leaves no file of its name, nor a temporary one. An interrupt,
// termination or hang-up signal during the work removes the unfinished file
// and is then passed on to the handling it had before (by default it ends
// the process); one that comes after the complete video has its name
// changes nothing. A signal ignored at the start stays ignored, and every
// signal's handling is given back as it was when the work ends.
int renderVideo(const VideoJob& job, const ReplayScript& script,
                const std::vector<std::string>& textureDirs,
                const std::function<void(const RenderSetup& setUp)>& setUpDone, std::string& error);
