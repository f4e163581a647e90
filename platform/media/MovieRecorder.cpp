// The recording's guard side: frames queued for the clip writer, sent on one thread, its answers read on another.
#include "platform/media/MovieRecorder.h"

#include <chrono>
#include <cstdio>

#include "platform/foundation/Logger.h"
#include "platform/media/ClipWriter.h"

namespace platform {

namespace {

const Logger& log() {
    static const Logger logger("media");
    return logger;
}

constexpr std::size_t maxQueuedFrames = 8;
/// How long a recording that is let go may take to end before its writer is killed.
constexpr auto endLimit = std::chrono::seconds(10);

}  // namespace

std::shared_ptr<MovieRecorder> MovieRecorder::start(const Settings& settings, Events events) {
    std::shared_ptr<MovieRecorder> recorder(new MovieRecorder(settings, std::move(events)));
    auto* raw = recorder.get();
    if (raw->writer_) raw->sender_ = std::thread([raw] { raw->forward(); });
    raw->listener_ = std::thread([raw] { raw->listen(); });
    return recorder;
}

MovieRecorder::MovieRecorder(const Settings& settings, Events events) : events_(std::move(events)) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f", settings.maxSeconds);
    writer_ = ClipWriterProcess::start({"record", settings.file.string(), std::to_string(settings.width),
                                        std::to_string(settings.height), seconds, settings.sound ? "1" : "0"});
}

MovieRecorder::~MovieRecorder() {
    stop();
    // A writer that does not end in time is killed: the listener gives up on it, and a send blocked on it
    // fails.
    const auto deadline = std::chrono::steady_clock::now() + endLimit;
    {
        std::unique_lock lock(mutex_);
        wake_.wait_until(lock, deadline, [this] { return !active_; });
    }
    giveUp_ = true;
    if (listener_.joinable()) listener_.join();
    if (sender_.joinable()) sender_.join();
}

void MovieRecorder::post(Item item) {
    {
        std::lock_guard lock(mutex_);
        if (item.kind == Item::Kind::frame) {
            if (queuedFrames_ >= maxQueuedFrames) return;
            ++queuedFrames_;
        }
        items_.push_back(std::move(item));
    }
    wake_.notify_all();
}

void MovieRecorder::pushFrame(CameraFrame frame) {
    if (!active_) return;
    post(Item{Item::Kind::frame, std::move(frame), 0});
}

void MovieRecorder::stop() { post(Item{Item::Kind::stop, {}, 0}); }

void MovieRecorder::abort(long errorCode) { post(Item{Item::Kind::abort, {}, errorCode}); }

void MovieRecorder::forward() {
    for (;;) {
        Item item;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return !items_.empty(); });
            item = std::move(items_.front());
            items_.pop_front();
            if (item.kind == Item::Kind::frame) --queuedFrames_;
        }
        ClipMessage message;
        message.errorCode = item.errorCode;
        if (item.kind == Item::Kind::frame) {
            message.format = static_cast<std::uint32_t>(item.frame.format);
            message.width = item.frame.width;
            message.height = item.frame.height;
            message.pitch = item.frame.pitch;
            message.time = item.frame.time;
            message.size = item.frame.bytes.size();
        } else {
            message.kind = item.kind == Item::Kind::stop ? ClipMessage::stop : ClipMessage::abort;
        }
        const bool sent = writer_->send(&message, sizeof message) &&
                          writer_->send(item.frame.bytes.data(), item.frame.bytes.size());
        // A writer that has gone reports its end through the listener; one told to end reads no more.
        if (!sent || item.kind != Item::Kind::frame) {
            writer_->endInput();
            return;
        }
    }
}

void MovieRecorder::listen() {
    RecordingEnd end{recordingErrorUnknown, false};
    bool finished = false;
    if (writer_) {
        while (auto line = writer_->readLine([this] { return giveUp_.load(); })) {
            long code = 0;
            int complete = 0;
            if (*line == "started") {
                if (events_.started) events_.started();
            } else if (std::sscanf(line->c_str(), "finished %ld %d", &code, &complete) == 2) {
                end = {code, complete != 0};
                finished = true;
                // The movie is written: the writer is told to end, and ends its output.
                stop();
            }
        }
        if (giveUp_) writer_->kill();
        const int status = writer_->wait();
        if (!finished) {
            log().error("clip writer: ended (status {}) before its movie was finished", status);
            end = {recordingErrorUnknown, false};
        }
    }
    {
        std::lock_guard lock(mutex_);
        active_ = false;
    }
    wake_.notify_all();
    if (events_.finished) events_.finished(end);
}

}  // namespace platform
