#pragma once
// Scripted location services for unit tests on virtual time: the permission, what each location request
// answers and when, the geocoder's placemarks, and a record of what was asked.
#include <deque>
#include <memory>
#include <set>
#include <vector>

#include "platform/system/LocationServices.h"

namespace testsupport {

class FakeLocationServices final : public platform::LocationServices {
public:
    struct Answer {
        enum class Kind { readings, failure, silent } kind = Kind::silent;
        std::vector<platform::LocationReading> readings;
        double delay = 0.5;
    };
    platform::LocationAuthorization status = platform::LocationAuthorization::authorizedWhenInUse;
    std::deque<Answer> answers;  // one per request; silent when empty
    std::vector<platform::Placemark> placemarks;
    double geocodeDelay = 0.1;
    bool geocodeNever = false;

    int managersMade = 0;
    int locationRequests = 0;
    int stops = 0;
    int permissionPrompts = 0;
    int geocodeCancels = 0;

    /// The owner answers the permission prompt: every manager there is is told, as the platform does.
    void decide(platform::LocationAuthorization decided);

    std::unique_ptr<platform::LocationManager> makeManager() override;
    std::unique_ptr<platform::Geocoder> makeGeocoder() override;

    class Manager;
    std::set<Manager*> managers;  // alive now
};

}  // namespace testsupport
