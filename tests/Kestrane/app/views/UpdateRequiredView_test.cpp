// The update-required window's content as a tree: its texts, and Return pressing its one button.
#include <gtest/gtest.h>

#include "Kestrane/app/views/UpdateRequiredView.h"
#include "platform/ui/Inspector.h"
#include "tests/support/VirtualTime.h"

namespace vestagon {
namespace {

using namespace platform::ui;

class UpdateRequiredViewTest : public testsupport::VirtualTimeTest {};

TEST_F(UpdateRequiredViewTest, SaysWhyAndReturnPressesUpdate) {
    int updates = 0;
    ViewGraph graph{[&] { return View(UpdateRequiredView{.update = [&] { ++updates; }}); }};
    Inspector ui{graph};
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{"Update Vestagon",
                                                    "This version has a problem that's fixed in the latest one. "
                                                    "Update to keep Vestagon working.",
                                                    "Update Vestagon"}));
    EXPECT_EQ(graph.root().frame.size().width, 420);
    EXPECT_TRUE(ui.pressShortcut("return"));
    EXPECT_EQ(updates, 1);
    EXPECT_TRUE(ui.press("Update Vestagon"));
    EXPECT_EQ(updates, 2);
}

}  // namespace
}  // namespace vestagon
