// The feature switches: reading the answer, the cache, the change notice and the triggers with their log lines.
#include "Kestrane/account/FeatureFlags.h"

#include <gtest/gtest.h>

#include <deque>

#include "platform/foundation/Logger.h"
#include "platform/system/SessionNotices.h"
#include "tests/support/TempDir.h"
#include "tests/support/VirtualTime.h"

namespace {

using vestagon::DripFeature;
using vestagon::FeatureFlags;
using vestagon::FeatureSet;

FeatureSet setOf(std::initializer_list<DripFeature> features) { return FeatureSet{{features}}; }

class FeatureFlagsTest : public testsupport::VirtualTimeTest {
protected:
    testsupport::TempDir dir;
    std::shared_ptr<platform::Defaults> defaults = platform::Defaults::atPath(dir / "defaults.json");
    platform::NoticeCenter workspace;
    platform::Published<std::optional<std::string>> email{std::nullopt};
    std::optional<std::string> token;

    struct Reply {
        std::optional<int> status;  // none: no answer
        std::string body;
        double seconds = 0;
    };
    std::deque<Reply> replies;
    std::vector<platform::URLRequest> sent;
    platform::ScopedLogCapture logs;

    std::shared_ptr<FeatureFlags> make() {
        FeatureFlags::Parts parts{.serviceURL = *platform::URL::parse("https://service.test/"), .defaults = defaults};
        parts.bearer = [this] { return token; };
        parts.transport = [this](platform::URLRequest request) -> platform::Async<vestagon::ServiceAnswer> {
            sent.push_back(request);
            Reply reply = replies.empty() ? Reply{200, R"({"features":{}})"} : replies.front();
            if (!replies.empty()) replies.pop_front();
            if (reply.seconds > 0) co_await platform::sleepFor(reply.seconds);
            if (!reply.status) co_return std::nullopt;
            co_return std::make_pair(*reply.status, platform::dataFrom(reply.body));
        };

        parts.workspace = &workspace;
        parts.signedInEmail = email.publisher();
        return FeatureFlags::make(std::move(parts));
    }
    std::vector<std::string> lines() const { return logs.messages("features"); }
};

TEST_F(FeatureFlagsTest, AnAnswerIsReadStrictlyAndOnlyAJsonTrueTurnsAFeatureOn) {
    struct Case {
        const char* name;
        int status;
        const char* body;
        FeatureSet expected;  // from a start with watched on
        const char* line;
    };
    const Case cases[] = {
        {"an empty features object turns all off", 200, R"({"features":{}})", FeatureSet::none(),
         "fetch: HTTP 200, signed in false, on: none"},
        {"a number and a string that reads true stay off", 200,
         R"({"features":{"watched":1,"backstop":"true","tripwires":true}})", setOf({DripFeature::tripwires}),
         "fetch: HTTP 200, signed in false, on: tripwires"},
        {"an array is unreadable", 200, R"({"features":["watched"]})", setOf({DripFeature::watched}),
         "fetch: HTTP 200, unreadable or refused, keeping watched"},
        {"another member is ignored", 200, R"({"features":{"watched":true,"fifth":true}})",
         setOf({DripFeature::watched}), "fetch: HTTP 200, signed in false, on: watched"},
        {"not JSON", 200, "<html>", setOf({DripFeature::watched}),
         "fetch: HTTP 200, unreadable or refused, keeping watched"},
        {"a refusal", 401, R"({"features":{}})", setOf({DripFeature::watched}),
         "fetch: HTTP 401, unreadable or refused, keeping watched"},
    };
    for (const auto& c : cases) {
        defaults->setData("features.answer", platform::dataFrom(R"({"on":["watched"]})"));
        auto flags = make();
        logs.sink().clear();
        replies = {{c.status, c.body}};
        flags->refresh(true);
        rt.runUntilIdle();
        EXPECT_EQ(flags->current.get(), c.expected) << c.name;
        ASSERT_FALSE(lines().empty()) << c.name;
        EXPECT_EQ(lines().front(), c.line) << c.name;
    }
}

TEST_F(FeatureFlagsTest, TheCacheIsReadStrictlyAndAChangeIsLoggedCachedAndTold) {
    struct Case {
        const char* name;
        const char* cached;
        FeatureSet expected;
    };
    const Case cases[] = {
        {"two features", R"({"on":["backstop","watched"]})", setOf({DripFeature::watched, DripFeature::backstop})},
        {"one name that is no feature", R"({"on":["watched","Backstop"]})", FeatureSet::none()},
        {"no on", R"({"off":[]})", FeatureSet::none()},
        {"not JSON", "x", FeatureSet::none()},
    };
    for (const auto& c : cases) {
        defaults->setData("features.answer", platform::dataFrom(c.cached));
        EXPECT_EQ(make()->current.get(), c.expected) << c.name;
    }

    defaults->setData("features.answer", platform::dataFrom(R"({"on":["watched"]})"));
    auto flags = make();
    std::vector<std::pair<FeatureSet, FeatureSet>> told;
    flags->onChange = [&](const FeatureSet& old, const FeatureSet& now) { told.emplace_back(old, now); };
    logs.sink().clear();
    replies = {{200, R"({"features":{"backstop":true}})"}, {200, R"({"features":{"backstop":true}})"}};
    flags->refresh(true);
    rt.runUntilIdle();
    EXPECT_EQ(lines().back(), "changed: on backstop, off watched");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].first, setOf({DripFeature::watched}));
    EXPECT_EQ(told[0].second, setOf({DripFeature::backstop}));

    // The same answer again: the cache is rewritten, nothing is told.
    defaults->removeObjectForKey("features.answer");
    flags->refresh(true);
    rt.runUntilIdle();
    EXPECT_EQ(told.size(), 1u);
    EXPECT_EQ(platform::stringFrom(*defaults->dataForKey("features.answer")), R"({"on":["backstop"]})");
    EXPECT_FALSE(lines().back().starts_with("changed"));
}

