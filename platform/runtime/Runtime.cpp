#include "platform/runtime/Runtime.h"

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/runtime/QtRunLoop.h"

namespace platform {

namespace {
Runtime* installed = nullptr;
constexpr char kEnding[] = "runtime.ending";
}  // namespace

Runtime::Runtime(std::unique_ptr<Clock> clock, const LoopMaker& makeLoop, unsigned workerThreads)
    : clock_(std::move(clock)),
      loop_(makeLoop(*clock_)),
      workers_(workerThreads),
      mainThread_(std::this_thread::get_id()),
      previous_(installed) {
    installed = this;
}

Runtime::~Runtime() { tearDown(); }

ObserverToken Runtime::whenEnding(std::function<void()> stop) {
    return ending_.addObserver(kEnding, [stop = std::move(stop)](const Notice&) { stop(); });
}

void Runtime::tearDown() {
    if (shuttingDown_) return;
    shuttingDown_ = true;
    // Threads that report to the loop stop first: a completion they post now still finds the loop.
    ending_.post(kEnding);
    ending_.removeAll();
    workers_.stop();
    loop_->shutdown();
    // Destroying a frame destroys the frames it awaits and the captures of its task; their destructors
    // may still call into the runtime, which ignores posts and timers from here on.
    while (!frames_.empty()) {
        std::vector<void*> frames(frames_.begin(), frames_.end());
        frames_.clear();
        for (void* f : frames) std::coroutine_handle<>::from_address(f).destroy();
    }
    notices_.removeAll();
    if (installed == this) installed = previous_;
}

Runtime& runtime() {
    if (!installed) {
        std::fputs("platform: no runtime installed\n", stderr);
        std::abort();
    }
    return *installed;
}

bool hasRuntime() { return installed != nullptr; }

void assertMainActor() { assert(runtime().isMainThread() && "must run on the main actor"); }

LiveRuntime::LiveRuntime()
    : Runtime(std::make_unique<LiveClock>(), [](Clock& c) { return std::make_unique<QtRunLoop>(c); }) {}

LiveRuntime::~LiveRuntime() { tearDown(); }

}  // namespace platform
