#include "Kestrane/advanced/HistoryView.h"

#include "Kestrane/advanced/DashboardWording.h"
#include "Kestrane/advanced/EventDetailView.h"
#include "Kestrane/advanced/UnlocksList.h"
#include "Kestrane/advanced/UnlocksPane.h"
#include "Kestrane/core/KestraneStore.h"
#include "Kestrane/design/Appearance.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

View HistoryView::body(ViewContext& ctx) const {
    for (auto* object : sources.observed)
        if (object) ctx.observe(*object);
    auto unlocked = ctx.state<bool>("unlocked", false);
    auto selected = ctx.state<std::optional<UnlockEvent>>("selected", std::nullopt);
    auto confirmDeleteAll = ctx.state<bool>("confirmDeleteAll", false);
    auto relocked = ctx.state<bool>("relocked", false);

    const std::shared_ptr<KestraneStore> store = sources.store;
    if (!store) return EmptyView();
    const std::vector<UnlockEvent> events = store->events.get();
    std::weak_ptr<KestraneStore> weakStore = store;

    View content;
    if (!unlocked.get()) {
        content = VStack({Spacer(),
                          View(historyProof(store, relocked.get(), [unlocked] { unlocked.set(true); },
                                            sources.closeHistory))
                              .frame({.width = 420}),
                          Spacer()})
                      .frame({.maxWidth = infinity})
                      .padding(28);
    } else {
        const std::vector<OtherDeviceNotice> visible = sources.notices ? sources.notices() : std::vector<OtherDeviceNotice>{};
        View list;
        if (!events.empty() || !visible.empty()) {
            auto clear = sources.clearNotices;
            auto open = sources.openVault;
            list = ScrollView(View(UnlocksList{
                                  unlockEntries(events, sources.tilePhoto),
                                  deviceNotices(visible),
                                  [weakStore, selected](const platform::UUID& id) {
                                      std::optional<UnlockEvent> found;
                                      if (auto s = weakStore.lock())
                                          for (const auto& e : s->events.get())
                                              if (e.id == id) {
                                                  found = e;
                                                  break;
                                              }
                                      selected.set(found);
                                  },
                                  [weakStore, clear] {
                                      auto s = weakStore.lock();
                                      if (s && s->historyUnlocked.get() && clear) clear();
                                  },
                                  [open] {
                                      if (open) open();
                                  },
                                  {GridItem::adaptive(150, infinity, 16, Alignment::topLeading)}}),
                              true, true);
        } else {
            list = VStack({Spacer(), UnlocksEmpty{}, Spacer()}).frame({.maxWidth = infinity});
        }
        Binding<bool> sheetShown([selected] { return selected.get().has_value(); },
                                 [selected](bool shown) {
                                     if (!shown) selected.set(std::nullopt);
                                 });
        auto detail = [store, selected, photo = sources.detailPhoto, closeGuarded = sources.closeGuardedWindow] {
            auto unlock = selected.get();
            if (!unlock) return EmptyView();
            return View(EventDetailView{store, *unlock, [selected] { selected.set(std::nullopt); }, photo, closeGuarded});
        };
        content = VStack(HAlign::leading, 0,
                         {UnlocksHeader{!events.empty(), [confirmDeleteAll] { confirmDeleteAll.set(true); }}, list})
                      .sheet(sheetShown, detail)
                      .confirmationDialog(deleteAllTitle(events), confirmDeleteAll,
                                          {{"Delete all", ButtonRole::destructive, [weakStore] {
                                                // A relock closes the dialog; a press that still arrives does nothing.
                                                auto s = weakStore.lock();
                                                if (s && s->historyUnlocked.get()) s->deleteAllUnlocks();
                                            }}},
                                          std::nullopt, true);
    }

    View window = content.frame(width, height).background(Fill(Theme::ground));
    return withAppearance(
        window
            .onAppear([weakStore, unlocked] { openOrForgetProof(weakStore, unlocked); })
            .onDisappear([weakStore] {
                if (auto s = weakStore.lock()) s->lockHistory();
            })
            .onChange<bool>(store->historyUnlocked.get(),
                            [unlocked, selected, confirmDeleteAll, relocked](const bool&, const bool& open) {
                                if (open || !unlocked.get()) return;
                                unlocked.set(false);
                                selected.set(std::nullopt);
                                confirmDeleteAll.set(false);
                                relocked.set(true);
                            }));
}

}  // namespace vestagon
