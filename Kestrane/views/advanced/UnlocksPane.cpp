#include "Kestrane/views/advanced/UnlocksPane.h"

#include "Kestrane/core/KestraneStore.h"
#include "Kestrane/extras/UnlockLog.h"
#include "Kestrane/views/advanced/PaneClip.h"
#include "Kestrane/views/advanced/UnlocksPaneLayout.h"
#include "Kestrane/views/advanced/WasMeDialog.h"
#include "Kestrane/views/extras/UnlockLogLayout.h"
#include "Kestrane/views/extras/UnlockLogView.h"
#include "Kestrane/views/owner/ProofMethods.h"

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

View withDeleteAllCheck(const View& content, const std::vector<UnlockEvent>& events, const Binding<bool>& asked,
                        const std::weak_ptr<KestraneStore>& store) {
    return content.confirmationDialog(deleteAllTitle(events), asked,
                                      {{"Delete all", ButtonRole::destructive,
                                        [store] {
                                            auto s = store.lock();
                                            if (s && s->historyUnlocked.get()) s->deleteAllUnlocks();
                                        }}},
                                      std::nullopt, true);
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

namespace {

constexpr StateKey<bool> kUnlocked{"unlocked"};
constexpr StateKey<bool> kRelocked{"relocked"};
constexpr StateKey<std::optional<platform::UUID>> kSelectedID{"selectedID"};
constexpr StateKey<std::shared_ptr<platform::ClipPlayer>> kPlayer{"player"};
constexpr StateKey<std::optional<UnlockEvent>> kWasMe{"wasMe"};
constexpr StateKey<bool> kConfirmDeleteAll{"confirmDeleteAll"};

/// The pane's view state.
struct PaneState {
    Binding<bool> unlocked;
    Binding<bool> relocked;
    Binding<std::optional<platform::UUID>> selectedID;
    PlayerSlot player;
    Binding<std::optional<UnlockEvent>> wasMe;
    Binding<bool> confirmDeleteAll;

    static PaneState read(ViewContext& ctx) {
        return {ctx.state(kUnlocked, false), ctx.state(kRelocked, false),     ctx.state(kSelectedID, std::nullopt),
                ctx.state(kPlayer, nullptr), ctx.state(kWasMe, std::nullopt), ctx.state(kConfirmDeleteAll, false)};
    }

    /// The history locked again: what it showed goes, and the proof asks again without starting Touch ID.
    void relock() const {
        unlocked.set(false);
        wasMe.set(std::nullopt);
        confirmDeleteAll.set(false);
        if (auto p = player.get()) p->pause();
        player.set(nullptr);
        relocked.set(true);
    }
};

UnlocksPaneLayout::State layoutState(const UnlocksPane& pane, const PaneState& st, const KestraneStore& store,
                                     const std::vector<UnlockEvent>& events,
                                     const std::optional<UnlockEvent>& selected) {
    const UnlocksPane::Sources& sources = pane.sources;
    const platform::Date now = sources.now ? sources.now() : platform::Date::now();
    UnlocksPaneLayout::State state;
    state.entries = unlockEntries(events, sources.cellPhoto, sources.photoArrivals);
    state.groups = dayGroups(state.entries, now);
    if (selected) {
        state.selectedID = selected->id;
        state.detail = unlockDetail(*selected,
                                    {.photo = sources.detailPhoto,
                                     .photoArrivals = sources.photoArrivals,
                                     .clipsWithSound = store.clipsWithSound.get(),
                                     .email = sources.email ? sources.email() : std::nullopt,
                                     .tripwires = sources.tripwires ? sources.tripwires() : std::vector<TripwireSpot>{},
                                     .hasPlayer = st.player.get() != nullptr});
    }
    if (sources.notices) state.notices = deviceNotices(sources.notices());
    if (sources.log)
        state.log = UnlockLogLayout::State{unlockLogRows(sources.log->entries.get(), now),
                                           sources.log->includeOwn.get(), true};
    state.now = now;
    state.scrolls = true;
    return state;
}

UnlocksPaneLayout::Actions layoutActions(const UnlocksPane& pane, const PaneState& st,
                                         const std::shared_ptr<KestraneStore>& store) {
    auto focused = pane.focus;
    auto selectedID = st.selectedID;
    auto wasMe = st.wasMe;
    auto confirmDeleteAll = st.confirmDeleteAll;
    auto selection = [store, focused, selectedID] {
        return selectedUnlock(store->events.get(), focused.get(), selectedID.get());
    };
    auto historyOpen = [store] { return store->historyUnlocked.get(); };
    return {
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
            [open = pane.sources.openVault] {
                if (open) open();
            },
        .deleteAll = [confirmDeleteAll] { confirmDeleteAll.set(true); },
        .clearNotices =
            [historyOpen, clear = pane.sources.clearNotices] {
                if (historyOpen() && clear) clear();
            },
        .log = unlockLogActions(pane.sources.log),
    };
}

/// The open history: the list, the selected unlock's detail with its player, the log.
View openHistory(const UnlocksPane& pane, const PaneState& st, const std::shared_ptr<KestraneStore>& store) {
    const std::vector<UnlockEvent> events = store->events.get();
    const std::optional<UnlockEvent> selected = selectedUnlock(events, pane.focus.get(), st.selectedID.get());
    auto focused = pane.focus;
    auto selectedID = st.selectedID;
    auto selection = [store, focused, selectedID] {
        return selectedUnlock(store->events.get(), focused.get(), selectedID.get());
    };
    // The player follows the selected unlock and its clip file; one change of either makes one player.
    const std::string clipKey = selected ? selected->id.uuidString() + "|" + clipFile(*selected).value_or("")
                                         : std::string();
    std::weak_ptr<KestraneStore> weakStore = store;
    std::weak_ptr<UnlockLog> weakLog = pane.sources.log;
    auto refresh = [weakStore, player = st.player, selection](bool force) {
        if (auto s = weakStore.lock()) updatePlayer(player, *s, selection(), force);
    };
    View content = View(UnlocksPaneLayout{layoutState(pane, st, *store, events, selected),
                                          layoutActions(pane, st, store), PaneClip{st.player.get()}})
                       .onAppear([refresh, weakLog] {
                           refresh(false);
                           if (auto l = weakLog.lock()) l->prune();
                       })
                       .onChange<std::string>(clipKey,
                                              [refresh](const std::string&, const std::string&) { refresh(true); })
                       .onDisappear([player = st.player] {
                           if (auto p = player.get()) p->pause();
                       })
                       .modifier(WasMeDialog{store, st.wasMe, pane.sources.closeGuardedWindow});
    // Its own place in the tree, so that its reactions are kept apart from the pane's.
    return VStack(HAlign::leading, 0, {withDeleteAllCheck(content, events, st.confirmDeleteAll, weakStore)});
}

}  // namespace

View UnlocksPane::body(ViewContext& ctx) const {
    for (auto* object : sources.observed)
        if (object) ctx.observe(*object);
    const PaneState st = PaneState::read(ctx);
    const std::shared_ptr<KestraneStore> store = sources.store;
    if (!store) return EmptyView();

    auto unlocked = st.unlocked;
    View content = st.unlocked.get() ? openHistory(*this, st, store)
                                     : View(historyProof(
                                                store, st.relocked.get(), [unlocked] { unlocked.set(true); }, leave))
                                           .frame({.width = 420})
                                           .frame({.maxWidth = infinity, .maxHeight = infinity})
                                           .padding(28);
    std::weak_ptr<KestraneStore> weakStore = store;
    return content.frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::top})
        .onAppear([weakStore, unlocked] { openOrForgetProof(weakStore, unlocked); })
        .onChange<bool>(store->historyUnlocked.get(), [st](const bool&, const bool& open) {
            if (!open && st.unlocked.get()) st.relock();
        });
}

}  // namespace vestagon
