// The other devices' notices: reading a push, the sentences, the merge into the kept list, what is shown,
// and what the notification centre presents and what a click opens.
#include "Kestrane/account/OtherDeviceNotice.h"

#include <gtest/gtest.h>

#include "Kestrane/account/PushSync.h"
#include "tests/support/FakeNotificationCenter.h"
#include "tests/support/FakeVaultAccount.h"
#include "tests/support/TempDir.h"
#include "tests/support/VirtualTime.h"

namespace {

using namespace vestagon;
using platform::Json;

const platform::Date received = platform::Date::fromSince1970(1'800'000'000);

std::optional<OtherDeviceNotice> readPush(const std::string& part) {
    return OtherDeviceNotice::read(Json{{"vestagon", *platform::parseJson(part)}}, received);
}

TEST(OtherDeviceNoticeTest, APushIsReadWithItsLimitsAndItsKindsFields) {
    auto n = readPush(
        R"({"kind":"turned-on","device":"  Phone  ","targetName":"x","source":" schedule ","platform":" ios ",
                          "at":"2027-01-15T08:00:00.250Z","minutes":0,"silenced":false})");
    ASSERT_TRUE(n);
    EXPECT_EQ(n->device, "Phone");
    EXPECT_EQ(n->targetName, std::nullopt) << "not an unlock kind";
    EXPECT_EQ(n->source, "schedule");
    EXPECT_EQ(n->platform, " ios ");
    EXPECT_EQ(n->at, platform::Date::fromSince1970(1'800'000'000.25));
    EXPECT_EQ(n->minutes, std::nullopt);
    EXPECT_EQ(n->silenced, std::nullopt);

    auto m = readPush(R"({"kind":"watched-folder","device":")" + std::string(70, 'd') +
                      R"(","targetName":"   ","at":"yesterday","minutes":5,"silenced":true})");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->device, std::string(60, 'd'));
    EXPECT_EQ(m->targetName, std::nullopt);
    EXPECT_EQ(m->at, received);
    EXPECT_EQ(m->minutes, 5);
    EXPECT_EQ(m->silenced, true);
    EXPECT_EQ(m->sentence(), "Someone opened a watched folder, then Vestagon stopped responding");

    for (const char* bad : {R"({"kind":"Unlock"})", R"({"kind":5})", R"({"device":"x"})", R"("update")"})
        EXPECT_FALSE(readPush(bad)) << bad;
    EXPECT_TRUE(isOtherDeviceNotice(Json{{"vestagon", Json{{"kind", "anything"}}}}));
    EXPECT_FALSE(isOtherDeviceNotice(Json{{"vestagon", "update"}}));
}

TEST(OtherDeviceNoticeTest, Sentences) {
    struct Case {
        const char* part;
        const char* sentence;
    };
    const Case cases[] = {
        {R"({"kind":"wrong-pin","silenced":true})",
         "Someone got the Vestagon PIN wrong, then Vestagon stopped responding"},
        {R"({"kind":"wrong-answer"})", "Someone got the secret answer wrong"},
        {R"({"kind":"lock-screen"})", "Someone failed to unlock it"},
        {R"({"kind":"camera-off","silenced":true})", "Vestagon's camera access was switched off"},
        {R"({"kind":"watched-app","targetName":" Mail "})", "Someone opened Mail"},
        {R"({"kind":"watched-file","targetName":"Taxes.pdf"})", "Someone opened 'Taxes.pdf'"},
        {R"({"kind":"tripwire"})", "Someone opened a tripwire file"},
        {R"({"kind":"watched-app"})", "Someone opened a watched app"},
        {R"({"kind":"wrong-password"})", "Someone typed a wrong password"},
        {R"({"kind":"away-on"})", "Vestagon turned itself on, because your iPhone wasn't near it"},
        {R"({"kind":"turned-on","source":"schedule"})", "Vestagon turned itself on, as scheduled"},
        {R"({"kind":"turned-on","source":"iphone-away"})",
         "Vestagon turned itself on, because your iPhone wasn't near it"},
        {R"({"kind":"turned-on","source":"remote"})", "Vestagon was turned on remotely"},
        {R"({"kind":"turned-on","source":"owner"})", "Vestagon was turned on"},
        {R"({"kind":"turned-off"})", "Vestagon was turned off"},
        {R"({"kind":"went-quiet","silenced":true})", "Vestagon went quiet: it has stopped checking in"},
        {R"({"kind":"went-quiet","minutes":1})", "Vestagon went quiet: it hasn't checked in for about 1 minutes"},
        {R"({"kind":"went-quiet","minutes":-5})", "Vestagon went quiet: it has stopped checking in"},
        {R"({"kind":"reset","reason":"quit"})", "Vestagon stopped while it was on"},
        {R"({"kind":"reset","reason":"wiped"})", "Vestagon was reset while it was on"},
        {R"({"kind":"reset","reason":"login-item"})", "Vestagon no longer opens at login"},
        {R"({"kind":"reset"})", "Vestagon was reset"},
        {R"({"kind":"unlock","silenced":true})", "Someone unlocked it, then Vestagon stopped responding"},
    };
    for (const auto& c : cases) {
        auto n = readPush(c.part);
        ASSERT_TRUE(n) << c.part;
        EXPECT_EQ(n->sentence(), c.sentence) << c.part;
    }
}

class NoticeListTest : public testsupport::VirtualTimeTest {
protected:
    testsupport::TempDir dir;
    std::shared_ptr<platform::Defaults> defaults = platform::Defaults::atPath(dir / "d.json");
    testsupport::FakeNotificationCenter centre;
    bool otherDevices = false;
    bool backstop = true;
    std::vector<std::string> opened;

