#pragma once
// The capture settings page as a pure layout: the headline, the card of the three switches (video, sound,
// location), a problem line when a permission was refused, and the footnote. A switch shows the value in
// `state`; flipping it only calls its action.
#include <functional>
#include <optional>
#include <string>

#include "platform/ui/View.h"

namespace vestagon {

struct CaptureSettingsLayout {
    struct State {
        bool recordVideo = true;
        bool includeSound = false;
        bool addLocation = false;
        std::optional<std::string> problem;
    };
    struct Actions {
        std::function<void(bool)> setVideo;
        std::function<void(bool)> setSound;
        std::function<void(bool)> setLocation;
    };

    State state;
    Actions actions;

    platform::ui::View body() const;
};

/// The legal warning under the sound switch.
struct SoundWarning {
    static constexpr const char* text =
        "Recording someone's voice without their permission is against the law in some places. Only turn sound "
        "on where it's allowed.";

    platform::ui::View body() const;
};

}  // namespace vestagon
