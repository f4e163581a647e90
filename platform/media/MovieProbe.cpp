#include "platform/media/MovieProbe.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "platform/media/FFmpegSupport.h"

namespace platform {

using ffmpeg::fn;

namespace {

/// Walks the top-level boxes of an ISO media file: true when "moov" comes before "mdat".
bool moovBeforeMdat(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::uint64_t offset = 0;
    for (int guard = 0; guard < 64 && in; ++guard) {
        unsigned char header[16];
        in.seekg(static_cast<std::streamoff>(offset));
        if (!in.read(reinterpret_cast<char*>(header), 8)) return false;
        std::uint64_t size = (std::uint64_t{header[0]} << 24) | (std::uint64_t{header[1]} << 16) |
                             (std::uint64_t{header[2]} << 8) | header[3];
        const std::string type(reinterpret_cast<char*>(header + 4), 4);
        if (size == 1) {
            if (!in.read(reinterpret_cast<char*>(header + 8), 8)) return false;
            size = 0;
            for (int i = 8; i < 16; ++i) size = (size << 8) | header[i];
        }
        if (type == "moov") return true;
        if (type == "mdat" || size < 8) return false;
        offset += size;
    }
    return false;
}

}  // namespace

std::optional<MovieInfo> probeMovie(const std::filesystem::path& file) {
    ffmpeg::Use use;
    if (!use.ok()) return std::nullopt;
    ffmpeg::InputFile in;
    if (!in.open(file)) return std::nullopt;
    auto* ic = in.context();
    MovieInfo info;
    info.container = ic->iformat->name;
    info.indexAtFront = moovBeforeMdat(file);
    if (ic->duration > 0) info.durationSeconds = static_cast<double>(ic->duration) / AV_TIME_BASE;

    const int video = in.bestStream(AVMEDIA_TYPE_VIDEO);
    const int sound = in.bestStream(AVMEDIA_TYPE_AUDIO);
    ffmpeg::Decoder videoDecoder, soundDecoder;
    bool clean = true;
    if (video >= 0) {
        const auto* par = ic->streams[video]->codecpar;
        info.hasVideo = true;
        info.videoCodec = fn().avcodec_get_name(par->codec_id);
        info.videoProfile = par->profile;
        info.width = par->width;
        info.height = par->height;
        const AVRational aspect = ic->streams[video]->sample_aspect_ratio.num ? ic->streams[video]->sample_aspect_ratio
                                                                              : par->sample_aspect_ratio;
        info.pixelAspectWidth = aspect.num;
        info.pixelAspectHeight = aspect.den;
        std::size_t size = 0;
        const uint8_t* matrix = fn().av_stream_get_side_data(ic->streams[video], AV_PKT_DATA_DISPLAYMATRIX, &size);
        if (matrix && size >= 9 * sizeof(int32_t)) {
            const double degrees = fn().av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
            if (degrees == degrees) info.rotation = degrees == 0 ? 0 : degrees;  // not NaN; no -0
        }
        info.videoBitRate = par->bit_rate;
        clean = videoDecoder.open(ic->streams[video]) && clean;
    }
    if (sound >= 0) {
        const auto* par = ic->streams[sound]->codecpar;
        info.hasSound = true;
        info.soundCodec = fn().avcodec_get_name(par->codec_id);
        info.soundChannels = par->ch_layout.nb_channels;
        info.soundSampleRate = par->sample_rate;
        info.soundBitRate = par->bit_rate;
        clean = soundDecoder.open(ic->streams[sound]) && clean;
    }
    auto countVideo = [&info](AVFrame*) {
        ++info.framesDecoded;
        return true;
    };
    auto countSound = [&info](AVFrame*) {
        ++info.soundFramesDecoded;
        return true;
    };
    ffmpeg::PacketPtr packet(fn().av_packet_alloc());
    std::int64_t videoBytes = 0;
    while (clean && fn().av_read_frame(ic, packet.get()) >= 0) {
        if (packet->stream_index == video) videoBytes += packet->size;
        if (packet->stream_index == video && videoDecoder.context)
            clean = videoDecoder.decode(packet.get(), countVideo);
        else if (packet->stream_index == sound && soundDecoder.context)
            clean = soundDecoder.decode(packet.get(), countSound);
        fn().av_packet_unref(packet.get());
    }
    if (clean && videoDecoder.context) clean = videoDecoder.decode(nullptr, countVideo);
    if (clean && soundDecoder.context) clean = soundDecoder.decode(nullptr, countSound);
    info.decodedCleanly = clean;
    if (info.durationSeconds > 0)
        info.measuredVideoBitRate = static_cast<double>(videoBytes) * 8 / info.durationSeconds;
    return info;
}

std::optional<RGBImage> firstFrameOf(const std::filesystem::path& file, int maxWidth) {
    // A clip that isn't there loads no FFmpeg: the libavutil of a clip played next must be loaded by the clip
    // player's module, which keeps libvdpau quiet through it (QtClipPlayerModule.cpp).
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
    ffmpeg::Use use;
    if (!use.ok()) return std::nullopt;
    ffmpeg::InputFile in;
    if (!in.open(file)) return std::nullopt;
    auto* ic = in.context();
    const int video = in.bestStream(AVMEDIA_TYPE_VIDEO);
    if (video < 0) return std::nullopt;
    ffmpeg::Decoder decoder;
    if (!decoder.open(ic->streams[video])) return std::nullopt;
    std::optional<RGBImage> picture;
    ffmpeg::Scaler scaler;
    auto take = [&](AVFrame* frame) {
        if (frame->width <= 0 || frame->height <= 0) return true;
        const int width = std::min(frame->width, std::max(maxWidth, 1));
        const int height = std::max(
            1, static_cast<int>(std::lround(static_cast<double>(frame->height) * width / frame->width)));
        ffmpeg::FramePtr rgb = ffmpeg::makeVideoFrame(width, height, AV_PIX_FMT_RGB24);
        if (!rgb || !scaler.convertCropped(frame, 0, 0, frame->width, frame->height, rgb.get())) return false;
        RGBImage image{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3)};
        for (int y = 0; y < height; ++y)
            std::copy_n(rgb->data[0] + static_cast<std::ptrdiff_t>(y) * rgb->linesize[0], width * 3,
                        image.pixels.begin() + static_cast<std::ptrdiff_t>(y) * width * 3);
        picture = std::move(image);
        return false;  // one is enough
    };
    ffmpeg::PacketPtr packet(fn().av_packet_alloc());
    while (!picture && fn().av_read_frame(ic, packet.get()) >= 0) {
        if (packet->stream_index == video) (void)decoder.decode(packet.get(), take);
        fn().av_packet_unref(packet.get());
    }
    if (!picture) (void)decoder.decode(nullptr, take);
    return picture;
}

}  // namespace platform
