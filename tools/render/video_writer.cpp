#include "tools/render/video_writer.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include "tools/common/write_check.h"
#include "tools/render/ffmpeg_owners.h"

namespace {

// Owners of the objects only writing uses.
struct FilterGraphFree {
    void operator()(AVFilterGraph* g) const { avfilter_graph_free(&g); }
};
// The container and the file it writes to: the file is closed first.
struct FormatContextFree {
    void operator()(AVFormatContext* f) const {
        if (f->pb != nullptr && !(f->oformat->flags & AVFMT_NOFILE)) avio_closep(&f->pb);
        avformat_free_context(f);
    }
};

using FilterGraphPtr = std::unique_ptr<AVFilterGraph, FilterGraphFree>;
using FormatContextPtr = std::unique_ptr<AVFormatContext, FormatContextFree>;

// A filter between buffer sources of BGRA pictures and a buffer sink: the
// pictures, and for paletteuse the palette on its second input.
struct FilterChain {
    FilterGraphPtr graph;
    AVFilterContext* pictures = nullptr;
    AVFilterContext* palette = nullptr;
    AVFilterContext* out = nullptr;
};

constexpr int kPaletteSide = 16;  // palettegen's 16 x 16 picture of 256 colours

// Seconds between key frames: long enough to keep files small (a key frame
// of the tank costs as much as 25 to 35 frames after it), short enough to
// seek in.
constexpr int kKeyFrameSeconds = 10;

// Encoder threads: more than this gain nothing at the usual frame sizes.
constexpr long kMaxEncoderThreads = 8;

// How the encoder counts time: in frame periods where it can, so that
// every usual frame rate is written as it always was.
struct EncoderClock {
    AVRational timeBase;
    std::int64_t period;  // one frame, in timeBase
};

EncoderClock encoderClock(const VideoFormatRow& row, VideoFrameRate rate) {
    const VideoClockRule& rule = row.clock;
    // A fixed unit: 1 / (50 / K) s a frame, in it.
    if (rule.unitsPerSecond > 0) {
        const AVRational unit{1, rule.unitsPerSecond};
        return {unit, av_rescale_q(1, AVRational{rate.den, rate.num}, unit)};
    }
    // Frames farther apart than the encoder's time base allows are timed in
    // ticks: 1/50 s, K of them a frame.
    if (rule.maxTimeBaseTerm > 0 && rate.den > rule.maxTimeBaseTerm) {
        return {AVRational{1, rate.num}, rate.den};
    }
    return {AVRational{rate.den, rate.num}, 1};
}

// The encoder's input picture.
AVPixelFormat encoderPixels(VideoPixels pixels) {
    return pixels == VideoPixels::Palette ? AV_PIX_FMT_PAL8 : AV_PIX_FMT_YUV420P;
}

// Temporary files are named FILE.tmp-PID-XXXXXX: the creator's process
// and mkstemp's six letters.
const char kTempInfix[] = ".tmp-";
constexpr std::size_t kTempLetters = 6;

// The creator's process of a temporary file of `path`, or 0 when the name
// is not one.
pid_t tempFileCreator(const std::string& name, const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string prefix = path.substr(slash == std::string::npos ? 0 : slash + 1) + kTempInfix;
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return 0;
    const std::string rest = name.substr(prefix.size());
    const std::size_t dash = rest.find('-');
    if (dash == std::string::npos || dash == 0 || dash > 9 || rest[0] == '0' ||
        rest.size() - dash - 1 != kTempLetters) {
        return 0;
    }
    pid_t creator = 0;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(rest[i]);
        if (i < dash ? !std::isdigit(c) : i > dash && !std::isalnum(c)) return 0;
        if (i < dash) creator = creator * 10 + (c - '0');
    }
    return creator;
}

