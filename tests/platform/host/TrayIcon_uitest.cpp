// The tray's menu across its rebuilds. A desktop's menu names each entry by an id of its own and sends a click
// to that id, which may come after the program rebuilt the menu: the entry of an item still offered must be
// the same one, bringing the click to what the item says now.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QPointer>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/TrayIcon.h"
#include "tests/support/OffscreenUi.h"

using platform::ui::MenuItem;
using testsupport::drainEvents;

namespace {

class TrayIconTest : public testsupport::OffscreenUiTest {};

QMenu* trayMenu() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QStringLiteral("trayMenu")) return qobject_cast<QMenu*>(widget);
    return nullptr;
}

std::vector<std::string> texts(const QMenu& menu) {
    std::vector<std::string> out;
    for (const QAction* act : menu.actions()) out.push_back(act->isSeparator() ? "—" : act->text().toStdString());
    return out;
}

MenuItem named(MenuItem item, std::string id) {
    item.id = std::move(id);
    return item;
}

TEST_F(TrayIconTest, AnItemChosenOnTheMenuAsReadBeforeARebuildDoesWhatItSaid) {
    struct Shown {
        bool on = false;
        int kept = 0;
        std::optional<std::string> blind;
    } shown;
    std::vector<std::string> chosen;
    auto record = [&chosen](std::string what) { return [&chosen, what] { chosen.push_back(what); }; };
    platform::host::TrayIcon tray;
    tray.setMenu([&] {
        std::vector<MenuItem> items{named(MenuItem::button(shown.on ? "On" : "Off", nullptr), "state")};
        if (shown.blind) items.push_back(named(MenuItem::button("Why: " + *shown.blind, nullptr), "why"));
        items.push_back(shown.on ? MenuItem::button("Turn off…", record("off"))
                                 : MenuItem::button("Turn on", record("on")));
        items.push_back(MenuItem::separator());
        items.push_back(
            named(MenuItem::button(shown.kept ? "Unlocks (" + std::to_string(shown.kept) + ")…" : "Unlocks…",
                                   record("unlocks")),
                  "unlocks"));
        items.push_back(MenuItem::button("Open full window…", record("full")));
        items.push_back(MenuItem::separator());
        items.push_back(named(MenuItem::button(shown.on ? "Quit…" : "Quit", record("quit")), "quit"));
        return items;
    });
    tray.refresh();
    drainEvents();
    QMenu* menu = trayMenu();
    ASSERT_NE(menu, nullptr);
    // The menu as the desktop read it.
    std::map<std::string, QPointer<QAction>> read;
    for (QAction* act : menu->actions()) read[act->text().toStdString()] = act;
    ASSERT_EQ(texts(*menu),
              (std::vector<std::string>{"Off", "Turn on", "—", "Unlocks…", "Open full window…", "—", "Quit"}));

    // An unlock and a turn-on change the menu, a line comes before the items: the clicks come after.
    shown = {.on = true, .kept = 1, .blind = "no camera"};
    tray.refresh();
    drainEvents();
    EXPECT_EQ(texts(*menu), (std::vector<std::string>{"On", "Why: no camera", "Turn off…", "—", "Unlocks (1)…",
                                                      "Open full window…", "—", "Quit…"}));
    struct Case {
        const char* read;
        const char* now;  // none: no longer offered, and a click on it does nothing
        const char* runs;
    };
    for (const auto& c :
         {Case{"Open full window…", "Open full window…", "full"}, Case{"Unlocks…", "Unlocks (1)…", "unlocks"},
          Case{"Quit", "Quit…", "quit"}, Case{"Turn on", nullptr, nullptr}}) {
        SCOPED_TRACE(c.read);
        chosen.clear();
        QPointer<QAction> act = read[c.read];
        if (!c.now) {
            EXPECT_TRUE(act.isNull());
            continue;
        }
        ASSERT_FALSE(act.isNull());
        EXPECT_EQ(act->text().toStdString(), c.now);
        act->trigger();
        EXPECT_EQ(chosen, std::vector<std::string>{c.runs});
    }
}

}  // namespace
