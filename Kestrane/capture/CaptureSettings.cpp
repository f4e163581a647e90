#include "Kestrane/capture/CaptureSettings.h"

#include "Kestrane/capture/CaptureLogger.h"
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

constinit platform::SharedInstance<CaptureSettings> CaptureSettings::instance{
    [] { return std::make_shared<CaptureSettings>(platform::Defaults::standardShared()); }};

bool CaptureSettings::setRecordVideo(bool on) { return assign(recordVideo_, videoKey, on); }

bool CaptureSettings::setIncludeSound(bool on) { return assign(includeSound_, soundKey, on); }

bool CaptureSettings::setAddLocation(bool on) { return assign(addLocation_, locationKey, on); }

bool CaptureSettings::assign(platform::Published<bool>& value, std::string_view key, bool on) {
    const bool before = value.get();
    const auto stored = defaults->objectForKey(key);
    value = on;
    if (defaults->setBool(key, on)) return true;
    // The file keeps what it had; so do the defaults in memory and the switch, or it would look saved and
    // turn back at the next start.
    if (stored)
        (void)defaults->setObject(key, *stored);
    else
        (void)defaults->removeObjectForKey(key);
    value = before;
    captureLogger().error("capture: {} not saved: the settings file could not be written, the switch stays {}",
                          platform::Public(std::string(key)), platform::Public(before ? "on" : "off"));
    return false;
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
    const bool microphone = devices.authorizationStatus(platform::CaptureMedia::audio) ==
                            platform::CaptureAuthorization::authorized;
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
