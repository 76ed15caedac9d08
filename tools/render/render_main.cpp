// thalassor-render: replays scripted input like thalassor-trace, then draws
// the frame after the last tick on a headless context and saves it as PNG.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "render/gl_headers.h"
#include "tools/common/is_directory.h"
#include "tools/common/replay_cli.h"
#include "tools/common/version.h"
#include "tools/common/write_check.h"
#include "tools/images/png_io.h"
#include "tools/render/render_setup.h"
#include "tools/render/video_render.h"

namespace {

// The help, around its paragraphs that name the video formats.
const char kUsageHead[] =
    "Usage: thalassor-render [--ticks N] [--size WxH] [--out FILE.png] [--textures DIR]\n"
    "                        [--every K] [--video FILE] [--jobs N] [SCRIPT]\n"
    "\n"
    "Replays the input events of SCRIPT through the Thalassor simulation, as\n"
    "thalassor-trace does, and draws the frame after the last tick without a window\n"
    "(software rendering), saved as a PNG picture.\n"
    "\n"
    "  --ticks N       number of simulation ticks to run (default: the script's\n"
    "                  '# ticks N' line, else 100)\n"
    "  --size WxH      picture size in pixels, each 1 to 8192 (default 640x480)\n"
    "  --out FILE.png  picture to write (default thalassor.png)\n"
    "  --textures DIR  directory holding sand.raw and surface.raw (default: the\n"
    "                  working directory, and for a file missing there the\n"
    "                  textures that the build or the install put beside the\n"
    "                  program); a missing file leaves its surface untextured,\n"
    "                  with a warning\n"
    "  --every K       also write FILE-000000.png, FILE-00000K.png, ... for tick 0\n"
    "                  and every K-th tick\n";
const char kUsageMiddle[] =
    "  --jobs N        draw the video's frames in N processes at once, 1 to 64\n"
    "                  (default: one for every 2 cores, at most 4)\n"
    "  --gl-info       print the renderer and version of the headless OpenGL\n"
    "                  context (which the golden pictures are compared on), and exit\n"
    "  --help          show this help\n"
    "  --version       show the version\n"
    "\n"
    "SCRIPT is a file of lines 'TICK EVENT ARGS...' ('-' or none: standard input),\n"
    "in the format of thalassor-trace (see 'thalassor-trace --help').\n"
    "If a quit event ends the replay, the frame of that moment is drawn.\n";
const char kUsageTail[] =
    "\n"
    "Exit status: 0 on success, 1 when no rendering context can be made,\n"
    "2 on bad input or when a picture or video cannot be written.\n";

// The widest line of the paragraphs made here, in columns.
constexpr std::size_t kHelpWidth = 78;

// `lead` and then the words of `text`, filled into lines of at most
// kHelpWidth columns; the lines after the first are indented as deep as
// the lead reaches.
std::string filled(const std::string& lead, const std::string& text) {
    const std::string indent(lead.size(), ' ');
    std::string out = lead;
    std::size_t lineStart = 0;
    bool lineEmpty = true;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        start = end + 1;
        if (word.empty()) continue;
        if (!lineEmpty && out.size() - lineStart + 1 + word.size() > kHelpWidth) {
            out += "\n";
            lineStart = out.size();
            out += indent;
            lineEmpty = true;
        }
        if (!lineEmpty) out += " ";
        out += word;
        lineEmpty = false;
    }
    return out + "\n";
}

// The --video item: the files it writes and how each format fits the size.
std::string videoOptionHelp() {
    std::vector<std::string> files, evened;
    for (const VideoFormatRow& row : kVideoFormats) {
        const std::string label = row.codecLabel;
        files.push_back(std::string("FILE") + row.extension + (label.empty() ? "" : " (" + label + ")"));
        if (row.size == VideoSizeRule::EvenSides) evened.push_back(row.extension);
    }
    const std::string evenNote =
        evened.empty() ? "" : " (an odd side made even for " + joinedList(evened, "and") + ")";
    return filled("  --video FILE    ",
                  "instead of pictures, write a video of tick 0 and every tick (every K-th with "
                  "--every K: 50/K frames per second) to " + joinedList(files, "or") +
                  ", with frames of --size, else of a recording's size, else 640x480" + evenNote +
                  "; a resized window's frames are scaled to fit. A progress line shows on a terminal");
}

