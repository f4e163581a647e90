#pragma once
// The live location services: GeoClue2 on the system bus (the address in $DBUS_SYSTEM_BUS_ADDRESS when
// set). GeoClue's own agent decides whether the program may know the location, so the permission is
// "when in use" wherever the service exists and "restricted" where it does not.
#include "platform/system/LocationServices.h"

namespace platform {

/// A new set of location services with its own bus connection (tests make one after starting their bus).
std::unique_ptr<LocationServices> makeGeoClueLocationServices();

}  // namespace platform
