#pragma once
// A store over fakes in a private folder, on virtual time: the base of the store's tests.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "Kestrane/core/KestraneStore.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Json.h"
#include "platform/system/SessionNotices.h"
#include "tests/support/FakeAlertSender.h"
#include "tests/support/FakeAlertWatch.h"
#include "tests/support/FakeCamera.h"
#include "tests/support/FakeClipRecorder.h"
#include "tests/support/FakeLocator.h"
#include "tests/support/FakeOwnerVerifier.h"
#include "tests/support/FakePushSync.h"
#include "tests/support/FakeUnlockLog.h"
#include "tests/support/FakeUnlockMonitor.h"
#include "tests/support/FakeUnlockNotifier.h"
#include "tests/support/FakeVaultClient.h"
#include "tests/support/FakeWatchMonitor.h"
#include "tests/support/KestraneStoreProbe.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPhotos.h"
#include "tests/support/VirtualTime.h"

namespace testsupport {

class StoreTestBed : public VirtualTimeTest {
protected:
    using Store = vestagon::KestraneStore;

    TempDir dir;
    std::shared_ptr<FakeCamera> camera = std::make_shared<FakeCamera>();
    std::shared_ptr<FakeClipRecorder> clips = std::make_shared<FakeClipRecorder>();
    std::shared_ptr<FakeLocator> locator = std::make_shared<FakeLocator>();
    std::shared_ptr<FakeUnlockMonitor> monitor = std::make_shared<FakeUnlockMonitor>();
    std::shared_ptr<FakeUnlockNotifier> notifier = std::make_shared<FakeUnlockNotifier>();
    std::shared_ptr<FakeOwnerVerifier> auth = std::make_shared<FakeOwnerVerifier>();
    std::shared_ptr<FakeAlertSender> alerts = std::make_shared<FakeAlertSender>();
    std::shared_ptr<FakeVaultClient> vaultClient = std::make_shared<FakeVaultClient>();
    std::shared_ptr<FakePushSync> push = std::make_shared<FakePushSync>();
    std::shared_ptr<FakeWatchMonitor> watch = std::make_shared<FakeWatchMonitor>();
    std::shared_ptr<FakeAlertWatch> alertWatch = std::make_shared<FakeAlertWatch>();
    std::shared_ptr<FakeUnlockLog> unlockLog = std::make_shared<FakeUnlockLog>();
    platform::NoticeCenter appNotices;
    platform::NoticeCenter workspaceNotices;

    std::map<std::string, vestagon::KeychainPresence> items{{"guard.pin", vestagon::KeychainPresence::present},
                                                            {"guard.answer", vestagon::KeychainPresence::present}};
    std::map<std::string, platform::OSStatus> statuses;
    /// How often each secret item's presence was read.
    std::map<std::string, int> presenceReads;
    bool cameraOK = true;
    bool displayAsleep = false;
    vestagon::ExtrasChoice choice;
    vestagon::FeatureSet features;
    std::optional<double> bootTime = 1.7e9;
    std::optional<bool> checkInsStarted;

    std::shared_ptr<Store> store;

    /// The fakes; with `optional` false every optional part is left out.
    Store::Parts storeParts(bool optional = true) {
        Store::Parts c;
        c.vault = std::make_shared<vestagon::PhotoVault>(dir.path());
        c.camera = camera;
        c.monitor = monitor;
        c.notifier = notifier;
        c.auth = auth;
        c.alerts = alerts;
        if (optional) {
            c.uploads = vaultClient;
            c.push = push;
            c.watch = watch;
            c.alertWatch = alertWatch;
            c.unlockLog = unlockLog;
            c.clips = clips;
            c.locator = locator;
        }
        c.clock.monotonicNs = [] { return platform::runtime().clock().bootNanoseconds(); };
        c.clock.bootTime = [this] { return bootTime; };
        c.secretItems.presence = [this](std::string_view service) {
            ++presenceReads[std::string(service)];
            return items[std::string(service)];
        };
        c.secretItems.status = [this](std::string_view service) -> std::optional<platform::OSStatus> {
            auto it = statuses.find(std::string(service));
            if (it == statuses.end()) return std::nullopt;
            return it->second;
        };
        c.cameraAllowed = [this] { return cameraOK; };
        c.now = [] { return platform::Date::now(); };
        c.extras = [this] { return choice; };
        c.features = [this] { return features; };
        c.displayAsleep = [this] { return displayAsleep; };
        c.deviceName = [] { return std::string("Test Mac"); };
        c.timeZone = [] { return std::string("Europe/Berlin"); };
        c.startCheckIns = [this](bool on) { checkInsStarted = on; };
        c.appNotices = &appNotices;
        c.workspaceNotices = &workspaceNotices;
        return c;
    }

    /// A launched store (state.json read, callbacks installed).
    std::shared_ptr<Store> launchStore(bool optional = true) {
        store = Store::make(storeParts(optional));
        store->launch();
        rt.runUntilIdle();
        return store;
    }

    /// A launched store, turned on by the owner.
    std::shared_ptr<Store> armedStore(bool optional = true) {
        launchStore(optional);
        store->turnOn(vestagon::ArmSource::owner());
        rt.runUntilIdle();
        EXPECT_TRUE(store->armed.get());
        return store;
    }

    /// A burst of photos of these brightnesses, taking `seconds`.
    void scriptBurst(std::vector<double> levels, double seconds = 1.0) {
        FakeCamera::Burst burst;
        for (double level : levels) burst.photos.push_back(greyJpeg(level));
        burst.seconds = seconds;
        camera->script.push_back(burst);
    }

    /// An unlock through the monitor whose burst of one photo is over: the unlock in hand.
    platform::UUID unlockInHand(double burst = 0.5) {
        scriptBurst({0.6}, burst);
        monitor->unlock();
        rt.advance(burst + 0.1);
        return *store->unlockInHand();
    }

    /// The store's in-flight state, for the checks its public roads do not show.
    KestraneStoreProbe inFlight() { return KestraneStoreProbe{*store}; }

    const vestagon::UnlockEvent& front() { return store->events.get().front(); }

    /// The quit preparation, started as a task; the test moves the clock until it ends.
    platform::Task<void> startQuit() {
        return platform::spawn([this]() -> platform::Async<void> {
            auto preparing = store->prepareForQuit();
            co_await preparing;
        });
    }

    /// No state.json, as at a first launch: the store made before has written what it had first, so that
    /// nothing of it comes back later.
    void freshInstall() {
        if (store) store->finishSaving();
        std::filesystem::remove(dir / "state.json");
    }

    /// state.json as the store's last save leaves it.
    platform::Json stateFile() {
        if (store) store->finishSaving();
        auto read = platform::readFile(dir / "state.json");
        if (!read.ok()) return platform::Json();
        return platform::parseJson(platform::stringFrom(*read.data)).value_or(platform::Json());
    }
    bool photoExists(const std::string& name) { return std::filesystem::exists(dir / "photos" / name); }

    void TearDown() override {
        if (store) inFlight().observers().clear();
    }
};

}  // namespace testsupport
