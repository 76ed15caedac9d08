/*
 * Turns the command line into the options that the rest of the run reads, and builds the help
 * text. parseRenderOptions makes the help first, then hands walkToolOptions a callback that checks
 * and stores one option at a time. Rules that involve two options wait until that walk is over,
 * because options can come in either order. The help's paragraphs on video formats and encoders
 * are built from kVideoFormats, so a new row there shows up in them without an edit here.
 */
#include "tools/render/render_tool.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "replay/integer_text.h"
#include "tools/common/is_directory.h"
#include "tools/common/replay_cli.h"
#include "tools/common/tool_options.h"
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
    // As many spaces as the lead has characters, so later lines start under the first word of the
    // text.
    const std::string indent(lead.size(), ' ');
    std::string out = lead;
    std::size_t lineStart = 0;
    bool lineEmpty = true;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        // Steps over the space. After the last word this is one past the size, which ends the
        // loop.
        start = end + 1;
        // Two spaces in a row give an empty word; skipping it makes any run of spaces count as
        // one.
        if (word.empty()) continue;
        // The count includes the indent and the space before the word: at 70 columns a word of 7
        // still fits (70 + 1 + 7 = 78), one of 8 goes to the next line. A line without words takes
        // its first word whatever the length, so an overlong word sticks out instead of leaving a
        // blank line before it.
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
    // The second list holds just the extensions whose rows ask for even sides; when it is empty
    // the whole note about odd sides is dropped.
    std::vector<std::string> files, evened;
    for (const VideoFormatRow& row : kVideoFormats) {
        const std::string label = row.codecLabel;
        files.push_back(std::string("FILE") + row.extension + (label.empty() ? "" : " (" + label + ")"));
        if (row.size == VideoSizeRule::EvenSides) evened.push_back(row.extension);
    }
    const std::string evenNote =
        evened.empty() ? "" : " (an odd side made even for " + joinedList(evened, "and") + ")";
    // The lead is 18 columns wide, the column where the descriptions in kUsageHead and
    // kUsageMiddle start. Change them together.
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
    // An empty lead means no indent, as for the other paragraphs outside the option list.
    return filled("", "THALASSOR_VIDEO_ENCODER=NAME in the environment makes --video use that FFmpeg "
                      "encoder instead of the format's own (" + encoders + ").");
}

std::string usage() {
    return kUsageHead + videoOptionHelp() + kUsageMiddle + encoderHelp() + kUsageTail;
}

// The limit is also spelled out in the help and in the --size error message, which do not follow
// this constant.
constexpr std::int64_t kMaxSide = 8192;

int badUsage(const std::string& message) {
    return badToolUsage("thalassor-render", message);
}

// Splits at the first 'x', so "640x480" gives 640 and 480, while "640" alone is refused. The
// results are stored only after both halves parse, so a bad value leaves width and height as they
// were.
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

}  // namespace

// Returns -1 when the run should go on, else the exit status; main stops on any status of 0 or
// more.
int parseRenderOptions(int argc, char** argv, RenderOptions& options) {
    // The help promises a default picture name, so whether --out was given has to be remembered
    // separately.
    bool haveOut = false;
    ToolCommandLine line;
    line.tool = "thalassor-render";
    line.usage = usage();
    // An option that takes a value needs an entry here and a branch in the callback below.
    line.valueOptions = {"--ticks", "--every", "--size", "--out", "--textures", "--video", "--jobs"};
    const int status = walkToolOptions(argc, argv, line, options.scriptPath,
                                       [&](const std::string& arg, const std::string& value, int) {
        if (arg == "--gl-info") {
            options.glInfo = true;
        } else if (arg == "--ticks" || arg == "--every") {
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
            // Tells an explicit 640x480 from the default: a video otherwise takes a recording's
            // size.
            options.sizeGiven = true;
        } else if (arg == "--out") {
            if (value.empty()) return badUsage("option --out: empty file name");
            options.out = value;
            haveOut = true;
        } else if (arg == "--video") {
            if (value.empty()) return badUsage("option --video: empty file name");
            // Also stores the format found, which the frame rate check after the walk needs.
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
            // Checked at once, so a mistyped directory is an error and not just a warning about
            // missing textures.
            if (!isDirectory(value)) {
                return badUsage("option --textures: '" + value + "' is not an existing directory");
            }
            options.textureDir = value;
        } else {
            return kUnknownOption;
        }
        return kNextArgument;
    });
    if (status != -1) return status;
    // A parsed count is at least 1, so a value above 0 means --jobs was given.
    if (options.jobs > 0 && options.video.empty()) {
        return badUsage("option --jobs is for --video only");
    }
    if (!options.video.empty()) {
        std::string error;
        if (haveOut) return badUsage("options --video and --out cannot be used together");
        // The rate is 50/K, so --every 2 asks for 25 frames per second, and whether that is
        // accepted depends on the format. Without --video, K only picks which pictures are written
        // and needs no such check.
        if (!checkVideoFrameRate(options.videoFormat, videoFrameRate(options.every), error)) {
            return badUsage("option --every: " + error);
        }
    }
    return -1;
}
