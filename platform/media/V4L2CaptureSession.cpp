// The live capture session: the streaming engine (device, buffers, the capture thread that feeds photos and the
// movie recorder) and the session over it. The devices and their probing are in V4L2Devices.cpp.
#include "platform/media/V4L2CaptureSession.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <time.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

#include "platform/foundation/Logger.h"
#include "platform/media/JpegImage.h"
#include "platform/media/MovieRecorder.h"
#include "platform/media/SerialQueue.h"
#include "platform/media/V4L2Devices.h"
#include "platform/runtime/Runtime.h"

namespace platform {

using v4l2::FormatSizes;
using v4l2::probe;
using v4l2::Size;
using v4l2::soundServerReachable;
using v4l2::xioctl;

namespace {

const Logger& log() {
    static const Logger logger("media");
    return logger;
}

constexpr int photoQuality = 90;
constexpr double exposureWatch = 3.0;    // seconds after the stream starts
constexpr double exposureSteady = 0.01;  // a change of mean brightness per frame below this is steady
constexpr int bufferCount = 4;
constexpr long maxPixels = 1280L * 720L;  // frames larger than 720p cost more than a webcam photo is worth

double monotonicNow() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

struct StreamFormat {
    std::uint32_t pixelFormat = 0;
    int width = 0;
    int height = 0;
    int pitch = 0;
};

/// The largest size of at most 720p in the first format that has one (MJPEG before YUYV), else the smallest.
std::optional<StreamFormat> chooseFormat(const std::vector<FormatSizes>& formats) {
    std::vector<FormatSizes> ordered = formats;
    std::stable_sort(ordered.begin(), ordered.end(), [](const FormatSizes& a, const FormatSizes& b) {
        return a.pixelFormat == V4L2_PIX_FMT_MJPEG && b.pixelFormat != V4L2_PIX_FMT_MJPEG;
    });
    for (const auto& f : ordered) {
        std::optional<Size> best;
        for (const auto& s : f.sizes)
            if (s.pixels() <= maxPixels && (!best || s.pixels() > best->pixels())) best = s;
        if (best) return StreamFormat{f.pixelFormat, best->width, best->height, 0};
    }
    for (const auto& f : ordered)
        if (!f.sizes.empty()) {
            auto smallest = *std::min_element(f.sizes.begin(), f.sizes.end(),
                                              [](Size a, Size b) { return a.pixels() < b.pixels(); });
            return StreamFormat{f.pixelFormat, smallest.width, smallest.height, 0};
        }
    return std::nullopt;
}

/// The streaming side: device, buffers, capture thread. Start and stop run on the control queue.
class Engine {
public:
    std::atomic<bool> running{false};
    std::atomic<bool> adjusting{false};

    ~Engine() {
        std::shared_ptr<MovieRecorder> recorder;
        {
            std::lock_guard lock(mutex_);
            recorder = std::move(recorder_);
        }
        recorder.reset();  // stops and joins
        control_.async([this] { stopStream(); });
        // control_ is the last member: it finishes its jobs before anything else goes.
    }

    /// As the runtime ends: the recording under way is told to stop, the stream stops on the control queue and
    /// the queue closes, then the recorder's writer is waited for, so that no thread of the camera's posts to the
    /// loop or reads statics afterwards. The movie is finished as at any stop.
    void end() {
        const auto began = std::chrono::steady_clock::now();
        std::shared_ptr<MovieRecorder> recorder;
        {
            std::lock_guard lock(mutex_);
            if (ended_) return;
            ended_ = true;
            recorder = std::move(recorder_);
        }
        const bool streaming = running;
        const bool recording = recorder && recorder->isActive();
        // Its writer finishes the movie while the stream goes.
        if (recorder) recorder->stop();
        control_.async([this] { stopStream(); });
        control_.close();
        recorder.reset();  // the capture thread, which held it too, is joined: this waits for the writer
        if (!streaming && !recording) return;
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                                began);
        log().notice("camera: ended with the runtime in {} ms: stream {}, recording {}", took.count(),
                     streaming ? 1 : 0, recording ? 1 : 0);
    }
    bool hasEnded() {
        std::lock_guard lock(mutex_);
        return ended_;
    }

    template <class F>
    auto onControl(F work) {
        return control_.run(std::move(work));
    }
    void onControlAsync(std::function<void()> job) { control_.async(std::move(job)); }

