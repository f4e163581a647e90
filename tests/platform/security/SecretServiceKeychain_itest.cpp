// The live keychain against a real Secret Service: gnome-keyring-daemon on a private session bus.
#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

#include "platform/security/SecretServiceKeychain.h"
#include "tests/support/SessionBusEnvironment.h"
#include "tests/support/StoppedProcess.h"

using namespace platform;

namespace {

// One bus for the whole program: GDBus keeps one session connection per process.
const auto* const registered = ::testing::AddGlobalTestEnvironment(new testsupport::SessionBusEnvironment);
testsupport::PrivateBus*& bus = testsupport::SessionBusEnvironment::bus;

KeychainDictionary item(const std::string& service, std::optional<std::string> account, bool dataProtection = true) {
    KeychainDictionary q{{std::string(kSecClass), std::string(kSecClassGenericPassword)},
                         {std::string(kSecAttrService), service}};
    if (account) q[std::string(kSecAttrAccount)] = *account;
    if (dataProtection) {
        q[std::string(kSecUseDataProtectionKeychain)] = true;
        q[std::string(kSecAttrAccessGroup)] = std::string("K7R2M9Q4XV.com.quorix.vestagon");
    }
    return q;
}

KeychainDictionary reading(KeychainDictionary q) {
    q[std::string(kSecReturnData)] = true;
    q[std::string(kSecMatchLimit)] = std::string(kSecMatchLimitOne);
    return q;
}

KeychainDictionary withData(KeychainDictionary q, const Data& bytes, std::string_view accessible = {}) {
    q[std::string(kSecValueData)] = bytes;
    if (!accessible.empty()) q[std::string(kSecAttrAccessible)] = std::string(accessible);
    return q;
}

KeychainDictionary dataOnly(const Data& bytes) { return {{std::string(kSecValueData), bytes}}; }

/// The item's attributes as the Secret Service holds them.
std::string storedAttribute(const std::string& service, const std::string& account, const char* name) {
    GHashTable* match = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(match, const_cast<char*>("service"), const_cast<char*>(service.c_str()));
    g_hash_table_insert(match, const_cast<char*>("account"), const_cast<char*>(account.c_str()));
    SecretService* service_ = secret_service_open_sync(secret_service_get_type(), nullptr, SECRET_SERVICE_NONE, nullptr,
                                                       nullptr);
    GList* found = secret_service_search_sync(service_, nullptr, match, SECRET_SEARCH_ALL, nullptr, nullptr);
    std::string value;
    if (found) {
        GHashTable* attrs = secret_item_get_attributes(static_cast<SecretItem*>(found->data));
        if (const auto* v = static_cast<const char*>(g_hash_table_lookup(attrs, name))) value = v;
        g_hash_table_unref(attrs);
    }
    g_list_free_full(found, g_object_unref);
    g_object_unref(service_);
    g_hash_table_unref(match);
    return value;
}

bool lockDefaultCollection() {
    SecretService* service = secret_service_open_sync(secret_service_get_type(), nullptr, SECRET_SERVICE_NONE, nullptr,
                                                      nullptr);
    SecretCollection* collection = secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT,
                                                                    SECRET_COLLECTION_NONE, nullptr, nullptr);
    GList objects{collection, nullptr, nullptr};
    int locked = secret_service_lock_sync(service, &objects, nullptr, nullptr, nullptr);
    g_object_unref(collection);
    g_object_unref(service);
    return locked == 1;
}

}  // namespace