// Removes the temporary files of `path` that runs killed outright (which
// no handler sees) left behind: only those whose creator is no process now
// and whose lock, held as long as the creator lives, nobody holds.
void removeStaleTempFiles(const std::string& path) {
    const std::string dir = directoryOf(path);
    DIR* entries = opendir(dir.c_str());
    if (entries == nullptr) return;
    while (const dirent* entry = readdir(entries)) {
        const std::string name = entry->d_name;
        const pid_t creator = tempFileCreator(name, path);
        if (creator <= 0 || creator == getpid() || kill(creator, 0) == 0 || errno != ESRCH) continue;
        const std::string stale = (dir == "/" ? dir : dir + "/") + name;
        const int fd = open(stale.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat opened, named;
        // The file opened must still be the one of that name when it goes.
        if (fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            lstat(stale.c_str(), &named) == 0 && named.st_dev == opened.st_dev &&
            named.st_ino == opened.st_ino) {
            unlink(stale.c_str());
        }
        close(fd);
    }
    closedir(entries);
}

// Makes the temporary file beside the final one (so the last step is a
// rename within one file system) with the permissions a new file would get,
// and locks it for as long as this process holds `lockFd` open.
bool createTempFile(const std::string& path, std::string& tempPath, int& lockFd, std::string& error) {
    if (!checkCanWrite(path, error)) return false;
    removeStaleTempFiles(path);
    std::string pattern =
        path + kTempInfix + std::to_string(getpid()) + "-" + std::string(kTempLetters, 'X');
    const int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        error = "cannot write '" + path + "': cannot create a file in '" + directoryOf(path) +
                "' (" + std::strerror(errno) + ")";
        return false;
    }
    flock(fd, LOCK_EX | LOCK_NB);
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    tempPath = pattern;
    lockFd = fd;
    return true;
}

}  // namespace

struct VideoWriterState {
    const VideoFormatRow* row = nullptr;
    std::string tempPath;
    bool keepFile = false;      // set once the file has been renamed to its own name
    bool trailerOwed = false;   // the header is written and the trailer is not
    bool trailerOnAbandon = false;
    bool completed = false;     // the file is whole under its temporary name
    int lockFd = -1;            // holds the temporary file's lock while this process lives

    FormatContextPtr container;
    CodecContextPtr encoder;
    AVStream* stream = nullptr;
    PacketPtr packet;
    FramePtr encoderFrame;  // the encoder's input picture (YUV 4:2:0)
    ScalerPtr toEncoder;
    std::int64_t nextPts = 0;    // frames given so far
    std::int64_t framePeriod = 1;  // one frame, in the encoder's time base

    // Paletted formats only: the palette's statistics, the palette, and the mapping.
    FilterChain paletteGen;
    FramePtr palette;
    FilterChain paletteUse;
    FramePtr rgbFrame;  // BGRA picture for the filters
    FramePtr mapped;    // paletted picture out of the filters
    std::int64_t samples = 0;
    std::vector<std::uint8_t> shown;  // the palette entries the last frame shows
    FramePtr shownPicture;  // the last frame encoded (empty before), to repeat where a delay is too long

    ~VideoWriterState() {
        if (trailerOwed && trailerOnAbandon) av_write_trailer(container.get());
        // The file must be closed before it is removed.
        container.reset();
        if (!keepFile && !tempPath.empty()) std::remove(tempPath.c_str());
        if (lockFd >= 0) close(lockFd);
    }
};

void VideoWriterStateDeleter::operator()(VideoWriterState* state) const { delete state; }

