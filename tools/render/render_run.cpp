/*
 * Carries out what the options ask for. readRenderScript comes first, because it puts the replay's
 * real length into options.ticks, which renderReplay relies on. renderReplay then either draws
 * pictures in this process, from a callback that runReplay calls as the ticks pass, or hands a
 * VideoJob to renderVideo. Errors end in failure, which prints the message and passes the exit
 * status on; printGlInfo stands apart and needs no script.
 */
#include "tools/render/render_tool.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "render/gl_headers.h"
#include "tools/common/replay_cli.h"
#include "tools/common/write_check.h"
#include "tools/images/png_io.h"
#include "tools/render/render_setup.h"
#include "tools/render/video_render.h"

namespace {

int failure(const std::string& message, int status) {
    std::fprintf(stderr, "thalassor-render: %s\n", message.c_str());
    return status;
}

// "a.png" at tick 50 becomes "a-000050.png". A name without ".png" in lower case is kept whole, so
// "a" gives the same result. Six digits are a minimum: tick 1000000 simply makes the name longer.
std::string numberedPath(const std::string& out, std::int64_t tick) {
    const bool png = out.size() >= 4 && out.compare(out.size() - 4, 4, ".png") == 0;
    const std::string stem = png ? out.substr(0, out.size() - 4) : out;
    char number[32];
    std::snprintf(number, sizeof number, "-%06lld.png", static_cast<long long>(tick));
    return stem + number;
}

VideoJob videoJob(const RenderOptions& options, const ReplayScript& script) {
    VideoJob job;
    job.path = options.video;
    job.format = options.videoFormat;
    job.width = options.width;
    job.height = options.height;
    // Comes after the sizes from the options are in the job, and is told whether they were asked
    // for or are only the defaults.
    chooseVideoSizes(script, options.sizeGiven, job);
    job.ticks = options.ticks;
    // Without --every the count is not above 0, which for a video means every tick.
    job.every = options.every > 0 ? options.every : 1;
    job.progress = isatty(STDERR_FILENO) != 0;
    job.workers = static_cast<int>(options.jobs);
    return job;
}

// The directory that holds this program, "" when it cannot be told.
std::string programDirectory() {
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return "";
    // readlink does not end the text with a zero byte, so the length has to be passed on.
    const std::string program(path, static_cast<std::size_t>(length));
    // Keeps the slash, as in "/opt/bin/" for "/opt/bin/tool", so that a relative directory can be
    // appended directly.
    return program.substr(0, program.rfind('/') + 1);
}

// Where the textures are looked for, in order. The build paints them into
// the program's own directory and the install puts them in its data
// directory; both are found relative to this tool, wherever the tree lies.
std::vector<std::string> textureDirectories(const std::string& chosen) {
    // A directory the user chose is the only one searched, with no falling back to the others.
    if (!chosen.empty()) return {chosen};
    // The empty entry is the working directory, which goes before the program's own textures.
    std::vector<std::string> dirs{""};
    const std::string here = programDirectory();
    if (!here.empty()) {
        dirs.push_back(here + THALASSOR_BUILD_TEXTURE_DIR);
        dirs.push_back(here + THALASSOR_INSTALLED_TEXTURE_DIR);
    }
    return dirs;
}

void warnAboutTexture(const TextureSource& source, bool loaded, const char* file,
                      const std::string& where, const char* surface) {
    if (source.info.fileBytes < 0) {
        std::fprintf(stderr, "thalassor-render: warning: no %s in %s; %s is drawn untextured\n",
                     file, where.c_str(), surface);
    } else if (!loaded) {
        std::fprintf(stderr, "thalassor-render: warning: %s could not be made into a texture; %s "
                             "is drawn untextured\n", source.path.c_str(), surface);
    }
    // Checked apart from the two cases above, so one file can bring two warnings.
    const std::string size = textureSizeWarning(source.path.c_str(), source.info);
    if (!size.empty()) std::fprintf(stderr, "thalassor-render: warning: %s\n", size.c_str());
}

// The pictures: the last frame, and with --every K every K-th tick's.
int renderPictures(const RenderOptions& options, const ReplayScript& script,
                   const std::vector<std::string>& textureDirs,
                   const std::function<void(const RenderSetup&)>& warnAboutTextures) {
    std::string error;
    RenderSetup setup;
    if (!setUpRendering(textureDirs, options.width, options.height, setup, error)) {
        return failure("no rendering context: " + error, 1);
    }
    warnAboutTextures(setup);

    RgbaImage frame;
    bool written = true;
    bool lastDrawn = false;
    auto save = [&](const std::string& path) {
        // After the first failed write no other is tried, so `error` still holds the message of
        // that failure when it is reported at the end.
        if (written && !writePng(path, frame, error)) written = false;
    };
    auto observe = [&](std::int64_t tick) {
        // Tick 0 is a multiple of every K. With K = 20 and 50 ticks, the numbered pictures are 0,
        // 20 and 40, and tick 50 goes to options.out; with 40 ticks, the frame of tick 40 is drawn
        // once and saved under both names.
        const bool numbered = options.every > 0 && tick % options.every == 0;
        const bool last = tick == options.ticks;
        if (!numbered && !last) return;
        renderFrame(setup, options.width, options.height, frame);
        if (numbered) save(numberedPath(options.out, tick));
        if (last) save(options.out);
        lastDrawn = last;
    };
    // The replay runs while this argument is evaluated, so all the calls of observe are over
    // before the report is made.
    reportUndeliveredEvents("thalassor-render", script, runReplay(script, options.ticks, observe));
    // A quit event stopped the replay early: draw the state it left.
    if (!lastDrawn) {
        renderFrame(setup, options.width, options.height, frame);
        save(options.out);
    }
    // Done before the write result is looked at, so a failed write gives the context back too.
    tearDownRendering(setup);
    if (!written) return failure(error, 2);
    return 0;
}

}  // namespace

