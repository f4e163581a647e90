#pragma once
// The last onboarding step bound to its session: the camera permission asked at "I'm ready", the demo
// started, cancelled or finished, the main window brought forward when the photo is ready, and the guard
// turned on by "Keep this on". The session and the camera note live in a shared box for one showing of the
// view; leaving the screen ends the demo without calling `done`.
#include <functional>
#include <memory>
#include <optional>

#include "Kestrane/views/onboarding/TryItSession.h"
#include "platform/media/CaptureSession.h"
#include "platform/ui/View.h"

namespace vestagon {

class KestraneStore;

struct TryItView {
    class Box final : public platform::ObservableObject {
    public:
        std::shared_ptr<TryItSession> session;
        platform::Published<bool> cameraRefused{this, false};
    };

    std::function<void()> done;
    std::shared_ptr<KestraneStore> store;
    std::shared_ptr<platform::CaptureDevices> devices;
    /// The program's camera object, shared with the guard.
    std::shared_ptr<CameraCapturing> camera;
    /// Brings the main window forward.
    std::function<void()> openMain;
    std::optional<double> mainScreenVisibleHeight;
    /// None: the session's own live monitor.
    std::shared_ptr<UnlockMonitoring> monitor = nullptr;
    TryItSession::Clock now = [] { return platform::Date::now(); };

    platform::ui::View body(platform::ui::ViewContext& ctx) const;
};

}  // namespace vestagon
