#pragma once
// The one control through which the owner types the six-digit PIN. It never shows the digits: six dots fill
// as they arrive, and the sixth hands them to the caller's check. A refusal shows the caller's text under
// the dots, shakes them, empties the field and takes the keyboard focus again. Nothing of the field is
// kept: a field shown again starts empty.
#include <functional>
#include <optional>
#include <string>

#include "platform/runtime/Task.h"
#include "platform/ui/View.h"

namespace vestagon {

struct PinField {
    /// The check: none accepts; a text refuses with that message; an empty text refuses without one.
    using Submit = std::function<platform::Async<std::optional<std::string>>(std::string digits)>;

    std::string title;
    std::optional<std::string> subtitle = std::nullopt;
    Submit submit;
    /// When set, a "Cancel" button answers it and the Escape key.
    std::function<void()> cancel = nullptr;

    platform::ui::View body(platform::ui::ViewContext& ctx) const;
};

}  // namespace vestagon
