#include "Kestrane/views/owner/ConfirmView.h"

#include <algorithm>
#include <tuple>

#include "Kestrane/core/UnlockWording.h"
#include "Kestrane/design/Appearance.h"
#include "Kestrane/design/Wordmark.h"
#include "Kestrane/owner/Biometry.h"
#include "Kestrane/views/owner/GuardedLayout.h"
#include "Kestrane/views/owner/GuardedOwnerControls.h"
#include "Kestrane/views/owner/OwnerProofView.h"
#include "Kestrane/views/owner/PhotoBitmap.h"
#include "Kestrane/views/owner/ProofMethods.h"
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

/// The unlock whose PIN face is open; none while the guarded face shows.
constexpr StateKey<std::optional<platform::UUID>> kPINFor{"pinFor"};
constexpr StateKey<bool> kChecking{"checking"};

/// What the alert wait follows: the unlock shown, whether its PIN face is open, and whether it is the one
/// waiting for the owner (its burst over).
using Watched = std::tuple<std::string, bool, bool>;

}  // namespace

const UnlockEvent& ConfirmView::shownUnlock() const {
    // The unlock in hand at once, also while its burst runs: a press in the window is always for it. Once none
    // is in hand, the one the window was made for.
    if (auto inHand = store->unlockInHand())
        if (const UnlockEvent* e = store->event(*inHand)) return *e;
    const UnlockEvent* listed = store->event(event.id);
    return listed ? *listed : event;
}

View ConfirmView::body(ViewContext& ctx) const {
    ctx.observe(*store);
    if (vault) ctx.observe(*vault);
    const UnlockEvent& unlock = shownUnlock();
    auto pinFor = ctx.state(kPINFor, std::nullopt);
    const platform::UUID id = unlock.id;
    Binding<bool> showPIN([pinFor, id] { return pinFor.get() == id; },
                          [pinFor, id](bool shown) { pinFor.set(shown ? std::optional(id) : std::nullopt); });
    Binding<bool> checking = ctx.state(kChecking, false);
    bool pin = showPIN.get();
    auto shared = store;
    View face = pin ? pinFace(showPIN).id("pin-face") : guardedFace(unlock, showPIN, checking).id("guarded-face");
    const auto pending = store->pendingConfirm.get();
    Watched watched{id.uuidString(), pin, pending && pending->id == id};
    // Each switch of faces sets the wait before the alert; opening the window sets none. A PIN face opened
    // while the burst still ran keeps its longer wait once the burst's end has started the usual one.
    return withAppearance(ZStack({face}))
        .onChange<Watched>(watched, [shared](const Watched& before, const Watched& after) {
            if (std::get<0>(before) != std::get<0>(after)) return;
            if (std::get<1>(before) != std::get<1>(after))
                shared->startAlertWait(std::get<1>(after));
            else if (std::get<1>(after) && std::get<2>(after) && !std::get<2>(before))
                shared->startAlertWait(true);
        });
}

View ConfirmView::guardedFace(const UnlockEvent& unlock, const Binding<bool>& showPIN,
                              const Binding<bool>& checking) const {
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
                                          auto check = shared->proveWithFingerprint(Purpose::confirmUnlock,
                                                                                    confirmReason);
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
                                      if (biometryOffered(*shared)) shared->skipFingerprint(Purpose::confirmUnlock);
                                      showPIN.set(true);
                                  }};

    return GuardedLayout{image, shown ? shown->takenAt : unlock.date,
                         // A photo still being taken is no problem yet.
                         unlock.photoPending && !image ? std::nullopt : photoProblemLine(unlock, image.has_value()),
                         height, "This computer is guarded.", lines.headline, lines.openedTimes, lines.alsoOpened,
                         unlock.trigger.has_value(), shown ? shown->ofOpening : false, recording,
                         store->clipsWithSound.get().count(unlock.id) != 0, unlock.clipFollowsPhoto(), notice,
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
