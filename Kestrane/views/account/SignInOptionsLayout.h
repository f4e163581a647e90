#pragma once
// The sign-in choices as a pure layout: Sign in with Apple, "Continue with Google", and the e-mail way (the
// "Continue with email" button, the address form, or the check-your-inbox card while a link is awaited),
// then the last problem text. While `busy` the whole block is disabled and the form's button reads
// "Sending". While Google's page is open in the browser its button gives way to a Cancel, Apple waits, and
// the e-mail way stays open. Which providers show is decided by the caller.
#include <functional>
#include <optional>
#include <string>

#include "platform/ui/View.h"

namespace vestagon {

struct SignInOptionsLayout {
    struct State {
        bool offersApple = false;
        bool offersGoogle = false;
        /// The address a sign-in link was sent to, as the account stored it.
        std::optional<std::string> pendingEmail = std::nullopt;
        /// The owner chose the e-mail way: the form shows instead of its button.
        bool showEmail = false;
        /// The text of the e-mail field.
        std::string address = {};
        bool busy = false;
        std::optional<std::string> problem = std::nullopt;
        /// A Google sign-in waits for its page in the browser.
        bool googleWaiting = false;
    };
    struct Actions {
        std::function<void()> apple;
        std::function<void()> google;
        /// "Continue with email".
        std::function<void()> chooseEmail;
        /// Each change of the e-mail field.
        std::function<void(std::string)> setAddress;
        /// Return in the field, or "Email me a sign-in link".
        std::function<void()> sendEmail;
        /// "Use a different email" on the inbox card.
        std::function<void()> useDifferentEmail;
        /// "Cancel" while the Google page waits.
        std::function<void()> cancelGoogle = {};
    };

    State state;
    Actions actions;

    platform::ui::View body() const;

    static constexpr const char* emailPlaceholder = "name@example.com";
    static constexpr const char* appleTitle = "Continue with Apple";
    static constexpr const char* googleWaitingText = "Finish signing in with Google in your browser.";
};

/// A provider's button: its symbol and title centred on a capsule, 44 high, as wide as offered.
struct ProviderButton {
    std::string title;
    std::string systemImage;
    std::function<void()> action;

    platform::ui::View body() const;
};

/// The Apple sign-in button, drawn here: white in dark appearance, black in light, 44 high, a capsule.
struct AppleSignInButton {
    std::function<void()> action;

    platform::ui::View body(platform::ui::ViewContext& ctx) const;
};

}  // namespace vestagon
