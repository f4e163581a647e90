// The join sheet and the company section over the live vault client (libcurl) against the loopback web
// service: a code joined through the sheet shows as a request card after the refresh; once the service
// confirms, a shared card replaces it; leaving removes it.
#include <gtest/gtest.h>

#include "Kestrane/account/Account.h"
#include "Kestrane/account/LiveTerms.h"
#include "Kestrane/vault/WebVault.h"
#include "Kestrane/views/vault/CompanySection.h"
#include "Kestrane/views/vault/JoinCompanyView.h"
#include "platform/foundation/Logger.h"
#include "platform/net/LiveURLSession.h"
#include "platform/security/Keychain.h"
#include "platform/system/ComputerName.h"
#include "platform/ui/Inspector.h"
#include "tests/support/FakeKeychain.h"
#include "tests/support/FakeWebService.h"
#include "tests/support/FakeWebServiceVaultRoutes.h"
#include "tests/support/LiveLoop.h"
#include "tests/support/TempDir.h"

namespace {

using namespace platform::ui;
using namespace vestagon;

constexpr const char* token = "tok-vault-views";
constexpr const char* email = "owner@example.com";

class VaultViewsServiceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::ensureLiveRuntime(); }

    platform::ScopedLogCapture logs;
    testsupport::TempDir dir;
    testsupport::FakeKeychain keychain;
    platform::ScopedKeychain useKeychain{keychain};
    platform::ScopedComputerName name{[] { return std::optional<std::string>("Desk Mac"); }};
    testsupport::FakeWebService service;
    std::shared_ptr<testsupport::FakeVaultService> vaultService;
    std::shared_ptr<platform::Defaults> defaults = platform::Defaults::atPath(dir / "defaults.json");
    std::shared_ptr<Account> account;
    std::shared_ptr<WebVault> vault;

    void SetUp() override {
        service.addStandardRoutes();
        ASSERT_TRUE(service.start());
        service.addSession(token, email);
        vaultService = testsupport::vaultServiceOf(service);
        vaultService->addOrganisation("Acme", "ABCDEFGHJK12");

        auto base = *platform::URL::parse(service.baseURL());
        auto terms = LiveTerms::make({base, defaults, sendToService, base, base});
        account = Account::make({.calls = KeychainCalls::live(), .defaults = defaults, .service = {terms, base}});
        auto saved = account->saveSession({token, email, "email", "1", platform::Date::now()});
        ASSERT_TRUE(testsupport::waitUntil([&] { return saved.isResolved(); }));
        ASSERT_TRUE(*saved.peek());

        WebVault::Parts c;
        c.account = account;
        c.serviceURL = base;
        c.defaults = defaults;
        c.sessionIdentifier = std::nullopt;
        c.makeSession = [](platform::URLSessionConfiguration configuration,
                           std::weak_ptr<platform::URLSessionDelegate> d) {
            return std::static_pointer_cast<platform::URLSession>(
                platform::LiveURLSession::make(std::move(configuration), d));
        };
        c.sharedSession = [] { return platform::URLSession::shared(); };
        c.blobFolder = [this] { return std::optional<std::filesystem::path>(dir.path()); };
        c.encoder = PhotoShrinker::jpegEncoder();
        c.browser = [](const platform::URL&, const platform::BrowserStarted& started) { started(false); };
        vault = WebVault::make(std::move(c));
    }
    void TearDown() override {
        vault.reset();
        service.stop();
    }

    /// The company section as the page fills it from the client, with the page's leave without a proof (the
    /// guard is off).
    View section() {
        CompanySection::State state{vault->currentKeys(), account->email(), std::nullopt, std::nullopt,
                                    "your Vestagon PIN"};
        auto client = vault;
        return CompanySection{state,
                              {[client](CompanySection::Leaving l) {
                                   platform::spawn([client, l]() -> platform::Async<void> {
                                       auto request = client->leave(l.id);
                                       (void)co_await request;
                                   });
                               },
                               [] {}}};
    }
    bool refreshed() {
        auto task = platform::spawn([client = vault]() -> platform::Async<void> {
            auto refresh = client->refreshKeys(true);
            (void)co_await refresh;
        });
        return testsupport::waitUntil([&] { return task.isFinished(); }, 20);
    }
};

TEST_F(VaultViewsServiceTest, JoinThroughTheSheetThenConfirmedThenLeft) {
    bool joining = true;
    ViewGraph sheetGraph([&] {
        return Text("page").sheet(Binding<bool>::to(joining), [this] { return View(JoinCompanyView{vault, account}); });
    });
    Inspector ui(sheetGraph);
    ASSERT_TRUE(ui.hasSheet());
    ASSERT_TRUE(ui.sheet().type("XXXX-XXXX-XXXX", "abcd-efgh-jk12"));
    ASSERT_TRUE(ui.sheet().press("Continue"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return ui.sheet().hasText("Share with Acme?"); }, 20));
    EXPECT_EQ(ui.sheet().field("Computer name")->as<TextFieldData>().text.get(), "Desk Mac");
    ASSERT_TRUE(ui.sheet().press("Join Acme"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return ui.sheet().hasText("Check your email"); }, 20));

    // The join refreshed the keys: the request card.
    ViewGraph page([this] { return section(); });
    Inspector cards(page);
    ASSERT_TRUE(cards.hasText("Confirm by email"));
    EXPECT_TRUE(cards.textContaining("Nothing is shared with Acme until you open it and confirm."));

    // The service confirms; the next refresh brings the shared card in its place.
    auto keys = vault->currentKeys();
    ASSERT_TRUE(keys && keys->pending.size() == 1);
    vaultService->confirmJoin(keys->pending[0].orgId);
    ASSERT_TRUE(refreshed());
    page.setNeedsRender();
    EXPECT_FALSE(cards.hasText("Confirm by email"));
    ASSERT_TRUE(cards.hasText("Shared with Acme's security team"));

    // Leaving: the card goes once the client has the new keys.
    ASSERT_TRUE(cards.press("Leave Acme"));
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            auto now = vault->currentKeys();
            return now && now->orgs.empty();
        },
        20));
    page.setNeedsRender();
    EXPECT_FALSE(cards.hasText("Shared with Acme's security team"));
    EXPECT_TRUE(cards.button("Join with a code"));
}

}  // namespace
