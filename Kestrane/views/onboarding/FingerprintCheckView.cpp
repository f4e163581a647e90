#include "Kestrane/views/onboarding/FingerprintCheckView.h"

#include "Kestrane/views/onboarding/FingerprintCheckLayout.h"

namespace vestagon {

using namespace platform::ui;

FingerprintCheckView::FingerprintCheckView(std::function<void()> d, Enrol e)
    : done(std::move(d)), ready(canUseBiometry()), enrol(std::move(e)) {}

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
    return FingerprintCheckLayout{{ready, box->passed.get(), box->failed.get(), box->checking.get(), biometryName()},
                                  {[box, e = enrol] { runFingerprintCheck(box, e); }, done}};
}

}  // namespace vestagon
