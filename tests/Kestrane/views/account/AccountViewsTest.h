#pragma once
// The fixture of the account screens' tests: a launched store over fakes (the owner gate's proof, the
// guard's `armed`), an account over the fake keychain and a scripted service on virtual time, live terms,
// user defaults in a private folder, an Apple authoriser that answers what a test scripts, and the links
// opened by the screens.
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "Kestrane/account/Account.h"
#include "Kestrane/account/LiveTerms.h"
#include "Kestrane/views/account/SignInOptions.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Logger.h"
#include "platform/ui/Inspector.h"
#include "tests/Kestrane/views/owner/OwnerProofTest.h"

namespace accountviewstest {

/// Answers the Apple ID requests with `outcome`, recording each.
class ScriptedApple final : public platform::AppleIDAuthorizing {
public:
    platform::AppleIDOutcome outcome = platform::AuthorizationError{platform::AuthorizationError::canceled};
    std::vector<platform::AppleIDRequest> requests;

    platform::Async<platform::AppleIDOutcome> authorize(platform::AppleIDRequest request) override {
        requests.push_back(request);
        co_return outcome;
    }
};

class AccountViewsTest : public ownertest::OwnerProofTest {
protected:
    std::shared_ptr<platform::Defaults> defaults = platform::Defaults::atPath(dir / "account-defaults.json");
    std::shared_ptr<ScriptedApple> apple = std::make_shared<ScriptedApple>();
    platform::ScopedLogCapture logs;

    struct Answer {
        int status = 200;
        std::string body = "{}";
        double seconds = 0;
    };
    /// Scripted answers per path; without one a path answers 200 "{}" (the terms route: 404).
    std::map<std::string, std::deque<Answer>> answers;
    std::vector<std::string> sentPaths;
    std::vector<std::string> opened;

    std::shared_ptr<vestagon::LiveTerms> terms;
    std::shared_ptr<vestagon::Account> account;

    void SetUp() override {
        OwnerProofTest::SetUp();
        distribution("direct");
        auto transport = [this](platform::URLRequest request) -> platform::Async<vestagon::ServiceAnswer> {
            std::string path = request.url.path();
            sentPaths.push_back(path);
            Answer a = path == "/api/terms" ? Answer{404} : Answer{};
            if (auto it = answers.find(path); it != answers.end() && !it->second.empty()) {
                a = it->second.front();
                it->second.pop_front();
            }
            if (a.seconds > 0) co_await platform::sleepFor(a.seconds);
            co_return std::make_pair(a.status, platform::dataFrom(a.body));
        };
        auto base = *platform::URL::parse("https://s.test/");
        terms = vestagon::LiveTerms::make({base, defaults, transport,
                                           *platform::URL::parse("https://vestagon.app/terms"),
                                           *platform::URL::parse("https://vestagon.app/privacy")});
        service = vestagon::ServiceContext{terms, base, transport, [] { return std::string("UTC"); }};
    }

    void TearDown() override {
        platform::Bundle::resetMainForTesting();
        vestagon::resetAppleSignInOfferForTesting();
        OwnerProofTest::TearDown();
    }

    /// The Info file's "VestagonDistribution" for this test.
    void distribution(const std::string& value) {
        platform::Bundle::setMainInfoForTesting(platform::Json{{"VestagonDistribution", value}});
        vestagon::resetAppleSignInOfferForTesting();
    }

    /// The account, Google offered when `googleClient` is set; the owner has agreed to the current terms.
    void makeAccount(std::optional<std::string> googleClient = std::nullopt) {
        defaults->setString("agreement.version", std::string(vestagon::builtInTermsVersion));
        account = vestagon::Account::make({.calls = vestagon::KeychainCalls::live(),
                                           .defaults = defaults,
                                           .service = *service,
                                           .googleClientID = std::move(googleClient)});
        account->hooks.guardOn = [this] { return store && store->armed.get(); };
    }

    /// Signs in with a session the keychain kept, once its queue has answered.
    void signIn(const std::string& provider = "google") {
        auto saved = account->saveSession(session(provider));
        rt.runUntilIdle();
        ASSERT_EQ(saved.peek(), true);
    }
    static vestagon::Account::Session session(std::string provider = "google") {
        return {"tok-1", "owner@example.com", std::move(provider), "2026-10-07.2",
                platform::Date::fromSince2001(800'000'000)};
    }

    /// A graph of `root` whose links are recorded instead of opened.
    std::unique_ptr<platform::ui::ViewGraph> graphOf(std::function<platform::ui::View()> root) {
        auto graph = std::make_unique<platform::ui::ViewGraph>(std::move(root));
        platform::ui::Environment env = graph->baseEnvironment();
        env.openURL = [this](const std::string& url) { opened.push_back(url); };
        graph->setBaseEnvironment(env);
        return graph;
    }

private:
    std::optional<vestagon::ServiceContext> service;
};

}  // namespace accountviewstest
