// vestagon-clip-writer: the guard's clip encoder, a process of its own for each recording and conversion, so
// that FFmpeg and the encoder's buffers never live in the guard (ClipWriter.h says how the two talk).
//
//   vestagon-clip-writer record <movie> <width> <height> <seconds> <sound: 0|1>     frames on standard input
//   vestagon-clip-writer export <source> <destination>
//   vestagon-clip-writer encode <source> <destination> <width> <height> <video bit/s> <channels> <rate> <sound bit/s>
//
// The exit status is 0 when the movie was written (a recording tells its end on standard output instead).
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/foundation/Logger.h"
#include "platform/media/ClipWriter.h"
#include "platform/media/FFmpegSupport.h"
#include "platform/media/MovieWriter.h"

namespace {

using namespace platform;

const Logger& log() {
    static const Logger logger("media");
    return logger;
}

/// Reads exactly `size` bytes of standard input; false at its end or on an error.
bool readExactly(void* into, std::size_t size) {
    auto* at = static_cast<char*>(into);
    while (size > 0) {
        const ssize_t got = ::read(STDIN_FILENO, at, size);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        at += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

/// Writes one line to standard output, whole, from any thread.
void say(const std::string& line) {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    const std::string text = line + "\n";
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return;
        done += static_cast<std::size_t>(wrote);
    }
}

/// Records the frames of standard input until the guard stops, aborts or goes; the movie's end is told as a
/// line. The length limit ends the movie on its own; what comes after it is read and let go.
int record(char** argv) {
    MovieWriter::Settings settings{argv[0], std::atoi(argv[1]), std::atoi(argv[2]), std::strtod(argv[3], nullptr),
                                   std::string(argv[4]) == "1"};
    MovieWriter::Events events{
        [] { say("started"); },
        [](RecordingEnd end) {
            say("finished " + std::to_string(end.errorCode) + " " + (end.successfullyFinished ? "1" : "0"));
        }};
    auto writer = MovieWriter::start(std::move(settings), std::move(events));
    for (;;) {
        ClipMessage message;
        if (!readExactly(&message, sizeof message)) {
            writer->stop();
            break;
        }
        if (message.kind == ClipMessage::stop) {
            writer->stop();
            break;
        }
        if (message.kind != ClipMessage::frame || message.size > largestClipFrame) {
            if (message.kind != ClipMessage::abort) log().error("clip writer: a message it cannot read, movie ended");
            writer->abort(message.kind == ClipMessage::abort ? static_cast<long>(message.errorCode)
                                                             : recordingErrorUnknown);
            break;
        }
        CameraFrame frame;
        frame.bytes.resize(message.size);
        if (!readExactly(frame.bytes.data(), frame.bytes.size())) {
            writer->stop();
            break;
        }
        frame.width = message.width;
        frame.height = message.height;
        frame.pitch = message.pitch;
        frame.format = message.format == static_cast<std::uint32_t>(FrameFormat::yuyv) ? FrameFormat::yuyv
                                                                                       : FrameFormat::mjpeg;
        frame.time = message.time;
        writer->pushFrame(std::move(frame));
    }
    writer.reset();  // waits for the movie's end
    return 0;
}

int usage() {
    log().error("clip writer: usage: record|export|encode ...");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "record" && argc == 7) return record(argv + 2);
    // A conversion whose guard has gone is of no use to anyone (the thread that started it waits for it to
    // end); a recording ends with its input anyway.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() == 1) return 1;
    if (mode == "export" && argc == 4) return ffmpeg::exportMPEG4(argv[2], argv[3]) ? 0 : 1;
    if (mode == "encode" && argc == 10) {
        EncodeSettings settings;
        settings.width = std::atoi(argv[4]);
        settings.height = std::atoi(argv[5]);
        settings.videoBitRate = std::atoll(argv[6]);
        settings.audioChannels = std::atoi(argv[7]);
        settings.audioSampleRate = std::atoi(argv[8]);
        settings.audioBitRate = std::atoll(argv[9]);
        const std::atomic<bool> never{false};
        return ffmpeg::encodeMovie(argv[2], argv[3], settings, never) ? 0 : 1;
    }
    return usage();
}
