// The vault client against the loopback web service, over the live URL sessions (libcurl): the paths,
// headers and bodies the service receives, a set-up finished by the test's browser, an upload that the
// independent opener opens with the service's private key, sealing again after the service rotated its key,
// an upload found again by a new session, and no token or set-up secret in the journal or the log.
#include <gtest/gtest.h>

#include <fstream>

#include "Kestrane/vault/RecipientKeys.h"
#include "Kestrane/vault/VaultMeta.h"
#include "Kestrane/vault/WebVault.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Logger.h"
#include "platform/media/JpegImage.h"
#include "platform/net/LiveURLSession.h"
#include "tests/Kestrane/vault/NodeOpener.h"
#include "tests/Kestrane/vault/TurnedPhoto.h"
#include "tests/support/ChildProcesses.h"
#include "tests/support/FakeVaultAccount.h"
#include "tests/support/FakeWebService.h"
#include "tests/support/FakeWebServiceVaultRoutes.h"
#include "tests/support/LiveLoop.h"
#include "tests/support/TempDir.h"

namespace {

using namespace vestagon;
using testsupport::FakeWebService;
using Json = platform::Json;

constexpr const char* token = "tok-vault-itest";
constexpr const char* email = "owner@example.com";

class WebVaultServiceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::ensureLiveRuntime(); }

    void SetUp() override {
        service.addStandardRoutes();
        ASSERT_TRUE(service.start());
        service.addSession(token, email);
        vaultService = testsupport::vaultServiceOf(service);
        account->signIn(token, email);
        platform::URLSession::setTokenProvider([] { return std::optional<std::string>(token); });
        std::filesystem::create_directories(blobs);
    }
    void TearDown() override {
        vault.reset();
        service.stop();
    }

    std::shared_ptr<WebVault> start() {
        WebVault::Parts c;
        c.account = account;
        c.serviceURL = *platform::URL::parse(service.baseURL());
        c.defaults = defaults;
        c.sessionIdentifier = "vestagon.vault";
        c.makeSession = [](platform::URLSessionConfiguration configuration,
                           std::weak_ptr<platform::URLSessionDelegate> d) {
            return std::static_pointer_cast<platform::URLSession>(
                platform::LiveURLSession::make(std::move(configuration), d));
        };
        c.sharedSession = [] { return platform::URLSession::shared(); };
        c.blobFolder = [this] { return std::optional<std::filesystem::path>(blobs); };
        c.encoder = PhotoShrinker::jpegEncoder();
        c.browser = [this](const platform::URL& url, const std::function<void(bool)>& started) {
            vaultService->finishSetup(url.absoluteString());  // the test's browser finishes the set-up
            started(true);
        };
        vault = WebVault::make(std::move(c));
        return vault;
    }
    void listen() {
        vault->onResult = [this](const WebVaultPhotoKey& key, WebVaultResult result) {
            results.emplace_back(key, result);
        };
        vault->deliverUndelivered();
    }

    template <class T>
    T await(platform::Async<T> work, double seconds = 20) {
        auto holder = std::make_shared<platform::Async<T>>(std::move(work));
        auto task = platform::spawn([holder]() -> platform::Async<T> {
            auto value = co_await std::move(*holder);
            co_return value;
        });
        EXPECT_TRUE(testsupport::waitUntil([&] { return task.isFinished(); }, seconds));
        return task.isFinished() ? *task.peek() : T{};
    }

    WebVaultUpload photo(std::int64_t index) {
        WebVaultUpload u;
        u.eventID = event;
        u.index = index;
        u.photoID = platform::UUID::random();
        u.jpeg = vaulttest::turnedPhotoWithGPS();
        u.meta.takenAt = platform::Date::fromSince2001(819'000'000.5);
        u.meta.index = index;
        u.meta.kind = "unlock";
        u.meta.wrongPINs = 2;
        u.meta.device = "Mac";
        u.meta.timeZone = "Europe/Berlin";
        u.meta.deviceName = "Desk Mac";
        return u;
    }

    /// Sets the vault up through the set-up link and the test's browser.
    void setUp() {
        ASSERT_EQ(await(vault->requestSetupLink()), std::nullopt);
        ASSERT_EQ(await(vault->refreshKeysNow()), std::nullopt);
        ASSERT_TRUE(vault->isSetUp());
    }

    /// What the opener makes of `blob` with every private key the service made.
    Json open(const platform::Data& blob) {
        auto node = vaulttest::findNode();
        if (!node) return nullptr;
        std::ofstream(dir / "item.blob", std::ios::binary)
            .write(reinterpret_cast<const char*>(blob.data()), static_cast<std::streamsize>(blob.size()));
        std::ofstream(dir / "keys.json") << vaultService->privateKeysJSON();
        auto outcome = vaulttest::runNode(
            *node, {vaulttest::openerScript().string(), (dir / "item.blob").string(), (dir / "keys.json").string()});
        EXPECT_EQ(outcome.status, 0) << outcome.out;
        return outcome.status == 0 ? Json::parse(outcome.out) : Json(nullptr);
    }
    Json openedBy(const Json& result, const std::string& kid) {
        for (const auto& o : result["opened"])
            if (o["kid"] == kid && o["ok"].get<bool>()) return o;
        return nullptr;
    }

    testsupport::TempDir dir;
    testsupport::ScopedEnv data{"XDG_DATA_HOME", (dir.path() / "data").string()};
    std::filesystem::path blobs = dir / "blobs";
    std::shared_ptr<platform::Defaults> defaults = platform::Defaults::atPath(dir / "defaults.json");
    std::shared_ptr<testsupport::FakeVaultAccount> account = std::make_shared<testsupport::FakeVaultAccount>();
    FakeWebService service;
    std::shared_ptr<testsupport::FakeVaultService> vaultService;
    std::shared_ptr<WebVault> vault;
    std::vector<std::pair<WebVaultPhotoKey, WebVaultResult>> results;
    platform::UUID event = platform::UUID::random();
};

