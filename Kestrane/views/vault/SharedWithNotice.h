#pragma once
// The one-line notice "Shared with …'s security team", shown by the confirm view and the simple settings
// view while this Mac shares its vault photos with an organisation. It follows the vault client's keys and
// takes no space while the client names no organisation (none shared, keys not current, signed out).
// Main actor.
#include <memory>
#include <optional>
#include <string>

#include "Kestrane/vault/WebVault.h"
#include "Kestrane/views/owner/ConfirmView.h"
#include "platform/ui/View.h"

namespace vestagon {

struct SharedWithNotice {
    std::shared_ptr<WebVault> vault;

    platform::ui::View body(platform::ui::ViewContext& ctx) const;

    /// The notice's row for the words of WebVault::sharedWithWords.
    static platform::ui::View row(const std::string& words);
};

/// The notice over `vault` when it names an organisation now; none otherwise, so that the screen leaves no
/// gap. Screens ask on every render.
std::optional<platform::ui::View> sharedWithNoticeIfSharing(const std::shared_ptr<WebVault>& vault);

/// The confirm view with the notice over `vault` in its guarded face, redrawn as the vault's keys change.
ConfirmView withSharedWithNotice(ConfirmView view, std::shared_ptr<WebVault> vault);

}  // namespace vestagon
