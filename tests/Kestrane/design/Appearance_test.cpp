#include <gtest/gtest.h>

#include "Kestrane/design/Appearance.h"
#include "platform/ui/Inspector.h"
#include "tests/support/TempDir.h"
#include "tests/support/VirtualTime.h"

using namespace vestagon;
using namespace platform::ui;

namespace {

class AppearanceTest : public testsupport::VirtualTimeTest {
protected:
    testsupport::TempDir dir;
    std::shared_ptr<platform::Defaults> store = platform::Defaults::atPath(dir / "defaults.json");
};

TEST_F(AppearanceTest, StoredChoiceReadsAsOneOfThreeAndSystemOtherwise) {
    EXPECT_EQ(appearanceFrom(std::nullopt), Appearance::system);
    EXPECT_EQ(appearanceFrom("dark"), Appearance::dark);
    EXPECT_EQ(appearanceFrom("Dark"), Appearance::system);
    EXPECT_EQ(appearanceFrom("sepia"), Appearance::system);
    AppearanceSetting setting(store);
    EXPECT_EQ(setting.appearance(), Appearance::system);
    setting.binding().set(Appearance::light);
    EXPECT_EQ(store->stringForKey("appearance"), "light");
}

TEST_F(AppearanceTest, AWindowFollowsTheChoiceWithoutReopening) {
    AppearanceSetting setting(store);
    struct Probe {
        View body(ViewContext& ctx) const {
            return Text(ctx.environment().colorScheme == ColorScheme::dark ? "dark" : "light");
        }
    };
    ViewGraph graph([&] { return View(Probe{}).modifier(AppearanceModifier{&setting}); });
    Environment systemLight;  // the desktop is light
    graph.setBaseEnvironment(systemLight);
    Inspector ui(graph);
    EXPECT_TRUE(ui.hasText("light"));

    store->setString("appearance", "dark");  // written anywhere, for instance by the settings page
    rt.runUntilIdle();
    EXPECT_TRUE(ui.hasText("dark"));

    store->setString("appearance", "system");
    rt.runUntilIdle();
    EXPECT_TRUE(ui.hasText("light"));
}

}  // namespace
