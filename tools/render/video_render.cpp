#include "tools/render/video_render.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/render/frame_workers.h"

namespace {

using Clock = std::chrono::steady_clock;

// Sample pictures for a GIF's palette, spread evenly over the video.
constexpr std::int64_t kPaletteSamples = 24;

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr std::size_t kStopSignalCount = sizeof kStopSignals / sizeof kStopSignals[0];
volatile std::sig_atomic_t stopSignal = 0;
void noteStopSignal(int signal) { stopSignal = signal; }

// How the signals were handled before the work, to be given back after it.
struct SignalsBefore {
    struct sigaction stop[kStopSignalCount];
    struct sigaction pipe;
};

// Without restarting, so that waiting for a frame ends at the signal. A
// signal ignored at the start (nohup's hang-up, a background job's
// interrupt) stays ignored. A worker that has gone is seen by its pipe's
// error, not by a signal that would end this process before it removes its
// unfinished file.
SignalsBefore catchStopSignals() {
    stopSignal = 0;
    SignalsBefore before;
    struct sigaction action = {};
    action.sa_handler = noteStopSignal;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kStopSignalCount; ++i) {
        sigaction(kStopSignals[i], nullptr, &before.stop[i]);
        if (before.stop[i].sa_handler != SIG_IGN) sigaction(kStopSignals[i], &action, nullptr);
    }
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &before.pipe);
    return before;
}

void releaseStopSignals(const SignalsBefore& before) {
    for (std::size_t i = 0; i < kStopSignalCount; ++i) sigaction(kStopSignals[i], &before.stop[i], nullptr);
    sigaction(SIGPIPE, &before.pipe, nullptr);
}

// Passes a stop signal that came during the work on to the handling it had
// before, now that nothing is left behind: by default that ends the process.
// Returns when that handling does.
void passOnStopSignal(const SignalsBefore& before, std::string& error) {
    const int signal = stopSignal;
    releaseStopSignals(before);
    if (signal == 0) return;
    error = std::string("interrupted by ") + strsignal(signal);
    std::raise(signal);
}

std::string clockTime(double seconds) {
    const long long whole = static_cast<long long>(seconds + 0.5);
    char text[32];
    if (whole >= 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    }
    return text;
}

struct ProgressLine {
    bool on = false;
    Clock::time_point start = Clock::now();
    Clock::time_point lastShown;
    std::size_t lastLength = 0;
};

void showProgress(ProgressLine& line, std::int64_t done, std::int64_t total, bool final) {
    if (!line.on) return;
    const Clock::time_point now = Clock::now();
    // A few updates a second are enough to read.
    if (!final && now - line.lastShown < std::chrono::milliseconds(250)) return;
    line.lastShown = now;
    const double seconds = std::chrono::duration<double>(now - line.start).count();
    std::string text = videoProgressLine(done, total, seconds);
    const std::size_t length = text.size();
    if (length < line.lastLength) text.append(line.lastLength - length, ' ');
    line.lastLength = length;
    std::fprintf(stderr, "\rthalassor-render: %s%s", text.c_str(), final ? "\n" : "");
    std::fflush(stderr);
}

std::vector<std::int64_t> frameTicks(const VideoJob& job) {
    std::vector<std::int64_t> ticks;
    for (std::int64_t tick = 0; tick <= job.ticks; tick += job.every) ticks.push_back(tick);
    return ticks;
}

std::vector<std::int64_t> paletteSampleTicks(const std::vector<std::int64_t>& frames) {
    const std::int64_t count = static_cast<std::int64_t>(frames.size());
    const std::int64_t samples = std::min(count, kPaletteSamples);
    std::vector<std::int64_t> ticks;
    for (std::int64_t i = 0; i < samples; ++i) {
        ticks.push_back(frames[samples > 1 ? i * (count - 1) / (samples - 1) : 0]);
    }
    return ticks;
}

VideoPicture pictureOf(const FrameWorkers& workers, const WorkerFrame& frame) {
    return VideoPicture{frame.rgbx, workers.width, workers.height};
}

