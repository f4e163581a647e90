#pragma once
// The first-run flow's state machine and its PIN steps, kept in a box the flow's view shares with its tasks
// (the camera request and the PIN save), so a task that ends after the view went writes there harmlessly.
//
// A first run goes intro -> choosePIN -> differentFromPhone -> secretAnswer -> checkFingerprint -> account
// (only when not signed in) -> tryIt (only while the guard is off) -> finish. A resumed run starts at
// checkFingerprint; replacing an unreadable PIN starts at choosePIN and finishes after the PIN (and the answer
// when none is readable). The PIN is held in the box only between its entry and its save, and is wiped
// whenever it is cleared and when the box goes. Main actor; the PIN's record is derived and written on a worker.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/media/CaptureSession.h"
#include "platform/runtime/Published.h"
#include "platform/runtime/Task.h"
#include "platform/system/SystemSettingsPages.h"

namespace vestagon {

class KestraneStore;

class OnboardingFlow final : public platform::ObservableObject, public std::enable_shared_from_this<OnboardingFlow> {
public:
    enum class Step {
        intro,
        cameraDenied,
        choosePIN,
        differentFromPhone,
        secretAnswer,
        checkFingerprint,
        account,
        tryIt
    };

    /// What the flow is built with.
    struct Parts {
        std::shared_ptr<KestraneStore> store;
        /// Whether an account is signed in now.
        std::function<bool()> signedIn;
        std::shared_ptr<platform::CaptureDevices> devices;
        std::function<std::unique_ptr<platform::SystemSettingsPages>()> settingsPages =
            platform::makeSystemSettingsPages;
    };

    static constexpr const char* weakPIN = "That PIN is too easy to guess. Choose another.";
    static constexpr const char* mismatch = "The PINs don't match. Try again.";
    static constexpr const char* notSaved = "Couldn't save your PIN. Try again.";

    /// The first step, read from the store once: checkFingerprint when resuming, choosePIN when replacing an
    /// unreadable PIN, else intro.
    static std::shared_ptr<OnboardingFlow> make(bool resumes, std::function<void()> done, Parts parts);
    ~OnboardingFlow() override;
    OnboardingFlow(const OnboardingFlow&) = delete;
    OnboardingFlow& operator=(const OnboardingFlow&) = delete;

    platform::Published<Step> step{this, Step::intro};
    platform::Published<std::optional<std::string>> problem{this, std::nullopt};
    platform::Published<bool> saving{this, false};

    bool hasFirstPIN() const { return firstPIN_.has_value(); }
    bool hasChosenPIN() const { return chosenPIN_.has_value(); }
    const Parts& parts() const { return parts_; }

    // --- the introduction
    /// "Allow camera and start": the request answers at once when the owner decided before.
    void askForCamera();
    /// "Continue without the camera": the set-up goes on; unlocks are then kept without a photo.
    void continueWithoutCamera();

    // --- the PIN steps
    /// The PIN field's check: none moves on, an empty text clears the field, a text refuses with it.
    std::optional<std::string> pinEntered(const std::string& pin);
    /// "Yes, it's different"; nothing while a save runs.
    platform::Async<void> savePIN();
    /// Back to choosePIN with both entries gone and `message` as the problem.
    void chooseAnotherPIN(std::optional<std::string> message = std::nullopt);

    // --- the steps' callbacks
    void secretAnswerSaved();
    void fingerprintChecked();
    void accountOffered();
    void finish();

    /// Wipes the PIN entries (the flow going away).
    void forgetPINs();

private:
    OnboardingFlow(std::function<void()> done, Parts parts);
    static void clear(std::optional<std::string>& pin);
    std::string readFailureText() const;

    std::function<void()> done_;
    Parts parts_;
    std::optional<std::string> firstPIN_;
    std::optional<std::string> chosenPIN_;
};

}  // namespace vestagon
