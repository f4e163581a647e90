#include <gtest/gtest.h>

#include "platform/host/Animator.h"
#include "platform/ui/Inspector.h"
#include "platform/ui/ViewGraph.h"

using namespace platform::ui;
using platform::host::Animator;

namespace {

TEST(AnimatorTest, ChangesUnderAnAnimationMoveFromOldToNew) {
    bool on = false;
    ViewGraph graph([&] {
        return VStack({ZStack(on ? Alignment::trailing : Alignment::leading,
                              {Rectangle().frame(40, 20), Circle().frame(20, 20).accessibilityLabel("knob")})
                           .animation(Animation::easeInOut(0.2)),
                       Circle()
                           .frame(9, 9)
                           .scaleEffect(on ? 2.6 : 1)
                           .opacity(on ? 0 : 1)
                           .accessibilityLabel("ring")
                           .animation(Animation::linear(1.6).repeatForever(false)),
                       Text(on ? "on" : "off").accessibilityLabel("plain")});
    });
    Inspector ui(graph);
    Animator animator;
    animator.update(graph.root(), 100);
    EXPECT_FALSE(animator.active(100));

    on = true;
    graph.setNeedsRender();
    animator.update(graph.root(), 100);
    const Node* knob = ui.byAccessibilityLabel("knob");
    auto start = animator.valuesFor(*knob, 100);
    ASSERT_TRUE(start);
    EXPECT_DOUBLE_EQ(start->dx, -20);  // drawn where it was
    EXPECT_NEAR(animator.valuesFor(*knob, 100.1)->dx, -10, 1e-9);

    const Node* ring = ui.find([](const Node& n) { return n.kind == NodeKind::opacity; });
    EXPECT_NEAR(*animator.valuesFor(*ring, 100.8)->opacity, 0.5, 1e-9);
    EXPECT_NEAR(*animator.valuesFor(*ring, 101.6 + 0.4)->opacity, 0.75, 1e-9);   // started over
    EXPECT_FALSE(animator.valuesFor(*ui.byAccessibilityLabel("plain"), 100.1));  // no animation: at once

    // The slide ends; the repeating pulse goes on until its view changes again or goes.
    EXPECT_TRUE(animator.active(100.3));
    EXPECT_FALSE(animator.valuesFor(*knob, 100.3));
    EXPECT_TRUE(animator.valuesFor(*ring, 100.3));
}

}  // namespace