namespace {

FramePtr allocatePicture(AVPixelFormat pixels, int width, int height, std::string& error) {
    FramePtr frame(av_frame_alloc());
    if (!frame) {
        error = "out of memory for a video frame";
        return nullptr;
    }
    frame->format = pixels;
    frame->width = width;
    frame->height = height;
    const int status = av_frame_get_buffer(frame.get(), 0);
    if (status < 0) {
        error = "cannot allocate a video frame: " + ffmpegError(status);
        return nullptr;
    }
    return frame;
}

// Converts a picture of the video's size into dst (of any pixel format).
bool convertPicture(const VideoPicture& picture, AVFrame* dst, ScalerPtr& scaler, std::string& error) {
    if (picture.width != dst->width || picture.height != dst->height) {
        error = "a " + std::to_string(picture.width) + "x" + std::to_string(picture.height) +
                " picture for a " + std::to_string(dst->width) + "x" + std::to_string(dst->height) +
                " video";
        return false;
    }
    const int rowBytes = picture.width * 4;
    // Rows arrive bottom-up: start at the last row and step backwards.
    const std::uint8_t* srcData[4] = {
        picture.rgbx + static_cast<std::ptrdiff_t>(picture.height - 1) * rowBytes, nullptr, nullptr, nullptr};
    const int srcStride[4] = {-rowBytes, 0, 0, 0};
    // Every picture of a video has the same size and goes to the same
    // format, so one converter serves them all.
    if (!scaler) {
        scaler.reset(sws_getContext(picture.width, picture.height, AV_PIX_FMT_RGB0, dst->width,
                                    dst->height, static_cast<AVPixelFormat>(dst->format),
                                    SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr));
        if (!scaler) {
            error = "cannot convert the pictures for the encoder";
            return false;
        }
        if (dst->format == AV_PIX_FMT_YUV420P) {
            // Full-range RGB into limited-range BT.709, as the stream is tagged.
            sws_setColorspaceDetails(scaler.get(), sws_getCoefficients(SWS_CS_DEFAULT), 1,
                                     sws_getCoefficients(SWS_CS_ITU709), 0, 0, 1 << 16, 1 << 16);
        }
    }
    const int status = av_frame_make_writable(dst);
    if (status < 0) {
        error = "cannot reuse a video frame: " + ffmpegError(status);
        return false;
    }
    sws_scale(scaler.get(), srcData, srcStride, 0, picture.height, dst->data, dst->linesize);
    return true;
}

// Hands a frame (or null to drain) to the encoder and writes every packet
// it gives back.
bool encode(VideoWriter& writer, const AVFrame* frame, std::string& error) {
    VideoWriterState& s = *writer.state;
    int status = avcodec_send_frame(s.encoder.get(), frame);
    if (status < 0) {
        error = "cannot encode a frame of '" + writer.path + "': " + ffmpegError(status);
        return false;
    }
    for (;;) {
        status = avcodec_receive_packet(s.encoder.get(), s.packet.get());
        if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) return true;
        if (status < 0) {
            error = "cannot encode a frame of '" + writer.path + "': " + ffmpegError(status);
            return false;
        }
        // One frame, so the last one lasts too.
        if (s.packet->duration == 0) s.packet->duration = s.framePeriod;
        av_packet_rescale_ts(s.packet.get(), s.encoder->time_base, s.stream->time_base);
        s.packet->stream_index = s.stream->index;
        status = av_interleaved_write_frame(s.container.get(), s.packet.get());
        if (status < 0) {
            error = "cannot write '" + writer.path + "': " + ffmpegError(status);
            return false;
        }
    }
}

// A buffer source of BGRA pictures, for the palette filters.
bool addPictureSource(const VideoFormatRow& row, AVFilterGraph* graph, const char* name, int width,
                      int height, AVFilterContext*& source, std::string& error) {
    char args[160];
    std::snprintf(args, sizeof args, "video_size=%dx%d:pix_fmt=%d:time_base=1/50:pixel_aspect=1/1",
                  width, height, static_cast<int>(AV_PIX_FMT_BGRA));
    const int status =
        avfilter_graph_create_filter(&source, avfilter_get_by_name("buffer"), name, args, nullptr, graph);
    if (status < 0) {
        error = std::string("cannot set up the ") + row.name + " palette filters: " + ffmpegError(status);
        return false;
    }
    return true;
}

bool buildFilterChain(const VideoFormatRow& row, FilterChain& chain, const char* filterName,
                      const char* options, int width, int height, bool paletteInput, std::string& error) {
    chain.graph.reset(avfilter_graph_alloc());
    if (!chain.graph) {
        error = std::string("out of memory for the ") + row.name + " palette filters";
        return false;
    }
    AVFilterGraph* graph = chain.graph.get();
    const AVFilter* filter = avfilter_get_by_name(filterName);
    if (filter == nullptr) {
        error = std::string("this machine's FFmpeg libraries have no '") + filterName + "' filter, which " +
                row.extension + " files need";
        return false;
    }
    if (!addPictureSource(row, graph, "pictures", width, height, chain.pictures, error)) return false;
    if (paletteInput &&
        !addPictureSource(row, graph, "palette", kPaletteSide, kPaletteSide, chain.palette, error)) {
        return false;
    }
    AVFilterContext* middle = nullptr;
    int status = avfilter_graph_create_filter(&middle, filter, filterName, options, nullptr, graph);
    if (status >= 0) {
        status = avfilter_graph_create_filter(&chain.out, avfilter_get_by_name("buffersink"), "out",
                                              nullptr, nullptr, graph);
    }
    if (status >= 0) status = avfilter_link(chain.pictures, 0, middle, 0);
    if (status >= 0 && paletteInput) status = avfilter_link(chain.palette, 0, middle, 1);
    if (status >= 0) status = avfilter_link(middle, 0, chain.out, 0);
    if (status >= 0) status = avfilter_graph_config(graph, nullptr);
    if (status < 0) {
        error = std::string("cannot set up the ") + row.name + " filter '" + filterName + "': " +
                ffmpegError(status);
        return false;
    }
    return true;
}

