#include "Kestrane/views/onboarding/TryItView.h"

#include "Kestrane/core/KestraneStore.h"
#include "Kestrane/views/onboarding/TryItLayout.h"
#include "Kestrane/views/owner/ConfirmView.h"
#include "Kestrane/views/owner/PhotoBitmap.h"

namespace vestagon {

using namespace platform::ui;
using Step = TryItDemo::Step;

namespace {

/// The demo over and its photo gone; the session stops watching.
void endDemo(TryItSession& session) {
    session.demo = TryItDemo{TryItDemo::Phase::done()};
    session.photo = std::nullopt;
    session.stop();
}

platform::Async<void> ready(std::shared_ptr<TryItView::Box> box, std::shared_ptr<platform::CaptureDevices> devices) {
    if (devices->authorizationStatus(platform::CaptureMedia::video) == platform::CaptureAuthorization::authorized) {
        box->cameraRefused = false;
        box->session->start();
        co_return;
    }
    auto asking = devices->requestAccess(platform::CaptureMedia::video);
    const bool granted = co_await asking;
    box->cameraRefused = !granted;
    if (granted) box->session->start();
}

constexpr StateKey<std::shared_ptr<TryItView::Box>> kBox{"box"};

}  // namespace

View TryItView::body(ViewContext& ctx) const {
    auto held = ctx.state(kBox, nullptr);
    if (!held.get()) {
        auto made = std::make_shared<Box>();
        made->session = TryItSession::make(monitor, camera, now);
        held.set(made);
    }
    std::shared_ptr<Box> box = held.get();
    ctx.observe(*box);
    ctx.observe(*box->session);
    auto session = box->session;

    const TryItDemo::Phase phase = session->demo->phase;
    std::optional<Bitmap> image;
    if (phase.step == Step::photographed && session->photo->has_value()) image = bitmapFromJpeg(**session->photo);

    auto finish = [session, done = done] {
        endDemo(*session);
        if (done) done();
    };
    TryItLayout::Actions actions{
        [box, devices = devices] { platform::spawn([box, devices] { return ready(box, devices); }); },
        [session] {
            if (session->demo->phase.step == Step::armed) session->demo = TryItDemo{TryItDemo::Phase::ready()};
            session->stop();
        },
        finish,
        [finish, store = store] {
            finish();
            if (store) store->turnOn(ArmSource::owner());
        },
    };
    const bool noCamera = phase.step == Step::photographed && !image && devices &&
                          devices->devices(platform::CaptureMedia::video).empty();
    TryItLayout layout{
        {phase, box->cameraRefused.get(), image, ConfirmView::heightFor(mainScreenVisibleHeight), noCamera}, actions};
    return View(layout)
        .onDisappear([session] { endDemo(*session); })
        .onChange<Step>(phase.step, [open = openMain](const Step&, const Step& after) {
            if (after == Step::photographed && open) open();
        });
}

}  // namespace vestagon