TEST(SecretServiceKeychain, RoundTripsItemsWithTheKeychainsStatuses) {
    testsupport::PrivateKeyring keyring(*bus);
    SecretServiceKeychain kc;
    const Data first{1, 2, 3, 0, 255}, second{9, 8, 7};
    auto pin = item("guard.pin", "owner");

    EXPECT_EQ(kc.copyMatching(reading(pin)).status, errSecItemNotFound);
    EXPECT_EQ(kc.update(pin, dataOnly(first)), errSecItemNotFound);
    EXPECT_EQ(kc.add(withData(pin, first, kSecAttrAccessibleWhenUnlockedThisDeviceOnly)), errSecSuccess);
    auto read = kc.copyMatching(reading(pin));
    EXPECT_EQ(read.status, errSecSuccess);
    EXPECT_EQ(read.data, first);
    EXPECT_EQ(storedAttribute("guard.pin", "owner", "accessible"), kSecAttrAccessibleWhenUnlockedThisDeviceOnly);
    // A probe asks for no data: found, nothing returned.
    auto probe = kc.copyMatching(pin);
    EXPECT_EQ(probe.status, errSecSuccess);
    EXPECT_FALSE(probe.data);

    EXPECT_EQ(kc.add(withData(pin, second)), errSecDuplicateItem);
    EXPECT_EQ(kc.update(pin, withData({}, second, kSecAttrAccessibleAfterFirstUnlockThisDeviceOnly)), errSecSuccess);
    EXPECT_EQ(kc.copyMatching(reading(pin)).data, second);
    EXPECT_EQ(storedAttribute("guard.pin", "owner", "accessible"), kSecAttrAccessibleAfterFirstUnlockThisDeviceOnly);

    // An empty secret is a secret too.
    EXPECT_EQ(kc.update(pin, dataOnly({})), errSecSuccess);
    EXPECT_EQ(kc.copyMatching(reading(pin)).data, Data{});

    // Accounts are told apart; a query without one addresses every account of the service.
    auto question = item("guard.answer", "question"), answer = item("guard.answer", "owner");
    EXPECT_EQ(kc.add(withData(question, {'q'})), errSecSuccess);
    EXPECT_EQ(kc.add(withData(answer, {'a'})), errSecSuccess);
    EXPECT_EQ(kc.copyMatching(reading(question)).data, Data{'q'});
    EXPECT_EQ(kc.deleteItems(item("guard.answer", std::nullopt)), errSecSuccess);
    EXPECT_EQ(kc.copyMatching(reading(answer)).status, errSecItemNotFound);
    EXPECT_EQ(kc.copyMatching(reading(pin)).status, errSecSuccess);

    EXPECT_EQ(kc.deleteItems(pin), errSecSuccess);
    EXPECT_EQ(kc.copyMatching(reading(pin)).status, errSecItemNotFound);
    EXPECT_EQ(kc.deleteItems(pin), errSecItemNotFound);

    // The legacy keychain does not exist here: nothing is found in it and nothing can be added to it.
    auto legacy = item("guard.pin", "owner", false);
    EXPECT_EQ(kc.add(withData(legacy, first)), errSecNotAvailable);
    EXPECT_EQ(kc.copyMatching(reading(legacy)).status, errSecItemNotFound);
    EXPECT_EQ(kc.deleteItems(legacy), errSecItemNotFound);
    // A query without a service is refused.
    EXPECT_EQ(kc.copyMatching(reading(item("", std::nullopt))).status, errSecItemNotFound);
    KeychainDictionary noService{{std::string(kSecUseDataProtectionKeychain), true}};
    EXPECT_EQ(kc.copyMatching(noService).status, errSecParam);
}

