#pragma once
// The first-run introduction as a pure layout: the headline, three numbered rows on what the guard does,
// and the lower block: the privacy note with "Allow camera and start", or, once the camera was refused, the
// camera sentence with "Try again" and a way on without the camera.
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace vestagon {

struct OnboardingIntroLayout {
    struct Row {
        int number = 0;
        std::string text;
    };
    struct State {
        bool cameraDenied = false;
    };
    struct Actions {
        std::function<void()> allowCamera;
        std::function<void()> continueWithoutCamera;
    };

    static constexpr const char* headline = "Second layer security for your computer.";
    static constexpr const char* privacyNote =
        "Linux doesn't let any app see a wrong password typed at the lock screen. Vestagon photographs whoever "
        "unlocks your computer while it's on, and can record a short video. Photos and videos are kept on this "
        "computer, and "
        "leave it only in email alerts and the encrypted web vault, if you turn those on.";
    static constexpr const char* cameraNeeded =
        "Vestagon needs the camera, and your account can't open the camera device. An administrator can add you to "
        "the video group (sudo usermod -aG video YOUR-NAME); log out and in, then try again. Or carry on without "
        "it: unlocks are still kept, with no photo.";
    static const std::vector<Row>& rows();

    State state;
    Actions actions;

    platform::ui::View body() const;
};

}  // namespace vestagon
