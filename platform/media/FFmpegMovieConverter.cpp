// Exporting and re-encoding movies with FFmpeg's libraries, in the clip writer program (ClipWriter.h).
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "platform/media/FFmpegSupport.h"
#include "platform/media/MovieConverter.h"

namespace platform {

namespace {

using ffmpeg::Decoder;
using ffmpeg::Encoder;
using ffmpeg::fn;
using ffmpeg::InputFile;
using ffmpeg::OutputFile;

const std::vector<std::pair<std::string, std::string>> indexAtFront = {{"movflags", "+faststart"}};

void copyDisplayMatrix(const AVStream* from, AVStream* to) {
    std::size_t size = 0;
    const uint8_t* matrix = fn().av_stream_get_side_data(from, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!matrix || size < 9 * sizeof(int32_t)) return;
    if (uint8_t* copy = fn().av_stream_new_side_data(to, AV_PKT_DATA_DISPLAYMATRIX, size))
        std::copy_n(matrix, size, copy);
}

bool remux(const std::filesystem::path& source, const std::filesystem::path& destination) {
    ffmpeg::Use use;
    if (!use.ok()) return false;
    InputFile in;
    OutputFile out;
    if (!in.open(source) || !out.create(destination, "mp4")) return false;
    auto* ic = in.context();
    std::vector<int> mapping(ic->nb_streams, -1);
    int mapped = 0;
    for (unsigned i = 0; i < ic->nb_streams; ++i) {
        const AVStream* stream = ic->streams[i];
        const auto type = stream->codecpar->codec_type;
        if (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO) continue;
        if (fn().avformat_query_codec(out.context()->oformat, stream->codecpar->codec_id, FF_COMPLIANCE_NORMAL) != 1)
            return false;
        AVStream* copy = out.addStream();
        if (!copy || fn().avcodec_parameters_copy(copy->codecpar, stream->codecpar) < 0) return false;
        copy->codecpar->codec_tag = 0;
        copy->time_base = stream->time_base;
        copyDisplayMatrix(stream, copy);
        mapping[i] = mapped++;
    }
    if (mapped == 0 || !out.writeHeader(indexAtFront)) return false;
    ffmpeg::PacketPtr packet(fn().av_packet_alloc());
    while (fn().av_read_frame(ic, packet.get()) >= 0) {
        const int index = packet->stream_index;
        if (index < 0 || static_cast<unsigned>(index) >= ic->nb_streams || mapping[index] < 0) {
            fn().av_packet_unref(packet.get());
            continue;
        }
        AVStream* target = out.context()->streams[mapping[index]];
        fn().av_packet_rescale_ts(packet.get(), ic->streams[index]->time_base, target->time_base);
        packet->stream_index = mapping[index];
        packet->pos = -1;
        if (!out.write(packet.get())) return false;
    }
    return out.finish();
}

/// Decoded frames on their way from the reading thread to the encoding thread, a few at a time.
class FrameQueue {
public:
    struct Item {
        ffmpeg::FramePtr frame;
        bool video = false;
    };

    /// Waits for room; false when the taker has given up.
    bool put(Item item) {
        std::unique_lock lock(mutex_);
        room_.wait(lock, [&] { return items_.size() < limit || closed_; });
        if (closed_) return false;
        items_.push_back(std::move(item));
        ready_.notify_one();
        return true;
    }
    /// The next frame; none once the putter has ended and every frame was taken.
    std::optional<Item> take() {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return !items_.empty() || ended_; });
        if (items_.empty()) return std::nullopt;
        Item item = std::move(items_.front());
        items_.pop_front();
        room_.notify_one();
        return item;
    }
    /// The putter: no more frames.
    void end() {
        std::lock_guard lock(mutex_);
        ended_ = true;
        ready_.notify_all();
    }
    /// The taker: it takes no more; frames waiting are dropped.
    void close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
        items_.clear();
        room_.notify_all();
    }

private:
    static constexpr std::size_t limit = 8;
    std::mutex mutex_;
    std::condition_variable room_, ready_;
    std::deque<Item> items_;
    bool ended_ = false;
    bool closed_ = false;
};

/// Re-encodes one movie; see MovieConverter::encode. Reading and decoding run on the calling thread, scaling,
/// resampling, encoding and writing on a thread of their own, so that the steps overlap.
class Transcode {
public:
    Transcode(const EncodeSettings& settings, const std::atomic<bool>& stop) : settings_(settings), stop_(stop) {}

