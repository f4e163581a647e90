// libcurl is loaded with the engine's first transfer, let go once the engine has been idle, and loaded again
// by the next transfer, which still works. Run under the leak checker, the process's exit scan after the unload
// is part of the test.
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

bool maps(const std::string& library) {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find("/" + library + ".so") != std::string::npos) return true;
    return false;
}

bool mapsLibcurl() { return maps("libcurl"); }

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

TEST_F(CurlEngineTest, LibcurlComesWithTheFirstTransferAndGoesWhenTheEngineIsIdle) {
    CurlEngine engine(0.1);
    EXPECT_FALSE(mapsLibcurl()) << "mapped before any transfer";

    auto first = refusedTransfer(engine, 1);
    ASSERT_TRUE(first.error);
    EXPECT_EQ(first.error->code, URLError::cannotConnectToHost);
    EXPECT_TRUE(mapsLibcurl());

    // The engine's thread ends after its idle time (real, a tenth of a second here), and the library a while
    // after its last use (virtual).
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (curl::library().isLoaded() && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        rt.runUntilIdle();
        rt.advance(30);
    }
    ASSERT_FALSE(curl::library().isLoaded());
    EXPECT_FALSE(mapsLibcurl()) << "libcurl still mapped once the engine was idle";
    // GnuTLS, which libcurl's chain brings in, has thread-local storage: under the leak checker it stays, so
    // that the checker's scan at the end of this process does not read the stale range of its freed block (it
    // crashed on it); elsewhere it goes with the rest.
    EXPECT_EQ(maps("libgnutls"), LoadedLibrary::underLeakChecker) << "libgnutls mapped once libcurl went";

    auto second = refusedTransfer(engine, 2);
    ASSERT_TRUE(second.error);
    EXPECT_EQ(second.error->code, URLError::cannotConnectToHost);
    engine.stop();
}

}  // namespace
}  // namespace platform
