#pragma once
// The screen shown before an unreadable secret answer is replaced, as a pure layout: why it can't be read
// (by the status the keychain remembers) with "Try again" and "Choose a new answer instead", or the
// confirmation with "Back" and the fingerprint button that proves the choice.
#include <functional>
#include <optional>
#include <string>

#include "platform/ui/View.h"

namespace vestagon {

struct CantReadAnswerLayout {
    struct State {
        bool confirming = false;
        bool proving = false;
        bool askingAgain = false;
        std::optional<std::string> stillCantRead;
        /// The status remembered for the answer item.
        std::optional<int> status;
        std::string name = "the fingerprint reader";
    };
    struct Actions {
        std::function<void()> tryAgain;
        std::function<void()> chooseNew;
        std::function<void()> back;
        std::function<void()> replaceWithFingerprint;
    };

    /// The explanation for a remembered status.
    static std::string explanation(std::optional<int> status);

    State state;
    Actions actions;

    platform::ui::View body() const;
};

}  // namespace vestagon
