#pragma once
// The owner's capture switches (video, sound, location), kept in the user defaults, and the extras each
// unlock records within the permissions the system has granted. Main actor only.
#include <memory>
#include <string>
#include <string_view>

#include "Kestrane/capture/ExtrasChoice.h"
#include "platform/foundation/Defaults.h"
#include "platform/foundation/SharedInstance.h"
#include "platform/media/CaptureSession.h"
#include "platform/runtime/Published.h"
#include "platform/system/LocationServices.h"

namespace vestagon {

class CaptureSettings final : public platform::ObservableObject {
public:
    static constexpr std::string_view videoKey = "capture.video";
    static constexpr std::string_view soundKey = "capture.sound";
    static constexpr std::string_view locationKey = "capture.location";

    /// Reads the switches: video is on unless a Boolean says otherwise; sound and location read as Booleans.
    explicit CaptureSettings(std::shared_ptr<platform::Defaults> defaults);
    /// The one instance over the standard defaults, made on first use.
    static platform::SharedInstance<CaptureSettings> instance;
    static CaptureSettings& shared() { return instance.get(); }

    bool recordVideo() const { return recordVideo_.get(); }
    bool includeSound() const { return includeSound_.get(); }
    bool addLocation() const { return addLocation_.get(); }
    platform::Publisher<bool> recordVideoPublisher() const { return recordVideo_.publisher(); }
    platform::Publisher<bool> includeSoundPublisher() const { return includeSound_.publisher(); }
    platform::Publisher<bool> addLocationPublisher() const { return addLocation_.publisher(); }

    /// Publishes the new value, then writes it to its key (always, even when it did not change). True when
    /// written; when the write fails the switch goes back to what is stored and the failure is logged.
    bool setRecordVideo(bool on);
    bool setIncludeSound(bool on);
    bool setAddLocation(bool on);

    /// The home list's wording: "Video and location", "Video", "Location" or "Off".
    std::string summary() const;
    /// The switches within the permissions: sound needs video and the microphone; location its permission.
    ExtrasChoice choice(bool microphoneAllowed, bool locationAllowed) const;

    const std::shared_ptr<platform::Defaults> defaults;

private:
    bool assign(platform::Published<bool>& value, std::string_view key, bool on);

    platform::Published<bool> recordVideo_;
    platform::Published<bool> includeSound_;
    platform::Published<bool> addLocation_;
};

/// The extras of an unlock starting now, from the shared settings and the permissions as they stand; asks
/// for nothing.
ExtrasChoice currentExtrasChoice();
ExtrasChoice currentExtrasChoice(CaptureSettings& settings, platform::CaptureDevices& devices,
                                 platform::LocationServices& location);

}  // namespace vestagon
