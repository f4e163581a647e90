#pragma once
// The try-it screens as a pure layout, one per phase of the demo: the introduction ("I'm ready", "Skip for
// now", the expiry and camera notes), the waiting screen (with "Cancel" while armed) and the result in the
// guarded window's own layout ("Keep this on", "Not now").
#include <functional>
#include <optional>

#include "Kestrane/views/onboarding/TryItSession.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/View.h"

namespace vestagon {

struct TryItLayout {
    struct State {
        TryItDemo::Phase phase;
        bool cameraRefused = false;
        /// The photo decoded; none when there is none or it can't be decoded.
        std::optional<platform::ui::Bitmap> image;
        /// The result's height.
        double height = 752;
        /// No camera is connected (read for a result without a photo).
        bool noCamera = false;
    };
    struct Actions {
        std::function<void()> ready;
        std::function<void()> cancel;
        std::function<void()> finish;
        std::function<void()> keepOn;
    };

    static constexpr const char* headline = "Try it on yourself.";
    static constexpr const char* expiredNote =
        "Nothing was unlocked in 5 minutes, so the demo has stopped. Try again when you're ready.";
    static constexpr const char* cameraNote =
        "Vestagon can't use the camera, so it can't take the photo. Your account may not open the camera device: an "
        "administrator can add you to the video group (sudo usermod -aG video YOUR-NAME), then log out and in. "
        "Or skip for now.";
    static constexpr const char* noPhoto = "No photo: the camera couldn't be used.";
    static constexpr const char* noCameraPhoto = "No photo: no camera was found.";
    static constexpr const char* resultHeadline = "This is what they'd see.";
    static constexpr const char* resultSubtext =
        "Vestagon took this photo the moment your computer was unlocked. Switching it off takes the fingerprint "
        "reader or your "
        "Vestagon PIN and answer, never your login password.";
    static constexpr const char* resultSubtextWithoutPhoto =
        "Vestagon tried to take a photo the moment your computer was unlocked. Switching it off takes the "
        "fingerprint reader or your Vestagon PIN and answer, never your login password.";

    State state;
    Actions actions;

    platform::ui::View body() const;
};

}  // namespace vestagon
