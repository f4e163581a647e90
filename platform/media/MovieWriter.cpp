#include "platform/media/MovieWriter.h"

#include <turbojpeg.h>

#include <time.h>
#include <cmath>
#include <optional>

#include "platform/media/FFmpegSupport.h"
#include "platform/media/JpegImage.h"
#include "platform/media/PulseLibrary.h"

namespace platform {

namespace {

constexpr int soundRate = 44'100;
constexpr int soundChunk = 1024;  // samples per microphone read
constexpr std::size_t maxQueuedFrames = 8;

double monotonicNow() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

AVPixelFormat pixelFormatOfJpeg(int subsampling) {
    switch (subsampling) {
        case TJSAMP_444: return AV_PIX_FMT_YUVJ444P;
        case TJSAMP_422: return AV_PIX_FMT_YUVJ422P;
        case TJSAMP_420: return AV_PIX_FMT_YUVJ420P;
        case TJSAMP_GRAY: return AV_PIX_FMT_GRAY8;
        case TJSAMP_440: return AV_PIX_FMT_YUVJ440P;
        case TJSAMP_411: return AV_PIX_FMT_YUVJ411P;
        default: return AV_PIX_FMT_NONE;
    }
}

}  // namespace

/// The FFmpeg side: output file, encoders, conversion. Used on the recorder's thread only.
struct MovieWriter::Writer {
    ffmpeg::Use use;  // first: the libraries outlive every object below
    ffmpeg::OutputFile out;
    ffmpeg::Encoder video;
    ffmpeg::Encoder sound;
    ffmpeg::Scaler scaler;
    ffmpeg::FramePtr picture;
    ffmpeg::SoundFifo fifo;
    std::int64_t lastVideoPts = -1;
    std::int64_t soundPts = -1;  // next sample's time, in samples; -1 before the first chunk

