#pragma once
// A test fixture base with a virtual runtime: nothing waits real seconds.
#include <gtest/gtest.h>

#include <optional>

#include "platform/runtime/Task.h"
#include "platform/runtime/VirtualRuntime.h"

namespace testsupport {

class VirtualTimeTest : public ::testing::Test {
protected:
    platform::VirtualRuntime rt;

    /// Runs `body` as a task to its end, moving virtual time as its sleeps need (at most `limit` seconds).
    template <class F>
    auto runTask(F body, double limit = 3600) {
        auto task = platform::spawn(std::move(body));
        rt.runUntilIdle();
        double waited = 0;
        while (!task.isFinished() && waited < limit) {
            double next = rt.virtualLoop().nextTimerIn();
            if (next < 0) break;
            rt.advance(next);
            waited += next;
        }
        EXPECT_TRUE(task.isFinished()) << "task did not finish";
        return task.peek();
    }
};

}  // namespace testsupport