bool pushToFilter(const VideoFormatRow& row, AVFilterContext* source, AVFrame* frame, std::string& error) {
    const int status = av_buffersrc_add_frame_flags(source, frame, AV_BUFFERSRC_FLAG_KEEP_REF);
    if (status < 0) {
        error = std::string("cannot pass a picture to the ") + row.name + " palette filters: " +
                ffmpegError(status);
        return false;
    }
    return true;
}

bool convertForFilters(VideoWriterState& s, const VideoPicture& picture, std::string& error) {
    if (!s.rgbFrame) {
        s.rgbFrame = allocatePicture(AV_PIX_FMT_BGRA, s.encoder->width, s.encoder->height, error);
        if (!s.rgbFrame) return false;
    }
    return convertPicture(picture, s.rgbFrame.get(), s.toEncoder, error);
}

// Ends the palette statistics and takes the palette they give.
bool makePalette(VideoWriterState& s, std::string& error) {
    int status = av_buffersrc_add_frame_flags(s.paletteGen.pictures, nullptr, 0);
    FramePtr palette(av_frame_alloc());
    if (status >= 0 && palette) status = av_buffersink_get_frame(s.paletteGen.out, palette.get());
    if (status < 0 || !palette) {
        error = std::string("cannot make the ") + s.row->name + " palette: " + ffmpegError(status);
        return false;
    }
    s.palette = std::move(palette);
    s.paletteGen = FilterChain{};
    return true;
}

bool startPaletteMapping(VideoWriterState& s, std::string& error) {
    if (!buildFilterChain(*s.row, s.paletteUse, "paletteuse", s.row->palette.useOptions, s.encoder->width,
                          s.encoder->height, true, error)) {
        return false;
    }
    s.palette->pts = 0;
    // One palette for the whole video: give it and close that input.
    if (!pushToFilter(*s.row, s.paletteUse.palette, s.palette.get(), error)) return false;
    const int status = av_buffersrc_add_frame_flags(s.paletteUse.palette, nullptr, 0);
    if (status < 0) {
        error = std::string("cannot pass the palette to the ") + s.row->name + " filters: " + ffmpegError(status);
        return false;
    }
    s.mapped.reset(av_frame_alloc());
    s.shownPicture.reset(av_frame_alloc());
    if (!s.mapped || !s.shownPicture) {
        error = "out of memory for a video frame";
        return false;
    }
    return true;
}

// A pixel whose new colour is within kHoldDistance (on every channel) of
// the colour the previous frame shows keeps that one, so it stays
// unchanged and the encoder leaves it out. The light ripples on the sea
// floor change it a little in every frame, and the dithering turns such
// small changes into flickering palette entries: holding them makes GIFs
// about three times smaller, for an error of at most this many counts.
constexpr int kHoldDistance = 8;

bool holdNearlyUnchangedPixels(VideoWriterState& s, std::string& error) {
    const int status = av_frame_make_writable(s.mapped.get());
    if (status < 0) {
        error = std::string("cannot reuse a ") + s.row->name + " frame: " + ffmpegError(status);
        return false;
    }
    AVFrame* frame = s.mapped.get();
    const std::size_t width = static_cast<std::size_t>(frame->width);
    const std::uint32_t* palette = reinterpret_cast<const std::uint32_t*>(frame->data[1]);
    const bool first = s.shown.empty();
    s.shown.resize(width * frame->height);
    for (int y = 0; y < frame->height; ++y) {
        std::uint8_t* row = frame->data[0] + static_cast<std::ptrdiff_t>(y) * frame->linesize[0];
        std::uint8_t* shown = &s.shown[y * width];
        for (std::size_t x = 0; x < width && !first; ++x) {
            if (row[x] == shown[x]) continue;
            const std::uint32_t now = palette[row[x]], before = palette[shown[x]];
            bool near = true;
            for (int shift = 0; shift < 24 && near; shift += 8) {
                near = std::abs(static_cast<int>((now >> shift) & 255) -
                                static_cast<int>((before >> shift) & 255)) <= kHoldDistance;
            }
            if (near) row[x] = shown[x];
        }
        std::memcpy(shown, row, width);
    }
    return true;
}