    bool run(const std::filesystem::path& source, const std::filesystem::path& destination) {
        if (!in_.open(source)) return false;
        auto* ic = in_.context();
        videoIndex_ = in_.bestStream(AVMEDIA_TYPE_VIDEO);
        if (videoIndex_ < 0 || !videoIn_.open(ic->streams[videoIndex_])) return false;
        if (!out_.create(destination, "mp4")) return false;
        const AVStream* videoStream = ic->streams[videoIndex_];
        if (!videoOut_.openVideoH264(out_, settings_.width & ~1, settings_.height & ~1, videoStream->time_base,
                                     settings_.videoBitRate, nullptr, true))
            return false;
        copyDisplayMatrix(videoStream, videoOut_.stream);
        openSound();
        if (!out_.writeHeader(indexAtFront)) return false;
        picture_ = ffmpeg::makeVideoFrame(videoOut_.context->width, videoOut_.context->height, AV_PIX_FMT_YUV420P);
        if (!picture_) return false;

        FrameQueue queue;
        bool encoded = true;  // the encoding thread's; read once it has ended
        std::thread encoding([&] {
            while (auto item = queue.take()) {
                encoded = item->video ? encodePicture(item->frame.get()) : encodeSound(item->frame.get());
                if (!encoded) {
                    queue.close();
                    break;
                }
            }
        });
        const bool read = readAll(queue);
        queue.end();
        encoding.join();
        if (!read || !encoded || stop_) return false;

        if (!videoOut_.send(out_, nullptr)) return false;
        if (soundIndex_ >= 0 && (!resample(nullptr) || !drainSound(true) || !soundOut_.send(out_, nullptr)))
            return false;
        return out_.finish() && picturesWritten_ > 0;
    }

    ~Transcode() {
        if (resampler_) fn().swr_free(&resampler_);
    }

private:
    /// Reads and decodes the whole movie into the queue; false on a failure, a stop, or an encoder that gave up.
    bool readAll(FrameQueue& queue) {
        auto passOn = [&queue](bool video) {
            return [&queue, video](AVFrame* frame) {
                ffmpeg::FramePtr copy(fn().av_frame_clone(frame));
                return copy && queue.put({std::move(copy), video});
            };
        };
        auto* ic = in_.context();
        ffmpeg::PacketPtr packet(fn().av_packet_alloc());
        while (fn().av_read_frame(ic, packet.get()) >= 0) {
            if (stop_) return false;
            bool ok = true;
            if (packet->stream_index == videoIndex_)
                ok = videoIn_.decode(packet.get(), passOn(true));
            else if (packet->stream_index == soundIndex_)
                ok = soundIn_.decode(packet.get(), passOn(false));
            fn().av_packet_unref(packet.get());
            if (!ok) return false;
        }
        if (stop_ || !videoIn_.decode(nullptr, passOn(true))) return false;
        return soundIndex_ < 0 || soundIn_.decode(nullptr, passOn(false));
    }

    void openSound() {
        const int index = in_.bestStream(AVMEDIA_TYPE_AUDIO);
        if (index < 0 || !soundIn_.open(in_.context()->streams[index])) return;
        auto* dec = soundIn_.context.get();
        AVChannelLayout mono;
        fn().av_channel_layout_default(&mono, settings_.audioChannels);
        if (dec->ch_layout.nb_channels == 0) fn().av_channel_layout_default(&dec->ch_layout, 1);
        const int r = fn().swr_alloc_set_opts2(&resampler_, &mono, AV_SAMPLE_FMT_FLTP, settings_.audioSampleRate,
                                               &dec->ch_layout, dec->sample_fmt, dec->sample_rate, 0, nullptr);
        fn().av_channel_layout_uninit(&mono);
        if (r < 0 || fn().swr_init(resampler_) < 0) {
            fn().swr_free(&resampler_);
            return;  // the clip goes on without sound
        }
        if (!soundOut_.openAAC(out_, settings_.audioChannels, settings_.audioSampleRate, settings_.audioBitRate)) {
            fn().swr_free(&resampler_);
            return;
        }
        soundIndex_ = index;
    }

