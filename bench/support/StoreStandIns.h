#pragma once
// The store's collaborators that the benchmarks never reach, and a store over a photos folder built with them.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Kestrane/capture/CameraCapturing.h"
#include "Kestrane/capture/CameraTurns.h"
#include "Kestrane/core/KestraneStore.h"
#include "Kestrane/core/PhotoVault.h"
#include "Kestrane/core/UnlockMonitoring.h"
#include "Kestrane/core/UnlockNotifying.h"
#include "Kestrane/owner/OwnerVerifying.h"
#include "Kestrane/owner/SecretCheck.h"

namespace benchsupport {

class NoCamera final : public vestagon::CameraCapturing {
public:
    platform::Async<std::vector<platform::Data>> capturePhotos(int, StartHook, FirstPhotoHook) override {
        co_return std::vector<platform::Data>{};
    }
    vestagon::CameraTurns& turns() override { return turns_; }

private:
    vestagon::CameraTurns turns_;
};

class NoMonitor final : public vestagon::UnlockMonitoring {
public:
    bool lockState() const override { return false; }
    bool isStarted() const override { return false; }
    void start() override {}
    void stop() override {}
};

class NoNotifier final : public vestagon::UnlockNotifying {
public:
    platform::Async<void> requestPermission() override { co_return; }
    void notifyUnlocked(platform::Date, std::int64_t, std::int64_t) override {}
};

class NoVerifier final : public vestagon::OwnerVerifying {
public:
    platform::Async<vestagon::SecretCheck> checkPIN(std::string, std::string) const override {
        co_return vestagon::SecretCheck::wrong();
    }
    platform::Async<vestagon::SecretCheck> checkAnswer(std::string, std::string) const override {
        co_return vestagon::SecretCheck::wrong();
    }
    bool canUseBiometry() const override { return false; }
    bool hasBiometryRecord() const override { return false; }
    platform::Async<bool> verifyFingerprint(std::string) const override { co_return false; }
    platform::Async<void> saveBiometryRecord() const override { co_return; }
    platform::Async<void> moveOwnerItems() const override { co_return; }
};

/// A store over `vault`, every other collaborator a stand-in; nothing is read or started.
inline std::shared_ptr<vestagon::KestraneStore> standInStore(std::shared_ptr<vestagon::PhotoVault> vault) {
    vestagon::KestraneStore::Parts c;
    c.vault = std::move(vault);
    c.camera = std::make_shared<NoCamera>();
    c.monitor = std::make_shared<NoMonitor>();
    c.notifier = std::make_shared<NoNotifier>();
    c.auth = std::make_shared<NoVerifier>();
    c.now = [] { return platform::Date::now(); };
    c.deviceName = [] { return std::string("Bench Mac"); };
    c.timeZone = [] { return std::string("Europe/Berlin"); };
    return vestagon::KestraneStore::make(c);
}

}  // namespace benchsupport
