#include "tools/render/frame_workers.h"

#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>

extern "C" {
#include <libswscale/swscale.h>
}

#include "app/events.h"
#include "app/program_state.h"
#include "render/camera.h"
#include "render/gl_headers.h"
#include "render/scene.h"
#include "sim/display_pose.h"
#include "sim/world.h"
#include "tools/render/render_setup.h"

namespace {

// Frame slots per worker: one being drawn while the other waits to be
// encoded.
constexpr int kSlotsPerWorker = 2;

// Shared memory is sized for the frames in flight; very large frames get
// fewer workers rather than gigabytes of slots.
constexpr std::size_t kMaxSharedBytes = std::size_t(1) << 30;

enum MessageKind : std::int32_t { kReady = 1, kFrame = 2, kPassEnd = 3, kSetUpFailed = 4, kFailed = 5 };

// How a worker found a texture file, for the parent's warnings.
struct TextureReport {
    std::int32_t loaded = 0;
    std::int64_t fileBytes = -1;
    std::int64_t expectedBytes = 0;
    char path[1024] = {0};
};

// Fixed-size messages, small enough for a pipe to deliver each whole.
struct WorkerMessage {
    std::int32_t kind = 0;
    std::int32_t slot = 0;
    TextureReport sand;
    TextureReport surface;
    // How the pass's replay ended.
    std::int32_t quit = 0;
    std::int64_t lastTick = 0;
    std::int64_t delivered = 0;
    char text[512] = {0};  // why the set-up or the drawing failed
};
static_assert(sizeof(WorkerMessage) <= PIPE_BUF, "a message must reach the pipe in one piece");

bool writeAll(int fd, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// 1 read, 0 end of file, -1 error or interrupted by a signal.
int readAll(int fd, void* data, std::size_t size) {
    char* p = static_cast<char*>(data);
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = read(fd, p + got, size - got);
        if (n < 0) return -1;
        if (n == 0) return 0;
        got += static_cast<std::size_t>(n);
    }
    return 1;
}

std::size_t frameBytes(int width, int height) { return static_cast<std::size_t>(width) * height * 4; }

unsigned char* slotMemory(unsigned char* shared, int width, int height, int worker, int slot) {
    return shared + frameBytes(width, height) * (static_cast<std::size_t>(worker) * kSlotsPerWorker + slot);
}

// --- The worker's side -----------------------------------------------------

struct WorkerSide {
    const FrameWorkersJob* job = nullptr;
    int index = 0;
    pid_t parent = 0;  // the process that forked this one
    int toParent = -1;
    int fromParent = -1;
    unsigned char* shared = nullptr;
    int credits = kSlotsPerWorker;  // free slots
    int nextSlot = 0;
    RenderSetup setup;
    std::vector<unsigned char> drawn;  // a picture of another size, before it is scaled
    SwsContext* scaler = nullptr;
};

[[noreturn]] void endWorker(int status) {
    // No destructors, no exit handlers: they belong to the parent.
    _exit(status);
}

void sendOrDie(WorkerSide& w, const WorkerMessage& message) {
    if (!writeAll(w.toParent, &message, sizeof message)) endWorker(1);
}

[[noreturn]] void failWorker(WorkerSide& w, MessageKind kind, const std::string& error) {
    WorkerMessage message;
    message.kind = kind;
    std::snprintf(message.text, sizeof message.text, "%s", error.c_str());
    sendOrDie(w, message);
    endWorker(0);
}

// The reshape work as the program does it, on a drawing buffer of the
// window's new size (shrunk, keeping its shape, to what a buffer can be).
void reshapeDrawing(WorkerSide& w, int width, int height) {
    onReshape(width, height);
    // A minimised window changes nothing; a window without width shows nothing.
    if (width < 1 || height < 1) return;
    int drawWidth = width, drawHeight = height;
    shrinkToFit(drawWidth, drawHeight, kMaxFrameSide);
    OffscreenContext& context = w.setup.context;
    if (drawWidth != context.width || drawHeight != context.height) {
        std::string error;
        if (!resizeOffscreenContext(context, drawWidth, drawHeight, error)) {
            failWorker(w, kFailed, "cannot draw the window's size " + std::to_string(width) + "x" +
                                       std::to_string(height) + ": " + error);
        }
    }
    if (drawWidth != width || drawHeight != height) glViewport(0, 0, drawWidth, drawHeight);
}

// The worker of this process, for the reshape events of its replays.
WorkerSide* reshapingWorker = nullptr;
void reshapeWorkerDrawing(int width, int height) { reshapeDrawing(*reshapingWorker, width, height); }

// Scales a picture of another size into the frame, keeping its shape, on black.
void fitPicture(WorkerSide& w, int width, int height, unsigned char* out) {
    const int frameWidth = w.job->width, frameHeight = w.job->height;
    std::memset(out, 0, frameBytes(frameWidth, frameHeight));
    int fitWidth = frameWidth;
    int fitHeight = static_cast<int>((static_cast<std::int64_t>(height) * frameWidth + width / 2) / width);
    if (fitHeight > frameHeight) {
        fitHeight = frameHeight;
        fitWidth = static_cast<int>((static_cast<std::int64_t>(width) * frameHeight + height / 2) / height);
    }
    fitWidth = std::clamp(fitWidth, 1, frameWidth);
    fitHeight = std::clamp(fitHeight, 1, frameHeight);
    w.scaler = sws_getCachedContext(w.scaler, width, height, AV_PIX_FMT_RGB0, fitWidth, fitHeight,
                                    AV_PIX_FMT_RGB0, SWS_AREA, nullptr, nullptr, nullptr);
    if (w.scaler == nullptr) return;  // stays black
    const int x = (frameWidth - fitWidth) / 2, y = (frameHeight - fitHeight) / 2;
    const std::uint8_t* src[4] = {w.drawn.data(), nullptr, nullptr, nullptr};
    const int srcStride[4] = {width * 4, 0, 0, 0};
    std::uint8_t* dst[4] = {out + (static_cast<std::size_t>(y) * frameWidth + x) * 4, nullptr, nullptr, nullptr};
    const int dstStride[4] = {frameWidth * 4, 0, 0, 0};
    sws_scale(w.scaler, src, srcStride, 0, height, dst, dstStride);
}

// Draws the frame of the current state into the next free slot and tells
// the parent.
void drawFrame(WorkerSide& w) {
    if (w.credits == 0) {
        char released = 0;
        if (readAll(w.fromParent, &released, 1) != 1) endWorker(0);  // the parent has gone
        ++w.credits;
    }
    --w.credits;
    const int slot = w.nextSlot;
    w.nextSlot = (w.nextSlot + 1) % kSlotsPerWorker;
    unsigned char* out = slotMemory(w.shared, w.job->width, w.job->height, w.index, slot);

    refreshDisplayPose();
    drawScene(world, sceneTextures(w.setup));
    // The drawing size is the viewport the reshape work last set.
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const int width = viewport[2], height = viewport[3];
    const bool sameSize = width == w.job->width && height == w.job->height;
    if (!sameSize) w.drawn.resize(frameBytes(std::max(width, 1), std::max(height, 1)));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (width > 0 && height > 0) {
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, sameSize ? out : w.drawn.data());
    }
    if (!sameSize) {
        if (width > 0 && height > 0) {
            fitPicture(w, width, height, out);
        } else {
            std::memset(out, 0, frameBytes(w.job->width, w.job->height));
        }
    }
    WorkerMessage message;
    message.kind = kFrame;
    message.slot = slot;
    sendOrDie(w, message);
}