std::string encoderHelp() {
    std::string encoders;
    for (const VideoFormatRow& row : kVideoFormats) {
        encoders += std::string(encoders.empty() ? "" : ", ") + row.encoder;
    }
    return filled("", "THALASSOR_VIDEO_ENCODER=NAME in the environment makes --video use that FFmpeg "
                      "encoder instead of the format's own (" + encoders + ").");
}

std::string usage() {
    return kUsageHead + videoOptionHelp() + kUsageMiddle + encoderHelp() + kUsageTail;
}

constexpr std::int64_t kMaxSide = 8192;

int badUsage(const std::string& message) {
    std::fprintf(stderr, "thalassor-render: %s\nTry 'thalassor-render --help'.\n", message.c_str());
    return 2;
}

int failure(const std::string& message, int status) {
    std::fprintf(stderr, "thalassor-render: %s\n", message.c_str());
    return status;
}

bool parseSize(const std::string& text, int& width, int& height) {
    const std::size_t x = text.find('x');
    if (x == std::string::npos) return false;
    std::int64_t w = 0, h = 0;
    if (!parseInteger(std::string_view(text).substr(0, x), 1, kMaxSide, w) ||
        !parseInteger(std::string_view(text).substr(x + 1), 1, kMaxSide, h)) {
        return false;
    }
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

std::string numberedPath(const std::string& out, std::int64_t tick) {
    const bool png = out.size() >= 4 && out.compare(out.size() - 4, 4, ".png") == 0;
    const std::string stem = png ? out.substr(0, out.size() - 4) : out;
    char number[32];
    std::snprintf(number, sizeof number, "-%06lld.png", static_cast<long long>(tick));
    return stem + number;
}

struct Options {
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

// Returns -1 to go on, else the exit status.
int parseOptions(int argc, char** argv, Options& options) {
    bool haveScript = false;
    bool haveOut = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(usage().c_str(), stdout);
            return 0;
        }
        if (arg == "--version") return printVersion("thalassor-render");
        if (arg == "--gl-info") {
            options.glInfo = true;
            continue;
        }
        const bool takesValue =
            arg == "--ticks" || arg == "--every" || arg == "--size" || arg == "--out" ||
            arg == "--textures" || arg == "--video" || arg == "--jobs";
        if (takesValue && i + 1 >= argc) return badUsage("option " + arg + " needs a value");
        const std::string value = takesValue ? argv[i + 1] : "";
        if (arg == "--ticks" || arg == "--every") {
            std::string error;
            if (!parseTickCountOption(arg, value, arg == "--ticks" ? options.ticks : options.every,
                                      error)) {
                return badUsage(error);
            }
        } else if (arg == "--size") {
            if (!parseSize(value, options.width, options.height)) {
                return badUsage("option --size: '" + value +
                                "' is not WIDTHxHEIGHT with each from 1 to 8192");
            }
            options.sizeGiven = true;
        } else if (arg == "--out") {
            if (value.empty()) return badUsage("option --out: empty file name");
            options.out = value;
            haveOut = true;
        } else if (arg == "--video") {
            if (value.empty()) return badUsage("option --video: empty file name");
            if (!videoFormatForPath(value, options.videoFormat)) {
                return badUsage("option --video: '" + value + "' does not end in " +
                                videoExtensionList("or"));
            }
            options.video = value;
        } else if (arg == "--jobs") {
            if (!parseInteger(value, 1, 64, options.jobs)) {
                return badUsage("option --jobs: '" + value + "' is not a whole number from 1 to 64");
            }
        } else if (arg == "--textures") {
            if (!isDirectory(value)) {
                return badUsage("option --textures: '" + value + "' is not an existing directory");
            }
            options.textureDir = value;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return badUsage("unknown option '" + arg + "'");
        } else if (haveScript) {
            return badUsage("more than one script given ('" + options.scriptPath + "' and '" + arg +
                            "')");
        } else {
            options.scriptPath = arg;
            haveScript = true;
        }
        if (takesValue) ++i;
    }
    if (options.jobs > 0 && options.video.empty()) {
        return badUsage("option --jobs is for --video only");
    }
    if (!options.video.empty()) {
        std::string error;
        if (haveOut) return badUsage("options --video and --out cannot be used together");
        if (!checkVideoFrameRate(options.videoFormat, videoFrameRate(options.every), error)) {
            return badUsage("option --every: " + error);
        }
    }
    return -1;
}

