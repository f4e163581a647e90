// The live web sign-in: the default browser, and the scheme intake's callback.
#include "platform/system/WebAuthentication.h"

#include <QGuiApplication>
#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/foundation/Logger.h"
#include "platform/runtime/Runtime.h"
#include "platform/system/DesktopBrowser.h"

namespace platform {

namespace {

const Logger& log() {
    static const Logger logger("signin");
    return logger;
}

void desktopOpener(const URL& url, BrowserStarted started) {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        DesktopBrowser::open(url.absoluteString(), std::move(started));
    else if (started)
        started(false);
}

class LiveWebAuthentication;
std::vector<std::weak_ptr<LiveWebAuthentication>>& waiting() {
    static std::vector<std::weak_ptr<LiveWebAuthentication>> sessions;
    return sessions;
}

/// The scheme of a callback URL, lower-cased; empty when it has none.
std::string schemeOf(const std::string& url) {
    auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return {};
    std::string scheme = url.substr(0, colon);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    return scheme;
}

class LiveWebAuthentication final : public WebAuthenticationSession,
                                    public std::enable_shared_from_this<LiveWebAuthentication> {
public:
    LiveWebAuthentication(URL url, std::string scheme, Completion completion)
        : url_(std::move(url)), scheme_(std::move(scheme)), completion_(std::move(completion)) {
        std::transform(scheme_.begin(), scheme_.end(), scheme_.begin(),
                       [](unsigned char c) { return std::tolower(c); });
    }

    bool start() override {
        if (started_ || !completion_) return false;
        started_ = true;
        if (url_.scheme() != "https" || scheme_.empty()) {
            log().error("web sign-in: refused a page that is not https");
            finish(std::nullopt, WebAuthenticationError::presentationContextInvalid);
            return false;
        }
        // Waiting from the start, so that a callback that comes while the browser is looked for is taken; a
        // browser that did not start ends the sign-in then.
        waiting().push_back(weak_from_this());
        openInBrowser(url_, [weak = weak_from_this()](bool started) {
            auto self = weak.lock();
            if (started || !self) return;
            log().error("web sign-in: no browser could be asked");
            self->finish(std::nullopt, WebAuthenticationError::presentationContextNotProvided);
        });
        return completion_ != nullptr;
    }

    void cancel() override { finish(std::nullopt, WebAuthenticationError::canceledLogin); }

    bool take(const std::string& url) {
        if (!completion_ || schemeOf(url) != scheme_) return false;
        finish(url, std::nullopt);
        return true;
    }

private:
    void finish(std::optional<std::string> url, std::optional<WebAuthenticationError> error) {
        auto completion = std::exchange(completion_, nullptr);
        if (!completion) return;
        auto& list = waiting();
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [this](const auto& w) {
                                      auto s = w.lock();
                                      return !s || s.get() == this;
                                  }),
                   list.end());
        completion(std::move(url), error);
    }

    URL url_;
    std::string scheme_;
    Completion completion_;
    bool started_ = false;
};

}  // namespace

std::shared_ptr<WebAuthenticationSession> makeWebAuthenticationSession(
    const URL& url, const std::string& callbackScheme, WebAuthenticationSession::Completion completion) {
    if (const auto* maker = Installable<WebAuthenticationMaker>::installed(); maker && *maker)
        return (*maker)(url, callbackScheme, std::move(completion));
    return std::make_shared<LiveWebAuthentication>(url, callbackScheme, std::move(completion));
}

bool handleWebAuthenticationCallback(const std::string& url) {
    // The newest session of the scheme takes it.
    auto list = waiting();
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (auto session = it->lock())
            if (session->take(url)) return true;
    return false;
}

template <>
BrowserOpener& Installable<BrowserOpener>::live() {
    static BrowserOpener opener = desktopOpener;
    return opener;
}

void openInBrowser(const URL& url, BrowserStarted started) {
    const BrowserOpener& open = Installable<BrowserOpener>::current();
    if (open)
        open(url, std::move(started));
    else if (started)
        started(false);
}

}  // namespace platform