    bool open(const Settings& settings, bool withSound) {
        if (!use.ok() || !out.create(settings.file, "mov")) return false;
        if (!video.openVideoH264(out, settings.width & ~1, settings.height & ~1, {1, 1000}, 0, "23")) return false;
        if (withSound && !sound.openAAC(out, 1, soundRate, 96'000)) return false;
        picture = ffmpeg::makeVideoFrame(video.context->width, video.context->height, AV_PIX_FMT_YUV420P);
        return picture && out.writeHeader({});
    }

    bool writeFrame(const CameraFrame& frame, std::int64_t pts) {
        if (pts <= lastVideoPts) pts = lastVideoPts + 1;
        if (ffmpeg::fn().av_frame_make_writable(picture.get()) < 0) return false;
        if (frame.format == FrameFormat::mjpeg) {
            auto planes = decodeJpegPlanes(frame.bytes);
            if (!planes) return true;  // a broken frame is skipped
            const uint8_t* src[4] = {planes->planes[0].data(), planes->planes[1].data(), planes->planes[2].data(),
                                     nullptr};
            const int strides[4] = {planes->strides[0], planes->strides[1], planes->strides[2], 0};
            if (!scaler.convert(src, strides, planes->width, planes->height, pixelFormatOfJpeg(planes->subsampling),
                                picture.get()))
                return true;
        } else {
            const uint8_t* src[4] = {frame.bytes.data(), nullptr, nullptr, nullptr};
            const int strides[4] = {frame.pitch, 0, 0, 0};
            if (!scaler.convert(src, strides, frame.width, frame.height, AV_PIX_FMT_YUYV422, picture.get()))
                return true;
        }
        picture->pts = pts;
        lastVideoPts = pts;
        return video.send(out, picture.get());
    }

    bool writeSound(const std::vector<std::int16_t>& samples) {
        if (!sound.context) return true;
        fifo.pushMonoS16(samples);
        return drainSound(false);
    }

    bool drainSound(bool flush) {
        const int frameSize = sound.context->frame_size > 0 ? sound.context->frame_size : soundChunk;
        while (fifo.size() >= frameSize || (flush && fifo.size() > 0)) {
            auto frame = fifo.pop(frameSize, sound.context.get());
            if (!frame) return false;
            frame->pts = soundPts;
            soundPts += frame->nb_samples;
            if (!sound.send(out, frame.get())) return false;
        }
        return true;
    }

    bool finish() {
        bool ok = video.send(out, nullptr);
        if (sound.context) ok = drainSound(true) && sound.send(out, nullptr) && ok;
        return out.finish() && ok;
    }
};

std::shared_ptr<MovieWriter> MovieWriter::start(Settings settings, Events events) {
    std::shared_ptr<MovieWriter> recorder(new MovieWriter(std::move(settings), std::move(events)));
    recorder->thread_ = std::thread([raw = recorder.get()] { raw->run(); });
    return recorder;
}

MovieWriter::MovieWriter(Settings settings, Events events)
    : settings_(std::move(settings)), events_(std::move(events)) {}

MovieWriter::~MovieWriter() {
    stop();
    if (thread_.joinable()) thread_.join();
}

void MovieWriter::post(Item item) {
    {
        std::lock_guard lock(mutex_);
        if (item.kind == Item::Kind::frame) {
            if (queuedFrames_ >= maxQueuedFrames) return;
            ++queuedFrames_;
        }
        items_.push_back(std::move(item));
    }
    wake_.notify_one();
}

void MovieWriter::pushFrame(CameraFrame frame) {
    if (!active_) return;
    post(Item{Item::Kind::frame, std::move(frame), {}, 0});
}

void MovieWriter::stop() { post(Item{Item::Kind::stop, {}, {}, 0}); }

void MovieWriter::abort(long errorCode) { post(Item{Item::Kind::abort, {}, {}, errorCode}); }

void MovieWriter::readMicrophone(void* handle) {
    auto* stream = static_cast<pa_simple*>(handle);
    while (!microphoneStop_) {
        std::vector<std::int16_t> samples(soundChunk);
        int error = 0;
        if (pulse::fn().pa_simple_read(stream, samples.data(), samples.size() * sizeof(std::int16_t), &error) < 0)
            return;
        post(Item{Item::Kind::sound, {}, std::move(samples), 0});
    }
}

void MovieWriter::run() {
    pa_simple* microphone = nullptr;
    std::optional<pulse::Use> soundServer;
    if (settings_.sound) soundServer.emplace();
    if (soundServer && soundServer->ok()) {
        pa_sample_spec spec{PA_SAMPLE_S16LE, soundRate, 1};
        pa_buffer_attr attributes{};
        attributes.maxlength = static_cast<uint32_t>(-1);
        attributes.fragsize = soundChunk * sizeof(std::int16_t);
        int error = 0;
        // Without a sound server the clip is silent.
        microphone = pulse::fn().pa_simple_new(nullptr, "Vestagon", PA_STREAM_RECORD, nullptr, "clip sound", &spec,
                                               nullptr, &attributes, &error);
    }

    Writer writer;
    RecordingEnd end{recordingErrorUnknown, false};
    bool ok = writer.open(settings_, microphone != nullptr);
    if (ok && microphone) microphone_ = std::thread([this, microphone] { readMicrophone(microphone); });

    double firstFrame = -1;
    while (ok) {
        Item item;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return !items_.empty(); });
            item = std::move(items_.front());
            items_.pop_front();
            if (item.kind == Item::Kind::frame) --queuedFrames_;
        }
        if (item.kind == Item::Kind::stop) {
            end = {0, true};
            break;
        }
        if (item.kind == Item::Kind::abort) {
            end = {item.errorCode, false};
            break;
        }
        if (item.kind == Item::Kind::sound) {
            if (firstFrame < 0) continue;  // sound before the first picture is not kept
            if (writer.soundPts < 0) {
                const double chunkStart = monotonicNow() - static_cast<double>(soundChunk) / soundRate;
                writer.soundPts = std::max<std::int64_t>(0, std::llround((chunkStart - firstFrame) * soundRate));
            }
            if (static_cast<double>(writer.soundPts) / soundRate >= settings_.maxSeconds) continue;
            ok = writer.writeSound(item.samples);
            continue;
        }
        if (firstFrame < 0) firstFrame = item.frame.time;
        const double at = item.frame.time - firstFrame;
        if (at >= settings_.maxSeconds) {
            end = {recordingErrorMaximumDurationReached, true};
            break;
        }
        const bool first = writer.lastVideoPts < 0;
        ok = writer.writeFrame(item.frame, std::llround(at * 1000));
        if (ok && first && writer.lastVideoPts >= 0 && events_.started) events_.started();
    }
    if (!ok) end = {recordingErrorUnknown, false};

    microphoneStop_ = true;
    if (microphone_.joinable()) microphone_.join();
    if (microphone) pulse::fn().pa_simple_free(microphone);
    if (writer.out.isOpen() && !writer.finish() && end.errorCode != recordingErrorUnknown)
        end = {recordingErrorUnknown, false};
    active_ = false;
    if (events_.finished) events_.finished(end);
}

}  // namespace platform
