#pragma once
// A process stopped (SIGSTOP) for the life of the object, or until resume(): a daemon that hangs, still on its
// bus and answering nothing. It is let go again on every path, a failed test included. Header only.
#include <signal.h>
#include <sys/types.h>

#include <utility>

namespace testsupport {

class StoppedProcess {
public:
    explicit StoppedProcess(pid_t pid) : pid_(pid), stopped_(pid > 0 && ::kill(pid, SIGSTOP) == 0) {}
    ~StoppedProcess() { resume(); }
    StoppedProcess(const StoppedProcess&) = delete;
    StoppedProcess& operator=(const StoppedProcess&) = delete;

    bool stopped() const { return stopped_; }
    void resume() {
        if (std::exchange(stopped_, false)) ::kill(pid_, SIGCONT);
    }

private:
    pid_t pid_;
    bool stopped_;
};

}  // namespace testsupport
