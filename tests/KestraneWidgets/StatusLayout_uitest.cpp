// The status layout measured with the real fonts, in the brand typeface and in the system's fallback: every
// text of the medium widget shows whole in its frame, inside the widget, with the longest day words.
#include <gtest/gtest.h>

#include "KestraneWidgets/StatusLayout.h"
#include "platform/host/QtTextMeasurer.h"
#include "platform/ui/FontCatalog.h"
#include "shared/TextLocale.h"
#include "tests/KestraneWidgets/WidgetTestSupport.h"
#include "tests/support/OffscreenUi.h"
#include "tests/support/VirtualTime.h"

namespace {

using namespace platform::ui;
using platform::widgets::WidgetFamily;
using vestagon::StatusLayout;
using widgettest::Drawn;
using widgettest::utc;

class StatusLayoutFitTest : public testsupport::VirtualTimeTest {
protected:
    void SetUp() override { testsupport::ensureOffscreenUi(); }

    /// The texts of `layout` drawn with the real fonts that are cut, or lie outside the widget's content.
    static std::vector<std::string> misfits(const StatusLayout& layout) {
        Drawn drawn(layout);
        drawn.graph->setMeasurer(std::make_shared<platform::host::QtTextMeasurer>());
        const Node& root = drawn->root();
        std::vector<std::string> out;
        // Every shown node is looked at: none is "found".
        (void)drawn->find([&](const Node& n) {
            if (n.kind != NodeKind::text || n.as<TextData>().text.empty()) return false;
            const auto& d = n.as<TextData>();
            auto lines = platform::host::layOutText(d, n.frame.width + 0.5, d.drawScale);
            if (lines.cut || lines.height > n.frame.height + 0.5) out.push_back(d.text + " (cut)");
            if (n.frame.x < root.frame.x - 0.5 || n.frame.maxX() > root.frame.maxX() + 0.5 ||
                n.frame.y < root.frame.y - 0.5 || n.frame.y + n.frame.height > root.frame.y + root.frame.height + 0.5)
                out.push_back(d.text + " (outside)");
            return false;
        });
        return out;
    }
};

TEST_F(StatusLayoutFitTest, EveryTextOfTheMediumWidgetShowsWholeInBothTypefaces) {
    vestagon::ScopedTextLocale pin{"en_US", "America/New_York"};
    const platform::Date now = utc(2026, 5, 14, 21, 0);
    struct Case {
        const char* name;
        platform::Date last;
        int count;
    };
    const Case cases[] = {
        {"today, in the afternoon", utc(2026, 5, 14, 20, 34), 1},
        {"yesterday, before midnight", utc(2026, 5, 14, 3, 58), 12},
        {"an earlier day", utc(2026, 5, 1, 16, 44), 128},
    };
    auto catalog = platform::ui::FontCatalog::instance.pointer();
    for (bool brand : {true, false}) {
        if (brand && !catalog->has("PlusJakartaSans-Bold")) continue;  // not installed (scripts/install-fonts)
        // Without the brand's faces in the catalogue every text takes the system's sans-serif.
        platform::ui::FontCatalog::instance.set(brand ? catalog : std::make_shared<platform::ui::FontCatalog>());
        for (const auto& c : cases) {
            vestagon::WidgetStatus status;
            status.isOn = true;
            status.since = utc(2026, 5, 13, 8);
            status.othersCount = c.count;
            status.recent = {c.last};
            StatusLayout layout{WidgetFamily::systemMedium, status, now, false};
            EXPECT_EQ(misfits(layout), std::vector<std::string>{})
                << c.name << (brand ? ", brand typeface" : ", fallback typeface");
        }
    }
    platform::ui::FontCatalog::instance.set(catalog);
}

}  // namespace
