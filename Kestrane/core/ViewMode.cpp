#include "Kestrane/core/ViewMode.h"

#include <string>

#include "platform/runtime/Runtime.h"

namespace vestagon {

std::string_view text(ViewMode mode) { return mode == ViewMode::simple ? "simple" : "advanced"; }

std::optional<ViewMode> viewModeFrom(std::string_view value) {
    if (value == "simple") return ViewMode::simple;
    if (value == "advanced") return ViewMode::advanced;
    return std::nullopt;
}

std::string_view text(MainPane pane) {
    switch (pane) {
        case MainPane::dashboard: return "dashboard";
        case MainPane::unlocks: return "unlocks";
        case MainPane::watched: return "watched";
        case MainPane::devices: return "devices";
        case MainPane::account: return "account";
        case MainPane::settings: return "settings";
    }
    return "";
}

std::optional<MainPane> mainPaneFrom(std::string_view value) {
    for (MainPane pane : allMainPanes)
        if (text(pane) == value) return pane;
    return std::nullopt;
}

void postMainPane(MainPane pane, platform::NoticeCenter* centre) {
    platform::NoticeCenter& target = centre ? *centre : platform::runtime().notices();
    target.post(mainPaneRequestedNotice, {{"pane", std::string(text(pane))}});
}

std::optional<MainPane> requestedMainPane(const platform::Notice& notice) {
    const auto* pane = notice.get<std::string>("pane");
    if (!pane) return std::nullopt;
    return mainPaneFrom(*pane);
}

}  // namespace vestagon
