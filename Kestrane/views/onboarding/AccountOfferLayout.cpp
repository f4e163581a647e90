#include "Kestrane/views/onboarding/AccountOfferLayout.h"

#include "Kestrane/design/BodyText.h"
#include "Kestrane/design/Headline.h"
#include "Kestrane/design/QuietButton.h"
#include "Kestrane/design/Wordmark.h"
#include "Kestrane/views/onboarding/OnboardingFrame.h"

namespace vestagon {

using namespace platform::ui;

View AccountOfferLayout::body() const {
    // Signing in goes on: the first way in takes the keyboard focus, not "Not now".
    return OnboardingFrame::screen(VStack(
        HAlign::leading, 0,
        {Wordmark{}, Spacer(20), Headline{headline}, View(BodyText{invitation}).padding(Edge::top, 14), Spacer(20),
         signIn.defaultFocus(), View(QuietButton{"Not now", std::nullopt, notNow}).padding(Edge::top, 8)}));
}

}  // namespace vestagon
