#pragma once
// Small parts the advanced window's pane layouts share: an action that tolerates being empty, the plain
// card that stands in for a group with nothing to list, and a section of head, content and footnote.
#include <functional>
#include <optional>
#include <string>

#include "platform/ui/View.h"

namespace vestagon {

/// Calls `action` when it is set; does nothing otherwise.
std::function<void()> calling(const std::function<void()>& action);
/// A sentence on the group ground, in place of a group's rows: subhead font, soft ink, full width.
platform::ui::View plainCard(const std::string& text);
/// A section: `head` above `content`, and the footnote below when there is one; no spacing between.
platform::ui::View paneSection(platform::ui::View head, platform::ui::View content, std::optional<std::string> foot);

}  // namespace vestagon
