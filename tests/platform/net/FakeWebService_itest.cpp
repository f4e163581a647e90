// The loopback web service itself: what tests rely on when they start and stop it.
#include "tests/support/FakeWebService.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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

/// Sends one whole request on a raw connection and leaves the connection open; the socket, -1 on failure.
int sendRaw(int port, const std::string& request) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::send(fd, request.data(), request.size(), 0) != static_cast<ssize_t>(request.size())) {
        if (fd >= 0) ::close(fd);
        return -1;
    }
    return fd;
}

TEST(FakeWebServiceTest, AHeldRouteAnswersOnReleaseOnlyTheClientsStillThere) {
    FakeWebService service;
    service.addRoute({"POST", "/held", false, {}, {}});
    ASSERT_TRUE(service.start());
    service.hold("POST", "/held");

    // One client waits for its answer; another sends the same and goes away while it is held.
    auto waiting = std::async(std::launch::async, [&] {
        httplib::Client client("127.0.0.1", service.port());
        auto result = client.Post("/held", "{}", "application/json");
        return result ? result->status : -1;
    });
    ASSERT_TRUE(service.waitForRequests("/held", 1));
    int gone = sendRaw(service.port(), "POST /held HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\n{}");
    ASSERT_GE(gone, 0);
    ASSERT_TRUE(service.waitForRequests("/held", 2));
    ::close(gone);

    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout) << "answered while held";
    for (const auto& r : service.requests("/held")) {
        EXPECT_FALSE(r.answered);
        EXPECT_NE(r.receivedAt, std::chrono::steady_clock::time_point{});
    }

    service.release("POST", "/held");
    EXPECT_EQ(waiting.get(), 200);
    // The release is over once the waiting client has its answer; the gone one is never answered.
    auto requests = service.requests("/held");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_LE(requests[0].receivedAt, requests[1].receivedAt);
    EXPECT_EQ(requests[0].answered, 200);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(service.requests("/held")[1].answered);
    EXPECT_EQ(service.answeredCount("/held"), 1u);

    // After the release the route answers at once again.
    httplib::Client client("127.0.0.1", service.port());
    auto later = client.Post("/held", "{}", "application/json");
    ASSERT_TRUE(later);
    EXPECT_EQ(later->status, 200);
    EXPECT_EQ(service.answeredCount("/held"), 2u);
}

}  // namespace