TEST(SecretServiceKeychain, LockedCollectionAnswersInteractionNotAllowedWithoutAPrompt) {
    testsupport::PrivateKeyring keyring(*bus);
    SecretServiceKeychain kc;
    auto pin = item("guard.pin", "owner");
    ASSERT_EQ(kc.add(withData(pin, {1, 2})), errSecSuccess);
    ASSERT_TRUE(lockDefaultCollection());

    // A prompt would never be answered here; the calls come back at once instead.
    auto started = std::chrono::steady_clock::now();
    auto read = kc.copyMatching(reading(pin));
    EXPECT_EQ(read.status, errSecInteractionNotAllowed);
    EXPECT_FALSE(read.data);
    EXPECT_EQ(kc.update(pin, dataOnly({3})), errSecInteractionNotAllowed);
    EXPECT_EQ(kc.deleteItems(pin), errSecInteractionNotAllowed);
    EXPECT_EQ(kc.add(withData(item("guard.answer", "owner"), {4})), errSecInteractionNotAllowed);
    EXPECT_EQ(kc.add(withData(pin, {4})), errSecDuplicateItem);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

TEST(SecretServiceKeychain, NoSecretServiceOnTheBusIsNotAvailable) {
    SecretServiceKeychain kc;
    auto pin = item("guard.pin", "owner");
    EXPECT_EQ(kc.copyMatching(reading(pin)).status, errSecNotAvailable);
    EXPECT_EQ(kc.add(withData(pin, {1})), errSecNotAvailable);

    // Once a service is there, the same object reaches it.
    testsupport::PrivateKeyring keyring(*bus);
    EXPECT_EQ(kc.copyMatching(reading(pin)).status, errSecItemNotFound);
}

TEST(SecretServiceKeychain, AConnectionStartedAheadServesTheNextCallsAndOneThatFailedIsTriedAgain) {
    // Lives for the program, as the live keychain does: the thread that connects may outlive the test.
    static auto* const kc = new SecretServiceKeychain;
    auto pin = item("guard.pin", "owner");
    // No service yet: the call after a failed connection says so, and nothing of the failure is kept.
    kc->connectAhead();
    EXPECT_EQ(kc->copyMatching(reading(pin)).status, errSecNotAvailable);

    testsupport::PrivateKeyring keyring(*bus);
    kc->connectAhead();
    EXPECT_EQ(kc->add(withData(pin, {1, 2})), errSecSuccess);
    EXPECT_EQ(kc->copyMatching(reading(pin)).data, (Data{1, 2}));
}

TEST(SecretServiceKeychain, UnlockForUserLeavesAnUnlockedCollectionAsItIsAndNeedsAService) {
    {
        SecretServiceKeychain kc;
        EXPECT_EQ(kc.unlockForUser(), errSecNotAvailable);
    }
    testsupport::PrivateKeyring keyring(*bus);
    SecretServiceKeychain kc;
    auto pin = item("guard.pin", "owner");
    ASSERT_EQ(kc.add(withData(pin, {1, 2})), errSecSuccess);
    EXPECT_EQ(kc.unlockForUser(), errSecSuccess);
    EXPECT_EQ(kc.copyMatching(reading(pin)).status, errSecSuccess);
}

TEST(SecretServiceKeychain, UnlockForUserOfALockedCollectionAsksTheServiceAndReportsAnUnansweredPrompt) {
    testsupport::PrivateKeyring keyring(*bus);
    SecretServiceKeychain kc;
    auto pin = item("guard.pin", "owner");
    ASSERT_EQ(kc.add(withData(pin, {1, 2})), errSecSuccess);
    ASSERT_TRUE(lockDefaultCollection());
    // No prompter runs on this private desktop: the service's prompt can't be shown, and that is no unlock.
    auto started = std::chrono::steady_clock::now();
    EXPECT_NE(kc.unlockForUser(), errSecSuccess);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
    EXPECT_EQ(kc.copyMatching(reading(pin)).status, errSecInteractionNotAllowed);
}

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

}  // namespace

TEST(SecretServiceKeychain, AServiceThatStopsAnsweringIsNotAvailableWithinTheBoundAndIsReachedOnceItAnswersAgain) {
    testsupport::PrivateKeyring keyring(*bus);
    // The live keychain's own bound.
    SecretServiceKeychain kc;
    auto pin = item("guard.pin", "owner");
    ASSERT_EQ(kc.add(withData(pin, {1, 2})), errSecSuccess);

    testsupport::StoppedProcess hung(keyring.pid());
    ASSERT_TRUE(hung.stopped());
    // The first call waits its bound, and so does one that waits for it meanwhile; each says what an ended
    // service says.
    auto started = Clock::now();
    std::thread other([&] { EXPECT_EQ(kc.copyMatching(reading(pin)).status, errSecNotAvailable); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(kc.copyMatching(reading(pin)).status, errSecNotAvailable);
    other.join();
    EXPECT_LT(secondsSince(started), 5.0);
    // From then on every call answers at once, until the service answers again.
    struct Case {
        const char* name;
        std::function<OSStatus()> call;
    };
    const Case cases[] = {
        {"read", [&] { return kc.copyMatching(reading(pin)).status; }},
        {"update", [&] { return kc.update(pin, dataOnly({3})); }},
        {"add", [&] { return kc.add(withData(item("guard.answer", "owner"), {4})); }},
        {"delete", [&] { return kc.deleteItems(pin); }},
        {"unlock", [&] { return kc.unlockForUser(); }},
    };
    for (const auto& c : cases) {
        auto at = Clock::now();
        EXPECT_EQ(c.call(), errSecNotAvailable) << c.name;
        EXPECT_LT(secondsSince(at), 0.5) << c.name;
    }

    // Nothing was changed meanwhile, and once the service answers the calls reach it again.
    hung.resume();
    started = Clock::now();
    KeychainCopyResult read{};
    while (secondsSince(started) < 15) {
        read = kc.copyMatching(reading(pin));
        if (read.status != errSecNotAvailable) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(read.status, errSecSuccess);
    EXPECT_EQ(read.data, (Data{1, 2}));
    EXPECT_LT(secondsSince(started), 10.0);
}
