#pragma once
// The home view's banner for the store's one-sentence notice about its saved state, with "OK" to dismiss it.
#include <functional>
#include <string>

#include "platform/ui/View.h"

namespace vestagon {

struct StateNoticeBanner {
    std::string text;
    /// Clears the store's notice, which removes the banner.
    std::function<void()> dismiss;

    platform::ui::View body() const;
};

}  // namespace vestagon