    bool encodePicture(AVFrame* frame) {
        const int srcW = frame->width, srcH = frame->height;
        const int outW = picture_->width, outH = picture_->height;
        if (srcW <= 0 || srcH <= 0) return true;
        // Fill the frame: scale until both sides are covered, crop the middle.
        const double scale = std::max(static_cast<double>(outW) / srcW, static_cast<double>(outH) / srcH);
        const int cropW = std::min(srcW, static_cast<int>(std::lround(outW / scale)));
        const int cropH = std::min(srcH, static_cast<int>(std::lround(outH / scale)));
        if (fn().av_frame_make_writable(picture_.get()) < 0) return false;
        if (!scaler_.convertCropped(frame, (srcW - cropW) / 2, (srcH - cropH) / 2, cropW, cropH, picture_.get()))
            return false;
        std::int64_t pts = frame->best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE) pts = lastPts_ == AV_NOPTS_VALUE ? 0 : lastPts_ + 1;
        if (lastPts_ != AV_NOPTS_VALUE && pts <= lastPts_) pts = lastPts_ + 1;
        lastPts_ = pts;
        picture_->pts = pts;
        ++picturesWritten_;
        return videoOut_.send(out_, picture_.get());
    }

    bool encodeSound(AVFrame* frame) {
        if (soundPts_ == AV_NOPTS_VALUE) {
            const AVStream* stream = in_.context()->streams[soundIndex_];
            std::int64_t start = frame->best_effort_timestamp;
            if (start == AV_NOPTS_VALUE) start = 0;
            soundPts_ = std::max<std::int64_t>(
                0, fn().av_rescale_q(start, stream->time_base, {1, settings_.audioSampleRate}));
        }
        return resample(frame) && drainSound(false);
    }

    bool resample(const AVFrame* frame) {
        const int inSamples = frame ? frame->nb_samples : 0;
        const int room = fn().swr_get_out_samples(resampler_, inSamples);
        if (room <= 0) return true;
        std::vector<float> buffer(static_cast<std::size_t>(room) * settings_.audioChannels);
        uint8_t* outPlanes[1] = {reinterpret_cast<uint8_t*>(buffer.data())};
        const int got = fn().swr_convert(resampler_, outPlanes, room,
                                         frame ? const_cast<const uint8_t**>(frame->extended_data) : nullptr,
                                         inSamples);
        if (got < 0) return false;
        fifo_.pushFloat(buffer.data(), got);
        return true;
    }

    bool drainSound(bool flush) {
        auto* enc = soundOut_.context.get();
        const int frameSize = enc->frame_size > 0 ? enc->frame_size : 1024;
        while (fifo_.size() >= frameSize || (flush && fifo_.size() > 0)) {
            auto frame = fifo_.pop(frameSize, enc);
            if (!frame) return false;
            frame->pts = soundPts_ == AV_NOPTS_VALUE ? 0 : soundPts_;
            soundPts_ = frame->pts + frame->nb_samples;
            if (!soundOut_.send(out_, frame.get())) return false;
        }
        return true;
    }

    const EncodeSettings& settings_;
    const std::atomic<bool>& stop_;
    InputFile in_;
    OutputFile out_;
    Decoder videoIn_, soundIn_;
    Encoder videoOut_, soundOut_;
    ffmpeg::Scaler scaler_;
    ffmpeg::SoundFifo fifo_;
    ffmpeg::FramePtr picture_;
    SwrContext* resampler_ = nullptr;
    int videoIndex_ = -1;
    int soundIndex_ = -1;
    std::int64_t lastPts_ = AV_NOPTS_VALUE;
    std::int64_t soundPts_ = AV_NOPTS_VALUE;
    std::int64_t picturesWritten_ = 0;
};

void removeQuietly(const std::filesystem::path& file) {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
}

}  // namespace

namespace ffmpeg {

bool exportMPEG4(const std::filesystem::path& source, const std::filesystem::path& destination) {
    const bool ok = remux(source, destination);
    if (!ok) removeQuietly(destination);
    return ok;
}

bool encodeMovie(const std::filesystem::path& source, const std::filesystem::path& destination,
                 const EncodeSettings& settings, const std::atomic<bool>& stop) {
    bool ok = false;
    if (Use use; use.ok()) {
        Transcode transcode(settings, stop);
        ok = transcode.run(source, destination);
    }
    if (!ok) removeQuietly(destination);
    return ok;
}

}  // namespace ffmpeg

}  // namespace platform