void reportTexture(const TextureSource& source, bool loaded, TextureReport& report) {
    report.loaded = loaded;
    report.fileBytes = source.info.fileBytes;
    report.expectedBytes = source.info.expectedBytes;
    std::snprintf(report.path, sizeof report.path, "%s", source.path.c_str());
}

void takeTextureReport(TextureReport& report, TextureSource& source, bool& loaded) {
    report.path[sizeof report.path - 1] = '\0';
    source.path = report.path;
    source.info.fileBytes = report.fileBytes;
    source.info.expectedBytes = report.expectedBytes;
    loaded = report.loaded != 0;
}

[[noreturn]] void runWorker(WorkerSide& w) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive the parent
    // A parent that died before that was asked for sends nothing.
    if (getppid() != w.parent) endWorker(0);
    // The parent's handlers are not the worker's; what it ignores (a signal
    // ignored when the tool started, and SIGPIPE: a write to a parent that
    // has gone fails and ends the worker) stays ignored.
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        struct sigaction now = {};
        sigaction(signal, nullptr, &now);
        if (now.sa_handler != SIG_IGN) std::signal(signal, SIG_DFL);
    }

    std::string error;
    if (!setUpRendering(w.job->textureDirs, w.job->width, w.job->height, w.setup, error)) {
        failWorker(w, kSetUpFailed, error);
    }
    WorkerMessage ready;
    ready.kind = kReady;
    reportTexture(w.setup.sand, w.setup.sandLoaded, ready.sand);
    reportTexture(w.setup.surface, w.setup.surfaceLoaded, ready.surface);
    sendOrDie(w, ready);

    // Every pass starts from the world, the program's record and the window
    // as start-up left them, and replays all the ticks (the simulation costs
    // next to nothing) so that its outcome is the whole replay's.
    const std::unique_ptr<WorldState> start(new WorldState(world));
    const ProgramState programStart = program;
    reshapingWorker = &w;
    reshapeHook = reshapeWorkerDrawing;
    const std::size_t count = static_cast<std::size_t>(w.job->workers);
    for (const std::vector<std::int64_t>& ticks : w.job->passes) {
        world = *start;
        program = programStart;
        reshapeDrawing(w, w.job->windowWidth, w.job->windowHeight);
        std::size_t next = static_cast<std::size_t>(w.index);
        ReplayHooks hooks;
        hooks.afterTick = [&](std::int64_t tick) {
            if (next < ticks.size() && ticks[next] == tick) {
                drawFrame(w);
                next += count;
            }
            return true;
        };
        const ReplayOutcome outcome = runReplay(*w.job->script, w.job->ticks, hooks);
        WorkerMessage end;
        end.kind = kPassEnd;
        end.quit = outcome.quit;
        end.lastTick = outcome.lastTick;
        end.delivered = static_cast<std::int64_t>(outcome.delivered);
        sendOrDie(w, end);
    }
    endWorker(0);
}

