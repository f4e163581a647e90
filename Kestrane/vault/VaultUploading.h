#pragma once
// The vault client as the store holds it (declared here, beside the client, so that the vault needs nothing
// of the store).
#include <functional>
#include <set>
#include <vector>

#include "Kestrane/vault/VaultUploadTypes.h"
#include "platform/foundation/UUID.h"
#include "platform/runtime/Task.h"

namespace vestagon {

class VaultUploading {
public:
    virtual ~VaultUploading() = default;

    /// The outcome of one upload; the builder installs the store's handler.
    std::function<void(const WebVaultPhotoKey&, WebVaultResult)> onResult;

    /// The vault is set up and photos are being saved or shared.
    virtual bool isSaving() const = 0;
    /// Photos are to go to the vault now.
    virtual bool shouldUpload() const = 0;
    /// The uploads still travelling, also from before a relaunch.
    virtual platform::Async<std::set<WebVaultPhotoKey>> uploadsUnderWay() = 0;
    /// Seals and uploads a batch; returns the handle of the task that does it. Outcomes come through
    /// onResult.
    virtual platform::Task<void> upload(std::vector<WebVaultUpload> uploads) = 0;
    /// Withdraws an unlock's copies from the vault.
    virtual void deleteEvent(const platform::UUID& id) = 0;

    /// Hands over outcomes that arrived before onResult was set.
    virtual void deliverUndelivered() {}
    /// Asks the service for the vault keys when signed in and a refresh is due.
    virtual platform::Async<void> refreshKeysIfDue() { co_return; }
};

}  // namespace vestagon
