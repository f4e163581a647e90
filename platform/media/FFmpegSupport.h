#pragma once
// Small owners of FFmpeg objects shared by the movie recorder, the converter and the probe. Internal to
// platform/media; one object per thread at a time.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/media/FFmpegLibrary.h"
#include "platform/media/MovieConverter.h"

namespace platform::ffmpeg {

/// A video encoder as FFmpeg lists it.
struct EncoderEntry {
    std::string name;
    AVCodecID id = AV_CODEC_ID_NONE;
    bool hardware = false;  // needs a device (VA-API, V4L2 memory-to-memory, ...)
    bool takesYUV420P = false;
};

/// The video encoders of this FFmpeg build, or those a test installed with ScopedEncoders.
std::vector<EncoderEntry> availableEncoders();

/// The H.264 encoders for clips among `available`, in the order they are tried: libx264, libopenh264, then
/// any other software H.264 encoder that takes 4:2:0 pictures. Never an encoder of another format: with
/// none, no movie is written.
std::vector<std::string> h264Encoders(const std::vector<EncoderEntry>& available);

/// Puts `encoders` in place of the build's list for the life of the object, on every thread (tests).
class ScopedEncoders {
public:
    explicit ScopedEncoders(std::vector<EncoderEntry> encoders);
    ~ScopedEncoders();
    ScopedEncoders(const ScopedEncoders&) = delete;
    ScopedEncoders& operator=(const ScopedEncoders&) = delete;

private:
    std::optional<std::vector<EncoderEntry>> previous_;
};

struct FrameDeleter {
    void operator()(AVFrame* f) const { fn().av_frame_free(&f); }
};
struct PacketDeleter {
    void operator()(AVPacket* p) const { fn().av_packet_free(&p); }
};
struct CodecContextDeleter {
    void operator()(AVCodecContext* c) const { fn().avcodec_free_context(&c); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;

FramePtr makeVideoFrame(int width, int height, AVPixelFormat format);

/// A movie file being written.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    /// `format`: a muxer name ("mov", "mp4"), or empty to go by the file name.
    bool create(const std::filesystem::path& file, const std::string& format);
    AVStream* addStream();
    /// Opens the file and writes the header; `options` such as {"movflags", "+faststart"}.
    bool writeHeader(const std::vector<std::pair<std::string, std::string>>& options);
    /// Writes a packet whose time stamps are in the stream's time base; interleaved by time.
    bool write(AVPacket* packet);
    /// Writes the trailer and closes the file.
    bool finish();
    bool isOpen() const { return headerWritten_ && !finished_; }
    AVFormatContext* context() const { return context_; }

private:
    AVFormatContext* context_ = nullptr;
    std::filesystem::path file_;
    bool headerWritten_ = false;
    bool finished_ = false;
};

/// An encoder with its output stream.
class Encoder {
public:
    CodecContextPtr context;
    AVStream* stream = nullptr;
    std::string codecName;

    /// H.264 by the first of h264Encoders() that opens; false, and logged, when none does. With
    /// `bitRate` 0 the quality `crf` decides the rate; `mainProfile` asks for H.264 Main.
    bool openVideoH264(OutputFile& out, int width, int height, AVRational timeBase, std::int64_t bitRate,
                       const char* crf, bool mainProfile = false);
    bool openAAC(OutputFile& out, int channels, int sampleRate, std::int64_t bitRate);
    /// Sends a frame (nullptr flushes) and writes every packet that comes out.
    bool send(OutputFile& out, AVFrame* frame);
};

/// An open movie file being read.
class InputFile {
public:
    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    bool open(const std::filesystem::path& file);
    AVFormatContext* context() const { return context_; }
    /// The index of the best stream of a type, or -1.
    int bestStream(AVMediaType type) const;

private:
    AVFormatContext* context_ = nullptr;
};

/// A decoder for one stream of an input file.
class Decoder {
public:
    CodecContextPtr context;

    bool open(const AVStream* stream);
    /// Sends a packet (nullptr drains) and calls `take` with every frame that comes out; false on an error or
    /// when `take` answers false.
    template <class F>
    bool decode(const AVPacket* packet, F&& take) {
        if (fn().avcodec_send_packet(context.get(), packet) < 0 && packet) return false;
        FramePtr frame(fn().av_frame_alloc());
        for (;;) {
            int r = fn().avcodec_receive_frame(context.get(), frame.get());
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
            if (r < 0) return false;
            bool keep = take(frame.get());
            fn().av_frame_unref(frame.get());
            if (!keep) return false;
        }
    }
};

/// Converts and scales pictures; remembers its context between calls with the same shapes.
class Scaler {
public:
    ~Scaler();
    /// Scales the source rectangle (x, y, w, h) of a picture into `destination` (already allocated).
    bool convert(const uint8_t* const src[4], const int strides[4], int width, int height, AVPixelFormat format,
                 AVFrame* destination);
    /// The same for a decoded frame, taking only the rectangle (cropX, cropY, cropW, cropH).
    bool convertCropped(const AVFrame* source, int cropX, int cropY, int cropW, int cropH, AVFrame* destination);

private:
    SwsContext* context_ = nullptr;
};

/// Mono float samples waiting to fill the encoder's frames.
class SoundFifo {
public:
    ~SoundFifo();
    void pushMonoS16(const std::vector<std::int16_t>& samples);
    void pushFloat(const float* samples, int count);
    int size() const;
    /// The next `count` samples (fewer at the end) as a frame for `context`.
    FramePtr pop(int count, const AVCodecContext* context);

private:
    void ensure();
    AVAudioFifo* fifo_ = nullptr;
};

/// MovieConverter::exportMPEG4 in this process; nothing is left at `destination` on a failure.
bool exportMPEG4(const std::filesystem::path& source, const std::filesystem::path& destination);
/// MovieConverter::encode in this process: false on a failure or once `stop` is set, and nothing is left at
/// `destination` then.
bool encodeMovie(const std::filesystem::path& source, const std::filesystem::path& destination,
                 const EncodeSettings& settings, const std::atomic<bool>& stop);

}  // namespace platform::ffmpeg
