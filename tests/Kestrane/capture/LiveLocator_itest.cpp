// The live locator on GeoClue2: python3-dbusmock plays the service on a private system bus.
#include <gtest/gtest.h>

#include <memory>

#include "Kestrane/capture/LiveLocator.h"
#include "platform/system/GeoClueLocation.h"
#include "tests/support/LiveLoop.h"
#include "tests/support/PrivateBus.h"

namespace {

using platform::Async;
using vestagon::LiveLocator;
using vestagon::UnlockLocation;

const std::string mockTemplate = std::string(VESTAGON_SOURCE_DIR) + "/tests/support/geoclue2_mock.py";

class GeoClueLocator : public ::testing::Test {
protected:
    // One private system bus for the program: QtDBus keeps its connections.
    static testsupport::PrivateBus& bus() {
        static auto* systemBus = new testsupport::PrivateBus(testsupport::PrivateBus::Kind::system);
        return *systemBus;
    }
    static void SetUpTestSuite() {
        bus();
        testsupport::ensureLiveRuntime();
    }

    pid_t service = -1;
    std::unique_ptr<platform::LocationServices> services;

    void startService(const std::string& parameters) {
        service = bus().startMockTemplate(mockTemplate, parameters);
        ASSERT_TRUE(bus().waitForName("org.freedesktop.GeoClue2")) << bus().serviceLog(service);
    }
    void TearDown() override {
        services.reset();
        if (service > 0) bus().stopService(service);
    }

    /// New services, once they have opened their bus (in the background).
    void makeServices() {
        auto ready = std::make_shared<bool>(false);
        services = platform::makeGeoClueLocationServices([ready] { *ready = true; });
        ASSERT_TRUE(testsupport::waitUntil([&] { return *ready; }, 10));
    }

    std::optional<std::optional<UnlockLocation>> fix(double seconds) {
        makeServices();
        LiveLocator locator(*services);
        auto task = platform::spawn(
            [&]() -> Async<std::optional<UnlockLocation>> { co_return co_await locator.fixWithin(seconds); });
        testsupport::waitUntil([&] { return task.isFinished(); }, seconds + 2);
        if (!task.isFinished()) return std::nullopt;
        return task.peek();
    }
};

TEST_F(GeoClueLocator, OneFixFromTheService) {
    startService(R"({"latitude": 48.8566, "longitude": 2.3522, "accuracy": 35.5})");
    auto got = fix(5);
    ASSERT_TRUE(got);
    // No reverse geocoding on Linux: the place stays absent.
    EXPECT_EQ(*got, (UnlockLocation{48.8566, 2.3522, 36, std::nullopt})) << bus().serviceLog(service);
    EXPECT_NE(bus().serviceLog(service).find("DesktopId"), std::string::npos);
}

TEST_F(GeoClueLocator, RefusedByTheServiceGivesNoLocation) {
    startService(R"({"deny": true})");
    auto got = fix(5);
    ASSERT_TRUE(got);
    EXPECT_FALSE(*got);
}

TEST_F(GeoClueLocator, WithoutTheServiceLocationIsRestricted) {
    makeServices();
    EXPECT_EQ(services->makeManager()->authorizationStatus(), platform::LocationAuthorization::restricted);
    auto got = fix(5);
    ASSERT_TRUE(got);
    EXPECT_FALSE(*got);
}

}  // namespace
