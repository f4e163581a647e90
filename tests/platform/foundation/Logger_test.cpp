#include <gtest/gtest.h>

#include "platform/foundation/Logger.h"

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

}  // namespace
