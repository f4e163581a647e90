#pragma once
// The fixture of the account tests: the fake keychain behind the live calls, user defaults in a private
// folder, a scripted service on virtual time, the owner's agreement to the current terms, and hooks that
// record what the account asked of its neighbours.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "Kestrane/account/Account.h"
#include "Kestrane/account/QueryItems.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Logger.h"
#include "tests/support/FakeKeychain.h"
#include "tests/support/FakeWebAuthentication.h"
#include "tests/support/TempDir.h"
#include "tests/support/VirtualTime.h"

namespace accounttest {

using Fake = testsupport::FakeKeychain;

class AccountTest : public testsupport::VirtualTimeTest {
protected:
    testsupport::TempDir dir;
    std::shared_ptr<platform::Defaults> defaults = platform::Defaults::atPath(dir / "defaults.json");
    Fake fake;
    platform::ScopedKeychain useFake{fake};
    vestagon::ScopedKeychainProcess process;
    platform::ScopedLogCapture logs;
    testsupport::FakeWebAuthentication web;

    struct Answer {
        int status = 200;
        std::string body = "{}";
        double seconds = 0;
        bool none = false;  // no HTTP answer
    };
    /// Scripted answers per path; a path without one answers 200 "{}" (the terms route: 404).
    std::map<std::string, std::deque<Answer>> answers;
    struct Sent {
        std::string path;
        std::string body;
        double at;  // virtual uptime
    };
    std::vector<Sent> sent;
    std::vector<std::string> hookCalls;
    std::optional<std::string> googleClient = std::string("a.b.c");

    vestagon::ServiceContext service() {
        auto transport = [this](platform::URLRequest request) -> platform::Async<vestagon::ServiceAnswer> {
            std::string path = request.url.path();
            sent.push_back({path, request.httpBody ? platform::stringFrom(*request.httpBody) : "",
                            platform::runtime().clock().seconds(platform::ClockKind::uptime)});
            Answer a = path == "/api/terms" ? Answer{404} : Answer{};
            if (auto it = answers.find(path); it != answers.end() && !it->second.empty()) {
                a = it->second.front();
                it->second.pop_front();
            }
            if (a.seconds > 0) co_await platform::sleepFor(a.seconds);
            if (a.none) co_return std::nullopt;
            co_return std::make_pair(a.status, platform::dataFrom(a.body));
        };
        auto base = *platform::URL::parse("https://s.test/");
        auto terms = vestagon::LiveTerms::make({base, defaults, transport,
                                                *platform::URL::parse("https://vestagon.app/terms"),
                                                *platform::URL::parse("https://vestagon.app/privacy")});
        return vestagon::ServiceContext{terms, base, transport, [] { return std::string("UTC"); }};
    }

    /// `offMain`: the items are read at the start on the keychain's own thread, as the program does.
    std::shared_ptr<vestagon::Account> makeAccount(bool offMain = false) {
        auto google = std::make_shared<vestagon::GoogleSignIn>(
            vestagon::GoogleSignIn::Endpoints{*platform::URL::parse("https://accounts.test/o/oauth2/v2/auth"),
                                              *platform::URL::parse("https://tokens.test/token")},
            [this](platform::URLRequest request) -> platform::Async<platform::URLResult> {
                sent.push_back({request.url.path(), platform::stringFrom(*request.httpBody), 0});
                platform::URLResult r;
                r.response = platform::HTTPURLResponse{request.url, 200, {}};
                r.data = platform::dataFrom(R"({"id_token":"google-id"})");
                co_return r;
            });
        auto account = vestagon::Account::make({.calls = vestagon::KeychainCalls::live(),
                                                .defaults = defaults,
                                                .service = service(),
                                                .googleClientID = googleClient,
                                                .google = google,
                                                .readsOffMainActor = offMain});
        account->hooks.unregisterPush = [this](const std::string& token) {
            hookCalls.push_back("unregister " + token);
        };
        account->hooks.sessionChanged = [this] { hookCalls.push_back("sessionChanged"); };
        account->hooks.accountDeleted = [this] { hookCalls.push_back("accountDeleted"); };
        account->hooks.alertsOff = [this] { hookCalls.push_back("alertsOff"); };
        account->hooks.resetVault = [this] { hookCalls.push_back("resetVault"); };
        return account;
    }

    void agree() { defaults->setString("agreement.version", "2026-10-07.2"); }

    static vestagon::Account::Session session(std::string token = "tok-1") {
        return {std::move(token), "owner@example.com", "apple", "2026-10-07.2",
                platform::Date::fromSince2001(800'000'000)};
    }
    void putSession(const vestagon::Account::Session& s) {
        fake.put(Fake::dataProtection, "vestagon.account", "session", platform::dataFrom(vestagon::sessionJson(s)));
    }
    void putPending(std::string email, std::string state, platform::Date createdAt) {
        fake.put(Fake::dataProtection, "vestagon.account", "pending",
                 platform::dataFrom(vestagon::pendingJson({std::move(email), std::move(state), createdAt})));
    }
    std::optional<platform::Data> item(const std::string& name) const {
        return fake.bytes(Fake::dataProtection, "vestagon.account", name);
    }
    std::vector<Sent> sentTo(std::string_view path) const {
        std::vector<Sent> out;
        for (const auto& s : sent)
            if (s.path == path) out.push_back(s);
        return out;
    }
    /// Saves a session and waits for the keychain's answer: true when kept.
    bool saved(vestagon::Account& account, const vestagon::Account::Session& s) {
        auto kept = account.saveSession(s);
        rt.runUntilIdle();
        return kept.peek().value_or(false);
    }
    /// Runs an account call that answers a sentence.
    template <class F>
    std::optional<std::string> said(F call) {
        auto out = runTask(
            [call]() mutable -> platform::Async<std::optional<std::string>> { co_return co_await call(); });
        return out ? *out : std::optional<std::string>("(did not finish)");
    }
    /// The keys of a JSON body, sorted.
    static std::vector<std::string> keysOf(const std::string& body) {
        std::vector<std::string> keys;
        if (auto json = platform::parseJson(body))
            for (auto it = json->begin(); it != json->end(); ++it) keys.push_back(it.key());
        std::sort(keys.begin(), keys.end());
        return keys;
    }
};

}  // namespace accounttest
