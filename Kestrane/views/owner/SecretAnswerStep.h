#pragma once
// The last step of an owner proof when a secret answer is stored: the owner's own question and one masked
// field. The typed answer goes to the caller's check; a refusal shows the caller's sentence in place of the
// reminder "A wrong answer takes a photo." and empties the field. Nothing of the step is kept.
#include <functional>
#include <optional>
#include <string>

#include "platform/runtime/Task.h"
#include "platform/ui/View.h"

namespace vestagon {

struct SecretAnswerStep {
    /// The check: none accepts; a text refuses with that sentence.
    using Submit = std::function<platform::Async<std::optional<std::string>>(std::string answer)>;

    std::string question;
    Submit submit;
    /// When set, a "Cancel" button answers it and the Escape key.
    std::function<void()> cancel = nullptr;

    platform::ui::View body(platform::ui::ViewContext& ctx) const;
};

}  // namespace vestagon
