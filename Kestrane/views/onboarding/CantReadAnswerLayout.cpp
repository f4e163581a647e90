#include "Kestrane/views/onboarding/CantReadAnswerLayout.h"

#include "Kestrane/design/BodyText.h"
#include "Kestrane/design/Headline.h"
#include "Kestrane/design/PrimaryButton.h"
#include "Kestrane/design/SecondaryButton.h"
#include "Kestrane/design/Wordmark.h"
#include "Kestrane/views/onboarding/OnboardingFrame.h"

namespace vestagon {

using namespace platform::ui;

std::string CantReadAnswerLayout::explanation(std::optional<int> status) {
    if (status == -128 || status == -25293)
        return "Your secret answer is in your keyring, and your desktop didn't let Vestagon read it. Choose Try "
               "again, then type your keyring's password when your desktop asks.";
    if (status == -25299)
        return "Vestagon found a secret answer in your keyring that was saved with a different question, so "
               "it isn't used.";
    return "Vestagon can't read your secret answer right now.";
}

View CantReadAnswerLayout::body() const {
    std::vector<View> block;
    if (!state.confirming) {
        block = {Headline{"Vestagon can't read your secret answer"},
                 View(BodyText{explanation(state.status)}).padding(Edge::top, 14),
                 Spacer(20),
                 PrimaryButton{state.askingAgain ? "Waiting for your desktop" : "Try again", state.askingAgain,
                               actions.tryAgain},
                 when(state.stillCantRead.has_value(),
                      [&] { return OnboardingFrame::caption(*state.stillCantRead).padding(Edge::top, 8); }),
                 View(SecondaryButton{"Choose a new answer instead", actions.chooseNew}).padding(Edge::top, 8)};
    } else {
        const std::string title = state.proving ? "Checking " + state.name : "Choose a new answer with " + state.name;
        block = {
            Headline{"Choose a new secret answer?"},
            View(BodyText{"Your current answer will stop working. Use this only if Try again keeps failing."})
                .padding(Edge::top, 14),
            Spacer(20), PrimaryButton{"Back", false, actions.back},
            View(SecondaryButton{title, actions.replaceWithFingerprint}).disabled(state.proving).padding(Edge::top, 8)};
    }
    std::vector<View> column{Wordmark{}, Spacer(20)};
    for (auto& v : block) column.push_back(std::move(v));
    return OnboardingFrame::screen(VStack(HAlign::leading, 0, std::move(column)));
}

}  // namespace vestagon
