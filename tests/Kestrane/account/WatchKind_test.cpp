// The kinds of watched item: the names stored and sent never change, and each reads back as its kind.
#include "Kestrane/account/WatchKind.h"

#include <gtest/gtest.h>

namespace {

using namespace vestagon;

TEST(WatchKindTest, StoredAndWireNamesAreFixedAndReadBack) {
    struct Case {
        WatchKind kind;
        std::string_view stored;
        std::string_view wire;
    };
    const Case cases[] = {
        {WatchKind::file, "file", "watched-file"},
        {WatchKind::folder, "folder", "watched-folder"},
        {WatchKind::tripwire, "tripwire", "tripwire"},
        {WatchKind::app, "app", "watched-app"},
    };
    ASSERT_EQ(std::size(cases), watchKinds.size());
    for (const auto& c : cases) {
        EXPECT_EQ(text(c.kind), c.stored);
        EXPECT_EQ(names(c.kind).wire, c.wire);
        EXPECT_EQ(watchKindStored(c.stored), c.kind) << c.stored;
        EXPECT_EQ(watchKindOnWire(c.wire), c.kind) << c.wire;
    }
    for (std::string_view other : {"", "watched-file ", "Watched-File", "unlock", "lid-closed", "App"}) {
        EXPECT_FALSE(watchKindOnWire(other)) << other;
        EXPECT_FALSE(watchKindStored(other)) << other;
    }
    // The stored and the wire vocabularies are not one another's.
    EXPECT_FALSE(watchKindStored("watched-app"));
    EXPECT_FALSE(watchKindOnWire("app"));
}

TEST(WatchKindTest, AnItemIsNamedOrDescribed) {
    EXPECT_EQ(itemWords(WatchKind::file, "Taxes.pdf"), "'Taxes.pdf'");
    EXPECT_EQ(itemWords(WatchKind::app, "Mail"), "Mail");
    EXPECT_EQ(itemWords(WatchKind::file, ""), "a watched file");
    EXPECT_EQ(itemWords(WatchKind::folder, ""), "a watched folder");
    EXPECT_EQ(itemWords(WatchKind::tripwire, ""), "a tripwire file");
    EXPECT_EQ(itemWords(WatchKind::app, ""), "a watched app");
}

}  // namespace
