#pragma once
// A sign-in on a web page: the page opens in the person's default browser, and the sign-in completes when
// the page sends the browser to a URL of the callback scheme, which the desktop hands to the program's
// scheme intake and the intake hands to handleWebAuthenticationCallback().
//
//     auto session = makeWebAuthenticationSession(authorizeURL, "com.example.app",
//         [](std::optional<std::string> callback, std::optional<WebAuthenticationError> error) { ... });
//     session->start();          // false: not started, and the completion has been called with an error
//     ...
//     handleWebAuthenticationCallback("com.example.app:/oauth2redirect?code=...");   // from the intake
//
// The completion is called once, on the main actor: with the callback URL, with canceledLogin after
// cancel(), or with another error. Only https pages are opened. Main actor.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Installable.h"
#include "platform/net/URL.h"

namespace platform {

enum class WebAuthenticationError : int {
    canceledLogin = 1,
    presentationContextNotProvided = 2,
    presentationContextInvalid = 3,
};

class WebAuthenticationSession {
public:
    using Completion =
        std::function<void(std::optional<std::string> callbackURL, std::optional<WebAuthenticationError> error)>;
    virtual ~WebAuthenticationSession() = default;
    /// Opens the page. False when it cannot be shown; the completion then has an error (also later, once no
    /// browser started).
    virtual bool start() = 0;
    /// Ends a sign-in under way with canceledLogin; nothing after the completion.
    virtual void cancel() = 0;
};

using WebAuthenticationMaker = std::function<std::shared_ptr<WebAuthenticationSession>(
    const URL& url, const std::string& callbackScheme, WebAuthenticationSession::Completion completion)>;

/// A session of the installed maker (tests), else a live one.
std::shared_ptr<WebAuthenticationSession> makeWebAuthenticationSession(const URL& url,
                                                                       const std::string& callbackScheme,
                                                                       WebAuthenticationSession::Completion completion);

/// Hands `url` to the started live session waiting for its scheme; true when one took it.
bool handleWebAuthenticationCallback(const std::string& url);

/// Told on the main actor whether a browser started, perhaps before the opener returns.
using BrowserStarted = std::function<void(bool started)>;
/// Opens a page in the default browser and tells whether one started. The live one is the desktop's
/// (DesktopBrowser), which keeps the browser's output off the program's terminal and log and the main actor
/// free while it looks for the browser.
using BrowserOpener = std::function<void(const URL&, BrowserStarted)>;
/// Opens `url` with the current browser opener (the desktop's, or a test's); `started` (may be empty) is
/// told whether it could.
void openInBrowser(const URL& url, BrowserStarted started = {});
/// Replaces the browser opener of live sessions for the life of the object (tests: a recording opener).
template <>
BrowserOpener& Installable<BrowserOpener>::live();
using ScopedBrowserOpener = Installable<BrowserOpener>::Scoped;

/// Installs `maker` for the life of the object (tests).
using ScopedWebAuthentication = Installable<WebAuthenticationMaker>::Scoped;

}  // namespace platform
