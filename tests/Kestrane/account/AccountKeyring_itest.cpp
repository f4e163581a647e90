// The account's session in a real Secret Service: gnome-keyring-daemon on a private session bus, its login
// collection locked and unlocked as a screen lock would.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include "Kestrane/account/Account.h"
#include "tests/support/SessionBusEnvironment.h"
#include "tests/support/TempDir.h"
#include "tests/support/VirtualTime.h"

namespace {

using namespace vestagon;

constexpr const char* password = "vestagon-test-keyring";

// One bus for the whole program: GDBus keeps one session connection per process.
const auto* const registered = ::testing::AddGlobalTestEnvironment(new testsupport::SessionBusEnvironment);
testsupport::PrivateBus*& bus = testsupport::SessionBusEnvironment::bus;

SecretCollection* loginCollection(SecretService* service) {
    return secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr,
                                            nullptr);
}

bool lockCollection() {
    SecretService* service = secret_service_open_sync(secret_service_get_type(), nullptr, SECRET_SERVICE_NONE, nullptr,
                                                      nullptr);
    SecretCollection* collection = loginCollection(service);
    GList objects{collection, nullptr, nullptr};
    int locked = secret_service_lock_sync(service, &objects, nullptr, nullptr, nullptr);
    g_object_unref(collection);
    g_object_unref(service);
    return locked == 1;
}

/// Unlocks the login collection with its password, as the desktop does at a screen unlock (no prompt): a plain
/// session, then gnome-keyring's master-password call.
bool unlockCollection() {
    GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!connection) return false;
    GVariant* opened = g_dbus_connection_call_sync(connection, "org.freedesktop.secrets", "/org/freedesktop/secrets",
                                                   "org.freedesktop.Secret.Service", "OpenSession",
                                                   g_variant_new("(sv)", "plain", g_variant_new_string("")), nullptr,
                                                   G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    bool ok = false;
    if (opened) {
        GVariant* output = nullptr;
        const char* session = nullptr;
        g_variant_get(opened, "(v&o)", &output, &session);
        GVariant* value = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, password, strlen(password), 1);
        GVariant* secret = g_variant_new("(o@ay@ays)", session,
                                         g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, "", 0, 1), value, "text/plain");
        GError* error = nullptr;
        GVariant* unlocked = g_dbus_connection_call_sync(
            connection, "org.freedesktop.secrets", "/org/freedesktop/secrets",
            "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface", "UnlockWithMasterPassword",
            g_variant_new("(o@(oayays))", "/org/freedesktop/secrets/collection/login", secret), nullptr,
            G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
        ok = unlocked != nullptr;
        if (unlocked) g_variant_unref(unlocked);
        if (error) {
            ADD_FAILURE() << error->message;
            g_error_free(error);
        }
        g_variant_unref(output);
        g_variant_unref(opened);
    }
    g_object_unref(connection);
    return ok;
}

class AccountKeyringTest : public testsupport::VirtualTimeTest {
protected:
    testsupport::PrivateKeyring keyring{*bus, password};
    ScopedKeychainProcess process;
    testsupport::TempDir dir;
    std::shared_ptr<platform::Defaults> defaults = platform::Defaults::atPath(dir / "d.json");

    bool saved(Account& account, const Account::Session& s) {
        auto kept = account.saveSession(s);
        rt.runUntilIdle();
        return kept.peek().value_or(false);
    }

    std::shared_ptr<Account> account() {
        auto noNetwork = [](platform::URLRequest) -> platform::Async<ServiceAnswer> { co_return std::nullopt; };
        auto base = *platform::URL::parse("https://s.test/");
        auto terms = LiveTerms::make({base, defaults, noNetwork, *platform::URL::parse("https://vestagon.app/terms"),
                                      *platform::URL::parse("https://vestagon.app/privacy")});
        return Account::make(
            {.calls = KeychainCalls::live(), .defaults = defaults, .service = ServiceContext{terms, base, noNetwork}});
    }
};

TEST_F(AccountKeyringTest, ASavedSessionIsRestoredByANewAccount) {
    Account::Session s{"keyring-token", "owner@example.com", "google", "2026-10-07.2",
                       platform::Date::fromSince2001(800'000'000)};
    ASSERT_TRUE(saved(*account(), s));
    auto restored = account();
    EXPECT_EQ(restored->session.get(), s);
    EXPECT_FALSE(restored->sessionUnreadable());
}

TEST_F(AccountKeyringTest, ALockedCollectionIsUnreadableAndTheRetryAfterTheUnlockRestoresIt) {
    Account::Session s{"keyring-token", "owner@example.com", "apple", "2026-10-07.2",
                       platform::Date::fromSince2001(800'000'000)};
    ASSERT_TRUE(saved(*account(), s));
    ASSERT_TRUE(lockCollection());

    auto a = account();
    int changed = 0;
    a->hooks.sessionChanged = [&] { ++changed; };
    EXPECT_TRUE(a->sessionUnreadable());
    EXPECT_FALSE(a->isSignedIn());
    a->retryUnreadable();
    EXPECT_TRUE(a->sessionUnreadable()) << "still locked";
    EXPECT_EQ(changed, 0);

    ASSERT_TRUE(unlockCollection());
    a->retryUnreadable();
    EXPECT_FALSE(a->sessionUnreadable());
    EXPECT_EQ(a->session.get(), s);
    EXPECT_EQ(changed, 1);
    a->retryUnreadable();
    EXPECT_EQ(changed, 1);
}

}  // namespace
