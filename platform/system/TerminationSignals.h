#pragma once
// Termination requests (SIGTERM, SIGINT, SIGHUP) read through a signalfd on the main run loop, with the
// sender's process id and signal code, so that the program can tell who asked it to quit.
#include <sys/types.h>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace platform {

struct TerminationRequest {
    int signal = 0;       // SIGTERM, SIGINT or SIGHUP
    int code = 0;         // si_code: SI_USER for kill(2), SI_KERNEL for the kernel or the terminal, ...
    pid_t senderPid = 0;  // 0 when the kernel sent it
    uid_t senderUid = 0;
};

class TerminationSignals {
public:
    /// Blocks the termination signals in the calling thread; threads made afterwards inherit the mask.
    /// Call first thing in main(), before any thread exists.
    static void blockInThisThread();

    /// Starts delivering requests to `handler` on the main run loop. Needs a QCoreApplication.
    explicit TerminationSignals(std::function<void(const TerminationRequest&)> handler);
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    bool isListening() const { return fd_ >= 0; }

private:
    void readAll();

    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void(const TerminationRequest&)> handler_;
};

}  // namespace platform
