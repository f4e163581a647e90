// The live terms: the version rule, the cached values, the once-a-day fetch and the agreement.
#include "Kestrane/account/LiveTerms.h"

#include <gtest/gtest.h>

#include "platform/foundation/Json.h"
#include "tests/support/TempDir.h"
#include "tests/support/VirtualTime.h"

namespace {

using namespace vestagon;

TEST(TermsVersionTest, TheNewerOfTwoVersions) {
    struct Case {
        const char* first;
        std::optional<std::string> second;
        const char* newer;
    };
    const Case cases[] = {
        {"2026-10-07", "2026-10-07.0", "2026-10-07"},
        {"2026-10-07.2", "2026-10-07.10", "2026-10-07.10"},
        {"2026-10-07.2", "2026-10-08", "2026-10-08"},
        {"2026-10-07.2", "2026-10-06.9", "2026-10-07.2"},
        {"2026-10-07.2", "word", "2026-10-07.2"},
        {"2026-10-07.2", std::nullopt, "2026-10-07.2"},
        {"2026-10-07.2", "2026-10-07.1234567", "2026-10-07.2"},
        {"2026-10-07.2", "2026-10-09 ", "2026-10-07.2"},
        {"bad", "2026-01-01", "2026-01-01"},
        {"2026-10-07.2", "2026-10-07.002", "2026-10-07.2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(newerTermsVersion(c.first, c.second), c.newer) << c.first << " / " << c.second.value_or("none");
    EXPECT_EQ(parseTermsVersion("2026-10-07.123456"), std::make_pair(std::string("2026-10-07"), std::int64_t{123456}));
    EXPECT_FALSE(parseTermsVersion("2026-10-07."));
}

class LiveTermsTest : public testsupport::VirtualTimeTest {
protected:
    testsupport::TempDir dir;
    std::shared_ptr<platform::Defaults> defaults = platform::Defaults::atPath(dir / "defaults.json");
    std::vector<std::pair<int, std::string>> answers;
    int fetches = 0;
    double fetchSeconds = 0;
    int concurrent = 0, mostConcurrent = 0;

    std::shared_ptr<LiveTerms> make() {
        auto transport = [this](platform::URLRequest request) -> platform::Async<ServiceAnswer> {
            ++fetches;
            EXPECT_EQ(request.url.absoluteString(), "https://s.test/api/terms");
            mostConcurrent = std::max(mostConcurrent, ++concurrent);
            if (fetchSeconds > 0) co_await platform::sleepFor(fetchSeconds);
            --concurrent;
            auto a = answers.empty() ? std::make_pair(500, std::string()) : answers.front();
            if (!answers.empty()) answers.erase(answers.begin());
            co_return std::make_pair(a.first, platform::dataFrom(a.second));
        };
        return LiveTerms::make({*platform::URL::parse("https://s.test/"), defaults, transport,
                                *platform::URL::parse("https://vestagon.app/terms"),
                                *platform::URL::parse("https://vestagon.app/privacy")});
    }
    void refresh(LiveTerms& terms, bool force) {
        runTask([&terms, force]() -> platform::Async<void> { co_await terms.refresh(force); });
    }
};

TEST_F(LiveTermsTest, AnAnswerIsTakenWithOnlyAcceptedLinksAndCached) {
    auto terms = make();
    EXPECT_FALSE(terms->version.get());
    EXPECT_EQ(terms->currentVersion(), "2026-10-07.2");
    struct Case {
        const char* name;
        const char* body;
        std::optional<std::string> version;
        const char* termsPage;
        std::optional<std::int64_t> minimum;
    };
    const Case cases[] = {
        {"only a version", R"({"version":"2026-11-01"})", "2026-11-01", "https://vestagon.app/terms", 0},
        {"an http link", R"({"version":"2026-11-02","terms":"http://vestagon.app/t2"})", "2026-11-02",
         "https://vestagon.app/terms", 0},
        {"another host", R"({"version":"2026-11-03","terms":"https://evil.test/t"})", "2026-11-03",
         "https://vestagon.app/terms", 0},
        {"a good link and a build",
         R"({"version":"2026-11-04","terms":"https://vestagon.app/t4","minimumBuild":{"macos":812}})", "2026-11-04",
         "https://vestagon.app/t4", 812},
        {"a word for a version changes nothing", R"({"version":"soon"})", "2026-11-04", "https://vestagon.app/t4", 812},
        {"a wrong type changes nothing", R"({"version":"2026-12-01","terms":5})", "2026-11-04",
         "https://vestagon.app/t4", 812},
    };
    for (const auto& c : cases) {
        answers = {{200, c.body}};
        refresh(*terms, true);
        EXPECT_EQ(terms->version.get(), c.version) << c.name;
        EXPECT_EQ(terms->terms.get(), c.termsPage) << c.name;
        EXPECT_EQ(terms->minimumBuild.get(), c.minimum) << c.name;
    }
    // A new object reads the cache.
    auto again = make();
    EXPECT_EQ(again->version.get(), "2026-11-04");
    EXPECT_EQ(again->terms.get(), "https://vestagon.app/t4");
    EXPECT_EQ(again->minimumBuild.get(), 812);
    EXPECT_EQ(again->currentVersion(), "2026-11-04");
}

// The terms are asked for at every start: an answer of any size must not hold the main thread, and with it
// an unlock, while it is parsed.
TEST_F(LiveTermsTest, TheAnswerIsReadOffTheMainThread) {
    auto terms = make();
    answers = {{200, R"({"version":"2026-11-01","terms":"https://vestagon.app/t1"})"}};
    platform::ScopedJsonParseCount parses;
    refresh(*terms, true);
    EXPECT_EQ(parses.onThisThread(), 0u);
    EXPECT_EQ(parses.onOtherThreads(), 1u);
    EXPECT_EQ(terms->version.get(), "2026-11-01");
    EXPECT_EQ(terms->terms.get(), "https://vestagon.app/t1");
}

TEST_F(LiveTermsTest, AnUnforcedRefreshWaitsADayAfterASuccessAndNotAfterAFailure) {
    auto terms = make();
    answers = {{500, ""}};
    refresh(*terms, false);
    EXPECT_EQ(fetches, 1);
    EXPECT_FALSE(defaults->objectForKey("terms.live.checkedAt"));
    answers = {{200, R"({"version":"2026-11-01"})"}};
    refresh(*terms, false);
    EXPECT_EQ(fetches, 2);
    rt.advance(86'399);
    refresh(*terms, false);
    rt.advance(1);
    refresh(*terms, false);
    EXPECT_EQ(fetches, 2) << "86,400 s is still fresh";
    answers = {{200, R"({"version":"2026-11-01"})"}};
    refresh(*terms, true);
    EXPECT_EQ(fetches, 3);
    rt.advance(1);
    refresh(*terms, false);
    EXPECT_EQ(fetches, 3);
}

TEST_F(LiveTermsTest, CallersWaitForAFetchUnderWayAndFetchesNeverOverlap) {
    auto terms = make();
    fetchSeconds = 5;
    answers = {{200, R"({"version":"2026-11-01"})"},
               {200, R"({"version":"2026-11-02"})"},
               {200, R"({"version":"2026-11-03"})"}};
    std::vector<platform::Task<void>> callers;
    for (int i = 0; i < 3; ++i)
        callers.push_back(platform::spawn([terms]() -> platform::Async<void> { co_await terms->refresh(true); }));
    rt.runUntilIdle();
    for (int s = 0; s < 30; ++s) rt.advance(1);
    for (auto& c : callers) EXPECT_TRUE(c.isFinished());
    EXPECT_EQ(fetches, 3) << "each forced caller fetched once";
    EXPECT_EQ(mostConcurrent, 1);
    EXPECT_EQ(terms->version.get(), "2026-11-03");
}

TEST_F(LiveTermsTest, TheAgreementCountsOnlyForTheCurrentVersionExactly) {
    auto terms = make();
    EXPECT_FALSE(terms->hasAgreedToCurrentTerms());
    terms->recordAgreement("2026-10-07.2");
    EXPECT_TRUE(terms->hasAgreedToCurrentTerms());
    EXPECT_GT(defaults->doubleForKey("agreement.at"), 0);
    answers = {{200, R"({"version":"2026-12-01"})"}};
    refresh(*terms, true);
    EXPECT_FALSE(terms->hasAgreedToCurrentTerms());
    terms->recordAgreement("2026-12-01.0");
    EXPECT_FALSE(terms->hasAgreedToCurrentTerms());
}

}  // namespace
