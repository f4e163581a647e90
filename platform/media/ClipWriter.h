#pragma once
// The clip writer: a program of ours beside the guard (vestagon-clip-writer, ClipWriterProgram.cpp) that
// records a movie from the frames it is sent, or converts one, with FFmpeg. The guard starts one for each
// recording and each conversion, so that FFmpeg, its codec chain and the encoder's buffers come and go with
// that process and the guard is back at its size once a clip is made. Internal to platform/media.
//
//     auto writer = ClipWriterProcess::start({"export", source.string(), destination.string()});
//     if (!writer) return false;                     // the program is missing or did not start: logged
//     writer->endInput();
//     while (writer->readLine(never)) {}
//     return writer->wait() == 0;
//
// The guard and the program talk over one socket, the program's standard input and output: a recording is
// sent ClipMessages (a frame's bytes follow its message) and answers lines, "started" once the first frame
// is written and "finished <error> <complete>" when the movie has ended. The program's standard error is
// the guard's, so that its log lines join the guard's. Any thread; one thread at a time for each object.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

/// The clip writer's file: beside this program once installed, else where this build made it; none when
/// neither is there.
std::optional<std::filesystem::path> clipWriterProgram();

/// Puts `program` in place of the clip writer for the life of the object (tests).
class ScopedClipWriterProgram {
public:
    explicit ScopedClipWriterProgram(std::filesystem::path program);
    ~ScopedClipWriterProgram();
    ScopedClipWriterProgram(const ScopedClipWriterProgram&) = delete;
    ScopedClipWriterProgram& operator=(const ScopedClipWriterProgram&) = delete;

private:
    std::optional<std::filesystem::path> previous_;
};

/// What a recording is sent, as it lies in memory (both ends are this build).
struct ClipMessage {
    enum Kind : std::uint32_t { frame = 1, stop = 2, abort = 3 };
    std::uint32_t kind = frame;
    std::uint32_t format = 0;  // FrameFormat
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t pitch = 0;
    std::int32_t reserved = 0;
    double time = 0;
    std::int64_t errorCode = 0;
    std::uint64_t size = 0;  // the frame's bytes that follow
};

/// The largest frame a recording takes; a larger one ends it.
inline constexpr std::uint64_t largestClipFrame = 64u << 20;

/// One run of the clip writer.
class ClipWriterProcess {
public:
    /// Starts the program with `arguments`; none, logged, when it is missing or does not start.
    static std::unique_ptr<ClipWriterProcess> start(const std::vector<std::string>& arguments);
    /// Kills the program if it still runs, and reaps it.
    ~ClipWriterProcess();
    ClipWriterProcess(const ClipWriterProcess&) = delete;
    ClipWriterProcess& operator=(const ClipWriterProcess&) = delete;

    /// Sends all `size` bytes; false once the program has gone.
    bool send(const void* bytes, std::size_t size);
    /// Sends nothing more: the program reads its input's end.
    void endInput();
    /// The next line the program wrote, without its newline; none once it closed its output, or once
    /// `giveUp` (asked a few times a second while nothing comes) answered true.
    std::optional<std::string> readLine(const std::function<bool()>& giveUp);
    /// Ends the program now.
    void kill();
    /// Waits for the program to end: its exit status, or -1 when a signal ended it.
    int wait();

    pid_t pid() const { return pid_; }

private:
    ClipWriterProcess(pid_t pid, int socket) : pid_(pid), socket_(socket) {}

    pid_t pid_;
    int socket_;
    bool reaped_ = false;
    int status_ = -1;
    std::string pending_;  // read, not yet a whole line
};

}  // namespace platform
