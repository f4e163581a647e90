#include "Kestrane/views/advanced/EventDetailView.h"

#include "Kestrane/core/KestraneStore.h"
#include "Kestrane/core/UnlockWording.h"
#include "Kestrane/design/Appearance.h"
#include "Kestrane/views/advanced/PaneClip.h"
#include "Kestrane/views/advanced/UnlocksPane.h"
#include "Kestrane/views/advanced/WasMeDialog.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

int clipCount(const UnlockEvent& event) {
    return static_cast<int>(event.openingClips.size()) + (event.videoFile ? 1 : 0);
}

std::optional<std::string> vaultLine(UnlockEvent::VaultState state) {
    switch (state) {
        case UnlockEvent::VaultState::none: return std::nullopt;
        case UnlockEvent::VaultState::queued: return "Saving to your web vault";
        case UnlockEvent::VaultState::saved: return "Saved to your web vault";
        case UnlockEvent::VaultState::rejected: return "Couldn't be saved to your web vault";
    }
    return std::nullopt;
}

EventDetailLayout::State eventDetailState(const UnlockEvent& opened, const UnlockEvent& current,
                                          const PhotoReader& photo, bool hasPlayer) {
    EventDetailLayout::State s;
    fillDetailPhoto(s, opened, photo);
    s.date = opened.date;
    const OpeningLines lines = openingLines(current);
    s.opened = lines.headline;
    s.openedTimes = lines.openedTimes;
    s.alsoOpened = lines.alsoOpened;
    s.isOpening = current.trigger.has_value() || !current.openingClips.empty();
    s.location = current.location;
    s.vaultLine = vaultLine(current.vault);
    s.showsClip = hasPlayer;
    return s;
}

namespace {

using PlayerSlot = Binding<std::shared_ptr<platform::ClipPlayer>>;

UnlockEvent currentCopy(const KestraneStore& store, const UnlockEvent& opened) {
    for (const auto& e : store.events.get())
        if (e.id == opened.id) return e;
    return opened;
}

constexpr StateKey<bool> kConfirmWasMe{"confirmWasMe"};
constexpr StateKey<std::shared_ptr<platform::ClipPlayer>> kPlayer{"player"};

}  // namespace

View EventDetailView::body(ViewContext& ctx) const {
    if (!store) return EmptyView();
    ctx.observe(*store);
    auto confirmWasMe = ctx.state(kConfirmWasMe, false);
    PlayerSlot player = ctx.state(kPlayer, nullptr);

    const UnlockEvent current = currentCopy(*store, event);
    const std::optional<std::string> clipName = clipFile(current);
    const bool hasClip = clipCount(current) > 0;

    std::weak_ptr<KestraneStore> weakStore = store;
    auto setUp = [weakStore, player, opened = event](bool force) {
        auto s = weakStore.lock();
        if (!s || (player.get() && !force)) return;
        const auto name = clipFile(currentCopy(*s, opened));
        if (!name) return;
        const auto path = s->photoURL(*name);
        if (!path) return;
        if (auto old = player.get()) old->pause();
        player.set(platform::makeClipPlayer(*path));
    };

    std::optional<View> clip;
    if (player.get()) clip = View(PaneClip{player.get()});
    auto done = close;
    View layout = View(EventDetailLayout{eventDetailState(event, current, photo, player.get() != nullptr),
                                         [confirmWasMe] { confirmWasMe.set(true); },
                                         [done] {
                                             if (done) done();
                                         },
                                         clip})
                      .frame(width, hasClip ? heightWithClip : heightWithoutClip)
                      .background(Fill(Theme::ground));

    std::vector<AlertButton> buttons{{wasMeButtonTitle(current), ButtonRole::destructive,
                                      [weakStore, id = event.id, done, closeGuarded = closeGuardedWindow] {
                                          auto s = weakStore.lock();
                                          // Only inside an open history: a relock closes the sheet before a press can
                                          // resolve anything.
                                          if (s && s->historyUnlocked.get() && s->markWasMe(id) && closeGuarded)
                                              closeGuarded();
                                          if (done) done();
                                      }}};
    return withAppearance(
        layout.onAppear([setUp] { setUp(false); })
            .onChange<std::optional<std::string>>(clipName, [setUp](const auto&, const auto&) { setUp(true); })
            .onDisappear([player] {
                if (auto p = player.get()) p->pause();
            })
            .confirmationDialog("Was this you?", confirmWasMe, buttons, wasMeMessage(current), true));
}

}  // namespace vestagon
