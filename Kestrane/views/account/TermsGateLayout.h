#pragma once
// The terms gate as a pure layout: the word mark, the headline (first agreement or updated terms), the four
// points, the age and terms checkbox, the links to the terms and privacy pages, and "Continue", which stays
// disabled until the box is ticked. The links open through the environment's link opener.
#include <functional>
#include <string>

#include "platform/ui/View.h"

namespace vestagon {

struct TermsGateLayout {
    struct State {
        /// An agreement to some version is stored: the terms were updated since.
        bool agreedBefore = false;
        /// The checkbox is ticked.
        bool agreed = false;
        std::string termsURL;
        std::string privacyURL;
    };
    struct Actions {
        /// The checkbox was activated.
        std::function<void()> toggle;
        /// "Continue".
        std::function<void()> agree;
    };

    State state;
    Actions actions;

    platform::ui::View body() const;

    static constexpr const char* checkboxText =
        "I'm 18 or over, and I agree to the Terms of Service and Privacy Policy.";
};

}  // namespace vestagon
