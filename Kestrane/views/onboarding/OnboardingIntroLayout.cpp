#include "Kestrane/views/onboarding/OnboardingIntroLayout.h"

#include "Kestrane/design/BodyText.h"
#include "Kestrane/design/Headline.h"
#include "Kestrane/design/PrimaryButton.h"
#include "Kestrane/design/QuietButton.h"
#include "Kestrane/design/Wordmark.h"
#include "Kestrane/views/onboarding/OnboardingFrame.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

const std::vector<OnboardingIntroLayout::Row>& OnboardingIntroLayout::rows() {
    static const std::vector<Row> all{
        {1, "Turn Vestagon on from the tray, then lock your computer and step away."},
        {2,
         "If anyone unlocks it, Vestagon takes a photo, then a 5-second video if video is on, and a window tells "
         "them so. With the computer's built-in camera, the green light comes on."},
        {3,
         "Confirm it was you with the fingerprint reader, or your Vestagon PIN and your secret answer, and that "
         "photo and any "
         "video are deleted, unless an alert went first or a PIN or answer was wrong. Anyone else's is kept for "
         "you."},
    };
    return all;
}

View OnboardingIntroLayout::body() const {
    std::vector<View> list;
    for (const Row& row : rows())
        list.push_back(HStack(VAlign::firstTextBaseline, 14,
                              {Text(std::to_string(row.number))
                                   .font(customFont(TextStyle::body, JakartaWeight::extraBold, 15))
                                   .foregroundColor(Theme::accent)
                                   .frame({.width = 16, .alignment = Alignment::leading}),
                               BodyText{row.text}}));
    View lower = state.cameraDenied ? VStack(HAlign::leading, 0,
                                             {View(BodyText{cameraNeeded}).padding(Edge::bottom, 14),
                                              PrimaryButton{"Try again", false, actions.allowCamera},
                                              View(QuietButton{"Continue without the camera", std::nullopt,
                                                               actions.continueWithoutCamera})
                                                  .padding(Edge::top, 2)})
                                    : VStack(HAlign::leading, 0,
                                             {OnboardingFrame::caption(privacyNote).padding(Edge::bottom, 14),
                                              PrimaryButton{"Allow camera and start", false, actions.allowCamera}});
    return OnboardingFrame::screen(
        VStack(HAlign::leading, 0,
               {Wordmark{}, Spacer(20), Headline{headline},
                VStack(HAlign::leading, 14, std::move(list)).padding(Edge::top, 24), Spacer(20), lower}));
}

}  // namespace vestagon
