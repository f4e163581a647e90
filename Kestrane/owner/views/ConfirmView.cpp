#include "Kestrane/owner/views/ConfirmView.h"

#include <algorithm>

#include "Kestrane/core/UnlockWording.h"
#include "Kestrane/design/Appearance.h"
#include "Kestrane/design/Wordmark.h"
#include "Kestrane/owner/Biometry.h"
#include "Kestrane/owner/views/GuardedLayout.h"
#include "Kestrane/owner/views/GuardedOwnerControls.h"
#include "Kestrane/owner/views/OwnerProofView.h"
#include "Kestrane/owner/views/PhotoBitmap.h"
#include "Kestrane/owner/views/ProofMethods.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;
using platform::Async;
using Purpose = KestraneStore::OwnerPurpose;

namespace {

const std::string confirmReason = "Confirm it was you";

}  // namespace

ConfirmView::ConfirmView(std::shared_ptr<KestraneStore> store, UnlockEvent unlock, std::function<void()> onResolved,
                         std::optional<double> mainScreenVisibleHeight)
    : store(std::move(store)),
      event(std::move(unlock)),
      resolved(std::move(onResolved)),
      height(heightFor(mainScreenVisibleHeight)) {}

double ConfirmView::heightFor(std::optional<double> mainScreenVisibleHeight) {
    if (!mainScreenVisibleHeight) return 752;
    return std::min(std::max(*mainScreenVisibleHeight - 48, 560.0), 760.0);
}

namespace {

constexpr StateKey<bool> kShowPIN{"showPIN"};
constexpr StateKey<bool> kChecking{"checking"};

}  // namespace

View ConfirmView::body(ViewContext& ctx) const {
    ctx.observe(*store);
    if (vault) ctx.observe(*vault);
    Binding<bool> showPIN = ctx.state(kShowPIN, false);
    Binding<bool> checking = ctx.state(kChecking, false);
    bool pin = showPIN.get();
    auto shared = store;
    View face = pin ? pinFace(showPIN).id("pin-face") : guardedFace(showPIN, checking).id("guarded-face");
    // Each switch of faces sets the wait before the alert; opening the window sets none.
    return withAppearance(ZStack({face})).onChange<bool>(pin, [shared](const bool&, const bool& after) {
        shared->startAlertWait(after);
    });
}

View ConfirmView::guardedFace(const Binding<bool>& showPIN, const Binding<bool>& checking) const {
    // The store's current copy, so that photos and clips added since the window opened show.
    const UnlockEvent* listed = store->event(event.id);
    const UnlockEvent& unlock = listed ? *listed : event;

    std::optional<UnlockEvent::HeadlinePhoto> shown = unlock.headlinePhoto();
    std::optional<Bitmap> image;
    if (shown)
        if (auto path = store->photoURL(shown->file)) image = photoBitmap(*path);

    auto clip = store->clipStates.get().find(unlock.id);
    bool recording = clip != store->clipStates.get().end() && clip->second.is(ClipState::Case::recording);
    OpeningLines lines = openingLines(unlock);

    std::optional<View> sharing = sharedWithNotice ? sharedWithNotice() : std::nullopt;
    View notice = sharing ? sharing->padding(Edge::top, 8) : EmptyView();

    auto shared = store;
    bool offered = biometryOffered(*store);
    auto done = resolved;
    GuardedOwnerControls controls{offered ? std::optional<std::string>(biometryName()) : std::nullopt,
                                  store->hasSecretAnswer.get(), checking.get(),
                                  [shared, checking, showPIN, done] {
                                      platform::spawn([shared, checking, showPIN, done]() -> Async<void> {
                                          checking.set(true);
                                          auto check = shared->proveWithTouchID(Purpose::confirmUnlock, confirmReason);
                                          KestraneStore::ProofOutcome outcome = co_await check;
                                          checking.set(false);
                                          if (outcome.kind() == KestraneStore::ProofOutcome::Case::proved) {
                                              if (done) done();
                                          } else {
                                              // A failed, cancelled or impossible check leads to the PIN without a
                                              // word.
                                              showPIN.set(true);
                                          }
                                      });
                                  },
                                  [shared, showPIN] {
                                      if (biometryOffered(*shared)) shared->skipTouchID(Purpose::confirmUnlock);
                                      showPIN.set(true);
                                  }};

    return GuardedLayout{image,
                         shown ? shown->takenAt : unlock.date,
                         photoProblemLine(unlock, image.has_value()),
                         height,
                         "This computer is guarded.",
                         lines.headline,
                         lines.openedTimes,
                         lines.alsoOpened,
                         unlock.trigger.has_value(),
                         shown ? shown->ofOpening : false,
                         recording,
                         store->clipsWithSound.get().count(unlock.id) != 0,
                         unlock.clipFollowsPhoto(),
                         notice,
                         controls};
}

View ConfirmView::pinFace(const Binding<bool>& showPIN) const {
    auto shared = store;
    OwnerProofView proof{store,
                         Purpose::confirmUnlock,
                         confirmReason,
                         "Is it you?",
                         std::nullopt,
                         std::nullopt,
                         "Not your login password. A wrong PIN takes another photo.",
                         false,
                         resolved,
                         [shared, showPIN] {
                             shared->forgetProof(Purpose::confirmUnlock);
                             showPIN.set(false);
                         }};
    // The same frame as the guarded face, so that switching faces never resizes the window.
    return VStack(HAlign::leading, 0, {Wordmark{}, Spacer(16), View(proof).padding(Edge::vertical, 16)})
        .padding(28)
        .frame(420, height)
        .background(Fill(Theme::ground));
}

}  // namespace vestagon
