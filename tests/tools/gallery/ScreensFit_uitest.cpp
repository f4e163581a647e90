// Every screen of the gallery at its window's size: each control lies in the visible area or inside a scroll
// area that reaches it, so that nothing a person must press sits below the window's edge.
#include <gtest/gtest.h>

#include "platform/host/QtTextMeasurer.h"
#include "platform/ui/ViewGraph.h"
#include "tests/support/OffscreenUi.h"
#include "tools/gallery/AccountScreens.h"
#include "tools/gallery/AdvancedScreens.h"
#include "tools/gallery/DevicesScreens.h"
#include "tools/gallery/ExtrasScreens.h"
#include "tools/gallery/HistoryScreens.h"
#include "tools/gallery/OnboardingScreens.h"
#include "tools/gallery/SettingsScreens.h"
#include "tools/gallery/VaultScreens.h"

namespace {

using namespace platform::ui;

bool isControl(NodeKind kind) {
    switch (kind) {
        case NodeKind::button:
        case NodeKind::toggle:
        case NodeKind::picker:
        case NodeKind::textField:
        case NodeKind::datePicker:
        case NodeKind::menu: return true;
        default: return false;
    }
}

bool inside(const Rect& inner, const Rect& outer) {
    constexpr double slack = 0.5;  // rounding of text measures
    return inner.x >= outer.x - slack && inner.y >= outer.y - slack && inner.maxX() <= outer.maxX() + slack &&
           inner.y + inner.height <= outer.y + outer.height + slack;
}

std::string titleOf(const Node& n) {
    auto text = n.semantics.accessibilityLabel.value_or(n.joinedText());
    return text.empty() ? n.identity : text;
}

/// The controls of the tree that lie outside `reachable`: the window, or the content of the scroll area
/// they are in (which scrolls to every part of it, once the scroll area itself is in view).
void collectUnreachable(const Node& n, const Rect& reachable, std::vector<std::string>& out) {
    switch (n.kind) {
        case NodeKind::hidden: return;
        case NodeKind::fits:
            if (const Node* variant = n.shownVariant()) collectUnreachable(*variant, reachable, out);
            return;
        case NodeKind::scroll:
            if (!inside(n.frame, reachable)) {
                out.push_back("a scroll area at y " + std::to_string(n.frame.y) + " of height " +
                              std::to_string(n.frame.height));
                return;
            }
            collectUnreachable(*n.children[0], n.children[0]->frame, out);
            return;
        default: break;
    }
    if (isControl(n.kind) && n.frame.width > 0 && n.frame.height > 0 && !inside(n.frame, reachable)) {
        out.push_back("\"" + titleOf(n) + "\" at y " + std::to_string(n.frame.y) + " to " +
                      std::to_string(n.frame.y + n.frame.height));
        return;
    }
    for (const auto& c : n.children) collectUnreachable(*c, reachable, out);
}

class ScreensFit : public ::testing::Test {
protected:
    void SetUp() override { testsupport::ensureOffscreenUi(); }
};

TEST_F(ScreensFit, EveryControlOfEveryScreenIsInViewOrInAScrollAreaThatReachesIt) {
    std::vector<gallery::Section> screens = gallery::accountScreens();
    for (auto list :
         {gallery::extrasScreens(), gallery::vaultScreens(), gallery::advancedScreens(), gallery::devicesScreens(),
          gallery::historyScreens(), gallery::onboardingScreens(), gallery::settingsScreens()})
        for (auto& s : list) screens.push_back(std::move(s));
    ASSERT_GT(screens.size(), 50u);
    for (const auto& s : screens) {
        ViewGraph graph(s.content);
        graph.setMeasurer(std::make_shared<platform::host::QtTextMeasurer>());
        const Node& root = graph.root();
        std::vector<std::string> unreachable;
        collectUnreachable(root, root.frame, unreachable);
        EXPECT_TRUE(unreachable.empty()) << s.name << " (" << root.frame.width << " x " << root.frame.height
                                         << "): out of reach: " << ::testing::PrintToString(unreachable);
    }
}

}  // namespace
