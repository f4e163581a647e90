#pragma once
// The fixture of the vault screens' tests: the account screens' fixture (a launched store with the owner
// gate's proof, an account over the fake keychain, defaults in a private folder) with a vault client over
// that account and a scripted transfer service on virtual time, the browser recorded, and keys made of
// real P-256 points so that a refresh accepts them.
#include <memory>
#include <string>
#include <vector>

#include "Kestrane/vault/WebVault.h"
#include "platform/system/WebAuthentication.h"
#include "shared/TextLocale.h"
#include "tests/Kestrane/vault/WebVaultTestBed.h"
#include "tests/Kestrane/views/account/AccountViewsTest.h"
#include "tests/support/FakeURLSession.h"

namespace vaultviewstest {

using vestagon::TestRecipient;

class VaultViewsTest : public accountviewstest::AccountViewsTest {
protected:
    vestagon::ScopedTextLocale locale{"en_US", "UTC"};
    std::shared_ptr<testsupport::FakeTransferService> net = std::make_shared<testsupport::FakeTransferService>();
    std::shared_ptr<testsupport::FakeURLSession> sharedSession;
    std::shared_ptr<platform::Defaults> vaultDefaults = platform::Defaults::atPath(dir / "vault-defaults.json");
    std::shared_ptr<vestagon::WebVault> vault;
    /// Addresses handed to the browser, by the client (set-up) or the page (the vault page).
    std::vector<std::string> browsed;
    bool browserOpens = true;
    platform::ScopedBrowserOpener browser{[this](const platform::URL& url, const platform::BrowserStarted& started) {
        browsed.push_back(url.absoluteString());
        if (started) started(browserOpens);
    }};
    TestRecipient owner, acme, globex;

    /// A launched store (guard on with `armed`), the account signed in unless told otherwise, and the
    /// vault client over them. Touch ID is not usable, so every proof goes to the gate's PIN sheet.
    void startVault(bool armed = false, bool signedIn = true) {
        start(false, false, armed);
        makeAccount();
        if (signedIn) {
            signIn();
        } else if (account->isSignedIn()) {
            account->signOut();  // a session an earlier start of this test left in the keychain
            rt.runUntilIdle();
        }
        vestagon::WebVault::Parts c;
        c.account = account;
        c.serviceURL = *platform::URL::parse("https://vault.test/");
        c.defaults = vaultDefaults;
        c.sessionIdentifier = std::nullopt;
        c.makeSession = [n = net](platform::URLSessionConfiguration configuration,
                                  std::weak_ptr<platform::URLSessionDelegate> delegate) {
            return std::static_pointer_cast<platform::URLSession>(n->makeSession(std::move(configuration), delegate));
        };
        c.sharedSession = [this] {
            if (!sharedSession) sharedSession = net->makeSession(platform::URLSessionConfiguration::ephemeral());
            return std::static_pointer_cast<platform::URLSession>(sharedSession);
        };
        c.blobFolder = [this]() -> std::optional<std::filesystem::path> { return dir.path(); };
        c.encoder = vestagon::PhotoShrinker::jpegEncoder();
        c.browser = [](const platform::URL& url, platform::BrowserStarted started) {
            platform::openInBrowser(url, std::move(started));
        };
        vault = vestagon::WebVault::make(c);
    }

    /// The service's keys: the owner's vault key (with `withVault`), organisations and requests.
    platform::Json keysJson(bool withVault, std::vector<std::pair<const TestRecipient*, std::string>> orgs = {},
                            std::vector<platform::Json> pending = {}, std::optional<int> retention = std::nullopt) {
        platform::Json json = platform::Json::object();
        if (withVault) json["vault"] = owner.vaultJson();
        json["orgs"] = platform::Json::array();
        for (const auto& [r, name] : orgs) json["orgs"].push_back(r->orgJson(name));
        json["pending"] = platform::Json::array();
        for (auto& p : pending) json["pending"].push_back(p);
        if (retention) json["retentionDays"] = *retention;
        return json;
    }
    static platform::Json request(const std::string& orgId, const std::string& name,
                                  std::optional<std::string> expiresAt = std::nullopt) {
        platform::Json json{{"orgId", orgId}, {"name", name}};
        if (expiresAt) json["expiresAt"] = *expiresAt;
        return json;
    }

    /// Makes `json` the client's current keys, and every later keys fetch answer with it (the next one with
    /// `nextRefreshStatus` and no body, when given).
    void keys(const platform::Json& json, std::optional<int> nextRefreshStatus = std::nullopt) {
        auto record = *vestagon::WebVaultKeys::read(json.dump());
        record.email = "owner@example.com";
        record.fetchedAt = platform::Date::now();
        vault->keys = record;
        net->clearAnswers();
        if (nextRefreshStatus) net->answer("/api/vault/keys", {.status = *nextRefreshStatus}, 1);
        net->answer("/api/vault/keys", {.status = 200, .body = platform::dataFrom(json.dump())});
    }

    std::size_t sentCount(const std::string& path) const {
        std::size_t n = 0;
        for (const auto& s : net->sent()) n += s.request.url.path() == path;
        return n;
    }
    platform::Json lastBody(const std::string& path) const {
        for (auto it = net->sent().rbegin(); it != net->sent().rend(); ++it)
            if (it->request.url.path() == path) return platform::Json::parse(it->body.begin(), it->body.end());
        return nullptr;
    }
};

}  // namespace vaultviewstest
