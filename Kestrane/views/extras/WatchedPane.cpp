#include "Kestrane/views/extras/WatchedPane.h"

#include "Kestrane/account/FeatureFlags.h"
#include "Kestrane/core/KestraneStore.h"
#include "Kestrane/design/Backgrounds.h"
#include "Kestrane/design/SectionHead.h"
#include "Kestrane/design/SmallButton.h"
#include "Kestrane/extras/WatchList.h"
#include "Kestrane/views/extras/PaneNote.h"
#include "Kestrane/views/owner/OwnerGate.h"
#include "shared/Palette.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

namespace {

bool watchedAvailable(const FeatureSet& features, const std::vector<WatchTarget>& targets) {
    if (features.contains(DripFeature::watched) || features.contains(DripFeature::tripwires)) return true;
    for (const auto& t : targets)
        if (t.kind == WatchTarget::Kind::tripwire) return true;
    return false;
}

View lockedCard(std::function<void()> show) {
    View row = HStack(
                   VAlign::center, 12,
                   {SystemImage("lock.fill").font(Font::system(14, FontWeight::medium)).foregroundColor(Theme::inkSoft),
                    Text(WatchedPane::lockedSentence)
                        .font(Theme::subheadFont)
                        .foregroundColor(Theme::inkSoft)
                        .fixedSize(false, true),
                    Spacer(8), SmallButton{WatchedPane::showList, true, std::move(show)}})
                   .padding(12)
                   .background(groupBackground())
                   .clipShape(Shape{Shape::Kind::roundedRectangle, 10, true});
    return VStack(HAlign::leading, 0, {SectionHead{"Watched files and apps"}, row})
        .padding(20)
        .frame({.maxWidth = 560})
        .frame({.maxWidth = infinity});
}

}  // namespace

namespace {

constexpr StateKey<bool> kRevealed{"revealed"};
constexpr StateKey<std::optional<OwnerAction>> kOwnerFor{"ownerFor"};
constexpr StateKey<std::shared_ptr<platform::AnyCancellable>> kLockSignals{"lockSignals"};

}  // namespace

View WatchedPane::body(ViewContext& ctx) const {
    ctx.observe(*store);
    ctx.observe(*watchList);
    ctx.observe(*features);
    auto revealed = ctx.state(kRevealed, false);
    auto ownerFor = ctx.state(kOwnerFor, std::nullopt);
    // Lock-type signals hide the list while the guard is on, for as long as the pane is shown.
    auto following = ctx.state(kLockSignals, nullptr);
    if (!following.get() && lockSignals) {
        std::weak_ptr<KestraneStore> weak = store;
        following.set(std::make_shared<platform::AnyCancellable>(lockSignals->sink([weak, revealed](LockSignal signal) {
            auto s = weak.lock();
            if (s && s->armed.get() && signal != LockSignal::wake) revealed.set(false);
        })));
    }

    const bool armed = store->armed.get();
    View content;
    if (!watchedAvailable(features->current.get(), watchList->targets.get())) {
        content = PaneNote{unavailable};
    } else if (armed && !revealed.get()) {
        content = lockedCard([revealed, ownerFor] {
            runAsOwner(revealReason, revealSubtitle, ownerFor, [revealed] { revealed.set(true); });
        });
    } else {
        content = ScrollView(listPage ? listPage() : EmptyView(), true, true)
                      .clipShape(Shape{Shape::Kind::roundedRectangle, 10, true})
                      .padding(Edge::vertical, 16)
                      .frame({.maxWidth = infinity});
    }

    View pane = content.frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::top})
                    .background(Fill(Theme::ground))
                    .onChange<bool>(armed, [revealed](const bool&, const bool& on) {
                        if (on) revealed.set(false);
                    });
    return pane.modifier(OwnerGate{ownerFor});
}

}  // namespace vestagon