// --- The parent's side -----------------------------------------------------

std::string describeEnd(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
        if (WIFSIGNALED(status)) return " (killed by signal " + std::to_string(WTERMSIG(status)) + ")";
        if (WIFEXITED(status)) return " (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
    }
    return "";
}

void takeOutcome(const WorkerMessage& message, ReplayOutcome& outcome) {
    outcome.quit = message.quit != 0;
    outcome.lastTick = message.lastTick;
    outcome.delivered = static_cast<std::size_t>(message.delivered);
}

WorkerStatus readMessage(FrameWorkers& w, int worker, WorkerMessage& message, std::string& error) {
    const int got = readAll(w.fromWorker[worker], &message, sizeof message);
    if (got == 1) return WorkerStatus::Frame;
    if (got < 0 && errno == EINTR) {
        error = "interrupted";
    } else {
        error = "drawing process " + std::to_string(worker + 1) + " ended unexpectedly" +
                describeEnd(w.pids[worker]);
    }
    return WorkerStatus::Failed;
}

}  // namespace

void shrinkToFit(int& width, int& height, int maxSide) {
    if (width <= maxSide && height <= maxSide) return;
    if (width >= height) {
        height = std::max(1, static_cast<int>(static_cast<std::int64_t>(height) * maxSide / width));
        width = maxSide;
    } else {
        width = std::max(1, static_cast<int>(static_cast<std::int64_t>(width) * maxSide / height));
        height = maxSide;
    }
}

// One for every two cores leaves room for the encoder and llvmpipe's own
// threads; beyond four the encoder, not the drawing, sets the pace.
int defaultFrameWorkerCount() {
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    return static_cast<int>(std::clamp(cores / 2, 1L, 4L));
}

