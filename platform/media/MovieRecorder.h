#pragma once
// Writes camera frames (and, when asked, the microphone) into an H.264 QuickTime movie with FFmpeg, on a
// thread of its own, until the length limit, stop() or a failure ends it.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/foundation/Data.h"
#include "platform/media/CaptureSession.h"

namespace platform {

/// The platform's error numbers for a recording that ended.
inline constexpr long recordingErrorUnknown = -11800;
inline constexpr long recordingErrorMaximumDurationReached = -11810;
inline constexpr long recordingErrorDeviceLost = -11819;

enum class FrameFormat { mjpeg, yuyv };

/// One frame as the camera delivered it.
struct CameraFrame {
    Data bytes;
    int width = 0;
    int height = 0;
    int pitch = 0;  // bytes per row (YUYV)
    FrameFormat format = FrameFormat::mjpeg;
    double time = 0;  // seconds on the monotonic clock
};

class MovieRecorder {
public:
    struct Settings {
        std::filesystem::path file;
        int width = 1280;
        int height = 720;
        double maxSeconds = 5;
        bool sound = false;
    };
    /// Called on the recorder's thread: started once the first frame is written; finished exactly once.
    struct Events {
        std::function<void()> started;
        std::function<void(RecordingEnd)> finished;
    };

    /// Starts the writer thread; the file is made there.
    static std::shared_ptr<MovieRecorder> start(Settings settings, Events events);
    ~MovieRecorder();
    MovieRecorder(const MovieRecorder&) = delete;
    MovieRecorder& operator=(const MovieRecorder&) = delete;

    /// Hands a frame over (any thread). Frames are dropped while the writer lags behind.
    void pushFrame(CameraFrame frame);
    /// Ends the movie now; it is complete and counts as finished.
    void stop();
    /// The camera went away: the movie ends with `errorCode`.
    void abort(long errorCode);
    /// Not finished yet.
    bool isActive() const { return active_; }

    struct Writer;

private:
    MovieRecorder(Settings settings, Events events);
    void run();
    void readMicrophone(void* stream);

    struct Item {
        enum class Kind { frame, sound, stop, abort } kind;
        CameraFrame frame;
        std::vector<std::int16_t> samples;
        long errorCode = 0;
    };
    void post(Item item);

    Settings settings_;
    Events events_;
    std::atomic<bool> active_{true};
    std::atomic<bool> microphoneStop_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Item> items_;
    std::size_t queuedFrames_ = 0;
    std::thread thread_;
    std::thread microphone_;
};

}  // namespace platform
