// The update driver over a real store and a scripted update framework, on virtual time: the first check,
// the build header, every way an update ends, the install at the lock end to end, and the held block's run.
#include <gtest/gtest.h>

#include "Kestrane/upkeep/UpdateDriver.h"
#include "Kestrane/upkeep/UpdateWording.h"
#include "platform/foundation/Logger.h"
#include "tests/support/FakeSoftwareUpdater.h"
#include "tests/support/StoreTestBed.h"

namespace vestagon {
namespace {

using platform::UpdateItem;

class UpdateDriverTest : public testsupport::StoreTestBed {
protected:
    testsupport::TempDir home;
    std::shared_ptr<platform::Defaults> defaults = platform::Defaults::atPath(home / "standard.json");
    std::vector<std::string> posted;
    std::shared_ptr<UpdateState> updates = std::make_shared<UpdateState>(
        defaults,
        [this](const std::string& title, const std::string& body) { posted.push_back(title + " / " + body); });
    testsupport::FakeSoftwareUpdater* updater = nullptr;
    std::shared_ptr<UpdateDriver> driver;
    int checkWindows = 0;
    std::function<void()> install, declined;
    int removedNotices = 0;
    std::shared_ptr<int> runs = std::make_shared<int>(0);
    const UpdateItem item{"1.6", "300"};

    void makeDriver(std::optional<std::string> label = std::string("1.5 (212)"),
                    platform::ProgramPlace place = platform::ProgramPlace::elsewhere) {
        auto fake = std::make_unique<testsupport::FakeSoftwareUpdater>();
        updater = fake.get();
        driver = UpdateDriver::make({
            .store = store,
            .updates = updates,
            .updater = std::move(fake),
            .openUpdateCheck =
                [this](std::function<void()> a, std::function<void()> d) {
                    ++checkWindows;
                    install = std::move(a);
                    declined = std::move(d);
                },
            .activate = nullptr,
            .removeDeliveredNotice = [this] { ++removedNotices; },
            .versionLabel = std::move(label),
            .place = place,
        });
        driver->start();
        rt.runUntilIdle();
    }

    /// The framework hands a downloaded update over.
    void handOver() {
        EXPECT_TRUE(updater->handOver(item, runs));
        rt.runUntilIdle();
    }

