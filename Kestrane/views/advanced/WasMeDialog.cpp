#include "Kestrane/views/advanced/WasMeDialog.h"

#include "Kestrane/core/KestraneStore.h"

namespace vestagon {

using namespace platform::ui;

std::string wasMeButtonTitle(const UnlockEvent& event) {
    const std::size_t videos = event.openingClips.size() + (event.videoFile ? 1 : 0);
    if (videos == 0) return "Yes, delete these photos";
    if (videos == 1) return "Yes, delete these photos and the video";
    return "Yes, delete these photos and videos";
}

std::string wasMeMessage(const UnlockEvent& event) {
    if (event.vault == UnlockEvent::VaultState::none)
        return "They're deleted from this computer. Any email alert already sent stays in your inbox.";
    return "They're deleted from this computer and from your web vault. Any email alert already sent stays in your "
           "inbox.";
}

View WasMeDialog::body(const View& content) const {
    auto held = event;
    Binding<bool> presented([held] { return held.get().has_value(); },
                            [held](bool shown) {
                                if (!shown) held.set(std::nullopt);
                            });
    const std::optional<UnlockEvent> unlock = event.get();
    std::vector<AlertButton> buttons;
    std::optional<std::string> message;
    if (unlock) {
        message = wasMeMessage(*unlock);
        buttons.push_back({wasMeButtonTitle(*unlock), ButtonRole::destructive,
                           [store = store, held, close = closeGuardedWindow, id = unlock->id] {
                               // Only inside an open history: a relock closes the dialog, and a press that
                               // still arrives resolves nothing.
                               if (store && !store->historyUnlocked.get()) {
                                   held.set(std::nullopt);
                                   return;
                               }
                               const bool inHand = store && store->markWasMe(id);
                               if (inHand && close) close();
                               held.set(std::nullopt);
                           }});
    }
    return content.confirmationDialog("Was this you?", presented, buttons, message, true);
}

}  // namespace vestagon
