#include <gtest/gtest.h>

#include "platform/ui/Symbols.h"

using namespace platform::ui;

TEST(SymbolsTest, EveryNameTheViewsUseIsDrawnAndUnknownNamesShowAPlaceholder) {
    for (const char* name : {"chevron.right",
                             "lock.fill",
                             "checkmark.circle.fill",
                             "exclamationmark.triangle.fill",
                             "camera",
                             "folder",
                             "laptopcomputer.and.iphone",
                             "person.crop.circle",
                             "gearshape",
                             "envelope",
                             "lock",
                             "video",
                             "bell.slash",
                             "doc.text",
                             "iphone",
                             "video.fill",
                             "arrow.up.right",
                             "play.fill",
                             "rectangle.portrait",
                             "building.2.fill",
                             "dot.radiowaves.left.and.right"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(hasSymbol(name));
        EXPECT_FALSE(symbolDrawing(name).parts.empty());
        for (const auto& part : symbolDrawing(name).parts) {
            Rect b = part.path.bounds();
            EXPECT_GE(b.minX(), -0.5);
            EXPECT_LE(b.maxX(), symbolDrawing(name).width + 0.5);
        }
    }
    EXPECT_FALSE(hasSymbol("no.such.symbol"));
    EXPECT_EQ(&symbolDrawing("no.such.symbol"), &symbolDrawing("questionmark.square"));
    EXPECT_EQ(symbolSize("lock.fill", 10).height, 12);
}