    std::shared_ptr<PushSync> make() {
        auto push = PushSync::make({.account = std::make_shared<testsupport::FakeVaultAccount>(),
                                    .serviceURL = *platform::URL::parse("https://s.test/"),
                                    .defaults = defaults,
                                    .otherDevicesOn = [this] { return otherDevices; },
                                    .backstopOn = [this] { return backstop; },
                                    .transport = [](platform::URLRequest) -> platform::Async<int> { co_return 200; },
                                    .centre = &centre});
        push->openUnlocks = [this] { opened.push_back("unlocks"); };
        push->openMainForUpdate = [this] { opened.push_back("main"); };
        return push;
    }
    static OtherDeviceNotice notice(std::string kind, double at, std::optional<std::string> device = "Phone") {
        OtherDeviceNotice n;
        n.kind = std::move(kind);
        n.at = platform::Date::fromSince1970(at);
        n.device = std::move(device);
        return n;
    }
    static platform::DeliveredNotification delivered(Json userInfo) {
        platform::DeliveredNotification d;
        d.identifier = "n";
        d.content.userInfo = std::move(userInfo);
        d.date = received;
        return d;
    }
};

TEST_F(NoticeListTest, MergingKeepsOneOfEachNewestFirstAtMostAHundredAndStoresOnlyAChange) {
    auto push = make();
    auto first = notice("unlock", 10);
    auto samePushOtherPlatform = first;
    samePushOtherPlatform.platform = "ios";
    samePushOtherPlatform.minutes = 4;
    push->merge({first, samePushOtherPlatform, notice("unlock", 20)});
    ASSERT_EQ(push->notices.get().size(), 2u);
    EXPECT_EQ(push->notices.get()[0].at, platform::Date::fromSince1970(20));
    EXPECT_EQ(push->notices.get()[1], first) << "the first one wins";

    std::vector<OtherDeviceNotice> many;
    for (int i = 0; i < 101; ++i) many.push_back(notice("wrong-pin", 1000 + i));
    push->merge(many);
    ASSERT_EQ(push->notices.get().size(), 100u);
    EXPECT_EQ(push->notices.get().back().at, platform::Date::fromSince1970(1001));

    defaults->removeObjectForKey("push.otherDevices");
    push->merge({notice("unlock", 5)});
    EXPECT_FALSE(defaults->objectForKey("push.otherDevices")) << "older than all 100: nothing changed, nothing stored";

    push->merge({notice("unlock", 5000)});
    ASSERT_TRUE(defaults->dataForKey("push.otherDevices"));
    EXPECT_EQ(make()->notices.get(), push->notices.get()) << "a new object reads the stored list";

    // A stored list with one element lacking "kind" loads as empty.
    defaults->setData("push.otherDevices", platform::dataFrom(R"([{"kind":"unlock","at":1},{"at":2}])"));
    EXPECT_TRUE(make()->notices.get().empty());
}

TEST_F(NoticeListTest, HiddenKindsComeBackWhenTheFeatureTurnsOn) {
    auto push = make();
    push->merge({notice("went-quiet", 3), notice("turned-off", 2), notice("unlock", 1)});
    auto kinds = [&] {
        std::vector<std::string> k;
        for (const auto& n : push->visibleNotices()) k.push_back(n.kind);
        return k;
    };
    EXPECT_EQ(kinds(), (std::vector<std::string>{"went-quiet", "unlock"}));
    backstop = false;
    EXPECT_EQ(kinds(), (std::vector<std::string>{"unlock"}));
    otherDevices = true;
    EXPECT_EQ(kinds(), (std::vector<std::string>{"went-quiet", "turned-off", "unlock"}));
    push->clearNotices();
    EXPECT_TRUE(push->notices.get().empty());
    EXPECT_FALSE(defaults->objectForKey("push.otherDevices"));
}

TEST_F(NoticeListTest, WhatIsPresentedWhileActiveAndWhatAClickOpens) {
    auto push = make();
    push->start();
    rt.runUntilIdle();
    EXPECT_EQ(centre.delegate(), push);

    EXPECT_EQ(push->willPresent(delivered(Json{{"vestagon", "update"}})),
              (platform::PresentationOptions{true, true, false}));
    EXPECT_EQ(push->willPresent(delivered(Json::object())), (platform::PresentationOptions{true, true, true}))
        << "the program's own notices are seen too";
    EXPECT_EQ(push->willPresent(delivered(Json{{"vestagon", Json{{"kind", "bogus"}}}})),
              (platform::PresentationOptions{true, true, true}));
    rt.runUntilIdle();
    EXPECT_TRUE(push->notices.get().empty());
    push->willPresent(delivered(Json{{"vestagon", Json{{"kind", "unlock"}}}}));
    rt.runUntilIdle();
    EXPECT_EQ(push->notices.get().size(), 1u);

    push->didReceive(delivered(Json{{"vestagon", Json{{"kind", "unlock"}}}}));
    push->didReceive(delivered(Json{{"vestagon", "update"}}));
    push->didReceive(delivered(Json{{"vestagon", Json{{"kind", "bogus"}}}}));
    rt.runUntilIdle();
    EXPECT_EQ(opened, (std::vector<std::string>{"unlocks", "main"}));
    EXPECT_EQ(push->notices.get().size(), 1u) << "the same push read twice is kept once";
}

TEST_F(NoticeListTest, TheNoticesStillInTheCentreAreTakenInAtStart) {
    centre.delivered = {delivered(Json{{"vestagon", Json{{"kind", "wrong-pin"}, {"device", "Pad"}}}}),
                        delivered(Json{{"vestagon", "update"}})};
    auto push = make();
    push->start();
    rt.runUntilIdle();
    ASSERT_EQ(push->notices.get().size(), 1u);
    EXPECT_EQ(push->notices.get()[0].device, "Pad");
    EXPECT_EQ(push->notices.get()[0].at, received);
}

}  // namespace
