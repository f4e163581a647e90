// Push sync: the device id, registration and its seven days, withdrawal, the notices sent and their bodies.
#include "Kestrane/account/PushSync.h"

#include <gtest/gtest.h>

#include "platform/foundation/Json.h"
#include "platform/foundation/UUID.h"
#include "tests/support/FakeNotificationCenter.h"
#include "tests/support/FakeRemoteNotifications.h"
#include "tests/support/FakeVaultAccount.h"
#include "tests/support/TempDir.h"
#include "tests/support/VirtualTime.h"

namespace {

using namespace vestagon;

class PushSyncTest : public testsupport::VirtualTimeTest {
protected:
    testsupport::TempDir dir;
    std::shared_ptr<platform::Defaults> defaults = platform::Defaults::atPath(dir / "d.json");
    std::shared_ptr<testsupport::FakeVaultAccount> account = std::make_shared<testsupport::FakeVaultAccount>();
    testsupport::FakeNotificationCenter centre;
    std::shared_ptr<testsupport::FakeRemoteNotifications> tokens =
        std::make_shared<testsupport::FakeRemoteNotifications>();
    platform::Published<std::optional<std::string>> email{std::nullopt};
    bool otherDevices = true;
    bool backstop = false;
    int status = 200;
    struct Sent {
        std::string route;
        std::string authorization;
        platform::Json body;
    };
    std::vector<Sent> sent;

    std::shared_ptr<PushSync> make() {
        PushSync::Parts parts{
            .account = account,
            .serviceURL = *platform::URL::parse("https://s.test/"),
            .defaults = defaults,
            .otherDevicesOn = [this] { return otherDevices; },
            .backstopOn = [this] { return backstop; },
            .transport = [this](platform::URLRequest request) -> platform::Async<int> {
                sent.push_back({request.url.path(), request.value("Authorization").value_or(""),
                                *platform::parseJson(platform::stringFrom(*request.httpBody))});
                co_return status;
            },
            .centre = &centre,
            .tokens = tokens,
            .signedInEmail = email.publisher(),
            .deviceName = [] { return std::string("Studio"); },
            .timeZone = [] { return std::string("Europe/Berlin"); },
            .categories = {{"unlock", "Unlock alert"}},
        };
        return PushSync::make(std::move(parts));
    }
};

TEST_F(PushSyncTest, TheDeviceIdIsStoredOnceLowerCaseAndAStoredOneIsReadAsItIs) {
    auto push = make();
    defaults->setString("push.deviceId", "0A1B2C3D-0000-4000-8000-00000000000F");
    EXPECT_EQ(push->deviceId(), "0a1b2c3d-0000-4000-8000-00000000000f");
    EXPECT_EQ(defaults->stringForKey("push.deviceId"), "0A1B2C3D-0000-4000-8000-00000000000F");
    defaults->setString("push.deviceId", "not a uuid");
    auto fresh = push->deviceId();
    EXPECT_EQ(defaults->stringForKey("push.deviceId"), fresh);
    EXPECT_EQ(platform::UUID::parse(fresh)->lowercased(), fresh);
    EXPECT_EQ(push->deviceId(), fresh);
}

TEST_F(PushSyncTest, ARegistrationIsCurrentForSevenDaysForTheSameTokenAndEmail) {
    account->signIn("bearer", "owner@example.com");
    auto push = make();
    push->start();
    ASSERT_TRUE(tokens->deliver({0x0a, 0xff}));
    rt.runUntilIdle();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].route, "/api/push/register");
    EXPECT_EQ(sent[0].authorization, "Bearer bearer");
    EXPECT_EQ(sent[0].body["token"], "0aff");
    EXPECT_EQ(sent[0].body["platform"], "macos");
    EXPECT_EQ(sent[0].body["env"], "production");
    EXPECT_EQ(sent[0].body["deviceName"], "Studio");
    EXPECT_EQ(sent[0].body.size(), 5u);
    EXPECT_EQ(defaults->stringForKey("push.registeredToken"), "0aff");

    rt.advance(604'799);
    push->registerDevice(false);
    rt.runUntilIdle();
    EXPECT_EQ(sent.size(), 1u) << "604,799 s: still current";
    rt.advance(1);
    push->registerDevice(false);
    rt.runUntilIdle();
    EXPECT_EQ(sent.size(), 2u) << "604,800 s: registered again";

    // Another e-mail, or a forced call, registers; a call while one is on its way does not.
    account->address = "other@example.com";
    push->registerDevice(false);
    push->registerDevice(true);
    rt.runUntilIdle();
    EXPECT_EQ(sent.size(), 3u);

    // A 204 stores nothing.
    status = 204;
    push->registerDevice(true);
    rt.runUntilIdle();
    EXPECT_EQ(defaults->stringForKey("push.registeredEmail"), "other@example.com");
    defaults->setDouble("push.registeredAt", platform::Date::now().since1970() + 1000);
    status = 200;
    push->registerDevice(false);
    rt.runUntilIdle();
    EXPECT_EQ(sent.size(), 4u) << "a registration dated ahead counts as current";

    // Withdrawal: the check-in watch is told, the record goes, the next call registers again.
    std::vector<std::string> told;
    push->signingOut = [&](const std::string& t) { told.push_back(t); };
    push->unregister("bearer");
    rt.runUntilIdle();
    EXPECT_EQ(told, std::vector<std::string>{"bearer"});
    EXPECT_EQ(sent.back().route, "/api/push/unregister");
    EXPECT_EQ(sent.back().body, (platform::Json{{"deviceId", push->deviceId()}}));
    EXPECT_FALSE(defaults->objectForKey("push.registeredToken"));
    push->registerDevice(false);
    rt.runUntilIdle();
    EXPECT_EQ(sent.back().route, "/api/push/register");
}

