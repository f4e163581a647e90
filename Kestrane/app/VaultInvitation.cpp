#include "Kestrane/app/VaultInvitation.h"

namespace vestagon {

platform::AnyCancellable inviteToVault(VaultInvitation invitation) {
    auto refreshKeys = std::move(invitation.refreshKeys);
    auto offer = std::move(invitation.offer);
    // The newest sign-in's fetch; one that is still under way when the account signs in again is ended.
    auto fetch = std::make_shared<platform::Task<void>>();
    return invitation.signedIn.removeDuplicates().sink([refreshKeys, offer, fetch](bool signedIn) {
        fetch->cancel();
        if (!signedIn || !offer) return;
        *fetch = platform::spawn([refreshKeys, offer]() -> platform::Async<void> {
            if (refreshKeys) {
                auto refreshing = refreshKeys();
                co_await refreshing;
            }
            if (platform::isCancelled()) co_return;
            offer();
        });
    });
}

}  // namespace vestagon