    std::string menu() const {
        return UpdateWording::menuText(updates->available.get(), updates->installsAtLock.get());
    }
};

TEST_F(UpdateDriverTest, StartSetsTheBuildHeaderOrLeavesItOut) {
    struct Case {
        std::optional<std::string> label;
        std::map<std::string, std::string> headers;
        const char* logged;
    };
    const Case cases[] = {
        {"1.5 (212)", {{"X-Vestagon-Build", "1.5 (212)"}}, "updater starts: build header 1.5 (212)"},
        {std::nullopt, {}, "updater starts: build header none"},
    };
    for (const auto& c : cases) {
        platform::ScopedLogCapture log;
        launchStore();
        makeDriver(c.label);
        EXPECT_EQ(updater->httpHeaders(), c.headers) << c.logged;
        EXPECT_EQ(updater->headerSets, c.label ? 1 : 0) << c.logged;
        EXPECT_TRUE(log.contains(c.logged)) << c.logged;
        EXPECT_EQ(updater->calls.front(), "start");
    }
}

TEST_F(UpdateDriverTest, TheFirstBackgroundCheckComesAfter20SecondsUnlessBusyOrHeld) {
    struct Case {
        const char* name;
        bool busy;
        bool held;
        int checks;
    };
    const Case cases[] = {{"idle", false, false, 1}, {"checking", true, false, 0}, {"block held", false, true, 0}};
    for (const auto& c : cases) {
        launchStore();
        store->turnOn(ArmSource::owner());
        makeDriver();
        updater->inProgress = c.busy;
        if (c.held) handOver();
        rt.advance(19.9);
        EXPECT_EQ(updater->count("background check"), 0) << c.name;
        rt.advance(0.1);
        EXPECT_EQ(updater->count("background check"), c.checks) << c.name;
        rt.advance(3600);
        EXPECT_EQ(updater->count("background check"), c.checks) << c.name << ": later checks are the framework's";
    }
}

TEST_F(UpdateDriverTest, HowAnUpdateEnds) {
    struct Case {
        const char* name;
        bool on;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"a background hand-over while off installs at once", false,
         [this] {
             handOver();
             EXPECT_EQ(*runs, 1);
             EXPECT_EQ(checkWindows, 0);
             EXPECT_EQ(removedNotices, 1);
         }},
        {"a background hand-over while on waits for the lock", true,
         [this] {
             handOver();
             EXPECT_EQ(*runs, 0);
             EXPECT_TRUE(store->updateWaitsForLock.get());
             EXPECT_EQ(menu(), "Update ready: installs next time your computer is locked");
         }},
        {"a held update and the install action after turning off runs at once", true,
         [this] {
             handOver();
             testsupport::writable(store->armed) = false;
             driver->checkForUpdates();
             EXPECT_EQ(*runs, 1);
             EXPECT_EQ(checkWindows, 0);
             EXPECT_FALSE(store->updateWaitsForLock.get());
         }},
        {"a held update and the install action while on asks for the proof; proved installs", true,
         [this] {
             handOver();
             driver->checkForUpdates();
             ASSERT_EQ(checkWindows, 1);
             EXPECT_EQ(*runs, 0);
             install();
             EXPECT_EQ(*runs, 1);
             EXPECT_FALSE(store->updateWaitsForLock.get()) << "the lock install is withdrawn";
             EXPECT_TRUE(driver->approvedForInstall());
         }},
        {"declined keeps waiting for the lock, and the next install action asks again", true,
         [this] {
             handOver();
             driver->checkForUpdates();
             declined();
             EXPECT_EQ(updater->count("dismiss"), 1);
             EXPECT_EQ(*runs, 0);
             EXPECT_TRUE(store->updateWaitsForLock.get());
             rt.runUntilIdle();
             EXPECT_EQ(menu(), "Update ready: installs next time your computer is locked");
             driver->checkForUpdates();
             EXPECT_EQ(checkWindows, 2);
         }},
        {"install action with only an available update, off: runs at the hand-over", false,
         [this] {
             driver->didFindValidUpdate(item);
             driver->checkForUpdates();
             EXPECT_TRUE(driver->installWhenReady());
             EXPECT_EQ(updater->count("user check"), 1);
             handOver();
             EXPECT_EQ(*runs, 1);
             EXPECT_EQ(checkWindows, 0);
             EXPECT_FALSE(driver->installWhenReady());
         }},
        {"install action with only an available update, on: waits for the lock and asks at once", true,
         [this] {
             driver->checkForUpdates();
             handOver();
             EXPECT_TRUE(store->updateWaitsForLock.get());
             EXPECT_EQ(checkWindows, 1);
             EXPECT_EQ(*runs, 0);
         }},
        {"a relaunch after the owner's own install is postponed until the proof", true,
         [this] {
             auto resumed = std::make_shared<int>(0);
             EXPECT_TRUE(driver->shouldPostponeRelaunch(item, [resumed] { ++*resumed; }));
             EXPECT_EQ(checkWindows, 1);
             install();
             EXPECT_EQ(*resumed, 1);
         }},
        {"a relaunch is not postponed after a proved quit, while off or with an install at lock", true,
         [this] {
             testsupport::KestraneStoreProbe{*store}.quitApproved() = true;
             EXPECT_FALSE(driver->shouldPostponeRelaunch(item, [] {}));
             testsupport::KestraneStoreProbe{*store}.quitApproved() = false;
             inFlight().updateInstall() = UpdateInstall{platform::Date::now(), "locked", true, 1.7e9};
             EXPECT_FALSE(driver->shouldPostponeRelaunch(item, [] {}));
             inFlight().updateInstall().reset();
             testsupport::writable(store->armed) = false;
             EXPECT_FALSE(driver->shouldPostponeRelaunch(item, [] {}));
             EXPECT_EQ(checkWindows, 0);
         }},
        {"skipping the version withdraws everything; dismissing keeps it", true,
         [this] {
             handOver();
             driver->userDidMakeChoice(platform::UpdateChoice::dismiss, item);
             EXPECT_TRUE(updates->available.get());
             EXPECT_EQ(removedNotices, 0);
             driver->userDidMakeChoice(platform::UpdateChoice::skip, item);
             EXPECT_FALSE(updates->available.get());
             EXPECT_EQ(removedNotices, 1);
             EXPECT_FALSE(store->updateWaitsForLock.get());
             EXPECT_FALSE(driver->ready().block);
         }},
        {"an error withdraws everything and declares a recorded install not done", true,
         [this] {
             handOver();
             inFlight().updateInstall() = UpdateInstall{platform::Date::now(), "locked", true, 1.7e9};
             testsupport::KestraneStoreProbe{*store}.quitApproved() = true;
             driver->checkForUpdates();  // recorded install: no proof asked
             EXPECT_TRUE(driver->approvedForInstall());
             driver->didAbortWithError(4);
             EXPECT_FALSE(driver->ready().block);
             EXPECT_FALSE(inFlight().updateInstall());
             EXPECT_FALSE(driver->approvedForInstall());
             EXPECT_FALSE(store->quitApproved());
             EXPECT_EQ(alertWatch->calls.back(), "updateOver");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store.reset();
        std::filesystem::remove(dir / "state.json");
        *runs = 0;
        checkWindows = 0;
        removedNotices = 0;
        updates->available = std::nullopt;
        launchStore();
        if (c.on) store->turnOn(ArmSource::owner());
        rt.runUntilIdle();
        makeDriver();
        c.run();
    }
}

TEST_F(UpdateDriverTest, TheLogSaysHowThisCopyIsUpdatedAsTheAnswerToTheCheckDid) {
    struct Case {
        platform::ProgramPlace place;
        const char* logged;
    };
    const Case cases[] = {
        {platform::ProgramPlace::elsewhere,
         "update check answered: This copy of Vestagon runs from a build folder and gets no updates. To update it, "
         "build a newer version."},
        {platform::ProgramPlace::prefix,
         "update check answered: This copy of Vestagon was installed from a build and gets no updates. To update "
         "it, install a newer build."},
        {platform::ProgramPlace::package,
         "update check answered: This copy of Vestagon came as a Debian package. It is updated with your system's "
         "software updates only when the package came from a software source; otherwise, install a newer "
         "package."},
    };
    for (const auto& c : cases) {
        launchStore();
        makeDriver("1.5 (212)", c.place);
        platform::ScopedLogCapture log;
        driver->didAbortWithError(platform::SoftwareUpdater::noUpdatesHere);
        EXPECT_TRUE(log.contains(c.logged)) << c.logged;
        for (const auto& record : log.records()) EXPECT_LT(record.level, platform::LogLevel::error) << record.message;
    }
}

TEST_F(UpdateDriverTest, InstallAtTheLockEndToEnd) {
    armedStore();
    makeDriver();
    handOver();
    EXPECT_EQ(menu(), "Update ready: installs next time your computer is locked");

    // A lock, then sleep inside the settle: the install waits for the next lock.
    monitor->locked = true;
    monitor->lock(LockSignal::locked);
    rt.advance(2);
    monitor->lock(LockSignal::sleep);
    rt.advance(10);
    EXPECT_EQ(*runs, 0);
    monitor->lock(LockSignal::wake);

    // The next lock, 5.0 s of quiet: installed and recorded, the check-in watch told.
    monitor->lock(LockSignal::locked);
    rt.advance(5.0);
    EXPECT_EQ(*runs, 1);
    EXPECT_EQ(stateFile()["updateInstall"]["signal"], "locked");
    EXPECT_EQ(alertWatch->calls.back(), "updating");
    EXPECT_EQ(removedNotices, 1);
    rt.runUntilIdle();
    EXPECT_FALSE(updates->installsAtLock.get());

    // The framework did not quit: 60 s later the install lapses and the block may run again.
    rt.advance(60);
    EXPECT_FALSE(inFlight().updateInstall());
    EXPECT_EQ(alertWatch->calls.back(), "updateOver");
    EXPECT_FALSE(driver->ready().underWay);

    // Had it quit: the relaunch over the same folder, screen unlocked and same boot, takes an unlock.
    inFlight().updateInstall() = UpdateInstall{platform::Date::now(), "locked", true, *bootTime};
    store->save(true);
    store->finishSaving();  // the driver still holds the old store: its write must land before the relaunch reads
    store.reset();
    monitor->locked = false;
    launchStore();
    EXPECT_FALSE(stateFile().contains("updateInstall"));
    scriptBurst({0.6}, 0.5);
    rt.advance(1.0);
    EXPECT_TRUE(store->unlockInHand());
}

TEST_F(UpdateDriverTest, AnApprovalLapsesAfter60SecondsAndAnOlderLapseNeverClearsANewerOne) {
    armedStore();
    makeDriver();
    handOver();
    driver->checkForUpdates();
    testsupport::KestraneStoreProbe{*store}.quitApproved() = true;  // the proof in the update check window
    install();
    ASSERT_TRUE(driver->approvedForInstall());

    // 30 s later a relaunch request is postponed again and approved anew.
    rt.advance(30);
    testsupport::KestraneStoreProbe{*store}.quitApproved() = false;
    ASSERT_TRUE(driver->shouldPostponeRelaunch(item, [] {}));
    testsupport::KestraneStoreProbe{*store}.quitApproved() = true;
    install();
    // The first approval's 60 s pass: the second one stands.
    rt.advance(30);
    EXPECT_TRUE(driver->approvedForInstall());
    EXPECT_TRUE(store->quitApproved());
    // Its own 60 s pass: the quit needs the proof again.
    rt.advance(30);
    EXPECT_FALSE(driver->approvedForInstall());
    EXPECT_FALSE(store->quitApproved());
}

TEST_F(UpdateDriverTest, ReadyInstallRunsOnceThenAgainAfterItsLapseAndAnOldResetLeavesANewRun) {
    auto ready = std::make_shared<ReadyInstall>();
    int runsOld = 0, runsNew = 0;
    EXPECT_FALSE(ready->runReadyInstall()) << "nothing held";
    ready->block = [&] { ++runsOld; };
    EXPECT_TRUE(ready->runReadyInstall());
    EXPECT_FALSE(ready->runReadyInstall());
    EXPECT_EQ(runsOld, 1);
    rt.sleep(3600);  // asleep: the lapse counts time awake only
    rt.advance(59.9);
    EXPECT_FALSE(ready->runReadyInstall());
    rt.advance(0.1);
    EXPECT_TRUE(ready->runReadyInstall());
    EXPECT_EQ(runsOld, 2);

    // A newer block is handed over 30 s into that run: it runs at once, and the old reset leaves it under way.
    rt.advance(30);
    ready->reset();
    ready->block = [&] { ++runsNew; };
    EXPECT_TRUE(ready->runReadyInstall());
    rt.advance(30);
    EXPECT_TRUE(ready->underWay);
    EXPECT_FALSE(ready->runReadyInstall());
    rt.advance(30);
    EXPECT_FALSE(ready->underWay);
    EXPECT_EQ(runsNew, 1);
}

TEST_F(UpdateDriverTest, TheWillShowAnswerRemindsOncePerVersionAcrossARelaunch) {
    launchStore();
    makeDriver();
    driver->standardUserDriverWillHandleShowingUpdate(false, item, {.userInitiated = false});
    driver->standardUserDriverWillHandleShowingUpdate(false, item, {.userInitiated = false});
    driver->standardUserDriverWillHandleShowingUpdate(false, {"1.7", "400"}, {.userInitiated = true});
    driver->standardUserDriverWillHandleShowingUpdate(true, {"1.7", "400"}, {.userInitiated = false});
    EXPECT_EQ(updates->available.get(), "1.7 (400)");
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0], "A Vestagon update is ready / Version 1.6 (300). Open Vestagon to install it.");

    // A relaunch: the stored version is read again.
    UpdateState again(platform::Defaults::atPath(home / "standard.json"),
                      [this](const std::string& t, const std::string& b) { posted.push_back(t + " / " + b); });
    again.remind("1.6 (300)");
    EXPECT_EQ(posted.size(), 1u);
    again.remind("1.7 (400)");
    EXPECT_EQ(posted.size(), 2u);

    driver->standardUserDriverDidReceiveUserAttention(item);
    EXPECT_EQ(removedNotices, 1);
}

}  // namespace
}  // namespace vestagon