VideoJob videoJob(const Options& options, const ReplayScript& script) {
    VideoJob job;
    job.path = options.video;
    job.format = options.videoFormat;
    job.width = options.width;
    job.height = options.height;
    chooseVideoSizes(script, options.sizeGiven, job);
    job.ticks = options.ticks;
    job.every = options.every > 0 ? options.every : 1;
    job.progress = isatty(STDERR_FILENO) != 0;
    job.workers = static_cast<int>(options.jobs);
    return job;
}

// The strings that tell one OpenGL implementation (and its version) from
// another: pictures drawn by the same one are the same to the byte.
int printGlInfo() {
    OffscreenContext context;
    std::string error;
    if (!createOffscreenContext(1, 1, context, error)) {
        return failure("no rendering context: " + error, 1);
    }
    const auto text = [](GLenum name) {
        const GLubyte* value = glGetString(name);
        return value != nullptr ? reinterpret_cast<const char*>(value) : "(unknown)";
    };
    std::printf("GL_RENDERER: %s\nGL_VERSION: %s\n", text(GL_RENDERER), text(GL_VERSION));
    destroyOffscreenContext(context);
    return 0;
}

// The directory that holds this program, "" when it cannot be told.
std::string programDirectory() {
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return "";
    const std::string program(path, static_cast<std::size_t>(length));
    return program.substr(0, program.rfind('/') + 1);
}

// Where the textures are looked for, in order. The build paints them into
// the program's own directory and the install puts them in its data
// directory; both are found relative to this tool, wherever the tree lies.
std::vector<std::string> textureDirectories(const std::string& chosen) {
    if (!chosen.empty()) return {chosen};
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
    const std::string size = textureSizeWarning(source.path.c_str(), source.info);
    if (!size.empty()) std::fprintf(stderr, "thalassor-render: warning: %s\n", size.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    const int status = parseOptions(argc, argv, options);
    if (status >= 0) return status;
    if (options.glInfo) return printGlInfo();

    std::string error;
    if (options.video.empty() && !checkCanWrite(options.out, error)) return failure(error, 2);
    ReplayScript script;
    noteEventsFromTerminal("thalassor-render", options.scriptPath);
    if (!readReplayScript(options.scriptPath, script, error)) return failure(error, 2);
    reportTornLine("thalassor-render", options.scriptPath, script);
    options.ticks = replayTickCount(script, options.ticks);

    const std::string where = options.textureDir.empty() ? "the working directory"
                                                         : "'" + options.textureDir + "'";
    auto warnAboutTextures = [&](const RenderSetup& setup) {
        warnAboutTexture(setup.sand, setup.sandLoaded, "sand.raw", where, "the sea floor");
        warnAboutTexture(setup.surface, setup.surfaceLoaded, "surface.raw", where, "the ground plane");
    };
    if (!options.video.empty()) {
        // The video draws in processes of its own, before any context here.
        const int videoStatus = renderVideo(videoJob(options, script), script,
                                            textureDirectories(options.textureDir),
                                            warnAboutTextures, error);
        return videoStatus == 0 ? 0 : failure(error, videoStatus);
    }

    RenderSetup setup;
    if (!setUpRendering(textureDirectories(options.textureDir), options.width, options.height,
                        setup, error)) {
        return failure("no rendering context: " + error, 1);
    }
    warnAboutTextures(setup);

    RgbaImage frame;
    bool written = true;
    bool lastDrawn = false;
    auto save = [&](const std::string& path) {
        if (written && !writePng(path, frame, error)) written = false;
    };
    auto observe = [&](std::int64_t tick) {
        const bool numbered = options.every > 0 && tick % options.every == 0;
        const bool last = tick == options.ticks;
        if (!numbered && !last) return;
        renderFrame(setup, options.width, options.height, frame);
        if (numbered) save(numberedPath(options.out, tick));
        if (last) save(options.out);
        lastDrawn = last;
    };
    reportUndeliveredEvents("thalassor-render", script, runReplay(script, options.ticks, observe));
    // A quit event stopped the replay early: draw the state it left.
    if (!lastDrawn) {
        renderFrame(setup, options.width, options.height, frame);
        save(options.out);
    }
    tearDownRendering(setup);
    if (!written) return failure(error, 2);
    return 0;
}
