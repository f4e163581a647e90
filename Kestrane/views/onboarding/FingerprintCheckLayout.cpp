#include "Kestrane/views/onboarding/FingerprintCheckLayout.h"

#include "Kestrane/design/BodyText.h"
#include "Kestrane/design/Headline.h"
#include "Kestrane/design/PrimaryButton.h"
#include "Kestrane/design/QuietButton.h"
#include "Kestrane/design/Wordmark.h"
#include "Kestrane/views/onboarding/OnboardingFrame.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

std::string FingerprintCheckLayout::explanation() const {
    if (!state.ready) return unavailableText;
    if (state.passed) return passedText;
    if (state.failed) return failedText;
    return "Use " + state.name + " once, so Vestagon knows the fingerprints on this computer now are yours.";
}

View FingerprintCheckLayout::body() const {
    View lower = [&]() -> View {
        if (!state.ready || state.passed) return PrimaryButton{"Continue", false, actions.done};
        if (state.checking)
            return HStack(VAlign::center, 10,
                          {ProgressView().controlSize(ControlSize::small),
                           Text("Checking " + state.name).font(Theme::bodyFont).foregroundColor(Theme::inkSoft)})
                .frame({.maxWidth = infinity, .minHeight = 44, .maxHeight = 44});
        if (!state.failed) return PrimaryButton{"Check with " + state.name, false, actions.check};
        return VStack(
            HAlign::center, 0,
            {PrimaryButton{"Try again", false, actions.check},
             View(QuietButton{"Continue without " + state.name, std::nullopt, actions.done}).padding(Edge::top, 2)});
    }();
    return OnboardingFrame::screen(VStack(HAlign::leading, 0,
                                          {Wordmark{}, Spacer(20), Headline{"Check it's you"},
                                           View(BodyText{explanation()}).padding(Edge::top, 14), Spacer(20), lower}));
}

}  // namespace vestagon
