#pragma once
// The capture settings page bound to the shared objects: the switches of CaptureSettings, the owner proof
// before any change while the guard is on, and the microphone and location permissions asked for before
// sound or location is turned on. Shown as a sheet by the settings and advanced windows, whose wiring hands it
// the program's settings, store, devices and location services.
#include <memory>

#include "Kestrane/capture/CaptureSettings.h"
#include "Kestrane/views/capture/CaptureSettingsLayout.h"
#include "platform/media/CaptureSession.h"
#include "platform/system/LocationServices.h"
#include "platform/ui/View.h"

namespace vestagon {

class KestraneStore;

struct CaptureSettingsView {
    CaptureSettingsView(CaptureSettings& settings, std::shared_ptr<KestraneStore> store,
                        std::shared_ptr<platform::CaptureDevices> devices, platform::LocationServices& location);

    CaptureSettings* settings;
    std::shared_ptr<KestraneStore> store;
    std::shared_ptr<platform::CaptureDevices> devices;
    platform::LocationServices* location;

    platform::ui::View body(platform::ui::ViewContext& ctx) const;

    static constexpr const char* microphoneOff =
        "Microphone access is off: no sound server (PulseAudio or PipeWire) is running. Start one, then try "
        "again.";
    static constexpr const char* locationOff =
        "Location access is off. Turn on location services (GeoClue) in your desktop's privacy settings, then try "
        "again.";
};

}  // namespace vestagon
