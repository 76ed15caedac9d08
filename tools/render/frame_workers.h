// Processes that draw the frames of a replay side by side. Drawing a frame
// takes longer than a tick once the tank is full of bubbles, and almost all
// of that time is spent on one thread in the software renderer, so a video
// keeps up with real time only by drawing several frames at once. Each
// process replays the whole script itself (the simulation costs
// microseconds a tick, and every replay is identical), draws every N-th
// frame with its own rendering context, and hands the pixels over in shared
// memory. The frames come back in order, exactly as one process would have
// drawn them.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/replay_runner.h"
#include "tools/render/render_setup.h"

// The largest side of a drawing buffer: a window reshaped beyond it is drawn
// smaller, keeping its shape.
constexpr int kMaxFrameSide = 8192;

struct FrameWorkersJob {
    const ReplayScript* script = nullptr;
    std::int64_t ticks = 0;  // the replay's length
    std::vector<std::string> textureDirs;  // as setUpRendering takes them
    // The frame size, and the window's size at the start. The drawing has
    // the window's size, which reshape events change as in the program; a
    // drawing of another size than the frame is scaled to fit it, keeping
    // its shape, on black.
    int width = 640;
    int height = 480;
    int windowWidth = 640;
    int windowHeight = 480;
    int workers = 1;
    // Each pass replays the script from the start and draws the listed
    // ticks, in increasing order.
    std::vector<std::vector<std::int64_t>> passes;
};

struct FrameWorkers {
    int count = 0;
    int width = 0;
    int height = 0;
    std::vector<pid_t> pids;
    std::vector<int> fromWorker;  // pipes of messages, one per worker
    std::vector<int> toWorker;    // pipes of released slots, one per worker
    std::vector<bool> ended;      // the worker has ended the current pass
    unsigned char* shared = nullptr;  // every worker's frame slots
    std::size_t sharedBytes = 0;
    std::size_t nextInPass = 0;
    RenderSetup setUp;  // the texture files as the first worker found them; no context
    ReplayOutcome replayed;  // how the last pass's replay ended
};

// One frame ready in shared memory: RGBX rows bottom-up, of the job's size.
struct WorkerFrame {
    const unsigned char* rgbx = nullptr;
    int worker = 0;
};

enum class WorkerStatus { Frame, PassEnd, Failed };

// Starts the workers and waits until each has its rendering set up. Must be
// called before this process makes any rendering context or thread, since
// the workers are forked from it. False with a message when a worker cannot
// start or set up its rendering (noContext tells the second case).
bool startFrameWorkers(const FrameWorkersJob& job, FrameWorkers& out, bool& noContext,
                       std::string& error);

// The next frame of the current pass, in tick order; PassEnd once the pass
// is complete (also when a quit event ended its replay early), after which
// the next call starts the next pass.
WorkerStatus takeWorkerFrame(FrameWorkers& workers, WorkerFrame& frame, std::string& error);

// Gives a frame's memory back to its worker; call once per frame taken.
void releaseWorkerFrame(FrameWorkers& workers, const WorkerFrame& frame);

// Waits for the workers to exit (after their last pass) or stops them, and
// frees what they shared. Safe on a record that was never started.
void stopFrameWorkers(FrameWorkers& workers);

// Shrinks a size that is larger than maxSide on a side to fit, keeping its
// shape as nearly as whole pixels allow.
void shrinkToFit(int& width, int& height, int maxSide);

// The number of workers worth starting on this machine.
int defaultFrameWorkerCount();
