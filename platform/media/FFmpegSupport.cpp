#include "platform/media/FFmpegSupport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/foundation/Logger.h"

namespace platform::ffmpeg {

namespace {

const Logger& log() {
    static const Logger logger("media");
    return logger;
}

std::mutex encodersMutex;
std::optional<std::vector<EncoderEntry>> installedEncoders;  // under encodersMutex

bool takes(const AVCodec* codec, AVPixelFormat format) {
    if (!codec->pix_fmts) return false;
    for (const AVPixelFormat* f = codec->pix_fmts; *f != AV_PIX_FMT_NONE; ++f)
        if (*f == format) return true;
    return false;
}

/// Threads for one encoder or decoder. Left at FFmpeg's default of one, a clip encodes on one core; "as many
/// as it can use" starts one and a half per core for the encoder and one per core for the decoder, which cost
/// more in switching than they gain on a busy machine: four each re-encode a clip in less time and CPU.
int codecThreads() {
    const unsigned cores = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(cores, 1u, 4u));
}

/// Gives `file` mode 0600 before FFmpeg opens it, made empty when missing (a link in its place is not followed):
/// FFmpeg creates what it writes with the umask's mode, and a movie is the owner's alone, like every file of the
/// program, from its first byte. False when it cannot.
bool makeOwnersOnly(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        log().error("movie: the file could not be made: {}", Public(std::string(std::strerror(errno))));
        return false;
    }
    const bool made = ::fchmod(fd, 0600) == 0;
    return ::close(fd) == 0 && made;
}

}  // namespace

std::vector<EncoderEntry> availableEncoders() {
    {
        std::lock_guard lock(encodersMutex);
        if (installedEncoders) return *installedEncoders;
    }
    if (!isLoaded()) return {};
    std::vector<EncoderEntry> out;
    void* state = nullptr;
    while (const AVCodec* codec = fn().av_codec_iterate(&state)) {
        if (!fn().av_codec_is_encoder(codec) || codec->type != AVMEDIA_TYPE_VIDEO) continue;
        out.push_back({codec->name, codec->id, (codec->capabilities & AV_CODEC_CAP_HARDWARE) != 0,
                       takes(codec, AV_PIX_FMT_YUV420P)});
    }
    return out;
}

std::vector<std::string> h264Encoders(const std::vector<EncoderEntry>& available) {
    auto usable = [](const EncoderEntry& e) { return e.id == AV_CODEC_ID_H264 && !e.hardware && e.takesYUV420P; };
    std::vector<std::string> names;
    for (std::string_view preferred : {"libx264", "libopenh264"})
        for (const auto& e : available)
            if (e.name == preferred && usable(e)) names.push_back(e.name);
    for (const auto& e : available)
        if (usable(e) && std::find(names.begin(), names.end(), e.name) == names.end()) names.push_back(e.name);
    return names;
}

ScopedEncoders::ScopedEncoders(std::vector<EncoderEntry> encoders) {
    std::lock_guard lock(encodersMutex);
    previous_ = std::move(installedEncoders);
    installedEncoders = std::move(encoders);
}

ScopedEncoders::~ScopedEncoders() {
    std::lock_guard lock(encodersMutex);
    installedEncoders = std::move(previous_);
}

FramePtr makeVideoFrame(int width, int height, AVPixelFormat format) {
    if (!isLoaded()) return nullptr;
    FramePtr frame(fn().av_frame_alloc());
    if (!frame) return nullptr;
    frame->width = width;
    frame->height = height;
    frame->format = format;
    if (fn().av_frame_get_buffer(frame.get(), 0) < 0) return nullptr;
    return frame;
}

// ---- OutputFile

OutputFile::~OutputFile() {
    if (!context_) return;
    if (context_->pb && !(context_->oformat->flags & AVFMT_NOFILE)) fn().avio_closep(&context_->pb);
    fn().avformat_free_context(context_);
}

bool OutputFile::create(const std::filesystem::path& file, const std::string& format) {
    if (!isLoaded()) return false;
    file_ = file;
    return fn().avformat_alloc_output_context2(&context_, nullptr, format.empty() ? nullptr : format.c_str(),
                                               file.c_str()) >= 0 &&
           context_;
}

AVStream* OutputFile::addStream() { return fn().avformat_new_stream(context_, nullptr); }

bool OutputFile::writeHeader(const std::vector<std::pair<std::string, std::string>>& options) {
    if (!(context_->oformat->flags & AVFMT_NOFILE) &&
        (!makeOwnersOnly(file_) || fn().avio_open(&context_->pb, file_.c_str(), AVIO_FLAG_WRITE) < 0))
        return false;
    AVDictionary* dict = nullptr;
    for (const auto& [key, value] : options) fn().av_dict_set(&dict, key.c_str(), value.c_str(), 0);
    const int r = fn().avformat_write_header(context_, &dict);
    fn().av_dict_free(&dict);
    headerWritten_ = r >= 0;
    return headerWritten_;
}