TEST_F(FeatureFlagsTest, TriggersFetchAtStartOnWakeAfterAMinuteOnSignInAndEverySixHoursWithoutOverlap) {
    auto flags = make();
    // Start: one fetch at once; the subscription's first value triggers nothing.
    flags->start();
    flags->start();
    rt.runUntilIdle();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].url.absoluteString(), "https://service.test/api/features");
    EXPECT_FALSE(sent[0].value("Authorization"));
    EXPECT_EQ(sent[0].timeoutInterval, 20.0);

    // A wake 30 s after the fetch began does not fetch; one at 61 s does.
    rt.advance(30);
    workspace.post(platform::workspace_notice::didWake);
    rt.runUntilIdle();
    EXPECT_EQ(sent.size(), 1u);
    rt.advance(31);
    workspace.post(platform::workspace_notice::didWake);
    rt.runUntilIdle();
    EXPECT_EQ(sent.size(), 2u);

    // A sign-in fetches one turn later, with the new token; a new session with the same e-mail does not.
    replies = {{200, R"({"features":{"watched":true}})", 5}};
    token = "tok-1";
    email.set("owner@example.com");
    rt.runUntilIdle();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[2].value("Authorization"), "Bearer tok-1");
    // Signing out while that fetch is in flight: dropped, not queued.
    token.reset();
    email.set(std::nullopt);
    rt.runUntilIdle();
    EXPECT_EQ(sent.size(), 3u);
    rt.advance(5);
    EXPECT_EQ(flags->current.get(), setOf({DripFeature::watched}));
    email.set(std::nullopt);
    rt.runUntilIdle();
    EXPECT_EQ(sent.size(), 3u);

    // The poll: 21,600 s after start.
    rt.advance(21'600 - 66 - 1);
    EXPECT_EQ(sent.size(), 3u);
    rt.advance(1);
    EXPECT_EQ(sent.size(), 4u);

    EXPECT_EQ(lines(), (std::vector<std::string>{
                           "fetch: HTTP 200, signed in false, on: none",
                           "fetch: HTTP 200, signed in false, on: none",
                           "fetch: HTTP 200, signed in true, on: watched",
                           "changed: on watched, off none",
                           "fetch: HTTP 200, signed in false, on: none",
                           "changed: on none, off watched",
                       }));
}

TEST_F(FeatureFlagsTest, NoAnswerKeepsWhatIsInForceAndCountsForTheMinute) {
    auto flags = make();
    replies = {{std::nullopt, ""}};
    flags->refresh(false);
    rt.runUntilIdle();
    EXPECT_EQ(lines(), std::vector<std::string>{"fetch: no answer, keeping none"});
    rt.advance(59);
    flags->refresh(false);
    rt.runUntilIdle();
    EXPECT_EQ(sent.size(), 1u);
}

}  // namespace
