#pragma once
// The e-mail alerts sheet as a pure layout: the headline, what an alert holds, then either the switch card
// (with the address the alerts go to) or, while nobody is signed in, the line asking for a sign-in above
// the sign-in choices the caller supplies; and the note on how the service and the e-mail provider handle
// the photos. The switch shows `wantsAlerts`; moving it only calls its action.
#include <functional>
#include <optional>
#include <string>

#include "platform/ui/View.h"

namespace vestagon {

struct AlertsLayout {
    struct State {
        /// The signed-in address; none while signed out.
        std::optional<std::string> email = std::nullopt;
        bool wantsAlerts = false;
        /// A video is recorded after the photo: the switch promises it too.
        bool recordVideo = true;
    };
    struct Actions {
        /// The switch was moved to the value.
        std::function<void(bool)> switchChanged;
    };

    State state;
    Actions actions;
    /// Shown under the sign-in line while signed out.
    platform::ui::View signIn;

    platform::ui::View body() const;

    static constexpr const char* explanation =
        "With email alerts on, if someone unlocks your computer while Vestagon is on and doesn't prove it's you, "
        "Vestagon emails you their photo, the time and any video. It also emails you about a wrong Vestagon PIN "
        "or answer, and if its camera access is switched off while it's on.";
    static constexpr const char* signInLine = "Sign in so Vestagon knows where to send them.";
    static constexpr const char* providerNote =
        "Photos and videos pass through Vestagon's service only to be emailed to you, and we don't store them. "
        "Our email provider keeps sent emails for up to 30 days.";
};

}  // namespace vestagon
