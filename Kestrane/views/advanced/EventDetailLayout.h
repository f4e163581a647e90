#pragma once
// The detail of one recorded unlock: its photo or a note that there is none, the clip, the lines on when it
// happened, what was opened, where the computer was and what became of the web-vault copy.
#include <functional>
#include <optional>
#include <string>

#include "Kestrane/capture/UnlockLocation.h"
#include "platform/foundation/Date.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/View.h"

namespace vestagon {

struct EventDetailLayout {
    /// What to show; every line is there exactly when its field is filled.
    struct State {
        /// The unlock's photo; none when there is none or it is unreadable.
        std::optional<platform::ui::Bitmap> image = std::nullopt;
        /// The photo is still being read: its place is shown empty until it comes.
        bool photoComing = false;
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

    State state;
    std::function<void()> wasMe = nullptr;
    std::function<void()> close = nullptr;
    /// The player of the clip; shown only while `state.showsClip` is set.
    std::optional<platform::ui::View> clip = std::nullopt;

    static constexpr const char* openingClipLabel = "The 5-second video of whoever opened it";
    static constexpr const char* unlockClipLabel = "The 5-second video of whoever unlocked this computer";

    platform::ui::View body() const;
};

/// The date in the complete date style with the time to the second.
std::string detailDate(platform::Date date);

}  // namespace vestagon
