// How a runtime ends: its ending hooks run first, while its workers and its loop still serve; then the
// workers finish, and the task frames still suspended go last.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/runtime/Task.h"
#include "platform/runtime/VirtualRuntime.h"

using namespace platform;

namespace {

TEST(RuntimeEndTest, EndingHooksRunFirstWhileTheWorkersStillServe) {
    std::mutex mutex;
    std::vector<std::string> order;
    auto note = [&](const std::string& what) {
        std::lock_guard lock(mutex);
        order.push_back(what);
    };
    ObserverToken hook;
    {
        VirtualRuntime rt;
        std::shared_ptr<int> mark(new int(0), [&](int* p) {
            note("frame gone");
            delete p;
        });
        spawn([mark]() -> Async<void> { co_await sleepFor(1e6); });
        mark.reset();
        rt.runUntilIdle();

        hook = rt.whenEnding([&] {
            note(hasRuntime() && runtime().isShuttingDown() ? "hook" : "hook outside the end");
            rt.workers().submit([&] { note("worker job"); });
        });
        auto dropped = rt.whenEnding([&] { note("a hook whose token went"); });
        dropped.reset();
        EXPECT_TRUE(order.empty());
    }
    hook.reset();  // the token outlived its runtime
    EXPECT_EQ(order, (std::vector<std::string>{"hook", "worker job", "frame gone"}));
}

}  // namespace
