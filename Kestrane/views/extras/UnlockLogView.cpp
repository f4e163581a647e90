#include "Kestrane/views/extras/UnlockLogView.h"

#include "Kestrane/core/KestraneStore.h"
#include "Kestrane/design/Appearance.h"
#include "Kestrane/extras/UnlockLog.h"
#include "Kestrane/views/extras/UnlockLogLayout.h"
#include "Kestrane/views/owner/OwnerProofView.h"
#include "Kestrane/views/owner/ProofMethods.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;
using Purpose = KestraneStore::OwnerPurpose;

UnlockLogLayout::Actions unlockLogActions(const std::weak_ptr<UnlockLog>& log) {
    return {
        [log](bool on) {
            if (auto l = log.lock()) l->setIncludeOwn(on);
        },
        [log] {
            auto l = log.lock();
            if (!l) return;
            l->entries = std::vector<UnlockLogEntry>{};
            (void)l->save();  // a failed write is logged by the log itself
        },
    };
}

UnlockLogView::UnlockLogView(std::shared_ptr<KestraneStore> s, std::shared_ptr<UnlockLog> l,
                             std::function<platform::Date()> n)
    : store(std::move(s)), log(std::move(l)), now(std::move(n)) {}

namespace {

constexpr StateKey<bool> kUnlocked{"unlocked"};

}  // namespace

View UnlockLogView::body(ViewContext& ctx) const {
    ctx.observe(*store);
    ctx.observe(*log);
    auto unlocked = ctx.state(kUnlocked, false);
    std::function<void()> dismiss = ctx.environment().dismiss;
    std::weak_ptr<KestraneStore> weakStore = store;
    std::weak_ptr<UnlockLog> weakLog = log;

    View content;
    if (unlocked.get()) {
        UnlockLogLayout::Actions actions = unlockLogActions(weakLog);
        UnlockLogLayout layout{{unlockLogRows(log->entries.get(), now()), log->includeOwn.get(), false}, actions};
        content = ScrollView(View(layout).padding(28), true, true);
    } else {
        content = View(OwnerProofView{
                           store, Purpose::history, "See the unlock log", "See the unlock log",
                           "Seeing the unlock log takes " + proofMethodsText(*store) + ", never your login password.",
                           std::nullopt, "To see the unlock log. Not your login password.", true,
                           [unlocked] { unlocked.set(true); },
                           [dismiss] {
                               if (dismiss) dismiss();
                           }})
                      .padding(28);
    }

    View page = content.frame(460, 560)
                    .background(Fill(Theme::ground))
                    .onAppear([weakStore, weakLog, unlocked] {
                        if (auto l = weakLog.lock()) l->prune();
                        auto s = weakStore.lock();
                        if (!s) return;
                        if (s->historyUnlocked.get())
                            unlocked.set(true);
                        else
                            s->forgetProof(Purpose::history);
                    })
                    .onChange<bool>(store->historyUnlocked.get(), [weakStore, unlocked](const bool&, const bool& open) {
                        if (open) return;
                        unlocked.set(false);
                        if (auto s = weakStore.lock()) s->forgetProof(Purpose::history);
                    });
    return withAppearance(page);
}

}  // namespace vestagon
