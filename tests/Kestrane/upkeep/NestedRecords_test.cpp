// Every program reader of stored or reported JSON over the same text nested 20,000 deep: refused as
// unreadable, never a crash, while the same text nested a few levels deep is read.
#include <gtest/gtest.h>

#include <functional>

#include "Kestrane/upkeep/CrashWatcher.h"
#include "Kestrane/upkeep/LastCrash.h"
#include "Kestrane/upkeep/WhatsNewCenter.h"
#include "tests/support/TempDir.h"

namespace vestagon {
namespace {

/// `{<members>,"deep":[[...1...]]}`, the array `levels` deep.
std::string withDeepMember(const std::string& members, int levels) {
    return "{" + members + R"(,"deep":)" + std::string(levels, '[') + "1" + std::string(levels, ']') + "}";
}

TEST(NestedRecordsTest, ARecordNestedTooDeepIsUnreadableWhereverItIsRead) {
    testsupport::TempDir dir;
    auto defaults = platform::Defaults::atPath(dir / "standard.json");
    struct Case {
        const char* name;
        std::string members;
        std::function<bool(const std::string& text)> reads;
    };
    const Case cases[] = {
        {"the seen What's New", R"("version":"1.5","announced":["watched"])",
         [](const std::string& text) { return WhatsNew::Seen::fromJson(text).has_value(); }},
        {"the last crash", R"("date":700000000,"summary":"s")",
         [&](const std::string& text) {
             (void)defaults->setData(LastCrash::key, platform::dataFrom(text));
             return LastCrash::load(*defaults).has_value();
         }},
        {"a crash report's call stack", R"("callStacks":[{"callStackRootFrames":[{"binaryName":"b"}]}])",
         [](const std::string& text) { return !CrashFacts::topFrames(text, 12).empty(); }},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.reads(withDeepMember(c.members, 3))) << c.name;
        EXPECT_FALSE(c.reads(withDeepMember(c.members, 20'000))) << c.name;
    }
}

}  // namespace
}  // namespace vestagon