    bool startStream(const std::string& node, StreamFormat wanted) {
        if (fd_ >= 0 && capture_.joinable() && !lost_) return running = true;
        stopStream();
        fd_ = open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0) return false;
        v4l2_format fmt{};
        fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        fmt.fmt.pix.width = static_cast<std::uint32_t>(wanted.width);
        fmt.fmt.pix.height = static_cast<std::uint32_t>(wanted.height);
        fmt.fmt.pix.pixelformat = wanted.pixelFormat;
        fmt.fmt.pix.field = V4L2_FIELD_ANY;
        if (xioctl(fd_, VIDIOC_S_FMT, &fmt) < 0 ||
            (fmt.fmt.pix.pixelformat != V4L2_PIX_FMT_MJPEG && fmt.fmt.pix.pixelformat != V4L2_PIX_FMT_YUYV))
            return failStart();
        format_ = {fmt.fmt.pix.pixelformat, static_cast<int>(fmt.fmt.pix.width), static_cast<int>(fmt.fmt.pix.height),
                   static_cast<int>(fmt.fmt.pix.bytesperline)};
        if (format_.pitch == 0) format_.pitch = format_.width * 2;

        v4l2_streamparm parm{};
        parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        parm.parm.capture.timeperframe = {1, 30};
        xioctl(fd_, VIDIOC_S_PARM, &parm);  // a camera that keeps its own rate is fine

        v4l2_requestbuffers req{};
        req.count = bufferCount;
        req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        req.memory = V4L2_MEMORY_MMAP;
        if (xioctl(fd_, VIDIOC_REQBUFS, &req) < 0 || req.count == 0) return failStart();
        for (std::uint32_t i = 0; i < req.count; ++i) {
            v4l2_buffer buf{};
            buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            buf.memory = V4L2_MEMORY_MMAP;
            buf.index = i;
            if (xioctl(fd_, VIDIOC_QUERYBUF, &buf) < 0) return failStart();
            void* start = mmap(nullptr, buf.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, buf.m.offset);
            if (start == MAP_FAILED) return failStart();
            buffers_.push_back({start, buf.length});
            if (xioctl(fd_, VIDIOC_QBUF, &buf) < 0) return failStart();
        }
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (xioctl(fd_, VIDIOC_STREAMON, &type) < 0) return failStart();

        stopCapture_ = false;
        lost_ = false;
        streamStart_ = monotonicNow();
        lastBrightness_ = -1;
        adjusting = true;
        capture_ = std::thread([this] { captureLoop(); });
        return running = true;
    }

    void stopStream() {
        running = false;
        stopCapture_ = true;
        if (capture_.joinable()) capture_.join();
        if (fd_ >= 0) {
            v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            xioctl(fd_, VIDIOC_STREAMOFF, &type);
        }
        for (auto& b : buffers_) munmap(b.start, b.length);
        buffers_.clear();
        if (fd_ >= 0) {
            v4l2_requestbuffers req{};
            req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            req.memory = V4L2_MEMORY_MMAP;
            xioctl(fd_, VIDIOC_REQBUFS, &req);
            close(fd_);
            fd_ = -1;
        }
        adjusting = false;
        std::lock_guard lock(mutex_);
        photos_.clear();  // their waiters time out
    }

    void requestPhoto(std::int64_t id, CaptureSession::PhotoHandler handler) {
        std::lock_guard lock(mutex_);
        photos_.emplace_back(id, std::move(handler));
    }

    StreamFormat format() const { return format_; }

    // Recorder: set and read on the main actor and the capture thread.
    void setRecorder(std::shared_ptr<MovieRecorder> recorder) {
        std::lock_guard lock(mutex_);
        recorder_ = std::move(recorder);
    }
    std::shared_ptr<MovieRecorder> recorder() {
        std::lock_guard lock(mutex_);
        return recorder_;
    }
    /// Lets a finished recorder go (its thread is at its end).
    void dropFinishedRecorder() {
        std::shared_ptr<MovieRecorder> gone;
        std::lock_guard lock(mutex_);
        if (recorder_ && !recorder_->isActive()) gone = std::move(recorder_);
    }

private:
    struct Buffer {
        void* start;
        std::size_t length;
    };

    bool failStart() {
        stopStream();
        return false;
    }

    void captureLoop() {
        while (!stopCapture_) {
            pollfd p{fd_, POLLIN, 0};
            const int r = poll(&p, 1, 200);
            if (r < 0 && errno == EINTR) continue;
            if (r == 0) continue;
            v4l2_buffer buf{};
            buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            buf.memory = V4L2_MEMORY_MMAP;
            if (r < 0 || xioctl(fd_, VIDIOC_DQBUF, &buf) < 0) {
                if (r > 0 && errno == EAGAIN) continue;
                return lose();
            }
            if (buf.index < buffers_.size() && !(buf.flags & V4L2_BUF_FLAG_ERROR))
                frameArrived(static_cast<const std::uint8_t*>(buffers_[buf.index].start),
                             std::min<std::size_t>(buf.bytesused, buffers_[buf.index].length));
            if (xioctl(fd_, VIDIOC_QBUF, &buf) < 0) return lose();
        }
    }

