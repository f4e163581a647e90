#include "Kestrane/views/advanced/HistoryView.h"

#include "Kestrane/core/KestraneStore.h"
#include "Kestrane/design/Appearance.h"
#include "Kestrane/views/advanced/DashboardWording.h"
#include "Kestrane/views/advanced/EventDetailView.h"
#include "Kestrane/views/advanced/UnlocksList.h"
#include "Kestrane/views/advanced/UnlocksPane.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

namespace {

constexpr StateKey<bool> kUnlocked{"unlocked"};
constexpr StateKey<std::optional<UnlockEvent>> kSelected{"selected"};
constexpr StateKey<bool> kConfirmDeleteAll{"confirmDeleteAll"};
constexpr StateKey<bool> kRelocked{"relocked"};

/// The window's view state.
struct WindowState {
    Binding<bool> unlocked;
    Binding<std::optional<UnlockEvent>> selected;
    Binding<bool> confirmDeleteAll;
    Binding<bool> relocked;

    static WindowState read(ViewContext& ctx) {
        return {ctx.state(kUnlocked, false), ctx.state(kSelected, std::nullopt), ctx.state(kConfirmDeleteAll, false),
                ctx.state(kRelocked, false)};
    }

    /// The history locked again: what it showed goes, and the proof asks again without starting Touch ID.
    void relock() const {
        unlocked.set(false);
        selected.set(std::nullopt);
        confirmDeleteAll.set(false);
        relocked.set(true);
    }
};

/// The proof, centred in the window.
View proofFirst(const HistoryView::Sources& sources, const WindowState& st, std::shared_ptr<KestraneStore> store) {
    auto unlocked = st.unlocked;
    return VStack(
               {Spacer(),
                View(historyProof(
                         std::move(store), st.relocked.get(), [unlocked] { unlocked.set(true); }, sources.closeHistory))
                    .frame({.width = 420}),
                Spacer()})
        .frame({.maxWidth = infinity})
        .padding(28);
}

/// The tiles and the other devices' notices, scrolling; the empty state when there is neither.
View tileList(const HistoryView::Sources& sources, const WindowState& st, const std::vector<UnlockEvent>& events,
              const std::weak_ptr<KestraneStore>& weakStore) {
    const std::vector<OtherDeviceNotice> visible = sources.notices ? sources.notices()
                                                                   : std::vector<OtherDeviceNotice>{};
    if (events.empty() && visible.empty())
        return VStack({Spacer(), UnlocksEmpty{}, Spacer()}).frame({.maxWidth = infinity});
    auto selected = st.selected;
    auto select = [weakStore, selected](const platform::UUID& id) {
        std::optional<UnlockEvent> found;
        if (auto s = weakStore.lock())
            for (const auto& e : s->events.get())
                if (e.id == id) {
                    found = e;
                    break;
                }
        selected.set(found);
    };
    auto clearNotices = [weakStore, clear = sources.clearNotices] {
        auto s = weakStore.lock();
        if (s && s->historyUnlocked.get() && clear) clear();
    };
    auto openVault = [open = sources.openVault] {
        if (open) open();
    };
    // Entries are made from the store's unlocks as the grid builds their tiles, not all at each render.
    UnlockEntries entries(events.size(),
                          [weakStore, photo = sources.tilePhoto, arrivals = sources.tileArrivals](std::size_t i) {
                              auto s = weakStore.lock();
                              if (!s || i >= s->events.get().size()) return UnlockEntry{};
                              return unlockEntry(s->events.get()[i], photo, arrivals);
                          });
    // After the proof the focus starts on the first tile, not on "Delete all" above them.
    return ScrollView(View(UnlocksList{std::move(entries),
                                       deviceNotices(visible),
                                       select,
                                       clearNotices,
                                       openVault,
                                       {GridItem::adaptive(150, infinity, 16, Alignment::topLeading)}})
                          .defaultFocus(),
                      true, true);
}

/// The open history: heading, tiles, the selected unlock's detail as a sheet, and "Delete all" asked once more.
View openHistory(const HistoryView::Sources& sources, const WindowState& st,
                 const std::shared_ptr<KestraneStore>& store) {
    const std::vector<UnlockEvent>& events = store->events.get();  // read while the view is built, not kept
    std::weak_ptr<KestraneStore> weakStore = store;
    auto selected = st.selected;
    auto confirmDeleteAll = st.confirmDeleteAll;
    Binding<bool> sheetShown([selected] { return selected.get().has_value(); },
                             [selected](bool shown) {
                                 if (!shown) selected.set(std::nullopt);
                             });
    auto detail = [store, selected, photo = sources.detailPhoto, closeGuarded = sources.closeGuardedWindow] {
        auto unlock = selected.get();
        if (!unlock) return EmptyView();
        return View(EventDetailView{store, *unlock, [selected] { selected.set(std::nullopt); }, photo, closeGuarded});
    };
    View content = VStack(HAlign::leading, 0,
                          {UnlocksHeader{!events.empty(), [confirmDeleteAll] { confirmDeleteAll.set(true); }},
                           tileList(sources, st, events, weakStore)})
                       .sheet(sheetShown, detail);
    return withDeleteAllCheck(content, events, confirmDeleteAll, weakStore);
}

}  // namespace

View HistoryView::body(ViewContext& ctx) const {
    for (auto* object : sources.observed)
        if (object) ctx.observe(*object);
    const WindowState st = WindowState::read(ctx);
    const std::shared_ptr<KestraneStore> store = sources.store;
    if (!store) return EmptyView();

    View content = st.unlocked.get() ? openHistory(sources, st, store) : proofFirst(sources, st, store);
    std::weak_ptr<KestraneStore> weakStore = store;
    auto unlocked = st.unlocked;
    return withAppearance(content.frame(width, height)
                              .background(Fill(Theme::ground))
                              .onAppear([weakStore, unlocked] { openOrForgetProof(weakStore, unlocked); })
                              .onDisappear([weakStore] {
                                  if (auto s = weakStore.lock()) s->lockHistory();
                              })
                              .onChange<bool>(store->historyUnlocked.get(), [st](const bool&, const bool& open) {
                                  if (!open && st.unlocked.get()) st.relock();
                              }));
}

}  // namespace vestagon
