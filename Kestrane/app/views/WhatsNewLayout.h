#pragma once
// What's New: the brand heading, one card per item of the sheet (with a button to the matching setting
// where the item has one) and Done, the window's default button. WhatsNewView is the window's root: it
// records the sheet as seen when it comes on screen and sizes the window to its cards.
#include <functional>

#include "Kestrane/upkeep/WhatsNew.h"
#include "platform/ui/View.h"

namespace vestagon {

struct WhatsNewLayout {
    struct Actions {
        std::function<void(WhatsNew::Place)> go = nullptr;
        std::function<void()> close = nullptr;
    };

    WhatsNew::Sheet sheet;
    Actions actions;

    platform::ui::View body(platform::ui::ViewContext& ctx) const;
};

struct WhatsNewView {
    WhatsNew::Sheet sheet;
    std::function<void(WhatsNew::Place)> go = nullptr;
    std::function<void()> close = nullptr;
    /// Records the sheet when the view comes on screen; none: it is not recorded.
    std::function<void(const WhatsNew::Sheet&)> markShown = nullptr;

    /// min(200 + 128 per item, 680).
    static double height(std::size_t items);

    platform::ui::View body() const;
};

}  // namespace vestagon
