#include "Kestrane/views/account/TermsGateView.h"

#include "Kestrane/views/account/TermsGateLayout.h"

namespace vestagon {

using namespace platform::ui;

namespace {

constexpr StateKey<bool> kAgreed{"agreed"};

}  // namespace

View TermsGateView::body(ViewContext& ctx) const {
    ctx.observe(*liveTerms);
    Binding<bool> agreed = ctx.state(kAgreed, false);
    auto terms = liveTerms;
    auto finished = done;
    TermsGateLayout::Actions actions{
        [agreed] { agreed.set(!agreed.get()); },
        [terms, finished] {
            terms->recordAgreement(newerTermsVersion(builtInTermsVersion, terms->version.get()));
            if (finished) finished();
        },
    };
    // Read on every render: an agreement stored elsewhere changes the headline.
    const bool agreedBefore = terms->defaults()->stringForKey("agreement.version").has_value();
    return TermsGateLayout{{agreedBefore, agreed.get(), terms->terms.get(), terms->privacy.get()}, actions};
}

}  // namespace vestagon