bool OutputFile::write(AVPacket* packet) { return fn().av_interleaved_write_frame(context_, packet) >= 0; }

bool OutputFile::finish() {
    if (!headerWritten_ || finished_) return false;
    finished_ = true;
    const bool ok = fn().av_write_trailer(context_) >= 0;
    const bool closed = (context_->oformat->flags & AVFMT_NOFILE) || fn().avio_closep(&context_->pb) >= 0;
    return ok && closed;
}

// ---- Encoder

bool Encoder::openVideoH264(OutputFile& out, int width, int height, AVRational timeBase, std::int64_t bitRate,
                            const char* crf, bool mainProfile) {
    const auto names = h264Encoders(availableEncoders());
    if (names.empty()) {
        // Another format in its place would make a clip the service and the owner can't count on.
        log().error("movie: no H.264 encoder in this FFmpeg build, no movie written");
        return false;
    }
    for (const auto& name : names) {
        const AVCodec* codec = fn().avcodec_find_encoder_by_name(name.c_str());
        if (!codec) continue;
        context.reset(fn().avcodec_alloc_context3(codec));
        if (!context) return false;
        auto* c = context.get();
        c->width = width;
        c->height = height;
        c->pix_fmt = AV_PIX_FMT_YUV420P;
        c->time_base = timeBase;
        c->framerate = {30, 1};
        c->gop_size = 60;
        c->sample_aspect_ratio = {1, 1};
        c->thread_count = codecThreads();
        if (name == "libx264") {
            fn().av_opt_set(c->priv_data, "preset", "veryfast", 0);
            if (mainProfile) fn().av_opt_set(c->priv_data, "profile", "main", 0);
            if (bitRate > 0)
                c->bit_rate = bitRate;
            else if (crf)
                fn().av_opt_set(c->priv_data, "crf", crf, 0);
        } else {
            c->bit_rate = bitRate > 0 ? bitRate : 4'000'000;
            if (mainProfile) c->profile = FF_PROFILE_H264_MAIN;
        }
        if (out.context()->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (const int r = fn().avcodec_open2(c, codec, nullptr); r < 0) {
            char reason[AV_ERROR_MAX_STRING_SIZE] = {};
            fn().av_strerror(r, reason, sizeof reason);
            log().error("movie: the H.264 encoder {} did not open: {}", Public(name), Public(std::string(reason)));
            context.reset();
            continue;
        }
        codecName = name;
        stream = out.addStream();
        if (!stream || fn().avcodec_parameters_from_context(stream->codecpar, c) < 0) return false;
        stream->time_base = c->time_base;
        stream->sample_aspect_ratio = c->sample_aspect_ratio;
        return true;
    }
    log().error("movie: no H.264 encoder opened, no movie written");
    return false;
}

bool Encoder::openAAC(OutputFile& out, int channels, int sampleRate, std::int64_t bitRate) {
    const AVCodec* codec = fn().avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec) return false;
    codecName = codec->name;
    context.reset(fn().avcodec_alloc_context3(codec));
    if (!context) return false;
    auto* c = context.get();
    c->sample_fmt = AV_SAMPLE_FMT_FLTP;
    c->sample_rate = sampleRate;
    fn().av_channel_layout_default(&c->ch_layout, channels);
    c->bit_rate = bitRate;
    c->time_base = {1, sampleRate};
    if (out.context()->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (fn().avcodec_open2(c, codec, nullptr) < 0) return false;
    stream = out.addStream();
    if (!stream || fn().avcodec_parameters_from_context(stream->codecpar, c) < 0) return false;
    stream->time_base = c->time_base;
    return true;
}

bool Encoder::send(OutputFile& out, AVFrame* frame) {
    if (!context) return true;
    if (fn().avcodec_send_frame(context.get(), frame) < 0) return false;
    PacketPtr packet(fn().av_packet_alloc());
    for (;;) {
        int r = fn().avcodec_receive_packet(context.get(), packet.get());
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
        if (r < 0) return false;
        fn().av_packet_rescale_ts(packet.get(), context->time_base, stream->time_base);
        packet->stream_index = stream->index;
        if (!out.write(packet.get())) return false;
    }
}

// ---- InputFile and Decoder

InputFile::~InputFile() {
    if (context_) fn().avformat_close_input(&context_);
}

bool InputFile::open(const std::filesystem::path& file) {
    if (!isLoaded()) return false;
    if (fn().avformat_open_input(&context_, file.c_str(), nullptr, nullptr) < 0) {
        context_ = nullptr;
        return false;
    }
    return fn().avformat_find_stream_info(context_, nullptr) >= 0;
}

int InputFile::bestStream(AVMediaType type) const {
    int index = fn().av_find_best_stream(context_, type, -1, -1, nullptr, 0);
    return index >= 0 ? index : -1;
}

bool Decoder::open(const AVStream* stream) {
    const AVCodec* codec = fn().avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) return false;
    context.reset(fn().avcodec_alloc_context3(codec));
    if (!context || fn().avcodec_parameters_to_context(context.get(), stream->codecpar) < 0) return false;
    context->pkt_timebase = stream->time_base;
    context->thread_count = codecThreads();
    return fn().avcodec_open2(context.get(), codec, nullptr) >= 0;
}