// Repeats the paletted frame shown last at even steps up to time `until`
// (in the encoder's units), so that no delay in between is longer than the
// format's delay field holds (a GIF's). An unchanged picture costs the encoder a pixel or so.
bool holdShownPictureUntil(VideoWriter& writer, std::int64_t until, std::string& error) {
    VideoWriterState& s = *writer.state;
    AVFrame* shown = s.shownPicture.get();
    if (shown->buf[0] == nullptr) return true;  // nothing shown yet
    const std::int64_t from = shown->pts;
    const std::int64_t gap = until - from;
    const std::int64_t maxDelay = s.row->clock.maxFrameDelay;
    const std::int64_t pieces = maxDelay > 0 ? (gap + maxDelay - 1) / maxDelay : 1;
    for (std::int64_t piece = 1; piece < pieces; ++piece) {
        shown->pts = from + gap * piece / pieces;
        if (!encode(writer, shown, error)) return false;
    }
    shown->pts = from;
    return true;
}

// Encodes every paletted picture the mapping filter has ready.
bool encodeMapped(VideoWriter& writer, std::string& error) {
    VideoWriterState& s = *writer.state;
    for (;;) {
        const int status = av_buffersink_get_frame(s.paletteUse.out, s.mapped.get());
        if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) return true;
        if (status < 0) {
            error = std::string("cannot map a picture to the ") + s.row->name + " palette: " + ffmpegError(status);
            return false;
        }
        if (!holdNearlyUnchangedPixels(s, error)) return false;
        s.mapped->pts *= s.framePeriod;  // the frame's number, into the encoder's units
        bool encoded = holdShownPictureUntil(writer, s.mapped->pts, error) &&
                       encode(writer, s.mapped.get(), error);
        av_frame_unref(s.shownPicture.get());
        if (encoded) {
            const int kept = av_frame_ref(s.shownPicture.get(), s.mapped.get());
            if (kept < 0) {
                error = std::string("cannot keep a ") + s.row->name + " frame: " + ffmpegError(kept);
                encoded = false;
            }
        }
        av_frame_unref(s.mapped.get());
        if (!encoded) return false;
    }
}

bool openEncoder(VideoWriter& w, const VideoFormatRow& row, VideoFrameRate rate, std::string& error) {
    VideoWriterState& s = *w.state;
    const char* override = std::getenv("THALASSOR_VIDEO_ENCODER");
    const std::string name = override != nullptr && override[0] != '\0' ? override : row.encoder;
    const AVCodec* codec = avcodec_find_encoder_by_name(name.c_str());
    if (codec == nullptr) {
        error = "this machine's FFmpeg libraries have no '" + name + "' encoder, which " +
                row.extension + " files are written with (install a libavcodec that has it, "
                "or choose another of " + videoExtensionList("and") + ")";
        return false;
    }
    s.encoder.reset(avcodec_alloc_context3(codec));
    if (!s.encoder) {
        error = "out of memory for the encoder";
        return false;
    }
    AVCodecContext* c = s.encoder.get();
    c->width = w.width;
    c->height = w.height;
    c->pix_fmt = encoderPixels(row.pixels);
    const EncoderClock clock = encoderClock(row, rate);
    c->time_base = clock.timeBase;
    s.framePeriod = clock.period;
    c->framerate = AVRational{rate.num, rate.den};
    c->sample_aspect_ratio = AVRational{1, 1};
    c->gop_size = std::max(1, kKeyFrameSeconds * rate.num / rate.den);
    c->bit_rate = 0;  // constant quality, no bit rate target
    c->thread_count = static_cast<int>(std::clamp(sysconf(_SC_NPROCESSORS_ONLN), 1L, kMaxEncoderThreads));
    if (row.pixels == VideoPixels::Yuv420) {
        c->color_range = AVCOL_RANGE_MPEG;
        c->colorspace = AVCOL_SPC_BT709;
        c->color_primaries = AVCOL_PRI_BT709;
        c->color_trc = AVCOL_TRC_BT709;
    }
    if (s.container->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    // Options this encoder does not know stay unused (another encoder named
    // through the environment need not have them).
    AVDictionary* options = nullptr;
    av_dict_parse_string(&options, row.encoderOptions, "=", ":", 0);
    const int status = avcodec_open2(c, codec, &options);
    av_dict_free(&options);
    if (status < 0) {
        error = "cannot open the '" + name + "' encoder for a " + std::to_string(w.width) + "x" +
                std::to_string(w.height) + " video: " + ffmpegError(status);
        return false;
    }
    return true;
}

}  // namespace

