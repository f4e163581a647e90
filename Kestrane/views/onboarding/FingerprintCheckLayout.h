#pragma once
// The first fingerprint check as a pure layout: the headline "Check it's you", the explanation of the state
// and its lower block (continue, the check button, the checking row, or try again with continue-without).
// `name` is the biometric method's display name.
#include <functional>
#include <string>

#include "platform/ui/View.h"

namespace vestagon {

struct FingerprintCheckLayout {
    struct State {
        bool ready = false;
        bool passed = false;
        bool failed = false;
        bool checking = false;
        std::string name = "the fingerprint reader";
    };
    struct Actions {
        std::function<void()> check;
        std::function<void()> done;
    };

    static constexpr const char* unavailableText = "Your Vestagon PIN and secret answer will switch Vestagon off.";
    static constexpr const char* passedText =
        "Turning Vestagon off or quitting it now takes your fingerprint, or your PIN and your answer, never your "
        "login password.";
    static constexpr const char* failedText =
        "That didn't work. Try again, or carry on: your PIN and your answer will switch Vestagon off.";

    State state;
    Actions actions;

    std::string explanation() const;
    platform::ui::View body() const;
};

}  // namespace vestagon
