#pragma once
// Where the computer is: location managers that deliver one reading, and reverse geocoding. Main actor
// only; every callback arrives on the main actor.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

/// The program's permission to use the location. The numbers are the platform's.
enum class LocationAuthorization {
    notDetermined = 0,
    restricted = 1,
    denied = 2,
    authorizedAlways = 3,
    authorizedWhenInUse = 4,
};

struct LocationReading {
    double latitude = 0;            // degrees
    double longitude = 0;           // degrees
    double horizontalAccuracy = 0;  // metres; negative when not known
};

struct Placemark {
    std::optional<std::string> subLocality;
    std::optional<std::string> locality;
};

class LocationManager {
public:
    struct Delegate {
        std::function<void(std::vector<LocationReading>)> didUpdateLocations;
        std::function<void(int errorCode)> didFail;
        std::function<void(LocationAuthorization)> didChangeAuthorization;
    };

    virtual ~LocationManager() = default;
    virtual void setDelegate(Delegate delegate) = 0;
    virtual LocationAuthorization authorizationStatus() = 0;
    virtual void setDesiredAccuracy(double metres) = 0;
    /// Asks for one reading: didUpdateLocations or didFail follows (or nothing, if the service stays silent).
    virtual void requestLocation() = 0;
    virtual void stopUpdatingLocation() = 0;
    /// Asks the owner for permission while the question is open; the answer comes as an authorisation change.
    virtual void requestWhenInUseAuthorization() = 0;
};

class Geocoder {
public:
    virtual ~Geocoder() = default;
    /// Answers with the placemarks found (none when nothing is known or the lookup failed).
    virtual void reverseGeocode(LocationReading reading, std::function<void(std::vector<Placemark>)> done) = 0;
    virtual void cancelGeocode() = 0;
};

class LocationServices {
public:
    virtual ~LocationServices() = default;
    virtual std::unique_ptr<LocationManager> makeManager() = 0;
    virtual std::unique_ptr<Geocoder> makeGeocoder() = 0;
};

/// GeoClue2 on the system bus. Linux has no reverse geocoding: its geocoder finds nothing.
LocationServices& liveLocationServices();

}  // namespace platform
