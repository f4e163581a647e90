#pragma once
// The detail of one recorded unlock: its photo or a note that there is none, the clip, the lines on when it
// happened, what was opened, where the computer was and what became of the web-vault copy.
#include <optional>
#include <string>

#include "Kestrane/capture/UnlockLocation.h"
#include "platform/foundation/Date.h"
#include "platform/ui/Bitmap.h"

namespace vestagon {

struct EventDetailLayout {
    /// What to show; every line is there exactly when its field is filled.
    struct State {
        /// The unlock's photo; none when there is none or it is unreadable.
        std::optional<platform::ui::Bitmap> image = std::nullopt;
        /// A sentence about the photo (missing, dark), shown over the photo or in its place.
        std::optional<std::string> problem = std::nullopt;
        platform::Date date = {};
        std::optional<std::string> opened = std::nullopt;
        std::optional<std::string> openedTimes = std::nullopt;
        std::optional<std::string> alsoOpened = std::nullopt;
        /// Set off by an opening rather than by an unlock of the computer.
        bool isOpening = false;
        std::optional<UnlockLocation> location = std::nullopt;
        std::optional<std::string> vaultLine = std::nullopt;
        bool showsClip = false;
    };
};

}  // namespace vestagon
