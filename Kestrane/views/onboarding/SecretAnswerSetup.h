#pragma once
// The secret-answer form bound to the store: its state lives in a SecretAnswerForm box kept by the view, and
// its save stores the question and answer through setQuestion. `saved` is called once for each save that
// stored both; the caller then reads the store. The form always opens on the first preset question with
// empty fields.
#include <functional>
#include <memory>
#include <string>

#include "Kestrane/views/onboarding/SecretAnswerForm.h"
#include "platform/ui/View.h"

namespace vestagon {

class KestraneStore;

struct SecretAnswerSetup {
    std::string title;
    std::string detail;
    /// The form replaces an answer that can't be read.
    bool replacesUnreadable = false;
    std::function<void()> saved;
    std::shared_ptr<KestraneStore> store;
    SecretAnswerForm::Calls calls = SecretAnswerForm::Calls::live();

    platform::ui::View body(platform::ui::ViewContext& ctx) const;
};

}  // namespace vestagon
