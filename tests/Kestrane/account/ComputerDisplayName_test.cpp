// The display name: the cleaning, the fallbacks and what is stored.
#include "Kestrane/account/ComputerDisplayName.h"

#include <gtest/gtest.h>

#include "platform/system/ComputerName.h"
#include "tests/support/TempDir.h"

namespace {

using namespace vestagon;

TEST(ComputerDisplayNameTest, CleaningRemovesControlAndFormatCharactersTrimsAndKeepsFortyCharacters) {
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    };
    const std::string fifty(50, 'a');
    const std::string flag = "\U0001F1E9\U0001F1EA";  // one character of two scalars
    const Case cases[] = {
        {"a line break in the middle", "Office\nMac", "OfficeMac"},
        {"zero-width and direction marks", "\u200BMy\u200E Mac\u202E", "My Mac"},
        {"spaces around", "  \t Mac Pro \n", "Mac Pro"},
        {"fifty letters", fifty, std::string(40, 'a')},
        {"an emoji counts once", flag + std::string(45, 'b'), flag + std::string(39, 'b')},
        {"a cut just after a space keeps it", std::string(39, 'c') + " d", std::string(39, 'c') + " "},
        {"only blanks", " \t\n ", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(cleanComputerName(c.in), c.out) << c.name;
}

TEST(ComputerDisplayNameTest, TheChosenNameTheComputerNameAndMac) {
    testsupport::TempDir dir;
    auto defaults = platform::Defaults::atPath(dir / "d.json");
    std::optional<std::string> system = "   ";
    platform::ScopedComputerName source([&] { return system; });

    EXPECT_EQ(computerName(), "Mac");
    EXPECT_EQ(computerDisplayName(*defaults), "Mac");
    system = "Studio\u0007 Mac";
    EXPECT_EQ(computerDisplayName(*defaults), "Studio Mac");
    defaults->setString("device.name", " \t\n");
    EXPECT_EQ(computerDisplayName(*defaults), "Studio Mac");

    setComputerDisplayName("  Studio Mac  ", *defaults);
    EXPECT_FALSE(defaults->objectForKey("device.name")) << "the computer's own name is not stored";
    setComputerDisplayName(std::string(45, 'x'), *defaults);
    EXPECT_EQ(defaults->stringForKey("device.name"), std::string(40, 'x'));
    EXPECT_EQ(computerDisplayName(*defaults), std::string(40, 'x'));
    setComputerDisplayName("", *defaults);
    EXPECT_FALSE(defaults->objectForKey("device.name"));
    system.reset();
    EXPECT_EQ(computerDisplayName(*defaults), "Mac");
}

}  // namespace
