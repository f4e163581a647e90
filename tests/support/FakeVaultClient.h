#pragma once
// A vault client that records the batches it is handed and answers when the test says so.
#include <set>
#include <vector>

#include "Kestrane/vault/VaultUploading.h"

namespace testsupport {

class FakeVaultClient final : public vestagon::VaultUploading {
public:
    bool saving = false;
    bool uploadsNow = true;
    std::set<vestagon::WebVaultPhotoKey> underWay;
    std::vector<std::vector<vestagon::WebVaultUpload>> batches;
    std::vector<platform::UUID> deleted;
    int undeliveredAsked = 0;
    int keyRefreshes = 0;
    double uploadSeconds = 0;  // how long each batch's task runs

    bool isSaving() const override { return saving; }
    bool shouldUpload() const override { return uploadsNow; }
    platform::Async<std::set<vestagon::WebVaultPhotoKey>> uploadsUnderWay() override { co_return underWay; }
    platform::Task<void> upload(std::vector<vestagon::WebVaultUpload> uploads) override {
        batches.push_back(std::move(uploads));
        return platform::spawn([seconds = uploadSeconds]() -> platform::Async<void> {
            if (seconds > 0) co_await platform::sleepFor(seconds);
        });
    }
    void deleteEvent(const platform::UUID& id) override { deleted.push_back(id); }
    void deliverUndelivered() override { ++undeliveredAsked; }
    platform::Async<void> refreshKeysIfDue() override {
        ++keyRefreshes;
        co_return;
    }

    void answer(const vestagon::WebVaultPhotoKey& key, vestagon::WebVaultResult result) {
        if (onResult) onResult(key, result);
    }
    std::size_t uploadsHanded() const {
        std::size_t n = 0;
        for (const auto& b : batches) n += b.size();
        return n;
    }
};

}  // namespace testsupport