    /// The camera went away (unplugged, taken): the session no longer runs.
    void lose() {
        lost_ = true;
        running = false;
        adjusting = false;
        if (auto r = recorder()) r->abort(recordingErrorDeviceLost);
    }

    void frameArrived(const std::uint8_t* bytes, std::size_t size) {
        if (size == 0) return;
        const double now = monotonicNow();
        const bool mjpeg = format_.pixelFormat == V4L2_PIX_FMT_MJPEG;
        const std::span<const std::uint8_t> frame(bytes, size);
        if (adjusting) watchExposure(frame, mjpeg, now);

        std::vector<std::pair<std::int64_t, CaptureSession::PhotoHandler>> photos;
        std::shared_ptr<MovieRecorder> recorder;
        {
            std::lock_guard lock(mutex_);
            photos.swap(photos_);
            recorder = recorder_;
        }
        if (!photos.empty()) {
            auto jpeg = photoOf(frame, mjpeg);
            for (auto& [id, handler] : photos)
                runtime().loop().post([handler = std::move(handler), id = id, jpeg] {
                    handler(id, jpeg, jpeg ? 0 : recordingErrorUnknown);
                });
        }
        if (recorder && recorder->isActive())
            recorder->pushFrame({Data(bytes, bytes + size), format_.width, format_.height, format_.pitch,
                                 mjpeg ? FrameFormat::mjpeg : FrameFormat::yuyv, now});
    }

    std::optional<Data> photoOf(std::span<const std::uint8_t> frame, bool mjpeg) const {
        if (!mjpeg) {
            if (frame.size() < static_cast<std::size_t>(format_.pitch) * format_.height) return std::nullopt;
            return encodeJpegFromYUYV(frame.data(), format_.width, format_.height, format_.pitch, photoQuality);
        }
        // Motion-JPEG frames often leave out the standard Huffman tables; such a frame is written again
        // so that every reader can open the photo.
        if (jpegHasHuffmanTables(frame) && jpegInfo(frame)) return Data(frame.begin(), frame.end());
        auto planes = decodeJpegPlanes(frame);
        if (!planes) return std::nullopt;
        return encodeJpegFromPlanes(*planes, photoQuality);
    }

    void watchExposure(std::span<const std::uint8_t> frame, bool mjpeg, double now) {
        double brightness = -1;
        if (mjpeg) {
            if (auto walked = jpegDCMeanGrey(frame)) {
                brightness = *walked;
            } else if (auto thumb = jpegGreyThumbnail(frame, 32); thumb && !thumb->pixels.empty()) {
                std::uint64_t sum = 0;
                for (auto v : thumb->pixels) sum += v;
                brightness = static_cast<double>(sum) / (static_cast<double>(thumb->pixels.size()) * 255.0);
            }
        } else if (frame.size() >= static_cast<std::size_t>(format_.pitch) * format_.height) {
            std::uint64_t sum = 0, n = 0;
            for (int y = 0; y < format_.height; y += 8)
                for (int x = 0; x < format_.width; x += 8) {
                    sum += frame[static_cast<std::size_t>(y) * format_.pitch + static_cast<std::size_t>(x) * 2];
                    ++n;
                }
            if (n) brightness = static_cast<double>(sum) / (static_cast<double>(n) * 255.0);
        }
        const bool settling = brightness < 0 || lastBrightness_ < 0 ||
                              std::fabs(brightness - lastBrightness_) > exposureSteady;
        lastBrightness_ = brightness;
        adjusting = settling && now - streamStart_ < exposureWatch;
    }

    int fd_ = -1;
    std::vector<Buffer> buffers_;
    StreamFormat format_;
    std::thread capture_;
    std::atomic<bool> stopCapture_{false};
    std::atomic<bool> lost_{false};
    double streamStart_ = 0;
    double lastBrightness_ = -1;
    std::mutex mutex_;
    std::vector<std::pair<std::int64_t, CaptureSession::PhotoHandler>> photos_;
    std::shared_ptr<MovieRecorder> recorder_;
    bool ended_ = false;  // under mutex_
    SerialQueue control_{"vestagon.camera"};
};

// ---------------------------------------------------------------------------------------------------

class V4L2Session final : public CaptureSession {
public:
    V4L2Session() {
        // The capture thread and the recorder's threads post to the loop and read statics: they end before the
        // runtime does, and so before exit() takes the statics.
        if (hasRuntime()) ending_ = runtime().whenEnding([this] { engine_->end(); });
    }

