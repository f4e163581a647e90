#pragma once
// The secret-answer form as a pure layout: the wordmark, the caller's headline and paragraph, the question
// menu (the own-question field under it in the own-question mode), the answer typed twice in masked fields,
// the hint, the problem line and the save button. Return in any field is the button.
#include <functional>
#include <optional>
#include <string>

#include "platform/ui/View.h"

namespace vestagon {

struct SecretAnswerSetupLayout {
    struct State {
        std::string title;
        std::string detail;
        std::string choice;
        std::string ownQuestion;
        std::string answer;
        std::string again;
        std::optional<std::string> problem;
        bool saving = false;
    };
    struct Actions {
        std::function<void(std::string)> choose;
        std::function<void(std::string)> setOwnQuestion;
        std::function<void(std::string)> setAnswer;
        std::function<void(std::string)> setAgain;
        std::function<void()> save;
    };

    static constexpr const char* hint =
        "Pick something nobody close to you could guess. Capitals, accents and spaces don't matter.";

    State state;
    Actions actions;

    platform::ui::View body() const;
};

}  // namespace vestagon
