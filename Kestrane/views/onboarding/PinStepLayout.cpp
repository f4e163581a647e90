#include "Kestrane/views/onboarding/PinStepLayout.h"

#include "Kestrane/design/BodyText.h"
#include "Kestrane/design/Headline.h"
#include "Kestrane/design/PrimaryButton.h"
#include "Kestrane/design/SecondaryButton.h"
#include "Kestrane/design/Wordmark.h"
#include "Kestrane/views/onboarding/OnboardingFrame.h"

namespace vestagon {

using namespace platform::ui;

View PinStepLayout::body() const {
    if (!state.confirming) {
        PinField field{state.firstEntered ? "Enter it again" : "Choose a Vestagon PIN",
                       state.firstEntered ? std::nullopt : std::optional<std::string>(subtitle), actions.pinEntered};
        return OnboardingFrame::screen(
            VStack(
                HAlign::center,
                {Spacer(), View(field),
                 when(state.problem.has_value(), [&] { return OnboardingFrame::failure(*state.problem); }), Spacer()})
                .frame({.maxWidth = infinity, .maxHeight = infinity}));
    }
    return OnboardingFrame::screen(
        VStack(HAlign::leading, 0,
               {Wordmark{}, Spacer(20), Headline{question},
                View(BodyText{"Someone who has seen your login password shouldn't be able to switch Vestagon off."})
                    .padding(Edge::top, 14),
                when(state.problem.has_value(),
                     [&] { return OnboardingFrame::failure(*state.problem).padding(Edge::top, 12); }),
                Spacer(20), PrimaryButton{state.saving ? "Saving" : "Yes, it's different", state.saving, actions.save},
                View(SecondaryButton{"No, choose another", actions.chooseAnother}).padding(Edge::top, 8)}));
}

}  // namespace vestagon
