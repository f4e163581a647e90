#pragma once
// The content of the guarded "Is it you?" window, opened for the unlock in hand that waits for the owner. It
// shows the unlock in hand as soon as one begins (a newer unlock while it is open, also during its burst),
// so that a press is always for the unlock on the screen; with none in hand, the one it was opened for.
// Its guarded face is the guarded window filled from the unlock; its PIN face is the owner proof for
// `confirmUnlock`. It runs the Touch ID attempt through the store, tells the store when the PIN face opens
// or closes (the wait before the alert follows it), and calls `resolved` once the owner proved it was them.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Kestrane/core/KestraneStore.h"
#include "platform/runtime/Published.h"
#include "platform/ui/View.h"

namespace vestagon {

struct ConfirmView {
    std::shared_ptr<KestraneStore> store;
    /// The web vault, observed when given, so that the notice follows its sharing.
    platform::ObservableObject* vault = nullptr;
    /// The notice that this Mac's photos are shared with an organisation, 8 points under the photo card;
    /// none while it shares with none. The program sets both through withSharedWithNotice
    /// (Kestrane/views/vault/SharedWithNotice.h), which this folder can't link.
    std::function<std::optional<platform::ui::View>()> sharedWithNotice = nullptr;
    /// The unlock to confirm, as it was when the window opened (or was last handed a newer one).
    UnlockEvent event;
    std::function<void()> resolved;
    /// The fixed height of the content; the width is 420.
    double height = 752;

    /// Over `store` (the one the window manager that opens the window holds), sized for the main screen's
    /// visible height (none: no main screen).
    ConfirmView(std::shared_ptr<KestraneStore> store, UnlockEvent unlock, std::function<void()> onResolved,
                std::optional<double> mainScreenVisibleHeight);

    /// The visible height less 48, kept between 560 and 760; 752 without a main screen.
    static double heightFor(std::optional<double> mainScreenVisibleHeight);

    platform::ui::View body(platform::ui::ViewContext& ctx) const;

    /// The store's copy of the unlock in hand, else of `event`, else `event` itself.
    const UnlockEvent& shownUnlock() const;

private:
    platform::ui::View guardedFace(const UnlockEvent& unlock, const platform::ui::Binding<bool>& showPIN,
                                   const platform::ui::Binding<bool>& checking) const;
    platform::ui::View pinFace(const platform::ui::Binding<bool>& showPIN) const;
};

}  // namespace vestagon
