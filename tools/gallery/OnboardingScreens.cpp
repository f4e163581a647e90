#include "tools/gallery/OnboardingScreens.h"

#include "Kestrane/views/account/SignInOptionsLayout.h"
#include "Kestrane/views/onboarding/AccountOfferLayout.h"
#include "Kestrane/views/onboarding/CantReadAnswerLayout.h"
#include "Kestrane/views/onboarding/FingerprintCheckLayout.h"
#include "Kestrane/views/onboarding/OnboardingIntroLayout.h"
#include "Kestrane/views/onboarding/PinStepLayout.h"
#include "Kestrane/views/onboarding/SecretAnswerForm.h"
#include "Kestrane/views/onboarding/SecretAnswerSetupLayout.h"
#include "Kestrane/views/onboarding/TryItLayout.h"
#include "shared/Theme.h"

namespace gallery {

using namespace platform::ui;
using namespace vestagon;
using Phase = TryItDemo::Phase;

namespace {

/// The screen in the Settings window's 460-wide frame, `height` high, on the window ground.
View window(View screen, double height = 640) {
    return View(std::move(screen)).frame(460, height, Alignment::top).background(Fill(Theme::ground));
}

View pin(bool confirming, bool firstEntered, std::optional<std::string> problem, bool saving = false) {
    return window(PinStepLayout{{confirming, firstEntered, std::move(problem), saving}, {}});
}

View answer(std::string choice, std::optional<std::string> problem, bool saving) {
    SecretAnswerSetupLayout::State s{"Choose a secret question",
                                     "You'll need this if the fingerprint reader isn't used, along with your PIN.",
                                     std::move(choice),
                                     "Where did we first meet?",
                                     "secret",
                                     "secre",
                                     std::move(problem),
                                     saving};
    return window(SecretAnswerSetupLayout{s, {}}, 700);
}

View touchID(bool ready, bool passed, bool failed, bool checking, std::string name = "the fingerprint reader") {
    return window(FingerprintCheckLayout{{ready, passed, failed, checking, std::move(name)}, {}}, 520);
}

/// A photo stand-in: a soft grey-blue portrait.
Bitmap portrait() {
    const int w = 334, h = 400;
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const auto i = static_cast<std::size_t>((y * w + x) * 4);
            const int shade = 90 + (y * 80) / h;
            rgba[i] = static_cast<std::uint8_t>(shade);
            rgba[i + 1] = static_cast<std::uint8_t>(shade + 10);
            rgba[i + 2] = static_cast<std::uint8_t>(shade + 30);
            rgba[i + 3] = 255;
        }
    return Bitmap(w, h, std::move(rgba));
}

View tryIt(Phase phase, bool refused = false, bool photo = false) {
    TryItLayout::State s{phase, refused, photo ? std::optional<Bitmap>(portrait()) : std::nullopt, 752};
    if (phase.step == TryItDemo::Step::photographed) return TryItLayout{s, {}};
    return window(TryItLayout{s, {}}, 560);
}

/// The screen as the main window shows the first run: filling a window of that content size.
View mainWindow(View screen, double width, double height) {
    return View(std::move(screen))
        .frame({.maxWidth = infinity, .maxHeight = infinity})
        .background(Fill(Theme::ground))
        .frame(width, height);
}

View cantRead(bool confirming, bool proving, bool asking, std::optional<std::string> still, std::optional<int> status) {
    return window(CantReadAnswerLayout{{confirming, proving, asking, std::move(still), status,
                                        "the fingerprint "
                                        "reader"},
                                       {}},
                  520);
}

}  // namespace

