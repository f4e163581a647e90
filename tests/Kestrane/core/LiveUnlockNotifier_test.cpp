// The local unlock notices: wording, category, thread and trigger.
#include <gtest/gtest.h>

#include <unicode/locid.h>
#include <unicode/timezone.h>

#include "Kestrane/core/LiveUnlockNotifier.h"
#include "Kestrane/core/UnlockWording.h"
#include "platform/foundation/ISO8601.h"
#include "tests/support/FakeNotificationCenter.h"
#include "tests/support/VirtualTime.h"

namespace vestagon {
namespace {

class LiveUnlockNotifierTest : public testsupport::VirtualTimeTest {
protected:
    void SetUp() override {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale("en_US"), status);
        icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("UTC"));
    }
    platform::Date at = *platform::parseISO8601("2026-01-05T09:41:00Z");
    testsupport::FakeNotificationCenter centre;
    LiveUnlockNotifier notifier{centre};
};

TEST_F(LiveUnlockNotifierTest, BodyNamesTheTimeAndTheWrongTries) {
    const std::string time = "9:41\u202FAM";
    struct Case {
        std::int64_t pins, answers;
        std::string tail;
    };
    const Case cases[] = {
        {0, 0, ""},
        {1, 0, " They then got your Vestagon PIN wrong once."},
        {0, 3, " They then got your secret answer wrong 3 times."},
        {2, 1, " They then got your Vestagon PIN wrong 2 times and your secret answer wrong once."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(noticeBody(at, c.pins, c.answers),
                  "At " + time + ", while Vestagon was on." + c.tail + " Open Vestagon to see who.")
            << c.pins << " " << c.answers;
}

TEST_F(LiveUnlockNotifierTest, UnlockNoticesAreSeparateRequestsInOneThread) {
    notifier.notifyUnlocked(at, 0, 0);
    notifier.notifyUnlocked(at, 1, 0);
    ASSERT_EQ(centre.requests().size(), 2u);
    const auto& first = centre.requests()[0];
    EXPECT_EQ(first.content.title, "Someone unlocked your computer");
    EXPECT_EQ(first.content.categoryIdentifier, "unlock");
    EXPECT_EQ(first.content.threadIdentifier, "unlocks");
    EXPECT_TRUE(first.content.defaultSound);
    EXPECT_EQ(first.content.relevanceScore, 1.0);
    EXPECT_EQ(first.triggerSeconds, 2.0);
    EXPECT_NE(first.identifier, centre.requests()[1].identifier);
    EXPECT_EQ(centre.requests()[1].content.threadIdentifier, "unlocks");
    ASSERT_EQ(centre.categories().size(), 1u);
    EXPECT_EQ(centre.categories()[0], (platform::NotificationCategory{"unlock", "Unlock alert"}));
}

TEST_F(LiveUnlockNotifierTest, OpenedNoticeTitleHasNoFinalFullStop) {
    notifier.notifyOpened("watched-file", "Taxes.pdf", at, 0, 0);
    ASSERT_EQ(centre.requests().size(), 1u);
    EXPECT_EQ(centre.requests()[0].content.title, "Someone opened 'Taxes.pdf' on your computer");
    EXPECT_EQ(centre.requests()[0].content.body, noticeBody(at, 0, 0));
    EXPECT_EQ(openedNoticeTitle("watched-app", " Mail \n"), "Someone opened Mail on your computer");
    EXPECT_EQ(openedNoticeTitle("tripwire", "  "), "Someone opened something you watch on your computer");
    // White space and new lines in the Unicode sense: no-break space, line and paragraph separators, ideographic space.
    EXPECT_EQ(openedNoticeTitle("watched-app", "\u00A0Mail\u2028"), "Someone opened Mail on your computer");
    EXPECT_EQ(openedNoticeTitle("watched-app", "\u3000\u2029 Mail Box\u0085"),
              "Someone opened Mail Box on your "
              "computer");
    EXPECT_EQ(openedNoticeTitle("tripwire", "\u00A0\u2028"), "Someone opened something you watch on your computer");
}

TEST_F(LiveUnlockNotifierTest, PermissionRegistersTheCategoryAndAsks) {
    centre.grants = false;
    runTask([this]() -> platform::Async<void> { co_await notifier.requestPermission(); });
    EXPECT_EQ(centre.registrations(), 1);
    EXPECT_EQ(centre.authorizationRequests(), 1);
}

}  // namespace
}  // namespace vestagon