TEST_F(WebVaultServiceTest, EveryRouteGetsItsPathHeadersAndBody) {
    start();
    vaultService->addOrganisation("Acme", "ABCDEFGHJK12");
    setUp();
    EXPECT_TRUE(vault->wantsUploads.get());
    EXPECT_FALSE(vault->setupStarted.get());

    auto [preview, lookupProblem] = await(vault->lookup("abcd-efgh-jk12"));
    ASSERT_TRUE(preview) << lookupProblem.value_or("");
    auto [reply, joinProblem] = await(vault->join(preview->name, preview->code, "  Desk Mac\n"));
    ASSERT_TRUE(reply) << joinProblem.value_or("");
    EXPECT_EQ(reply->status, "pending");
    EXPECT_EQ(vault->currentKeys()->pending.size(), 1u);
    vaultService->confirmJoin(preview->orgId);
    auto [again, joinedProblem] = await(vault->join(preview->name, preview->code, "Desk Mac"));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, "active");
    EXPECT_EQ(vault->sharedWithWords(), "Acme's security team");
    EXPECT_EQ(await(vault->leave(preview->orgId)), std::nullopt);
    EXPECT_TRUE(vault->currentKeys()->orgs.empty());
    EXPECT_EQ(await(vault->lookup("ZZZZ-ZZZZ-ZZZZ")).second,
              "That code doesn't work. Check it, or ask your security team for a new one.");
    vault->deleteEvent(event);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !service.requests("/api/vault/device-delete").empty(); }, 10));
    ASSERT_TRUE(testsupport::waitUntil([&] { return vault->pendingDeletes().empty(); }, 10));

    auto bodyOf = [&](const char* path) { return Json::parse(service.requests(path).front().body); };
    EXPECT_EQ(bodyOf("/api/vault/org/lookup"), Json({{"code", "ABCDEFGHJK12"}}));
    EXPECT_EQ(bodyOf("/api/vault/org/join"), Json({{"code", "ABCDEFGHJK12"}, {"deviceName", "Desk Mac"}}));
    EXPECT_EQ(bodyOf("/api/vault/org/leave"), Json({{"orgId", preview->orgId}}));
    EXPECT_EQ(bodyOf("/api/vault/device-delete"), Json({{"eventId", event.lowercased()}}));
    EXPECT_TRUE(service.requests("/api/vault/setup-link").back().body.empty());
    EXPECT_FALSE(service.requests("/api/vault/keys").back().header("Content-Type"));
    for (const auto& request : service.requests()) {
        if (request.path.rfind("/api/vault/", 0) != 0) continue;
        EXPECT_EQ(request.header("Authorization"), std::string("Bearer ") + token) << request.path;
        if (request.method == "POST" && request.path != "/api/vault/setup-link") {
            EXPECT_EQ(request.mediaType(), "application/json") << request.path;
        }
    }
    EXPECT_EQ(service.requests("/api/vault/keys").back().method, "GET");
}