bool openVideo(const std::string& path, VideoFormat format, int width, int height, VideoFrameRate rate,
               VideoWriter& out, std::string& error) {
    out = VideoWriter{};
    out.path = path;
    out.format = format;
    out.width = width;
    out.height = height;
    if (!checkVideoFrameSize(format, width, height, error)) return false;
    if (!checkVideoFrameRate(format, rate, error)) return false;
    av_log_set_level(AV_LOG_ERROR);

    std::string tempPath;
    int lockFd = -1;
    if (!createTempFile(path, tempPath, lockFd, error)) return false;
    out.state.reset(new VideoWriterState);
    VideoWriterState& s = *out.state;
    s.tempPath = tempPath;
    s.lockFd = lockFd;

    const VideoFormatRow& row = videoFormatRow(format);
    s.row = &row;
    AVFormatContext* container = nullptr;
    int status = avformat_alloc_output_context2(&container, nullptr, row.muxer, tempPath.c_str());
    if (status < 0 || container == nullptr) {
        error = std::string("this machine's FFmpeg libraries cannot write ") + row.extension +
                " files: " + ffmpegError(status);
        abandonVideo(out);
        return false;
    }
    s.container.reset(container);
    if (!openEncoder(out, row, rate, error)) {
        abandonVideo(out);
        return false;
    }

    s.stream = avformat_new_stream(container, nullptr);
    s.packet.reset(av_packet_alloc());
    if (s.stream == nullptr || !s.packet) {
        error = "out of memory for the video stream";
        abandonVideo(out);
        return false;
    }
    s.stream->time_base = s.encoder->time_base;
    s.stream->avg_frame_rate = s.encoder->framerate;
    s.stream->sample_aspect_ratio = s.encoder->sample_aspect_ratio;
    status = avcodec_parameters_from_context(s.stream->codecpar, s.encoder.get());
    if (status >= 0) status = avio_open(&container->pb, tempPath.c_str(), AVIO_FLAG_WRITE);
    if (status < 0) {
        error = "cannot write '" + path + "': " + ffmpegError(status);
        abandonVideo(out);
        return false;
    }
    AVDictionary* muxerOptions = nullptr;
    av_dict_parse_string(&muxerOptions, row.muxerOptions, "=", ":", 0);
    const std::int64_t trackTimescale = videoTrackTimescale(row, rate);
    if (trackTimescale > 0) av_dict_set_int(&muxerOptions, row.track.option, trackTimescale, 0);
    status = avformat_write_header(container, &muxerOptions);
    av_dict_free(&muxerOptions);
    s.trailerOwed = status >= 0;
    s.trailerOnAbandon = row.trailerOnAbandon;
    if (status < 0) {
        error = "cannot write '" + path + "': " + ffmpegError(status);
        abandonVideo(out);
        return false;
    }

    if (row.pixels == VideoPixels::Palette) {
        if (!buildFilterChain(row, s.paletteGen, "palettegen", row.palette.genOptions, width, height, false,
                              error)) {
            abandonVideo(out);
            return false;
        }
    } else {
        s.encoderFrame = allocatePicture(encoderPixels(row.pixels), width, height, error);
        if (!s.encoderFrame) {
            abandonVideo(out);
            return false;
        }
    }
    return true;
}