    std::optional<InputID> makeInput(const CaptureDevice& device) override {
        if (device.kind == CaptureDevice::Kind::microphone) {
            if (!soundServerReachable()) return std::nullopt;
            return remember({device, true, {}});
        }
        auto p = probe(device.uniqueID);
        if (!p.opened || !p.capture || p.formats.empty()) return std::nullopt;
        return remember({device, false, p.formats});
    }
    bool canAddInput(InputID input) override {
        auto it = made_.find(input);
        if (it == made_.end()) return false;
        return it->second.sound ? !sound_ : !video_;
    }
    void addInput(InputID input) override {
        if (!canAddInput(input)) return;
        (made_[input].sound ? sound_ : video_) = input;
    }
    void removeInput(InputID input) override {
        if (sound_ == input) sound_.reset();
        if (video_ == input) video_.reset();
    }
    bool canAddPhotoOutput() override { return !photoOutput_; }
    void addPhotoOutput() override { photoOutput_ = true; }
    bool canAddMovieOutput() override { return !movieOutput_; }
    void addMovieOutput() override { movieOutput_ = true; }
    void beginConfiguration() override {}
    void commitConfiguration() override {}
    SessionPreset preset() override { return preset_; }
    bool canSetPreset(SessionPreset preset) override {
        if (!video_ || preset == SessionPreset::photo || preset == SessionPreset::medium) return true;
        const Size wanted = preset == SessionPreset::hd1280x720 ? Size{1280, 720} : Size{640, 480};
        auto format = chooseFormat(made_[*video_].formats);
        if (!format) return false;
        for (const auto& f : made_[*video_].formats)
            if (f.pixelFormat == format->pixelFormat)
                for (const auto& s : f.sizes)
                    if (s.width == wanted.width && s.height == wanted.height) return true;
        return false;
    }
    void setPreset(SessionPreset preset) override {
        // The stream keeps one size for photos and movies alike, so a preset changes nothing while running.
        preset_ = preset;
    }

    Async<void> startRunning() override {
        // An ended engine's control queue runs nothing more.
        if (engine_->running || !video_ || engine_->hasEnded()) co_return;
        const auto node = made_[*video_].device.uniqueID;
        auto format = chooseFormat(made_[*video_].formats);
        if (!format) co_return;
        auto* engine = engine_.get();
        // Named, not a temporary inside the co_await: g++ 12 destroys such temporaries twice.
        auto start = [engine, node, f = *format] { return engine->startStream(node, f); };
        co_await engine->onControl(std::move(start));
    }
    void stopRunning() override {
        engine_->running = false;
        auto* engine = engine_.get();
        engine_->onControlAsync([engine] { engine->stopStream(); });
    }
    bool isRunning() override { return engine_->running; }
    bool isAdjustingExposure() override { return engine_->running && engine_->adjusting; }

    bool photoConnectionActive() override { return photoOutput_ && video_ && engine_->running; }
    void capturePhoto(std::int64_t uniqueID, PhotoHandler handler) override {
        engine_->requestPhoto(uniqueID, std::move(handler));
    }

    bool movieConnectionActive() override { return movieOutput_ && video_ && engine_->running; }
    bool isRecording() override {
        engine_->dropFinishedRecorder();
        auto r = engine_->recorder();
        return r && r->isActive();
    }
    void startRecording(const std::filesystem::path& file, double maxSeconds, RecordingHandlers handlers) override {
        engine_->dropFinishedRecorder();
        if (!movieConnectionActive() || engine_->recorder()) {
            runtime().loop().post([finished = handlers.finished] {
                if (finished) finished({recordingErrorUnknown, false});
            });
            return;
        }
        const auto format = engine_->format();
        MovieRecorder::Settings settings{file, format.width, format.height, maxSeconds, sound_.has_value()};
        MovieRecorder::Events events{[started = handlers.started] {
                                         runtime().loop().post([started] {
                                             if (started) started();
                                         });
                                     },
                                     [finished = handlers.finished](RecordingEnd end) {
                                         runtime().loop().post([finished, end] {
                                             if (finished) finished(end);
                                         });
                                     }};
        engine_->setRecorder(MovieRecorder::start(settings, std::move(events)));
    }
    void stopRecording() override {
        if (auto r = engine_->recorder()) r->stop();
    }

private:
    struct Input {
        CaptureDevice device;
        bool sound = false;
        std::vector<FormatSizes> formats;
    };
    InputID remember(Input input) {
        const InputID id = nextInput_++;
        made_[id] = std::move(input);
        return id;
    }

    std::map<InputID, Input> made_;
    InputID nextInput_ = 1;
    std::optional<InputID> video_;
    std::optional<InputID> sound_;
    bool photoOutput_ = false;
    bool movieOutput_ = false;
    SessionPreset preset_ = SessionPreset::photo;
    std::unique_ptr<Engine> engine_ = std::make_unique<Engine>();
    ObserverToken ending_;  // goes before the engine
};

}  // namespace

std::shared_ptr<CaptureSession> makeLiveCaptureSession() { return std::make_shared<V4L2Session>(); }

}  // namespace platform
