#pragma once
// The onboarding offer of an account as a pure layout: the headline, the invitation, the sign-in choices
// given as a view, and "Not now".
#include <functional>

#include "platform/ui/View.h"

namespace vestagon {

struct AccountOfferLayout {
    static constexpr const char* headline = "Want an email if someone unlocks it?";
    static constexpr const char* invitation =
        "Create a Vestagon account. With email alerts on, Vestagon emails you the photo, the time and any "
        "video, even if your computer is taken.";

    platform::ui::View signIn;
    std::function<void()> notNow;

    platform::ui::View body() const;
};

}  // namespace vestagon
