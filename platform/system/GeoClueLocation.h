#pragma once
// The live location services: GeoClue2 on the system bus (the address in $DBUS_SYSTEM_BUS_ADDRESS when
// set). GeoClue's own agent decides whether the program may know the location, so the permission is
// "when in use" wherever the service exists and "restricted" where it does not.
//
// The bus is opened in the background (BusClient::openInBackground) and whether GeoClue runs or can be started
// is asked then, off the main actor: until that answer has come, and without it, the permission is
// "restricted" and no fix starts.
#include <functional>

#include "platform/system/LocationServices.h"

namespace platform {

/// A new set of location services with its own bus connection (tests make one after starting their bus).
/// `ready` runs on the main actor once the bus is open and GeoClue looked for, or the bus found missing.
std::unique_ptr<LocationServices> makeGeoClueLocationServices(std::function<void()> ready = nullptr);

}  // namespace platform