// Everything after the workers are set up: the writer, the palette samples
// of a GIF, then the frames in order.
bool writeVideo(const VideoJob& job, FrameWorkers& workers, std::string& error) {
    VideoWriter writer;
    if (!openVideo(job.path, job.format, job.width, job.height, videoFrameRate(job.every), writer, error)) {
        return false;
    }

    WorkerFrame frame;
    if (videoFormatHasPalette(job.format)) {
        WorkerStatus status = WorkerStatus::Failed;
        while (stopSignal == 0 && (status = takeWorkerFrame(workers, frame, error)) == WorkerStatus::Frame) {
            const bool ok = addVideoPaletteSample(writer, pictureOf(workers, frame), error);
            releaseWorkerFrame(workers, frame);
            if (!ok) return false;
        }
        if (stopSignal != 0 || status == WorkerStatus::Failed) return false;
    }

    ProgressLine progress;
    progress.on = job.progress;
    const std::int64_t total = videoFrameCount(job.ticks, job.every);
    WorkerStatus status = WorkerStatus::Failed;
    while (stopSignal == 0 && (status = takeWorkerFrame(workers, frame, error)) == WorkerStatus::Frame) {
        const bool ok = writeVideoFrame(writer, pictureOf(workers, frame), error);
        releaseWorkerFrame(workers, frame);
        if (!ok) return false;
        showProgress(progress, writer.framesWritten, total, false);
    }
    if (stopSignal != 0 || status == WorkerStatus::Failed) return false;
    // A stop asked for during the final write still removes the file; once
    // it has its name it is complete, and a signal after that changes
    // nothing.
    if (!completeVideo(writer, error) || stopSignal != 0) return false;
    if (!keepVideo(writer, error)) return false;
    showProgress(progress, writer.framesWritten, writer.framesWritten, true);
    return true;
}

}  // namespace

void chooseVideoSizes(const ReplayScript& script, bool sizeGiven, VideoJob& job) {
    const bool recorded = script.width > 0 && script.height > 0;
    if (!sizeGiven && recorded) {
        job.width = script.width;
        job.height = script.height;
        shrinkToFit(job.width, job.height, kMaxFrameSide);
    }
    fitVideoFrameSize(job.format, job.width, job.height);
    job.windowWidth = recorded ? script.width : job.width;
    job.windowHeight = recorded ? script.height : job.height;
}

VideoFrameRate videoFrameRate(std::int64_t every) {
    return VideoFrameRate{50, static_cast<int>(std::max<std::int64_t>(every, 1))};
}

std::int64_t videoFrameCount(std::int64_t ticks, std::int64_t every) { return ticks / every + 1; }

std::string videoProgressLine(std::int64_t done, std::int64_t total, double seconds) {
    const double rate = seconds > 0 ? done / seconds : 0;
    char text[160];
    std::snprintf(text, sizeof text, "frame %lld of %lld, %.1f frames/s", static_cast<long long>(done),
                  static_cast<long long>(total), rate);
    const std::string line = text;
    if (done >= total) return line + ", done in " + clockTime(seconds);
    if (rate > 0) return line + ", " + clockTime((total - done) / rate) + " left";
    return line;
}

int renderVideo(const VideoJob& job, const ReplayScript& script,
                const std::vector<std::string>& textureDirs,
                const std::function<void(const RenderSetup& setUp)>& setUpDone, std::string& error) {
    FrameWorkersJob workersJob;
    workersJob.script = &script;
    workersJob.textureDirs = textureDirs;
    workersJob.ticks = job.ticks;
    workersJob.width = job.width;
    workersJob.height = job.height;
    workersJob.windowWidth = job.windowWidth;
    workersJob.windowHeight = job.windowHeight;
    workersJob.workers = job.workers > 0 ? job.workers : defaultFrameWorkerCount();
    const std::vector<std::int64_t> ticks = frameTicks(job);
    if (videoFormatHasPalette(job.format)) workersJob.passes.push_back(paletteSampleTicks(ticks));
    workersJob.passes.push_back(ticks);

    const SignalsBefore before = catchStopSignals();
    FrameWorkers workers;
    bool noContext = false;
    if (!startFrameWorkers(workersJob, workers, noContext, error)) {
        passOnStopSignal(before, error);
        if (noContext) error = "no rendering context: " + error;
        return noContext ? 1 : 2;
    }
    setUpDone(workers.setUp);
    const bool written = writeVideo(job, workers, error);
    stopFrameWorkers(workers);
    if (written) {
        releaseStopSignals(before);
        reportUndeliveredEvents("thalassor-render", script, workers.replayed);
        return 0;
    }
    passOnStopSignal(before, error);
    return 2;
}