TEST_F(WebVaultServiceTest, AnUploadOpensIntoTheShrunkPhotoOrTheClipFilesBytesAndItsFacts) {
    if (!vaulttest::findNode()) GTEST_SKIP() << "node is not installed: the independent opener cannot run";
    start();
    listen();
    setUp();
    auto item = photo(0);
    auto clipItem = photo(1);
    clipItem.jpeg.clear();
    clipItem.meta.mime = "video/mp4";
    clipItem.clipFile = dir / "clip.mp4";
    platform::Data clip(300'001);
    for (std::size_t i = 0; i < clip.size(); ++i) clip[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    ASSERT_TRUE(platform::writeFileAtomically(clipItem.clipFile, clip).ok());
    vault->upload({item, clipItem});
    ASSERT_TRUE(testsupport::waitUntil([&] { return results.size() >= 2; }, 20));
    for (const auto& [key, result] : results) EXPECT_EQ(result, WebVaultResult::saved) << key.index;
    ASSERT_EQ(vaultService->stored().size(), 2u);
    auto upload = service.requests("/api/vault/upload").back();
    EXPECT_EQ(upload.mediaType(), "application/octet-stream");

    for (const auto& stored : vaultService->stored()) {
        Json result = open(stored.blob);
        Json opened = openedBy(result, *vaultService->currentVaultKeyId());
        ASSERT_FALSE(opened.is_null()) << result.dump();
        EXPECT_EQ(result["header"]["eventId"], event.lowercased());
        auto content = *VaultCrypto::base64URLDecode(opened["photo"].get<std::string>());
        if (result["header"]["photoId"] == clipItem.photoID.lowercased()) {
            EXPECT_EQ(opened["meta"].get<std::string>(), platform::stringFrom(VaultCrypto::metaJSON(clipItem.meta)));
            EXPECT_EQ(content, clip);
            continue;
        }
        EXPECT_EQ(opened["meta"].get<std::string>(), platform::stringFrom(VaultCrypto::metaJSON(item.meta)));
        auto info = platform::jpegInfo(content);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->width, 20);  // upright, not enlarged
        EXPECT_EQ(info->height, 40);
        EXPECT_EQ(std::string(content.begin(), content.end()).find("Exif"), std::string::npos);
    }
    EXPECT_TRUE(std::filesystem::is_empty(blobs));
}

TEST_F(WebVaultServiceTest, AfterTheServiceRotatesItsKeyTheItemIsSealedAgainForTheNewOne) {
    if (!vaulttest::findNode()) GTEST_SKIP() << "node is not installed: the independent opener cannot run";
    start();
    setUp();
    const std::string oldKey = *vaultService->currentVaultKeyId();
    vaultService->rotateVaultKey();
    // The store's part: seal the item again when the keys changed.
    vault->onResult = [this](const WebVaultPhotoKey& key, WebVaultResult result) {
        results.emplace_back(key, result);
        if (result == WebVaultResult::keysChanged) vault->upload({photo(key.index)});
    };
    vault->upload({photo(0)});
    ASSERT_TRUE(testsupport::waitUntil([&] { return results.size() >= 2; }, 30));
    EXPECT_EQ(results[0].second, WebVaultResult::keysChanged);
    EXPECT_EQ(results[1].second, WebVaultResult::saved);
    EXPECT_EQ(vault->currentKeys()->vault->keyId, *vaultService->currentVaultKeyId());
    ASSERT_EQ(vaultService->stored().size(), 1u);
    Json result = open(vaultService->stored()[0].blob);
    EXPECT_FALSE(openedBy(result, *vaultService->currentVaultKeyId()).is_null()) << result.dump();
    EXPECT_TRUE(openedBy(result, oldKey).is_null());
}

TEST_F(WebVaultServiceTest, AnUploadOfAKilledProgramIsFoundByTheNextAndDeliveredOnce) {
    start();
    setUp();
    vault.reset();  // the keys are in the defaults; the journal is free for the child
    service.script("POST", "/api/vault/upload", {.delaySeconds = 2});
    const auto photoFile = dir / "photo.jpg";
    const auto bytes = vaulttest::turnedPhotoWithGPS();
    std::ofstream(photoFile, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    {
        testsupport::ScopedEnv bearer{"VESTAGON_TEST_TOKEN", token};
        testsupport::ChildProcesses children;
        pid_t child = children.spawn({VESTAGON_VAULT_CHILD, service.baseURL(), (dir / "defaults.json").string(),
                                      blobs.string(), photoFile.string(), event.uuidString(), "3"},
                                     dir / "child.log");
        ASSERT_TRUE(service.waitForRequests("/api/vault/upload", 1, std::chrono::seconds(30)));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    ASSERT_FALSE(std::filesystem::is_empty(blobs));

    start();  // the next program, whose store listens only later
    EXPECT_EQ(await(vault->uploadsUnderWay()), (std::set<WebVaultPhotoKey>{{event, 3}}));
    // The completion removes the blob file.
    ASSERT_TRUE(testsupport::waitUntil([&] { return std::filesystem::is_empty(blobs); }, 30));
    testsupport::turnLoop(0.2);
    EXPECT_TRUE(await(vault->uploadsUnderWay()).empty());
    EXPECT_FALSE(vaultService->stored().empty());
    listen();
    testsupport::turnLoop(0.5);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0], std::make_pair(WebVaultPhotoKey{event, 3}, WebVaultResult::saved));
}

TEST_F(WebVaultServiceTest, NoJournalOrLogHoldsTheTokenOrTheSetUpSecret) {
    platform::ScopedLogCapture log;
    start();
    listen();
    setUp();
    service.script("POST", "/api/vault/upload", {.delaySeconds = 1});
    vault->upload({photo(0)});
    ASSERT_TRUE(testsupport::waitUntil([&] { return !service.requests("/api/vault/upload").empty(); }, 10));
    const std::string secret = vaultService->lastSetupFragment();
    ASSERT_FALSE(secret.empty());
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path() / "data")) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text.find(token), std::string::npos) << entry.path();
        EXPECT_EQ(text.find(secret), std::string::npos) << entry.path();
    }
    ASSERT_TRUE(testsupport::waitUntil([&] { return !results.empty(); }, 20));
    for (const auto& record : log.records()) {
        EXPECT_EQ(record.message.find(token), std::string::npos) << record.message;
        EXPECT_EQ(record.message.find(secret), std::string::npos) << record.message;
    }
}

}  // namespace
