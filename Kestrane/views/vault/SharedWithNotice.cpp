#include "Kestrane/views/vault/SharedWithNotice.h"

#include "shared/JakartaWeight.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

View SharedWithNotice::row(const std::string& words) {
    return HStack(VAlign::firstTextBaseline, 8,
                  {SystemImage("building.2.fill")
                       .font(Font::system(12, FontWeight::semibold))
                       .foregroundColor(Theme::accent),
                   Text("Shared with " + words)
                       .font(customFont(JakartaWeight::semiBold, 14, TextStyle::callout))
                       .foregroundColor(Theme::ink)
                       .fixedSize(false, true)})
        .accessibilityElement(AccessibilityChildren::combine);
}

View SharedWithNotice::body(ViewContext& ctx) const {
    if (!vault) return EmptyView();
    ctx.observe(*vault);
    auto words = vault->sharedWithWords();
    if (!words) return EmptyView();
    return row(*words);
}

std::optional<View> sharedWithNoticeIfSharing(const std::shared_ptr<WebVault>& vault) {
    if (!vault || !vault->sharedWithWords()) return std::nullopt;
    return View(SharedWithNotice{vault});
}

ConfirmView withSharedWithNotice(ConfirmView view, std::shared_ptr<WebVault> vault) {
    view.vault = vault.get();
    view.sharedWithNotice = [vault = std::move(vault)] { return sharedWithNoticeIfSharing(vault); };
    return view;
}

}  // namespace vestagon
