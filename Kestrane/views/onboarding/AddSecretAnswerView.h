#pragma once
// The Settings window's screen for a secret answer that is missing (add) or can't be read (replace). The
// owner proves it's them first: with the owner proof (Touch ID or the PIN alone, there being no answer) to
// add one, or, after the can't-read explanation and a confirmation, with Touch ID alone to replace one.
// Then the secret-answer form stores the new answer. `added` is called once after a stored answer, in the
// add variant only. The screen never closes itself.
#include <functional>
#include <memory>
#include <optional>

#include "Kestrane/views/onboarding/SecretAnswerForm.h"
#include "platform/runtime/Published.h"
#include "platform/security/Keychain.h"
#include "platform/ui/View.h"

namespace vestagon {

class KestraneStore;

struct AddSecretAnswerView {
    class Box final : public platform::ObservableObject {
    public:
        platform::Published<bool> proved{this, false};
        platform::Published<bool> confirming{this, false};
        platform::Published<bool> proving{this, false};
    };

    bool replacing = false;
    std::function<void()> added;
    std::shared_ptr<KestraneStore> store;
    /// The status the keychain remembers for the answer item; the live one by default.
    std::function<std::optional<platform::OSStatus>()> answerStatus = nullptr;
    SecretAnswerForm::Calls answerCalls = SecretAnswerForm::Calls::live();

    platform::ui::View body(platform::ui::ViewContext& ctx) const;
};

}  // namespace vestagon