// ---- Scaler

Scaler::~Scaler() {
    if (context_) fn().sws_freeContext(context_);
}

bool Scaler::convert(const uint8_t* const src[4], const int strides[4], int width, int height, AVPixelFormat format,
                     AVFrame* destination) {
    if (format == AV_PIX_FMT_NONE || width <= 0 || height <= 0) return false;
    context_ = fn().sws_getCachedContext(context_, width, height, format, destination->width, destination->height,
                                         static_cast<AVPixelFormat>(destination->format), SWS_BILINEAR, nullptr,
                                         nullptr, nullptr);
    if (!context_) return false;
    return fn().sws_scale(context_, src, strides, 0, height, destination->data, destination->linesize) > 0;
}

bool Scaler::convertCropped(const AVFrame* source, int cropX, int cropY, int cropW, int cropH, AVFrame* destination) {
    const auto format = static_cast<AVPixelFormat>(source->format);
    const AVPixFmtDescriptor* desc = fn().av_pix_fmt_desc_get(format);
    if (!desc || (desc->flags & AV_PIX_FMT_FLAG_HWACCEL)) return false;
    // Chroma planes cover 2^log2 pixels: start the rectangle on their grid.
    const int alignX = 1 << desc->log2_chroma_w;
    const int alignY = 1 << desc->log2_chroma_h;
    cropX -= cropX % alignX;
    cropY -= cropY % alignY;
    const uint8_t* planes[4] = {nullptr, nullptr, nullptr, nullptr};
    int strides[4] = {0, 0, 0, 0};
    const bool planar = desc->flags & AV_PIX_FMT_FLAG_PLANAR;
    for (int p = 0; p < 4 && source->data[p]; ++p) {
        const bool chroma = planar && (p == 1 || p == 2);
        const int x = chroma ? cropX >> desc->log2_chroma_w : cropX;
        const int y = chroma ? cropY >> desc->log2_chroma_h : cropY;
        int step = 0;
        if (planar) {
            for (int c = 0; c < desc->nb_components; ++c)
                if (desc->comp[c].plane == p) step = std::max(step, desc->comp[c].step);
        } else {
            step = fn().av_get_bits_per_pixel(desc) / 8;
        }
        planes[p] = source->data[p] + static_cast<std::ptrdiff_t>(y) * source->linesize[p] +
                    static_cast<std::ptrdiff_t>(x) * step;
        strides[p] = source->linesize[p];
    }
    return convert(planes, strides, cropW, cropH, format, destination);
}

// ---- SoundFifo

SoundFifo::~SoundFifo() {
    if (fifo_) fn().av_audio_fifo_free(fifo_);
}

void SoundFifo::ensure() {
    if (!fifo_) fifo_ = fn().av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, 1, 4096);
}

void SoundFifo::pushMonoS16(const std::vector<std::int16_t>& samples) {
    std::vector<float> converted(samples.size());
    std::transform(samples.begin(), samples.end(), converted.begin(),
                   [](std::int16_t s) { return static_cast<float>(s) / 32768.0f; });
    pushFloat(converted.data(), static_cast<int>(converted.size()));
}

void SoundFifo::pushFloat(const float* samples, int count) {
    ensure();
    if (!fifo_ || count <= 0) return;
    void* data[1] = {const_cast<float*>(samples)};
    fn().av_audio_fifo_write(fifo_, data, count);
}

int SoundFifo::size() const { return fifo_ ? fn().av_audio_fifo_size(fifo_) : 0; }

FramePtr SoundFifo::pop(int count, const AVCodecContext* context) {
    const int n = std::min(count, size());
    FramePtr frame(fn().av_frame_alloc());
    if (!frame || n <= 0) return nullptr;
    frame->nb_samples = n;
    frame->format = context->sample_fmt;
    frame->sample_rate = context->sample_rate;
    if (fn().av_channel_layout_copy(&frame->ch_layout, &context->ch_layout) < 0) return nullptr;
    if (fn().av_frame_get_buffer(frame.get(), 0) < 0) return nullptr;
    void** data = reinterpret_cast<void**>(frame->data);
    if (fn().av_audio_fifo_read(fifo_, data, n) < n) return nullptr;
    return frame;
}

}  // namespace platform::ffmpeg
