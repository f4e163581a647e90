// The dashboard's folder facts over real folders and the live inotify watch: each is read once, a change in
// its folder is announced at once and read again, a change elsewhere reads nothing again, and the autostart
// folder is watched from the moment it is made.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Kestrane/views/advanced/live/DashboardFolders.h"
#include "tests/support/LiveLoop.h"
#include "tests/support/TempDir.h"

namespace {

using platform::CaptureAuthorization;
using platform::LoginItemStatus;
using vestagon::DashboardFolders;

class DashboardFoldersTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    std::filesystem::path devices = dir.path() / "dev";
    std::filesystem::path config = dir.path() / "config";
    int cameraReads = 0;
    int loginReads = 0;
    int announced = 0;

    void SetUp() override {
        testsupport::ensureCoreApplication();
        std::filesystem::create_directories(devices);
        std::filesystem::create_directories(config);
    }

    std::unique_ptr<DashboardFolders> folders() {
        auto made = std::make_unique<DashboardFolders>(DashboardFolders::Readers{
            .devices = devices,
            .config = config,
            .login =
                [this] {
                    ++loginReads;
                    return std::filesystem::exists(config / "autostart" / "app.desktop")
                               ? LoginItemStatus::enabled
                               : LoginItemStatus::notRegistered;
                },
            .camera =
                [this] {
                    ++cameraReads;
                    return std::filesystem::exists(devices / "video0") ? CaptureAuthorization::authorized
                                                                       : CaptureAuthorization::denied;
                },
            .cameraFound = [this] { return std::filesystem::exists(devices / "video0"); }});
        return made;
    }

    /// Turns the loop until the folders announced `count` changes in all.
    bool announcedAtLeast(int count) {
        return testsupport::waitUntil([&] { return announced >= count; });
    }
};

void touch(const std::filesystem::path& file) { std::ofstream(file) << ""; }

TEST_F(DashboardFoldersTest, ACameraPluggedInIsAnnouncedAndReadAgainOnce) {
    auto watched = folders();
    auto counting = watched->objectWillChange.publisher().sink([&](const platform::Unit&) { ++announced; });
    EXPECT_EQ(watched->camera(), CaptureAuthorization::denied);
    EXPECT_EQ(watched->camera(), CaptureAuthorization::denied);
    EXPECT_EQ(cameraReads, 1) << "read once while nothing changed";

    touch(devices / "video0");
    ASSERT_TRUE(announcedAtLeast(1));
    EXPECT_EQ(watched->camera(), CaptureAuthorization::authorized);
    EXPECT_EQ(watched->camera(), CaptureAuthorization::authorized);
    EXPECT_EQ(cameraReads, 2);
    EXPECT_EQ(watched->login(), LoginItemStatus::notRegistered);
    EXPECT_EQ(loginReads, 1) << "a device change leaves the autostart state as read";
}

TEST_F(DashboardFoldersTest, TheAutostartFolderMadeLaterIsWatchedToo) {
    auto watched = folders();
    auto counting = watched->objectWillChange.publisher().sink([&](const platform::Unit&) { ++announced; });
    EXPECT_EQ(watched->login(), LoginItemStatus::notRegistered);

    std::filesystem::create_directories(config / "autostart");
    ASSERT_TRUE(announcedAtLeast(1)) << "the configuration folder sees it made";
    const int seen = announced;
    EXPECT_EQ(watched->login(), LoginItemStatus::notRegistered);

    touch(config / "autostart" / "app.desktop");
    ASSERT_TRUE(announcedAtLeast(seen + 1)) << "the new folder is watched";
    EXPECT_EQ(watched->login(), LoginItemStatus::enabled);
    EXPECT_EQ(watched->camera(), CaptureAuthorization::denied);
    EXPECT_EQ(cameraReads, 1);
}

}  // namespace
