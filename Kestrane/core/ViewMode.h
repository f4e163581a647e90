#pragma once
// Which main window the owner uses (simple or advanced), kept in the user defaults under "ui.viewMode",
// and the advanced window's panes with the notice that asks an open advanced window to show one.
#include <array>
#include <optional>
#include <string_view>

#include "platform/runtime/NoticeCenter.h"

namespace vestagon {

enum class ViewMode { simple, advanced };

inline constexpr char viewModeKey[] = "ui.viewMode";
inline constexpr char viewModeChangedNotice[] = "vestagon.viewModeChanged";

/// "simple" or "advanced".
std::string_view text(ViewMode mode);
/// The mode of a stored text; none for any other text.
std::optional<ViewMode> viewModeFrom(std::string_view text);

enum class MainPane { dashboard, unlocks, watched, devices, account, settings };

inline constexpr std::array<MainPane, 6> allMainPanes = {MainPane::dashboard, MainPane::unlocks, MainPane::watched,
                                                         MainPane::devices,   MainPane::account, MainPane::settings};
inline constexpr char mainPaneRequestedNotice[] = "vestagon.mainPaneRequested";

std::string_view text(MainPane pane);
/// Exact, case-sensitive match of a pane's text.
std::optional<MainPane> mainPaneFrom(std::string_view text);

/// Posts "vestagon.mainPaneRequested" with {"pane": the pane's text} on `centre` (the runtime's by default).
void postMainPane(MainPane pane, platform::NoticeCenter* centre = nullptr);
/// The pane a "vestagon.mainPaneRequested" notice asks for; none without a "pane" text naming one.
std::optional<MainPane> requestedMainPane(const platform::Notice& notice);

}  // namespace vestagon
