/*
 * Opens a media file, picks its best video stream and decodes it to the end, recording container,
 * decoder, stated size and rate, each frame's time and duration, and RGBA copies of chosen frames.
 * probeVideo drives it all: packets of the chosen stream go to the decoder, and after each one a
 * drain step takes out the frames that are ready. Chosen frames pass through toRgba, which reuses
 * one scaler for the whole file. On a failure the result is false with a message, and out keeps
 * what was filled in until then.
 */
#include "tests/tools/render/video_probe.h"

#include <algorithm>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "tools/render/ffmpeg_owners.h"

namespace {

struct InputFree {
    void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};

RgbaImage toRgba(const AVFrame* frame, ScalerPtr& scaler) {
    RgbaImage image;
    image.width = frame->width;
    image.height = frame->height;
    image.pixels.resize(static_cast<std::size_t>(frame->width) * frame->height * 4);
    // sws_getCachedContext either returns the old context or frees it and makes another, so the
    // owner has to let go of it first or it would be freed twice.
    scaler.reset(sws_getCachedContext(scaler.release(), frame->width, frame->height,
                                      static_cast<AVPixelFormat>(frame->format), frame->width,
                                      frame->height, AV_PIX_FMT_RGBA, SWS_BILINEAR | SWS_ACCURATE_RND,
                                      nullptr, nullptr, nullptr));
    if (frame->format == AV_PIX_FMT_YUV420P) {
        // The writer tags its streams limited-range BT.709.
        sws_setColorspaceDetails(scaler.get(), sws_getCoefficients(SWS_CS_ITU709), 0,
                                 sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
    }
    std::uint8_t* dst[4] = {image.pixels.data(), nullptr, nullptr, nullptr};
    const int stride[4] = {frame->width * 4, 0, 0, 0};
    sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, dst, stride);
    // A GIF's transparent pixels show the picture before them; the test
    // pictures are compared as opaque images.
    for (std::size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
    return image;
}

// The field was renamed when the old one was deprecated.
std::int64_t frameDuration(const AVFrame* frame) {
#if LIBAVUTIL_VERSION_MAJOR >= 58
    return frame->duration;
#else
    return frame->pkt_duration;
#endif
}

}  // namespace

bool probeVideo(const std::string& path, const std::vector<int>& keep, ProbedVideo& out,
                std::string& error) {
    // Frames and times are appended below, so a caller that probes twice into one struct needs it
    // emptied first.
    out = ProbedVideo{};
    av_log_set_level(AV_LOG_ERROR);
    AVFormatContext* raw = nullptr;
    int status = avformat_open_input(&raw, path.c_str(), nullptr, nullptr);
    if (status < 0) {
        error = path + ": cannot open: " + ffmpegError(status);
        return false;
    }
    std::unique_ptr<AVFormatContext, InputFree> input(raw);
    status = avformat_find_stream_info(raw, nullptr);
    if (status < 0) {
        error = path + ": no stream information: " + ffmpegError(status);
        return false;
    }
    const AVCodec* codec = nullptr;
    const int index = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (index < 0 || codec == nullptr) {
        error = path + ": no video stream that can be decoded";
        return false;
    }
    const AVStream* stream = raw->streams[index];
    out.container = raw->iformat->name;
    out.codec = codec->name;
    out.width = stream->codecpar->width;
    out.height = stream->codecpar->height;
    out.rateNum = stream->avg_frame_rate.num;
    out.rateDen = stream->avg_frame_rate.den;

    CodecContextPtr decoder(avcodec_alloc_context3(codec));
    status = avcodec_parameters_to_context(decoder.get(), stream->codecpar);
    if (status >= 0) status = avcodec_open2(decoder.get(), codec, nullptr);
    if (status < 0) {
        error = path + ": cannot open the decoder: " + ffmpegError(status);
        return false;
    }
    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    ScalerPtr scaler;
    // One packet may yield no frame or several, so this empties the decoder until it reports that
    // it needs input or is at its end.
    auto drain = [&]() {
        while (avcodec_receive_frame(decoder.get(), frame.get()) == 0) {
            if (out.pixelFormat.empty()) {
                const char* name = av_get_pix_fmt_name(static_cast<AVPixelFormat>(frame->format));
                out.pixelFormat = name != nullptr ? name : "?";
            }
            const std::int64_t pts = frame->best_effort_timestamp;
            // Timestamps count units of the stream's time base: 256 units of 1/12800 s are 0.02 s.
            // A frame without one gets -1.
            out.seconds.push_back(pts == AV_NOPTS_VALUE ? -1 : pts * av_q2d(stream->time_base));
            out.durations.push_back(frameDuration(frame.get()) * av_q2d(stream->time_base));
            // out.frames is still this frame's number, from 0. Pictures follow decoding order, not
            // that of keep, and a number listed twice gives one picture.
            if (std::find(keep.begin(), keep.end(), out.frames) != keep.end()) {
                out.pictures.push_back(toRgba(frame.get(), scaler));
            }
            ++out.frames;
            av_frame_unref(frame.get());
        }
    };
    while ((status = av_read_frame(raw, packet.get())) >= 0) {
        if (packet->stream_index == index) {
            status = avcodec_send_packet(decoder.get(), packet.get());
            if (status < 0) {
                error = path + ": cannot decode frame " + std::to_string(out.frames) + ": " +
                        ffmpegError(status);
                return false;
            }
            drain();
        }
        av_packet_unref(packet.get());
    }
    // The loop ends on any negative result of the read; only the end of the file is a normal one.
    if (status != AVERROR_EOF) {
        error = path + ": cannot read: " + ffmpegError(status);
        return false;
    }
    // A null packet makes the decoder give out frames it held back; without it the last ones could
    // be missing.
    avcodec_send_packet(decoder.get(), nullptr);
    drain();
    return true;
}