bool startFrameWorkers(const FrameWorkersJob& job, FrameWorkers& out, bool& noContext, std::string& error) {
    noContext = false;
    out = FrameWorkers{};
    out.width = job.width;
    out.height = job.height;
    const std::size_t bytesPerWorker = frameBytes(job.width, job.height) * kSlotsPerWorker;
    const int count = static_cast<int>(
        std::clamp<std::size_t>(std::min<std::size_t>(job.workers, kMaxSharedBytes / bytesPerWorker), 1, 64));
    out.sharedBytes = bytesPerWorker * count;
    void* shared = mmap(nullptr, out.sharedBytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) {
        error = "cannot share " + std::to_string(out.sharedBytes >> 20) + " MiB of frame memory: " +
                std::strerror(errno);
        out.sharedBytes = 0;
        return false;
    }
    out.shared = static_cast<unsigned char*>(shared);

    FrameWorkersJob workerJob = job;
    workerJob.workers = count;
    std::fflush(nullptr);  // nothing buffered may be written twice
    const pid_t parent = getpid();
    for (int i = 0; i < count; ++i) {
        int up[2], down[2];
        if (pipe(up) != 0) {
            error = std::string("cannot start a drawing process: ") + std::strerror(errno);
            stopFrameWorkers(out);
            return false;
        }
        if (pipe(down) != 0) {
            error = std::string("cannot start a drawing process: ") + std::strerror(errno);
            close(up[0]);
            close(up[1]);
            stopFrameWorkers(out);
            return false;
        }
        const pid_t pid = fork();
        if (pid == 0) {
            // Only this worker's own ends stay open.
            for (int fd : out.fromWorker) close(fd);
            for (int fd : out.toWorker) close(fd);
            close(up[0]);
            close(down[1]);
            WorkerSide side;
            side.job = &workerJob;
            side.index = i;
            side.parent = parent;
            side.toParent = up[1];
            side.fromParent = down[0];
            side.shared = out.shared;
            runWorker(side);
        }
        close(up[1]);
        close(down[0]);
        if (pid < 0) {
            error = std::string("cannot start a drawing process: ") + std::strerror(errno);
            close(up[0]);
            close(down[1]);
            stopFrameWorkers(out);
            return false;
        }
        out.pids.push_back(pid);
        out.fromWorker.push_back(up[0]);
        out.toWorker.push_back(down[1]);
    }
    out.count = count;
    out.ended.assign(count, false);

    for (int i = 0; i < count; ++i) {
        WorkerMessage message;
        if (readMessage(out, i, message, error) == WorkerStatus::Failed) {
            stopFrameWorkers(out);
            return false;
        }
        if (message.kind == kSetUpFailed) {
            message.text[sizeof message.text - 1] = '\0';
            error = message.text;
            noContext = true;
            stopFrameWorkers(out);
            return false;
        }
        if (i == 0) {
            takeTextureReport(message.sand, out.setUp.sand, out.setUp.sandLoaded);
            takeTextureReport(message.surface, out.setUp.surface, out.setUp.surfaceLoaded);
        }
    }
    return true;
}

WorkerStatus takeWorkerFrame(FrameWorkers& w, WorkerFrame& frame, std::string& error) {
    for (;;) {
        const int worker = static_cast<int>(w.nextInPass % w.count);
        if (!w.ended[worker]) {
            WorkerMessage message;
            if (readMessage(w, worker, message, error) == WorkerStatus::Failed) return WorkerStatus::Failed;
            if (message.kind == kFrame) {
                ++w.nextInPass;
                frame.rgbx = slotMemory(w.shared, w.width, w.height, worker, message.slot);
                frame.worker = worker;
                return WorkerStatus::Frame;
            }
            if (message.kind == kFailed) {
                message.text[sizeof message.text - 1] = '\0';
                error = message.text;
                return WorkerStatus::Failed;
            }
            if (message.kind != kPassEnd) {
                error = "drawing process " + std::to_string(worker + 1) + " sent an unknown message";
                return WorkerStatus::Failed;
            }
            w.ended[worker] = true;
            if (worker == 0) takeOutcome(message, w.replayed);
        }
        // This worker has no more frames in the pass, so none of the others
        // has either: collect their ends and start the next pass.
        for (int i = 0; i < w.count; ++i) {
            if (w.ended[i]) continue;
            WorkerMessage message;
            if (readMessage(w, i, message, error) == WorkerStatus::Failed) return WorkerStatus::Failed;
            if (message.kind == kFailed) {
                message.text[sizeof message.text - 1] = '\0';
                error = message.text;
                return WorkerStatus::Failed;
            }
            if (i == 0) takeOutcome(message, w.replayed);
            if (message.kind != kPassEnd) {
                error = "drawing process " + std::to_string(i + 1) + " sent frames out of order";
                return WorkerStatus::Failed;
            }
        }
        w.ended.assign(w.count, false);
        w.nextInPass = 0;
        return WorkerStatus::PassEnd;
    }
}

void releaseWorkerFrame(FrameWorkers& w, const WorkerFrame& frame) {
    const char released = 1;
    // A worker that has already gone needs no slot back.
    writeAll(w.toWorker[frame.worker], &released, 1);
}

void stopFrameWorkers(FrameWorkers& w) {
    for (int fd : w.toWorker) close(fd);
    for (int fd : w.fromWorker) close(fd);
    w.toWorker.clear();
    w.fromWorker.clear();
    for (pid_t pid : w.pids) {
        // A worker that has finished its passes exits by itself; one that has
        // not is no longer wanted.
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
    }
    w.pids.clear();
    if (w.shared != nullptr) munmap(w.shared, w.sharedBytes);
    w.shared = nullptr;
    w.sharedBytes = 0;
    w.count = 0;
}
