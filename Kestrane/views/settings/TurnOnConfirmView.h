#pragma once
// What a widget or a "turn-on" link shows before the guard goes on: what turning on means, "Turn on
// Vestagon" (Return) and "Cancel" (Escape). The view decides nothing: its buttons run the window's actions.
// The sentence follows the video switch while the window is open. Main actor.
#include <functional>
#include <string>

#include "Kestrane/capture/CaptureSettings.h"
#include "platform/ui/View.h"

namespace vestagon {

struct TurnOnConfirmView {
    std::function<void()> turnOn;
    std::function<void()> cancel;
    /// The program's capture settings, whose video switch the sentence follows.
    CaptureSettings* capture = nullptr;

    static std::string sentence(bool recordVideo);
    platform::ui::View body(platform::ui::ViewContext& ctx) const;
};

}  // namespace vestagon
