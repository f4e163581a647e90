#pragma once
// The runtime the main actor lives in: its run loop, the three clocks, the worker pool, the notice centre
// and the coroutine frames of running tasks. Exactly one runtime is installed at a time; the program
// installs a LiveRuntime on Qt's event loop, unit tests a VirtualRuntime.
#include <coroutine>
#include <functional>
#include <memory>
#include <thread>
#include <unordered_set>

#include "platform/runtime/Clock.h"
#include "platform/runtime/NoticeCenter.h"
#include "platform/runtime/RunLoop.h"
#include "platform/runtime/WorkerPool.h"

namespace platform {

class Runtime {
public:
    using LoopMaker = std::function<std::unique_ptr<RunLoop>(Clock&)>;
    Runtime(std::unique_ptr<Clock> clock, const LoopMaker& makeLoop, unsigned workerThreads = 0);
    virtual ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    Clock& clock() { return *clock_; }
    RunLoop& loop() { return *loop_; }
    WorkerPool& workers() { return workers_; }
    NoticeCenter& notices() { return notices_; }

    /// True on the thread that made the runtime: the main actor's thread.
    bool isMainThread() const { return std::this_thread::get_id() == mainThread_; }
    bool isShuttingDown() const { return shuttingDown_; }

    /// Runs `stop` on the main thread as the runtime begins to end, while its loop still takes posts and its
    /// workers still run: an owner of threads that report to the loop joins them here, so that nothing reaches
    /// the loop after it has gone. Nothing runs once the token goes; the token may outlive the runtime.
    [[nodiscard]] ObserverToken whenEnding(std::function<void()> stop);

    // Bookkeeping of task frames, so that frames still suspended when the runtime ends are destroyed.
    void adoptFrame(std::coroutine_handle<> frame) { frames_.insert(frame.address()); }
    void forgetFrame(std::coroutine_handle<> frame) { frames_.erase(frame.address()); }
    bool holdsFrame(std::coroutine_handle<> frame) const { return frames_.count(frame.address()) != 0; }

protected:
    /// Ends the runtime's work: workers joined, loop emptied, suspended task frames destroyed.
    /// Subclasses whose members the loop refers to call it in their own destructor.
    void tearDown();

private:
    std::unique_ptr<Clock> clock_;
    std::unique_ptr<RunLoop> loop_;
    WorkerPool workers_;
    NoticeCenter notices_;
    NoticeCenter ending_;  // the whenEnding() hooks, one notice
    std::thread::id mainThread_;
    std::unordered_set<void*> frames_;
    bool shuttingDown_ = false;
    Runtime* previous_ = nullptr;
};

/// The installed runtime. Aborts when none is installed.
Runtime& runtime();
bool hasRuntime();

/// The program's runtime on Qt's event loop. Needs a QCoreApplication made first on this thread.
class LiveRuntime final : public Runtime {
public:
    LiveRuntime();
    ~LiveRuntime() override;
};

/// Seconds on one of the installed runtime's clocks (see Clock::seconds).
inline double clockSeconds(ClockKind kind) { return runtime().clock().seconds(kind); }

/// Asserts (in debug builds) that the caller runs on the main actor's thread.
void assertMainActor();

}  // namespace platform
