#include "Kestrane/views/onboarding/TryItLayout.h"

#include "Kestrane/design/BodyText.h"
#include "Kestrane/design/Headline.h"
#include "Kestrane/design/PrimaryButton.h"
#include "Kestrane/design/QuietButton.h"
#include "Kestrane/design/Wordmark.h"
#include "Kestrane/views/onboarding/OnboardingFrame.h"
#include "Kestrane/views/owner/GuardedLayout.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;
using Step = TryItDemo::Step;

View TryItLayout::body() const {
    const Step step = state.phase.step;
    if (step == Step::photographed) {
        auto result = [state = state, actions = actions](double height) {
            GuardedLayout layout;
            layout.image = state.image;
            layout.takenAt = state.phase.at;
            if (!state.image) layout.reason = std::string(state.noCamera ? noCameraPhoto : noPhoto);
            layout.height = height;
            layout.headline = resultHeadline;
            layout.subtext = std::string(state.image ? resultSubtext : resultSubtextWithoutPhoto);
            layout.notice = EmptyView();
            layout.controls = VStack(HAlign::center, 2,
                                     {PrimaryButton{"Keep this on", false, actions.keepOn},
                                      QuietButton{"Not now", std::nullopt, actions.finish}});
            return View(layout).frame({.width = OnboardingFrame::width}).background(Fill(Theme::ground));
        };
        // A window shorter than the result (the main window at its usual size) gets the result at its own
        // height, so that both choices stay on screen, centred across the window as every set-up screen is.
        return ViewThatFits({result(state.height), GeometryReader([result](Size size) {
                                 return result(size.height)
                                     .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::top});
                             })});
    }
    if (step == Step::armed || step == Step::photographing) {
        const bool armed = step == Step::armed;
        return OnboardingFrame::screen(VStack(
            HAlign::leading, 0,
            {Wordmark{}, Spacer(20), Headline{headline},
             View(BodyText{armed ? "Lock your screen now (Super+L, or your desktop's lock shortcut), then unlock it."
                                 : "Taking the photo."})
                 .padding(Edge::top, 14),
             Spacer(20), when(armed, [&] {
                 // The one control while it waits, so the keyboard finds it at once.
                 return View(QuietButton{"Cancel", std::nullopt, actions.cancel}).defaultFocus();
             })}));
    }
    return OnboardingFrame::screen(VStack(
        HAlign::leading, 0,
        {Wordmark{}, Spacer(20), Headline{headline},
         View(BodyText{"Lock your screen (Super+L, or your desktop's lock shortcut), then unlock it. Vestagon will "
                       "show you what "
                       "anyone who "
                       "unlocks it would see."})
             .padding(Edge::top, 14),
         when(step == Step::expired, [] { return OnboardingFrame::caption(expiredNote).padding(Edge::top, 12); }),
         when(state.cameraRefused, [] { return OnboardingFrame::failure(cameraNote).padding(Edge::top, 12); }),
         Spacer(20), PrimaryButton{"I'm ready", false, actions.ready},
         View(QuietButton{"Skip for now", std::nullopt, actions.finish}).padding(Edge::top, 2)}));
}

}  // namespace vestagon