// The strings that tell one OpenGL implementation (and its version) from
// another: pictures drawn by the same one are the same to the byte.
int printGlInfo() {
    OffscreenContext context;
    std::string error;
    // One pixel is enough, as nothing is drawn: glGetString only needs a current context.
    if (!createOffscreenContext(1, 1, context, error)) {
        return failure("no rendering context: " + error, 1);
    }
    const auto text = [](GLenum name) {
        const GLubyte* value = glGetString(name);
        // glGetString returns null on an error, which must not reach printf's %s.
        return value != nullptr ? reinterpret_cast<const char*>(value) : "(unknown)";
    };
    std::printf("GL_RENDERER: %s\nGL_VERSION: %s\n", text(GL_RENDERER), text(GL_VERSION));
    destroyOffscreenContext(context);
    return 0;
}

int readRenderScript(RenderOptions& options, ReplayScript& script) {
    std::string error;
    // Tried before the script is read, so a picture that cannot be written is reported before any
    // replaying. A video's path is not checked here.
    if (options.video.empty() && !checkCanWrite(options.out, error)) return failure(error, 2);
    noteEventsFromTerminal("thalassor-render", options.scriptPath);
    if (!readReplayScript(options.scriptPath, script, error)) return failure(error, 2);
    reportTornLine("thalassor-render", options.scriptPath, script);
    // Replaces the option by the length the replay will have; renderPictures compares ticks with
    // it to find the last frame.
    options.ticks = replayTickCount(script, options.ticks);
    return -1;
}

int renderReplay(const RenderOptions& options, const ReplayScript& script) {
    const std::string where = options.textureDir.empty() ? "the working directory"
                                                         : "'" + options.textureDir + "'";
    // Handed to both ways of drawing, which call it with the setup that shows what textures were
    // found.
    auto warnAboutTextures = [&](const RenderSetup& setup) {
        warnAboutTexture(setup.sand, setup.sandLoaded, "sand.raw", where, "the sea floor");
        warnAboutTexture(setup.surface, setup.surfaceLoaded, "surface.raw", where, "the ground plane");
    };
    const std::vector<std::string> textureDirs = textureDirectories(options.textureDir);
    if (options.video.empty()) return renderPictures(options, script, textureDirs, warnAboutTextures);
    // The video draws in processes of its own, before any context here.
    std::string error;
    const int status = renderVideo(videoJob(options, script), script, textureDirs, warnAboutTextures,
                                   error);
    // A status other than 0 from renderVideo becomes the program's exit status, with the message
    // it left in `error`.
    return status == 0 ? 0 : failure(error, status);
}
