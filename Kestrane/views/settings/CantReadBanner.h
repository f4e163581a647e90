#pragma once
// The home view's banner for a PIN or secret answer that can't be read from the keychain right now, with a
// second read ("Try again") and what the last one found. Shown while the store's secretsUnreadable holds.
#include <memory>
#include <string>

#include "Kestrane/core/KestraneStore.h"
#include "platform/ui/View.h"

namespace vestagon {

struct CantReadBanner {
    std::shared_ptr<KestraneStore> store;

    /// The headline for KestraneStore::unreadableSecrets (0 the PIN, 1 the answer, 2 both).
    static std::string headline(int unreadable);
    platform::ui::View body(platform::ui::ViewContext& ctx) const;
};

/// The hint under the headline: the long keychain text when the keychain refused the items, else "Try again.".
std::string unreadableHint(bool keychainUnreadable);
/// Starts the store's second read of the owner items on a main-actor task.
void readSecretsAgainSoon(const std::shared_ptr<KestraneStore>& store);
/// The card both state banners sit on.
platform::ui::View bannerCard(std::vector<platform::ui::View> rows);

}  // namespace vestagon
