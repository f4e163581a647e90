#pragma once
// Shared by the widget's tests: instants in UTC, and a status layout rendered the way the host draws it
// (a family's content size, a rendering mode, links recorded instead of opened).
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "KestraneWidgets/StatusLayout.h"
#include "platform/foundation/Date.h"
#include "platform/ui/Inspector.h"
#include "platform/ui/ViewGraph.h"
#include "platform/widgets/WidgetEnvironment.h"

namespace widgettest {

inline platform::Date utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return platform::Date::fromSince1970(static_cast<double>(timegm(&t)));
}

/// A layout drawn at its family's content size (the host's size less its margins), or at `height`.
struct Drawn {
    std::vector<std::string> opened;
    std::unique_ptr<platform::ui::ViewGraph> graph;
    std::unique_ptr<platform::ui::Inspector> ui;

    Drawn(const vestagon::StatusLayout& layout,
          platform::widgets::WidgetRenderingMode mode = platform::widgets::WidgetRenderingMode::fullColor,
          std::optional<double> height = std::nullopt) {
        graph = std::make_unique<platform::ui::ViewGraph>([layout] { return platform::ui::View(layout); });
        platform::ui::Environment env;
        env.set<platform::widgets::WidgetFamilyKey>(layout.family);
        env.set<platform::widgets::WidgetRenderingModeKey>(mode);
        env.openURL = [this](const std::string& url) { opened.push_back(url); };
        graph->setBaseEnvironment(env);
        auto size = platform::widgets::displaySize(layout.family);
        double margin = 2 * platform::widgets::contentMargin;
        graph->setProposedSize({size.width - margin, height ? *height : size.height - margin});
        ui = std::make_unique<platform::ui::Inspector>(*graph);
    }
    platform::ui::Inspector& operator*() { return *ui; }
    platform::ui::Inspector* operator->() { return ui.get(); }
};

}  // namespace widgettest
