#pragma once
// The hand-off of an unlock's photos and clips to the web vault: one upload per file with the facts sealed
// beside it, the state of each file as the results come back, and sealing a file again when the vault's keys
// changed.
//
// The store owns one from its construction and outlives it. It holds the photo vault it reads the files from,
// the upload client and the two names sealed with each file; the unlocks stay on the store, which it changes
// through the store reference it is given. It remembers which files it handed over this run and how often each
// was sealed again, and the handle of the last batch, which a quit waits for. An upload that failed is handed
// over again while the program runs, not only at a launch, an activation or a wake, which a guard left alone
// may never see: `firstRetry` seconds after the failure, the wait doubling after each failed round up to
// `longestRetry`. Main actor.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Kestrane/core/PhotoVault.h"
#include "Kestrane/vault/VaultUploading.h"
#include "platform/foundation/UUID.h"
#include "platform/runtime/Published.h"
#include "platform/runtime/Task.h"

namespace testsupport {
struct KestraneStoreProbe;
}

namespace vestagon {

class KestraneStore;

class VaultHandOff {
public:
    /// The collaborators the hand-off reaches; without `uploads` nothing is handed over.
    struct Parts {
        std::shared_ptr<PhotoVault> vault;
        std::shared_ptr<VaultUploading> uploads;  // optional
        /// This computer's display name and the current time zone's identifier, sealed with each file.
        std::function<std::string()> deviceName;
        std::function<std::string()> timeZone;
    };

    /// `store` must outlive the hand-off.
    VaultHandOff(KestraneStore& store, Parts parts);

    /// Hands the files at `positions` of the listed unlock at `eventIndex` to the vault; a photo that cannot be
    /// read is rejected on the spot, a clip when the uploads cannot read it.
    void upload(std::size_t eventIndex, const std::vector<std::size_t>& positions);
    /// Hands `client` again the queued files of `ids` that are neither travelling nor handed over this run.
    platform::Async<void> resendQueued(std::shared_ptr<VaultUploading> client, std::vector<platform::UUID> ids);
    /// Hands the vault again the queued files of every unlock whose upload is queued (a launch, an
    /// activation, a wake, and the rounds after failures).
    void resendAllQueued();
    /// The outcome of one file's upload.
    void result(const WebVaultPhotoKey& key, WebVaultResult result);
    /// The task that carries the last batch; empty before the first.
    const platform::Task<void>& lastBatch() const { return lastBatch_; }

    static constexpr double firstRetry = 30;
    static constexpr double longestRetry = 1800;

private:
    friend struct ::testsupport::KestraneStoreProbe;  // the tests watch the last batch

    KestraneStore& store_;
    const Parts parts_;

    /// Files handed over this run whose result has not come.
    std::unordered_set<WebVaultPhotoKey> uploading_;
    /// How often each file was sealed again after the vault's keys changed.
    std::unordered_map<WebVaultPhotoKey, int> reseals_;
    platform::Task<void> lastBatch_;

    /// Sets the next round of failed uploads, unless one is set.
    void retryLater();
    int failedRounds_ = 0;  // since an upload last went through
    bool retrySet_ = false;
    platform::Task<void> retry_;
};

}  // namespace vestagon
