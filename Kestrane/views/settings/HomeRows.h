#pragma once
// The rows of the home list: the tappable setting row, the update row with its one button, the coming-soon
// row and the view-mode block around the view switch. Plain values; each control only calls its closure.
#include <functional>
#include <optional>
#include <string>

#include "Kestrane/upkeep/UpdateWording.h"
#include "platform/ui/View.h"

namespace vestagon {

/// A setting's row: the title, the current value on the right and a chevron; with `highlight` a red dot
/// before the title. The whole face is one button.
struct HomeRow {
    std::string title;
    std::optional<std::string> detail = std::nullopt;
    bool highlight = false;
    std::function<void()> action = nullptr;

    platform::ui::View body() const;
};

/// The update wording with "Install" when the update can be installed, else "Check now".
struct UpdateRow {
    UpdateWording::Row row;
    std::function<void()> install = nullptr;
    std::function<void()> check = nullptr;

    platform::ui::View body() const;
};

/// A row that does nothing yet: the title and "Coming soon".
struct ComingSoonRow {
    std::string title;

    platform::ui::View body() const;
};

/// "View", the view switch and the sentence on the two modes.
struct ViewModeRow {
    bool advanced = true;
    std::function<void(bool advanced)> set = nullptr;

    platform::ui::View body() const;
};

}  // namespace vestagon