std::vector<Section> onboardingScreens() {
    const Phase at = Phase::photographed(platform::Date::fromSince2001(8.0e8));
    return {
        {"onboarding-intro", "ONBOARDING, INTRODUCTION",
         [] {
             return window(OnboardingIntroLayout{{false}, {}}, 700);
         }},
        {"onboarding-camera-denied", "ONBOARDING, CAMERA REFUSED",
         [] {
             return window(OnboardingIntroLayout{{true}, {}}, 700);
         }},
        {"pin-choose", "PIN, FIRST ENTRY", [] { return pin(false, false, std::nullopt); }},
        {"pin-again-problem", "PIN, AGAIN AFTER A FAILED SAVE",
         [] { return pin(false, true, std::string("Couldn't save your PIN. Try again.")); }},
        {"pin-different-problem", "PIN, DIFFERENT FROM THE PASSWORD, CAN'T READ",
         [] {
             return pin(true, true,
                        std::string("Vestagon found a PIN from an earlier version on this computer but can't read "
                                    "it. Try "
                                    "again and type your keyring's password when your desktop asks."));
         }},
        {"pin-different-saving", "PIN, SAVING", [] { return pin(true, true, std::nullopt, true); }},
        {"answer-problem", "SECRET ANSWER, ANSWERS DON'T MATCH",
         [] { return answer(SecretAnswerForm::presetQuestions[0], std::string("The answers don't match."), false); }},
        {"answer-own-saving", "SECRET ANSWER, OWN QUESTION, SAVING",
         [] { return answer(SecretAnswerForm::ownQuestionChoice, std::nullopt, true); }},
        {"touchid-unavailable", "TOUCH ID CHECK, UNAVAILABLE", [] { return touchID(false, false, false, false); }},
        {"touchid-invited", "TOUCH ID CHECK, INVITED", [] { return touchID(true, false, false, false); }},
        {"touchid-checking", "TOUCH ID CHECK, CHECKING", [] { return touchID(true, false, false, true); }},
        {"touchid-failed", "TOUCH ID CHECK, FAILED", [] { return touchID(true, false, true, false); }},
        {"touchid-retry", "TOUCH ID CHECK, RETRYING", [] { return touchID(true, false, true, true); }},
        {"touchid-passed", "TOUCH ID CHECK, PASSED", [] { return touchID(true, true, false, false); }},
        {"touchid-optic-failed", "TOUCH ID CHECK, OPTIC ID, FAILED",
         [] { return touchID(true, false, true, false, "the fingerprint reader"); }},
        {"account-offer", "ACCOUNT OFFER",
         [] {
             SignInOptionsLayout options{{.offersApple = false, .offersGoogle = true}, {}};
             return window(AccountOfferLayout{View(options), {}}, 640);
         }},
        {"replace-explanation", "REPLACE ANSWER, EXPLANATION, STILL CAN'T READ",
         [] { return cantRead(false, false, false, std::string("Still can't read it (code -25293)."), -25293); }},
        {"replace-waiting", "REPLACE ANSWER, WAITING FOR THE MAC",
         [] { return cantRead(false, false, true, std::nullopt, -25299); }},
        {"replace-confirm", "REPLACE ANSWER, CONFIRMATION",
         [] { return cantRead(true, false, false, std::nullopt, -128); }},
        {"replace-checking", "REPLACE ANSWER, CHECKING TOUCH ID",
         [] { return cantRead(true, true, false, std::nullopt, -128); }},
        {"tryit-intro-notes", "TRY IT, EXPIRED AND CAMERA REFUSED", [] { return tryIt(Phase::expired(), true); }},
        {"tryit-armed", "TRY IT, WAITING", [] { return tryIt(Phase::armed(platform::Date::fromSince2001(8.0e8))); }},
        {"tryit-photographing", "TRY IT, TAKING THE PHOTO",
         [] { return tryIt(Phase::photographing(platform::Date::fromSince2001(8.0e8))); }},
        {"tryit-result-photo", "TRY IT, RESULT", [at] { return tryIt(at, false, true); }},
        {"tryit-result-none", "TRY IT, RESULT WITHOUT A PHOTO", [at] { return tryIt(at, false, false); }},
        {"tryit-result-main-window", "TRY IT, RESULT IN THE MAIN WINDOW",
         [at] { return mainWindow(tryIt(at, false, true), 900, 700); }},
        {"tryit-result-main-window-minimum", "TRY IT, RESULT IN THE MAIN WINDOW AT ITS MINIMUM SIZE",
         [at] { return mainWindow(tryIt(at, false, true), 820, 600); }},
    };
}

}  // namespace gallery
