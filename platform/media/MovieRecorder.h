#pragma once
// Records camera frames (and, when asked, the microphone) into an H.264 QuickTime movie, until the length
// limit, stop() or a failure ends it. The movie is written by the clip writer, a program of its own that this
// starts for the clip (ClipWriter.h): FFmpeg, the encoder and their buffers come and go with it, and the
// guard keeps only the few frames on their way. Without the program no movie is made: the recording ends at
// once as failed, logged.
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

class ClipWriterProcess;

class MovieRecorder {
public:
    struct Settings {
        std::filesystem::path file;
        int width = 1280;
        int height = 720;
        double maxSeconds = 5;
        bool sound = false;
    };
    /// Called on a thread of the recorder: started once the first frame is written; finished exactly once,
    /// when the clip writer has ended.
    struct Events {
        std::function<void()> started;
        std::function<void(RecordingEnd)> finished;
    };

    /// Starts the clip writer and the threads that talk to it.
    static std::shared_ptr<MovieRecorder> start(const Settings& settings, Events events);
    /// Stops the recording and waits for the clip writer (killed when it does not end within a few seconds).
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

private:
    MovieRecorder(const Settings& settings, Events events);
    void forward();
    void listen();

    struct Item {
        enum class Kind { frame, stop, abort } kind;
        CameraFrame frame;
        long errorCode = 0;
    };
    void post(Item item);

    Events events_;
    std::unique_ptr<ClipWriterProcess> writer_;
    std::atomic<bool> active_{true};
    std::atomic<bool> giveUp_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Item> items_;
    std::size_t queuedFrames_ = 0;
    std::thread sender_;
    std::thread listener_;
};

}  // namespace platform
