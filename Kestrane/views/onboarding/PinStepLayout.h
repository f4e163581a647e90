#pragma once
// The two PIN screens of the first-run flow as a pure layout: the PIN field (typed once, then again) with
// the problem line under it, and the question whether the PIN differs from the computer's password with
// "Yes, it's different" (the save) and "No, choose another".
#include <functional>
#include <optional>
#include <string>

#include "Kestrane/views/owner/PinField.h"
#include "platform/ui/View.h"

namespace vestagon {

struct PinStepLayout {
    struct State {
        /// The question screen; else the PIN field.
        bool confirming = false;
        bool firstEntered = false;
        std::optional<std::string> problem;
        bool saving = false;
    };
    struct Actions {
        PinField::Submit pinEntered;
        std::function<void()> save;
        std::function<void()> chooseAnother;
    };

    static constexpr const char* subtitle = "Use a number you don't use anywhere else, not your login password.";
    static constexpr const char* question = "Is this different from your login password?";

    State state;
    Actions actions;

    platform::ui::View body() const;
};

}  // namespace vestagon
