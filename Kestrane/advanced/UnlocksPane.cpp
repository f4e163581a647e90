#include "Kestrane/advanced/UnlocksPane.h"

#include "Kestrane/advanced/PaneClip.h"
#include "Kestrane/advanced/UnlocksPaneLayout.h"
#include "Kestrane/advanced/WasMeDialog.h"
#include "Kestrane/core/KestraneStore.h"
#include "Kestrane/extras/UnlockLog.h"
#include "Kestrane/extras/views/UnlockLogLayout.h"
#include "Kestrane/extras/views/UnlockLogView.h"
#include "Kestrane/owner/views/ProofMethods.h"

namespace vestagon {

using namespace platform::ui;
using Purpose = KestraneStore::OwnerPurpose;
using PlayerSlot = Binding<std::shared_ptr<platform::ClipPlayer>>;

bool anyClip(const std::vector<UnlockEvent>& events) {
    for (const auto& e : events)
        if (e.videoFile || !e.openingClips.empty()) return true;
    return false;
}

std::string historyProofDetail(const std::vector<UnlockEvent>& events, const std::string& proofMethods) {
    return std::string(anyClip(events) ? "Seeing the photos and videos here" : "Seeing the photos here") + " takes " +
           proofMethods + ", never your login password.";
}

std::string deleteAllTitle(const std::vector<UnlockEvent>& events) {
    return anyClip(events) ? "Delete every photo and video?" : "Delete every photo?";
}

OwnerProofView historyProof(std::shared_ptr<KestraneStore> store, bool relocked, std::function<void()> proved,
                            std::function<void()> cancel) {
    std::string detail = historyProofDetail(store->events.get(), proofMethodsText(*store));
    return OwnerProofView{std::move(store),
                          Purpose::history,
                          "See who unlocked your computer",
                          "See who unlocked your computer",
                          std::move(detail),
                          std::nullopt,
                          "To see who unlocked your computer.",
                          !relocked,
                          std::move(proved),
                          [cancel = std::move(cancel)] {
                              if (cancel) cancel();
                          }};
}

void openOrForgetProof(const std::weak_ptr<KestraneStore>& store, const Binding<bool>& unlocked) {
    auto s = store.lock();
    if (!s) return;
    if (s->historyUnlocked.get())
        unlocked.set(true);
    else
        s->forgetProof(Purpose::history);
}

std::optional<std::string> clipFile(const UnlockEvent& event) {
    if (!event.openingClips.empty()) return event.openingClips.back();
    return event.videoFile;
}

std::optional<UnlockEvent> selectedUnlock(const std::vector<UnlockEvent>& events,
                                          const std::optional<platform::UUID>& focus,
                                          const std::optional<platform::UUID>& selected) {
    const std::optional<platform::UUID> wanted = focus ? focus : selected;
    if (wanted)
        for (const auto& e : events)
            if (e.id == *wanted) return e;
    if (events.empty()) return std::nullopt;
    return events.front();
}

namespace {

/// Keeps the player unless `force`; otherwise drops it and makes one for the selected unlock's clip when
/// that file is in the photos folder.
void updatePlayer(const PlayerSlot& player, const KestraneStore& store, const std::optional<UnlockEvent>& selected,
                  bool force) {
    if (player.get() && !force) return;
    if (auto old = player.get()) {
        old->pause();
        player.set(nullptr);
    }
    if (!selected) return;
    const auto file = clipFile(*selected);
    if (!file) return;
    if (auto path = store.photoURL(*file)) player.set(platform::makeClipPlayer(*path));
}

}  // namespace

View UnlocksPane::body(ViewContext& ctx) const {
    for (auto* object : sources.observed)
        if (object) ctx.observe(*object);
    auto unlocked = ctx.state<bool>("unlocked", false);
    auto relocked = ctx.state<bool>("relocked", false);
    auto selectedID = ctx.state<std::optional<platform::UUID>>("selectedID", std::nullopt);
    PlayerSlot player = ctx.state<std::shared_ptr<platform::ClipPlayer>>("player", nullptr);
    auto wasMe = ctx.state<std::optional<UnlockEvent>>("wasMe", std::nullopt);
    auto confirmDeleteAll = ctx.state<bool>("confirmDeleteAll", false);

    const std::shared_ptr<KestraneStore> store = sources.store;
    if (!store) return EmptyView();
    const std::vector<UnlockEvent> events = store->events.get();
    auto focused = focus;
    auto selection = [store, focused, selectedID] {
        return selectedUnlock(store->events.get(), focused.get(), selectedID.get());
    };
    auto historyOpen = [store] { return store->historyUnlocked.get(); };

    View content;
    if (!unlocked.get()) {
        content = View(historyProof(store, relocked.get(), [unlocked] { unlocked.set(true); }, leave))
                      .frame({.width = 420})
                      .frame({.maxWidth = infinity, .maxHeight = infinity})
                      .padding(28);
    } else {
        const platform::Date now = sources.now ? sources.now() : platform::Date::now();
        const std::optional<UnlockEvent> selected = selectedUnlock(events, focus.get(), selectedID.get());
        UnlocksPaneLayout::State state;
        state.entries = unlockEntries(events, sources.cellPhoto);
        state.groups = dayGroups(state.entries, now);
        if (selected) {
            state.selectedID = selected->id;
            state.detail = unlockDetail(*selected, {.photo = sources.detailPhoto,
                                                    .clipsWithSound = store->clipsWithSound.get(),
                                                    .email = sources.email ? sources.email() : std::nullopt,
                                                    .tripwires = sources.tripwires ? sources.tripwires()
                                                                                   : std::vector<TripwireSpot>{},
                                                    .hasPlayer = player.get() != nullptr});
        }
        if (sources.notices) state.notices = deviceNotices(sources.notices());
        std::weak_ptr<UnlockLog> weakLog = sources.log;
        if (sources.log)
            state.log = UnlockLogLayout::State{unlockLogRows(sources.log->entries.get(), now),
                                               sources.log->includeOwn.get(), true};
        state.now = now;
        state.scrolls = true;

        UnlocksPaneLayout::Actions actions{
            .select =
                [focused, selectedID](const platform::UUID& id) {
                    focused.set(std::nullopt);
                    selectedID.set(id);
                },
            .wasMe =
                [historyOpen, selection, wasMe] {
                    if (historyOpen()) wasMe.set(selection());
                },
            .openVault =
                [open = sources.openVault] {
                    if (open) open();
                },
            .deleteAll = [confirmDeleteAll] { confirmDeleteAll.set(true); },
            .clearNotices =
                [historyOpen, clear = sources.clearNotices] {
                    if (historyOpen() && clear) clear();
                },
            .log = unlockLogActions(weakLog),
        };

        // The player follows the selected unlock and its clip file; one change of either makes one player.
        const std::string clipKey =
            selected ? selected->id.uuidString() + "|" + clipFile(*selected).value_or("") : std::string();
        std::weak_ptr<KestraneStore> weakStore = store;
        auto refresh = [weakStore, player, selection](bool force) {
            if (auto s = weakStore.lock()) updatePlayer(player, *s, selection(), force);
        };
        content =
            View(UnlocksPaneLayout{std::move(state), std::move(actions), PaneClip{player.get()}})
                .onAppear([refresh, weakLog] {
                    refresh(false);
                    if (auto l = weakLog.lock()) l->prune();
                })
                .onChange<std::string>(clipKey, [refresh](const std::string&, const std::string&) { refresh(true); })
                .onDisappear([player] {
                    if (auto p = player.get()) p->pause();
                })
                .modifier(WasMeDialog{store, wasMe, sources.closeGuardedWindow})
                .confirmationDialog(deleteAllTitle(events), confirmDeleteAll,
                                    {{"Delete all", ButtonRole::destructive, [weakStore] {
                                          // A relock closes the dialog; a press that still arrives does nothing.
                                          auto s = weakStore.lock();
                                          if (s && s->historyUnlocked.get()) s->deleteAllUnlocks();
                                      }}},
                                    std::nullopt, true);
        // Its own place in the tree, so that its reactions are kept apart from the pane's.
        content = VStack(HAlign::leading, 0, {content});
    }

    std::weak_ptr<KestraneStore> weakStore = store;
    return content.frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::top})
        .onAppear([weakStore, unlocked] { openOrForgetProof(weakStore, unlocked); })
        .onChange<bool>(store->historyUnlocked.get(),
                        [unlocked, wasMe, confirmDeleteAll, player, relocked](const bool&, const bool& open) {
                            if (open || !unlocked.get()) return;
                            unlocked.set(false);
                            wasMe.set(std::nullopt);
                            confirmDeleteAll.set(false);
                            if (auto p = player.get()) p->pause();
                            player.set(nullptr);
                            relocked.set(true);
                        });
}

}  // namespace vestagon
