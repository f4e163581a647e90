#include <gtest/gtest.h>

#include <cerrno>

#include "platform/foundation/ErrnoText.h"
#include "platform/foundation/Logger.h"
#include "tests/support/TempDir.h"

using namespace platform;

namespace {

TEST(Logger, RedactsPrivateArguments) {
    ScopedLogCapture capture;
    Logger log("state");
    std::string path = "/home/owner/.local/share/Vestagon/state.json";
    std::filesystem::path photo = "photos/A.jpg";
    UUID id;

    log.notice("state: {} unlocks read", 3);
    log.error("state: {} not saved", path);
    log.notice("start: {}, backstop {}", Public(std::string("owner")), false);
    log.info("ratio {} of {}", 0.25, Private(7));
    log.fault("photo {} for {} kept", photo, id);
    log.debug("{{literal}} {} {}", Public(photo), "text");
    log.notice("too few: {} {}", 1);

    auto records = capture.records();
    ASSERT_EQ(records.size(), 7u);
    const std::pair<LogLevel, const char*> expected[] = {
        {LogLevel::notice, "state: 3 unlocks read"},
        {LogLevel::error, "state: <private> not saved"},
        {LogLevel::notice, "start: owner, backstop false"},
        {LogLevel::info, "ratio 0.25 of <private>"},
        {LogLevel::fault, "photo <private> for <private> kept"},
        {LogLevel::debug, "{literal} photos/A.jpg <private>"},
        {LogLevel::notice, "too few: 1 {}"},
    };
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].level, expected[i].first) << i;
        EXPECT_EQ(records[i].message, expected[i].second);
        EXPECT_EQ(records[i].category, "state");
        EXPECT_EQ(records[i].subsystem, "com.quorix.vestagon");
    }
    EXPECT_FALSE(capture.contains("/home/owner"));
}

TEST(Logger, CaptureRestoresTheSinkBeforeIt) {
    ScopedLogCapture outer;
    {
        ScopedLogCapture inner;
        Logger("watch").notice("inner");
        EXPECT_EQ(inner.messages("watch"), std::vector<std::string>{"inner"});
    }
    Logger("watch").notice("outer");
    Logger("capture").notice("other");
    EXPECT_EQ(outer.messages("watch"), std::vector<std::string>{"outer"});
    EXPECT_EQ(outer.messages().size(), 2u);
}

TEST(Logger, TheDevelopersSwitchShowsPrivateArgumentsOnlyWhenItIsOne) {
    struct Case {
        const char* name;
        const char* value;  // none: unset
        const char* logged;
    };
    const Case cases[] = {
        {"unset", nullptr, "state: <private> not saved, 2 tries"},
        {"on", "1", "state: /home/owner/state.json not saved, 2 tries"},
        {"off", "0", "state: <private> not saved, 2 tries"},
        {"anything else", "yes", "state: <private> not saved, 2 tries"},
    };
    for (const auto& c : cases) {
        testsupport::ScopedEnv variable("VESTAGON_LOG_PRIVATE", c.value ? c.value : "");
        if (!c.value) unsetenv("VESTAGON_LOG_PRIVATE");
        ScopedLogCapture capture;
        Logger("state").error("state: {} not saved, {} tries", std::string("/home/owner/state.json"), 2);
        EXPECT_EQ(capture.messages(), std::vector<std::string>{c.logged}) << c.name;
    }
}

TEST(Logger, AnErrorNumberIsWrittenWithItsText) {
    EXPECT_EQ(errnoText(EACCES), "13 (Permission denied)");
    EXPECT_EQ(errnoText(ENOSPC), "28 (No space left on device)");
    EXPECT_EQ(errnoText(99999), "99999 (Unknown error 99999)");
}

}  // namespace
