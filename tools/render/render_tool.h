// thalassor-render's command line and its runs: the replay's last frame
// (and every K-th) as PNG pictures, or every frame as one video.
#pragma once

#include <cstdint>
#include <string>

#include "replay/script.h"
#include "tools/render/video_formats.h"

struct RenderOptions {
    std::int64_t ticks = -1;  // none given: the script's '# ticks N', else 100
    std::int64_t every = 0;  // 0: only the last frame
    int width = 640;
    int height = 480;
    std::string out = "thalassor.png";
    std::string textureDir;
    std::string scriptPath = "-";
    std::string video;  // empty: pictures
    VideoFormat videoFormat = VideoFormat::Mp4;
    std::int64_t jobs = 0;  // 0: as many as the machine is worth
    bool sizeGiven = false;
    bool glInfo = false;
};

// Reads the command line into options. Returns -1 to go on, else main's exit
// status: 0 after --help or --version, 2 after a message on standard error
// about bad usage.
int parseRenderOptions(int argc, char** argv, RenderOptions& options);

// --gl-info: the renderer and version of the headless context; the exit
// status (1 when no context can be made).
int printGlInfo();

// Reads the script the options name, after checking that the picture can be
// written, and settles options.ticks from it. Returns -1 to go on, else the
// exit status after a message.
int readRenderScript(RenderOptions& options, ReplayScript& script);

// Draws the pictures, or with --video the video, of the replay; the exit
// status, after a message when it is not 0.
int renderReplay(const RenderOptions& options, const ReplayScript& script);
