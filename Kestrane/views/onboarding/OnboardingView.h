#pragma once
// The first-run flow as the Settings window shows it: the introduction and the PIN screens drawn here, the
// secret-answer form, the fingerprint check, the account offer and the try-it demo embedded as they are.
// Its state lives in an OnboardingFlow box for one showing. Coming on screen it asks the store to mark the
// onboarding under way; leaving it ends the onboarding in the store and wipes the PIN entries.
#include <functional>
#include <memory>
#include <optional>

#include "Kestrane/core/UnlockMonitoring.h"
#include "Kestrane/views/onboarding/FingerprintCheckView.h"
#include "Kestrane/views/onboarding/OnboardingFlow.h"
#include "Kestrane/views/onboarding/SecretAnswerForm.h"
#include "platform/media/CaptureSession.h"
#include "platform/ui/View.h"

namespace vestagon {

class Account;
class AlertSender;
class KestraneStore;

struct OnboardingView {
    /// Start at the fingerprint check (an onboarding left before it).
    bool resumes = false;
    /// Finishes the flow: the settings root records "onboarded" and ends the onboarding.
    std::function<void()> done;
    std::shared_ptr<KestraneStore> store;
    std::shared_ptr<Account> account;
    std::shared_ptr<AlertSender> alerts;
    std::shared_ptr<platform::CaptureDevices> devices;
    /// Brings the main window forward when the demo's photo is ready.
    std::function<void()> openMain;
    std::optional<double> mainScreenVisibleHeight;

    /// Tests' stand-ins; the defaults are the live ones.
    std::shared_ptr<UnlockMonitoring> tryItMonitor = nullptr;
    std::function<std::unique_ptr<platform::SystemSettingsPages>()> settingsPages = platform::makeSystemSettingsPages;
    SecretAnswerForm::Calls answerCalls = SecretAnswerForm::Calls::live();
    FingerprintCheckView::Enrol enrol = enrolFingerprint;

    platform::ui::View body(platform::ui::ViewContext& ctx) const;
};

}  // namespace vestagon