bool addVideoPaletteSample(VideoWriter& writer, const VideoPicture& picture, std::string& error) {
    if (!writer.state || !writer.state->paletteGen.graph) {
        error = "palette samples for a video without a palette, or after its first frame";
        return false;
    }
    VideoWriterState& s = *writer.state;
    if (!convertForFilters(s, picture, error)) return false;
    s.rgbFrame->pts = s.samples++;
    return pushToFilter(*s.row, s.paletteGen.pictures, s.rgbFrame.get(), error);
}

bool writeVideoFrame(VideoWriter& writer, const VideoPicture& picture, std::string& error) {
    if (!writer.state) {
        error = "the video '" + writer.path + "' is closed";
        return false;
    }
    VideoWriterState& s = *writer.state;
    bool ok = true;
    if (s.encoder->pix_fmt == AV_PIX_FMT_PAL8) {
        // No samples given: the first frame makes the palette.
        if (s.paletteGen.graph && s.samples == 0) ok = addVideoPaletteSample(writer, picture, error);
        if (ok && s.paletteGen.graph) ok = makePalette(s, error);
        if (ok && !s.paletteUse.graph) ok = startPaletteMapping(s, error);
        ok = ok && convertForFilters(s, picture, error);
        if (ok) {
            s.rgbFrame->pts = s.nextPts;
            ok = pushToFilter(*s.row, s.paletteUse.pictures, s.rgbFrame.get(), error) &&
                 encodeMapped(writer, error);
        }
    } else {
        ok = convertPicture(picture, s.encoderFrame.get(), s.toEncoder, error);
        if (ok) {
            s.encoderFrame->pts = s.nextPts * s.framePeriod;
            ok = encode(writer, s.encoderFrame.get(), error);
        }
    }
    if (!ok) {
        abandonVideo(writer);
        return false;
    }
    ++s.nextPts;
    ++writer.framesWritten;
    return true;
}

bool completeVideo(VideoWriter& writer, std::string& error) {
    if (!writer.state || writer.state->completed) {
        error = "the video '" + writer.path + "' is closed";
        return false;
    }
    VideoWriterState& s = *writer.state;
    if (writer.framesWritten == 0) {
        error = "no frames for '" + writer.path + "'";
        abandonVideo(writer);
        return false;
    }
    bool ok = true;
    if (s.paletteUse.graph) {
        const int status = av_buffersrc_add_frame_flags(s.paletteUse.pictures, nullptr, 0);
        ok = status >= 0 && encodeMapped(writer, error);
        if (status < 0) {
            error = std::string("cannot finish the ") + s.row->name + " palette mapping: " + ffmpegError(status);
        }
        // The muxer shows the last frame as long as the one before it: as
        // long as a frame when that one was repeated too. A lone frame is a
        // still picture with no delay, however long its period.
        if (ok && writer.framesWritten > 1) {
            ok = holdShownPictureUntil(writer, writer.framesWritten * s.framePeriod, error);
        }
    }
    ok = ok && encode(writer, nullptr, error);
    if (ok) {
        s.trailerOwed = false;
        const int status = av_write_trailer(s.container.get());
        if (status < 0) {
            error = "cannot write '" + writer.path + "': " + ffmpegError(status);
            ok = false;
        }
    }
    if (ok) {
        AVIOContext* io = s.container->pb;
        const int status = io != nullptr ? avio_closep(&s.container->pb) : 0;
        if (status < 0) {
            error = "cannot write '" + writer.path + "': " + ffmpegError(status);
            ok = false;
        }
    }
    if (!ok) {
        abandonVideo(writer);
        return false;
    }
    s.completed = true;
    return true;
}

bool keepVideo(VideoWriter& writer, std::string& error) {
    if (!writer.state || !writer.state->completed) {
        error = "the video '" + writer.path + "' is not complete";
        abandonVideo(writer);
        return false;
    }
    VideoWriterState& s = *writer.state;
    const bool ok = std::rename(s.tempPath.c_str(), writer.path.c_str()) == 0;
    if (!ok) error = "cannot write '" + writer.path + "': " + std::strerror(errno);
    s.keepFile = ok;
    writer.state.reset();
    return ok;
}

bool finishVideo(VideoWriter& writer, std::string& error) {
    return completeVideo(writer, error) && keepVideo(writer, error);
}

void abandonVideo(VideoWriter& writer) { writer.state.reset(); }
