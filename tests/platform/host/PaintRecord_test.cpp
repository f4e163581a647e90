#include <gtest/gtest.h>

#include <functional>

#include "platform/host/PaintRecord.h"
#include "platform/host/QtConvert.h"
#include "platform/ui/Inspector.h"
#include "platform/ui/ViewGraph.h"

using namespace platform::ui;
using platform::host::PaintRecord;
using platform::host::toQRect;

namespace {

/// Renders the tree again after `change` and gives the area drawn differently.
QRegion changedBy(ViewGraph& graph, const std::function<void()>& change) {
    PaintRecord before = PaintRecord::of(graph.root());
    change();
    graph.setNeedsRender();
    return PaintRecord::changed(before, PaintRecord::of(graph.root()));
}

QRect frameOf(ViewGraph& graph, const std::string& label) {
    const Node* n = Inspector(graph).byAccessibilityLabel(label);
    if (!n) ADD_FAILURE() << "no view labelled " << label;
    return n ? toQRect(n->frame).toAlignedRect() : QRect();
}

/// The frame and the few points around it that antialiasing may touch.
QRect around(const QRect& frame) { return frame.adjusted(-3, -3, 3, 3); }

TEST(PaintRecordTest, OneChangedTextRepaintsOnlyThatTextsFrame) {
    std::string clock = "12:04";
    ViewGraph graph([&] {
        return VStack(HAlign::leading, 20,
                      {Text(clock).accessibilityLabel("clock"), Text("Guarding since 9:12").accessibilityLabel("since"),
                       RoundedRectangle(6).fill(Color::rgb(0x3366FF)).frame(120, 30).accessibilityLabel("card")})
            .padding(24);
    });
    const QRegion changed = changedBy(graph, [&] { clock = "12:05"; });
    ASSERT_FALSE(changed.isEmpty());
    EXPECT_TRUE(changed.contains(frameOf(graph, "clock")));
    EXPECT_TRUE(around(frameOf(graph, "clock")).contains(changed.boundingRect()));
    EXPECT_FALSE(changed.intersects(frameOf(graph, "since")));
    EXPECT_FALSE(changed.intersects(frameOf(graph, "card")));
}

TEST(PaintRecordTest, AMovedNodeRepaintsItsOldAndNewFrames) {
    double dx = 0;
    ViewGraph graph([&] {
        return VStack(HAlign::leading, 20,
                      {Circle().fill(Color::rgb(0xFF0000)).frame(20, 20).accessibilityLabel("dot").offset(dx, 0),
                       Text("stays").accessibilityLabel("stays")})
            .padding(24);
    });
    const QRect from = frameOf(graph, "dot");
    const QRegion changed = changedBy(graph, [&] { dx = 100; });
    const QRect to = frameOf(graph, "dot");
    ASSERT_NE(from, to);
    EXPECT_TRUE(changed.contains(from));
    EXPECT_TRUE(changed.contains(to));
    EXPECT_FALSE(changed.intersects(QRect(from.right() + 4, from.top(), to.left() - from.right() - 8, from.height())))
        << "the way between is not drawn again";
    EXPECT_FALSE(changed.intersects(frameOf(graph, "stays")));
}

TEST(PaintRecordTest, AnUnchangedRenderRepaintsNothing) {
    int renders = 0;
    Bitmap photo = Bitmap::filled(8, 8, 0x808080);
    ViewGraph graph([&] {
        ++renders;
        return VStack({Text("Dashboard").font(Font::system(20, FontWeight::bold)),
                       Image(photo).frame(40, 40).shadow(Color::black.opacity(0.3), 4, 0, 2),
                       CustomShape([](Rect r) { return Path().addEllipse(r); }).fill(Color::primary).frame(10, 10),
                       Button("Open", [] {}), ProgressView(0.4).frame({.width = 100}), Divider(),
                       ZStack({Rectangle().fill(Color::separator), SystemImage("camera")}).frame(30, 30).opacity(0.8)})
            .padding(16);
    });
    EXPECT_TRUE(changedBy(graph, [] {}).isEmpty());
    EXPECT_EQ(renders, 2);
}

/// Changes that move no frame still show, and only around the view that changed.
TEST(PaintRecordTest, WhatChangesTheDrawingButNotTheFramesIsRepainted) {
    struct Case {
        const char* name;
        std::function<View(bool after)> view;
    };
    const Bitmap grey = Bitmap::filled(4, 4, 0x808080);
    const Bitmap blue = Bitmap::filled(4, 4, 0x0000FF);
    const std::vector<Case> cases = {
        {"fill colour", [](bool after) { return Rectangle().fill(Color::rgb(after ? 0xFF0000 : 0x00FF00)); }},
        {"text colour", [](bool after) { return Text("Armed").foregroundColor(after ? Color::black : Color::white); }},
        {"picture", [&](bool after) { return Image(after ? blue : grey).resizable(); }},
        {"opacity of a group",
         [](bool after) {
             return VStack({Text("a"), Text("b")}).opacity(after ? 0.5 : 1);
         }},
        {"dark scheme of one view",
         [](bool after) {
             return Rectangle()
                 .fill(Color::primary)
                 .preferredColorScheme(after ? ColorScheme::dark : ColorScheme::light);
         }},
        {"disabled button", [](bool after) { return Button("Stop", [] {}).disabled(after); }},
        {"shadow of a changed text",
         [](bool after) { return Text(after ? "on" : "of").shadow(Color::black, 6, 0, 4); }},
        {"turned", [](bool after) { return Rectangle().fill(Color::black).rotationEffect(after ? 45 : 0); }},
        {"order in a stack",
         [](bool after) {
             View a = Rectangle().fill(Color::black).id("a"), b = Circle().fill(Color::white).id("b");
             return ZStack(after ? std::vector<View>{b, a} : std::vector<View>{a, b});
         }},
        {"custom outline",
         [](bool after) {
             return CustomShape([after](Rect r) { return after ? Path().addEllipse(r) : Path().addRect(r); })
                 .fill(Color::black);
         }},
    };
    for (const auto& c : cases) {
        bool after = false;
        ViewGraph graph([&] {
            return VStack(60, {Text("elsewhere").accessibilityLabel("elsewhere"), c.view(after).frame(40, 40)})
                .padding(20);
        });
        const QRegion changed = changedBy(graph, [&] { after = true; });
        EXPECT_FALSE(changed.isEmpty()) << c.name;
        EXPECT_FALSE(changed.intersects(frameOf(graph, "elsewhere"))) << c.name;
    }
}

TEST(PaintRecordTest, ANodeThatComesOrGoesRepaintsItsFrame) {
    bool shown = false;
    ViewGraph graph([&] {
        return VStack(HAlign::leading, 20,
                      {Text("title").accessibilityLabel("title"),
                       when(shown, Rectangle().fill(Color::black).frame(60, 10).accessibilityLabel("bar")), Spacer()})
            .frame(200, 200, Alignment::topLeading);
    });
    const QRegion came = changedBy(graph, [&] { shown = true; });
    const QRect bar = frameOf(graph, "bar");
    EXPECT_TRUE(came.contains(bar));
    EXPECT_FALSE(came.intersects(frameOf(graph, "title")));
    const QRegion went = changedBy(graph, [&] { shown = false; });
    EXPECT_TRUE(went.contains(bar));
}

}  // namespace
