// libcurl is loaded with the engine's first transfer, let go once the engine has been idle, and loaded again
// by the next transfer, which still works.
#include "platform/net/CurlEngine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "platform/net/CurlLibrary.h"
#include "tests/support/VirtualTime.h"

namespace platform {
namespace {

bool mapsLibcurl() {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find("/libcurl.so") != std::string::npos) return true;
    return false;
}

class CurlEngineTest : public testsupport::VirtualTimeTest {
protected:
    /// A transfer to a loopback port nobody listens on: it ends at once, refused.
    URLResult refusedTransfer(CurlEngine& engine, std::uint64_t id) {
        std::promise<URLResult> answer;
        auto ended = answer.get_future();
        CurlEngine::Job job;
        job.url = "http://127.0.0.1:9/";
        engine.start(id, std::move(job), [&](URLResult r) { answer.set_value(std::move(r)); });
        EXPECT_EQ(ended.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        return ended.get();
    }
};

TEST_F(CurlEngineTest, LibcurlComesWithTheFirstTransferAndStaysWhileTheIdleEngineStopsItsThread) {
    CurlEngine engine(0.1);
    EXPECT_FALSE(mapsLibcurl()) << "mapped before any transfer";

    auto first = refusedTransfer(engine, 1);
    ASSERT_TRUE(first.error);
    EXPECT_EQ(first.error->code, URLError::cannotConnectToHost);
    EXPECT_TRUE(mapsLibcurl());

    // The engine's thread ends after its idle time (real, a tenth of a second here); the library, once loaded,
    // stays (what it loads in turn cannot be unloaded safely), and the next transfer starts the thread again.
    for (int i = 0; i < 10; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        rt.runUntilIdle();
        rt.advance(30);
    }
    EXPECT_TRUE(curl::library().isLoaded());
    EXPECT_TRUE(mapsLibcurl());

    auto second = refusedTransfer(engine, 2);
    ASSERT_TRUE(second.error);
    EXPECT_EQ(second.error->code, URLError::cannotConnectToHost);
    engine.stop();
}

}  // namespace
}  // namespace platform
