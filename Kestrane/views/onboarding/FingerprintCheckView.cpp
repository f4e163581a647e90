#include "Kestrane/views/onboarding/FingerprintCheckView.h"

#include <utility>

#include "Kestrane/views/onboarding/FingerprintCheckLayout.h"

namespace vestagon {

using namespace platform::ui;

FingerprintCheckView::FingerprintCheckView(std::function<void()> d, Enrol e)
    : done(std::move(d)), enrol(std::move(e)) {}

void FingerprintCheckView::askReader(const std::shared_ptr<Box>& box) {
    if (std::exchange(box->asking, true)) return;
    platform::spawn([box]() -> platform::Async<void> {
        auto asking = platform::onWorker([] { return canUseBiometry(); });
        box->ready = co_await asking;
    });
}

void FingerprintCheckView::runFingerprintCheck(const std::shared_ptr<Box>& box, Enrol enrol) {
    if (box->checking.get()) return;
    box->checking = true;
    platform::spawn([box, enrol = std::move(enrol)]() -> platform::Async<void> {
        auto checking = enrol("Check it's you");
        FingerprintEnrolment result = co_await checking;
        // A finger that passed but could not be recorded is no proof later: it counts as not passed.
        box->passed = result == FingerprintEnrolment::enrolled;
        box->failed = !box->passed.get();
        box->checking = false;
    });
}

namespace {

constexpr StateKey<std::shared_ptr<FingerprintCheckView::Box>> kBox{"box"};

}  // namespace

View FingerprintCheckView::body(ViewContext& ctx) const {
    auto held = ctx.state(kBox, nullptr);
    if (!held.get()) held.set(std::make_shared<Box>());
    std::shared_ptr<Box> box = held.get();
    ctx.observe(*box);
    // Until the reader has answered, the face says it is being checked.
    const std::optional<bool> ready = box->ready.get();
    return View(FingerprintCheckLayout{{ready.value_or(true), box->passed.get(), box->failed.get(),
                                        box->checking.get() || !ready, biometryName()},
                                       {[box, e = enrol] { runFingerprintCheck(box, e); }, done}})
        .onAppear([box] { askReader(box); });
}

}  // namespace vestagon
