#pragma once
// Web sign-in sessions for tests: each session made is recorded with its page and callback scheme, and the
// test ends it as the person and the browser would.
//
//   testsupport::FakeWebAuthentication web;          // installed for the life of the object
//   ... a sign-in starts ...
//   web.last().url;                                   // the page it opened
//   web.callBack("com.example:/oauth2redirect?state=...&code=...");
//   web.cancelLast();                                 // the person closed the page
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/system/WebAuthentication.h"

namespace testsupport {

class FakeWebAuthentication {
public:
    struct Session final : platform::WebAuthenticationSession {
        std::string url;
        std::string scheme;
        Completion completion;
        bool started = false;
        bool refuseStart = false;

        bool start() override {
            started = true;
            if (refuseStart) {
                end(std::nullopt, platform::WebAuthenticationError::presentationContextNotProvided);
                return false;
            }
            return true;
        }
        void cancel() override { end(std::nullopt, platform::WebAuthenticationError::canceledLogin); }
        void end(std::optional<std::string> callback, std::optional<platform::WebAuthenticationError> error) {
            if (auto c = std::exchange(completion, nullptr)) c(std::move(callback), error);
        }
        bool ended() const { return !completion; }
    };

    FakeWebAuthentication()
        : scope_([this](const platform::URL& url, const std::string& scheme,
                        platform::WebAuthenticationSession::Completion completion) {
              auto s = std::make_shared<Session>();
              s->url = url.absoluteString();
              s->scheme = scheme;
              s->completion = std::move(completion);
              s->refuseStart = refuseNextStart;
              refuseNextStart = false;
              sessions.push_back(s);
              return s;
          }) {}

    std::vector<std::shared_ptr<Session>> sessions;
    bool refuseNextStart = false;

    Session& last() { return *sessions.back(); }
    void callBack(std::string url) { last().end(std::move(url), std::nullopt); }
    void cancelLast() { last().cancel(); }

private:
    platform::ScopedWebAuthentication scope_;
};

}  // namespace testsupport
