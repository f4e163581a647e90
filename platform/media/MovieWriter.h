#pragma once
// Writes camera frames (and, when asked, the microphone) into an H.264 QuickTime movie with FFmpeg, in this
// process, on a thread of its own, until the length limit, stop() or a failure ends it. The clip writer
// program runs it (ClipWriterProgram.cpp); the guard records through MovieRecorder, which hands the frames to
// that program, so that FFmpeg and the encoder's buffers never live in the guard.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/media/MovieRecorder.h"

namespace platform {

class MovieWriter {
public:
    using Settings = MovieRecorder::Settings;
    using Events = MovieRecorder::Events;

    /// Starts the writer thread; the file is made there.
    static std::shared_ptr<MovieWriter> start(Settings settings, Events events);
    ~MovieWriter();
    MovieWriter(const MovieWriter&) = delete;
    MovieWriter& operator=(const MovieWriter&) = delete;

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
    MovieWriter(Settings settings, Events events);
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
