#pragma once
// A vault client over fakes on virtual time: a scripted transfer service for the shared and the upload
// session, a fake account, defaults in a per-test file and a per-test blob folder. Keys are real P-256
// points, so that their ids check and seals open.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Kestrane/vault/RecipientKeys.h"
#include "Kestrane/vault/WebVault.h"
#include "platform/foundation/Logger.h"
#include "platform/security/Crypto.h"
#include "tests/support/FakeURLSession.h"
#include "tests/support/FakeVaultAccount.h"
#include "tests/support/TempDir.h"
#include "tests/support/VirtualTime.h"

namespace vestagon {

/// A recipient as the service lists it: a fresh P-256 key pair and its ids.
struct TestRecipient {
    platform::crypto::P256PrivateKey key = *platform::crypto::P256PrivateKey::generate();
    std::string publicText = VaultCrypto::base64URLEncode(key.publicKey().x963());
    std::string keyId = VaultCrypto::keyID(key.publicKey().x963());
    std::string orgId = VaultCrypto::orgID(key.publicKey().x963());

    platform::Json vaultJson() const { return {{"keyId", keyId}, {"publicKey", publicText}}; }
    platform::Json orgJson(const std::string& name) const {
        return {{"orgId", orgId}, {"name", name}, {"keyId", keyId}, {"publicKey", publicText}};
    }
};

class WebVaultTestBed : public testsupport::VirtualTimeTest {
protected:
    testsupport::TempDir dir;
    std::shared_ptr<platform::Defaults> defaults = platform::Defaults::atPath(dir / "defaults.json");
    std::shared_ptr<testsupport::FakeTransferService> net = std::make_shared<testsupport::FakeTransferService>();
    std::shared_ptr<testsupport::FakeVaultAccount> account = std::make_shared<testsupport::FakeVaultAccount>();
    std::filesystem::path blobs = dir / "blobs";
    bool blobFolderAvailable = true;
    PhotoShrinker::Encoder encoder = PhotoShrinker::jpegEncoder();
    std::shared_ptr<testsupport::FakeURLSession> sharedSession;
    std::vector<std::pair<WebVaultPhotoKey, WebVaultResult>> results;
    std::vector<std::string> opened;
    bool browserOpens = true;
    TestRecipient owner;
    std::shared_ptr<WebVault> vault;

    static constexpr const char* email = "owner@example.com";

    WebVaultTestBed() {
        std::filesystem::create_directories(blobs);
        account->signIn("tok-1", email);
    }

    WebVault::Parts parts() {
        WebVault::Parts c;
        c.account = account;
        c.serviceURL = *platform::URL::parse("https://vault.test/");
        c.defaults = defaults;
        c.makeSession = [net = net](platform::URLSessionConfiguration configuration,
                                    std::weak_ptr<platform::URLSessionDelegate> delegate) {
            return std::static_pointer_cast<platform::URLSession>(net->makeSession(std::move(configuration), delegate));
        };
        c.sharedSession = [this] {
            if (!sharedSession) sharedSession = net->makeSession(platform::URLSessionConfiguration::ephemeral());
            return std::static_pointer_cast<platform::URLSession>(sharedSession);
        };
        c.blobFolder = [this]() -> std::optional<std::filesystem::path> {
            if (!blobFolderAvailable) return std::nullopt;
            return blobs;
        };
        c.encoder = [this](const platform::RGBImage& image, double quality) { return encoder(image, quality); };
        c.browser = [this](const platform::URL& url, const std::function<void(bool)>& started) {
            opened.push_back(url.absoluteString());
            started(browserOpens);
        };
        return c;
    }

    /// A client started from the defaults as they are now, with the store's result handler set.
    std::shared_ptr<WebVault> start(bool withHandler = true) {
        vault = WebVault::make(parts());
        if (withHandler) {
            vault->onResult = [this](const WebVaultPhotoKey& key, WebVaultResult result) {
                results.emplace_back(key, result);
            };
            vault->deliverUndelivered();
        }
        return vault;
    }

    static platform::Data body(const platform::Json& json) { return platform::dataFrom(json.dump()); }

    /// The service's keys answer: the owner's vault key and the named organisations.
    platform::Json keysAnswer(bool withVault,
                              const std::vector<std::pair<const TestRecipient*, std::string>>& orgs = {}) {
        platform::Json json = platform::Json::object();
        if (withVault) json["vault"] = owner.vaultJson();
        json["orgs"] = platform::Json::array();
        for (const auto& [r, name] : orgs) json["orgs"].push_back(r->orgJson(name));
        return json;
    }

    /// Stores keys for the signed-in e-mail, fetched `age` seconds ago, before the client starts.
    void storeKeys(const platform::Json& answer, double age = 0, std::string forEmail = email) {
        auto record = *WebVaultKeys::read(answer.dump());
        record.email = std::move(forEmail);
        record.fetchedAt = platform::Date::now().adding(-age);
        defaults->setData("vault.keys", platform::dataFrom(record.json()));
    }

    void answerKeys(const platform::Json& answer, int times = 0) {
        net->answer("/api/vault/keys", {.status = 200, .body = body(answer)}, times);
    }

    std::vector<testsupport::FakeTransferService::Sent> sentTo(const std::string& path) const {
        std::vector<testsupport::FakeTransferService::Sent> out;
        for (const auto& s : net->sent())
            if (s.request.url.path() == path) out.push_back(s);
        return out;
    }

    template <class T>
    T run(platform::Async<T> work) {
        auto holder = std::make_shared<platform::Async<T>>(std::move(work));
        auto result = runTask([holder]() -> platform::Async<T> {
            auto value = co_await std::move(*holder);
            co_return value;
        });
        return result ? *result : T{};
    }
};

}  // namespace vestagon
