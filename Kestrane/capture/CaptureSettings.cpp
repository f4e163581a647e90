#include "Kestrane/capture/CaptureSettings.h"

#include "platform/media/V4L2CaptureSession.h"

namespace vestagon {

namespace {

bool storedVideoSwitch(const platform::Defaults& defaults) {
    auto stored = defaults.objectForKey(CaptureSettings::videoKey);
    if (stored && stored->is<bool>()) return *stored->get<bool>();
    return true;
}

}  // namespace

CaptureSettings::CaptureSettings(std::shared_ptr<platform::Defaults> store)
    : defaults(std::move(store)),
      recordVideo_(this, storedVideoSwitch(*defaults)),
      includeSound_(this, defaults->boolForKey(soundKey)),
      addLocation_(this, defaults->boolForKey(locationKey)) {}

CaptureSettings& CaptureSettings::shared() {
    static CaptureSettings settings(platform::Defaults::standardShared());
    return settings;
}

void CaptureSettings::setRecordVideo(bool on) {
    recordVideo_ = on;
    defaults->setBool(videoKey, on);
}

void CaptureSettings::setIncludeSound(bool on) {
    includeSound_ = on;
    defaults->setBool(soundKey, on);
}

void CaptureSettings::setAddLocation(bool on) {
    addLocation_ = on;
    defaults->setBool(locationKey, on);
}

std::string CaptureSettings::summary() const {
    if (recordVideo() && addLocation()) return "Video and location";
    if (recordVideo()) return "Video";
    if (addLocation()) return "Location";
    return "Off";
}

ExtrasChoice CaptureSettings::choice(bool microphoneAllowed, bool locationAllowed) const {
    return {recordVideo(), recordVideo() && includeSound() && microphoneAllowed, addLocation() && locationAllowed};
}

ExtrasChoice currentExtrasChoice(CaptureSettings& settings, platform::CaptureDevices& devices,
                                 platform::LocationServices& location) {
    const bool microphone =
        devices.authorizationStatus(platform::CaptureMedia::audio) == platform::CaptureAuthorization::authorized;
    const auto status = location.makeManager()->authorizationStatus();
    const bool place = status == platform::LocationAuthorization::authorizedAlways ||
                       status == platform::LocationAuthorization::authorizedWhenInUse;
    return settings.choice(microphone, place);
}

ExtrasChoice currentExtrasChoice() {
    return currentExtrasChoice(CaptureSettings::shared(), *platform::liveCaptureDevices(),
                               platform::liveLocationServices());
}

}  // namespace vestagon
