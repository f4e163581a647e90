// The loopback web service itself: what tests rely on when they start and stop it.
#include "tests/support/FakeWebService.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace {

using testsupport::FakeWebService;

TEST(FakeWebServiceTest, StopsAtOnceEvenRightAfterItStarted) {
    // A stop that comes before the server's accept loop runs must still end it.
    for (int i = 0; i < 300; ++i) {
        auto done = std::make_shared<std::promise<bool>>();
        auto stopped = done->get_future();
        std::thread([done] {
            FakeWebService service;
            bool started = service.start();
            service.stop();
            done->set_value(started);
        }).detach();  // left behind, not joined, if it hangs
        ASSERT_EQ(stopped.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "round " << i;
        ASSERT_TRUE(stopped.get());
    }
}

}  // namespace