TEST_F(PushSyncTest, WithoutATokenNothingIsRegisteredButNoticesGoAndASignInRegistersCategories) {
    auto push = make();
    push->start();
    rt.runUntilIdle();
    account->signIn("bearer", "owner@example.com");
    email.set("owner@example.com");
    rt.runUntilIdle();
    EXPECT_TRUE(sent.empty()) << "no token delivered";
    EXPECT_EQ(centre.registrations(), 1);
    EXPECT_EQ(centre.categories(), (std::vector<platform::NotificationCategory>{{"unlock", "Unlock alert"}}));
    EXPECT_EQ(centre.authorizationRequests(), 1);
    push->send({"camera-off", platform::Date::fromSince1970(1'800'000'000), std::nullopt, std::nullopt, std::nullopt});
    rt.runUntilIdle();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].route, "/api/push/notify");
    EXPECT_EQ(platform::dumpSortedKeys(sent[0].body), R"({"at":"2027-01-15T08:00:00Z","deviceId":")" +
                                                          push->deviceId() +
                                                          R"(","kind":"camera-off","timeZone":"Europe/Berlin"})");
}

TEST_F(PushSyncTest, NoticeBodiesCarryOnlyTheirKindsFieldsCleaned) {
    account->signIn("bearer", "owner@example.com");
    auto push = make();
    struct Case {
        const char* name;
        CrossDeviceNotice notice;
        bool otherDevicesOn;
        std::optional<std::string> body;  // sorted keys without deviceId, at, timeZone; none: nothing sent
    };
    const platform::Date at = platform::Date::fromSince1970(1'800'000'000);
    const Case cases[] = {
        {"a watched app's name",
         {"watched-app", at, std::nullopt, "  Tax\u202Es\tApp ", std::nullopt},
         true,
         R"({"kind":"watched-app","targetName":"Taxs App"})"},
        {"a wrong PIN sends no target", {"wrong-pin", at, std::nullopt, "x", "owner"}, true, R"({"kind":"wrong-pin"})"},
        {"turned on by the schedule",
         {"turned-on", at, std::nullopt, std::nullopt, "schedule"},
         true,
         R"({"kind":"turned-on","source":"schedule"})"},
        {"turned off while other devices are off",
         {"turned-off", at, std::nullopt, std::nullopt, "owner"},
         false,
         std::nullopt},
        {"an unlock while other devices are off",
         {"unlock", at, "  Berlin, Mitte,, ", std::nullopt, std::nullopt},
         false,
         R"({"kind":"unlock","place":"Berlin, Mitte"})"},
        {"a place that cleans to nothing",
         {"unlock", at, "   ", std::nullopt, std::nullopt},
         true,
         R"({"kind":"unlock"})"},
    };
    for (const auto& c : cases) {
        otherDevices = c.otherDevicesOn;
        sent.clear();
        auto task = push->send(c.notice);
        rt.runUntilIdle();
        EXPECT_TRUE(task.isFinished()) << c.name;
        if (!c.body) {
            EXPECT_TRUE(sent.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(sent.size(), 1u) << c.name;
        auto body = sent[0].body;
        for (const char* key : {"deviceId", "at", "timeZone"}) body.erase(key);
        EXPECT_EQ(platform::dumpSortedKeys(body), *c.body) << c.name;
    }
    // Signed out: nothing goes and the task ends at once.
    account->signOut();
    sent.clear();
    auto task = push->send({"unlock", at, std::nullopt, std::nullopt, std::nullopt});
    rt.runUntilIdle();
    EXPECT_TRUE(task.isFinished());
    EXPECT_TRUE(sent.empty());
}

TEST(PushFieldTest, CleaningDropsMarksSpacesControlsAndCuts) {
    EXPECT_EQ(cleanPushField(std::string(" a\u2028b  \u200Fc "), 80), "a b c");
    EXPECT_EQ(cleanPushField(std::string("\u202A\u202C "), 80), std::nullopt);
    EXPECT_EQ(cleanPushField(std::string(30, 'x'), 20), std::string(20, 'x'));
    EXPECT_EQ(cleanPushField(std::nullopt, 20), std::nullopt);
}

}  // namespace
