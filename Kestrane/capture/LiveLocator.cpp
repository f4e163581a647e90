#include "Kestrane/capture/LiveLocator.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <cmath>
#include <mutex>
#include <vector>

#include "Kestrane/capture/CaptureClock.h"
#include "platform/system/GeoClueLocation.h"

namespace vestagon {

using platform::Async;
using platform::Future;
using platform::LocationAuthorization;
using platform::LocationReading;

namespace {

bool allowed(LocationAuthorization status) {
    return status == LocationAuthorization::authorizedAlways || status == LocationAuthorization::authorizedWhenInUse;
}

/// Lets exactly one of several racing finishers through.
class Once {
public:
    bool claim() {
        std::lock_guard lock(mutex_);
        if (done_) return false;
        done_ = true;
        return true;
    }

private:
    std::mutex mutex_;
    bool done_ = false;
};

}  // namespace

struct LiveLocator::Core : std::enable_shared_from_this<Core> {
    platform::LocationServices& services;
    std::unique_ptr<platform::LocationManager> manager;
    std::optional<Future<std::optional<LocationReading>>> fix;
    std::optional<Future<bool>> permission;
    std::int64_t generation = 0;

    explicit Core(platform::LocationServices& s) : services(s) {}

    /// A new manager reporting to this locator; it replaces the one before.
    platform::LocationManager& newManager() {
        manager = services.makeManager();
        platform::LocationManager::Delegate delegate;
        auto weak = weak_from_this();
        delegate.didUpdateLocations = [weak](std::vector<LocationReading> readings) {
            if (auto core = weak.lock())
                core->finishFix(readings.empty() ? std::nullopt : std::optional(readings.back()));
        };
        delegate.didFail = [weak](int) {
            if (auto core = weak.lock()) core->finishFix(std::nullopt);
        };
        delegate.didChangeAuthorization = [weak](LocationAuthorization status) {
            if (auto core = weak.lock()) core->authorizationChanged(status);
        };
        manager->setDelegate(std::move(delegate));
        return *manager;
    }

    void finishFix(std::optional<LocationReading> reading) {
        if (!fix) return;
        auto wait = *fix;
        fix.reset();
        if (manager) manager->stopUpdatingLocation();
        wait.resolve(reading);
    }

    void authorizationChanged(LocationAuthorization status) {
        if (status == LocationAuthorization::notDetermined || !permission) return;
        auto wait = *permission;
        permission.reset();
        wait.resolve(allowed(status));
    }

    /// Starts a fix; none when it cannot start (no permission, another fix pending).
    std::optional<Future<std::optional<LocationReading>>> startFix(double seconds) {
        if (!allowed(services.makeManager()->authorizationStatus())) return std::nullopt;
        if (fix) return std::nullopt;
        auto& m = newManager();
        m.setDesiredAccuracy(desiredAccuracy);
        Future<std::optional<LocationReading>> wait;
        fix = wait;
        const auto mine = ++generation;
        m.requestLocation();
        captureclock::after(seconds, [weak = weak_from_this(), mine] {
            auto core = weak.lock();
            if (core && core->generation == mine && core->fix) core->finishFix(std::nullopt);
        });
        return wait;
    }

    static Async<std::optional<UnlockLocation>> fixWithin(std::shared_ptr<Core> self, double seconds) {
        auto started = self->startFix(seconds);
        if (!started) co_return std::nullopt;
        auto reading = co_await *started;
        // A location that cannot be written down is no location.
        if (!reading || !std::isfinite(reading->latitude) || !std::isfinite(reading->longitude)) co_return std::nullopt;
        auto place = co_await placeName(self, *reading);
        co_return UnlockLocation{reading->latitude, reading->longitude, accuracyMetres(reading->horizontalAccuracy),
                                 place};
    }

    static Async<bool> requestPermission(std::shared_ptr<Core> self) {
        auto& m = self->newManager();
        const auto status = m.authorizationStatus();
        if (status != LocationAuthorization::notDetermined) co_return allowed(status);
        if (self->permission) {
            // The owner is being asked already: this caller gets the same answer.
            auto earlier = *self->permission;
            co_return co_await earlier;
        }
        Future<bool> wait;
        self->permission = wait;
        m.requestWhenInUseAuthorization();
        co_return co_await wait;
    }

    static Async<std::optional<std::string>> placeName(std::shared_ptr<Core> self, LocationReading location) {
        std::shared_ptr<platform::Geocoder> geocoder = self->services.makeGeocoder();
        auto once = std::make_shared<Once>();
        Future<std::optional<std::string>> answer;
        auto timer = startPlaceTimer(geocoder, once, answer);
        geocoder->reverseGeocode(location, placemarksHandler(once, answer));
        auto place = co_await answer;
        captureclock::cancel(timer);
        co_return place;
    }

    // Kept out of the coroutine: closures made here live in plain frames.
    static platform::TimerId startPlaceTimer(const std::shared_ptr<platform::Geocoder>& geocoder,
                                             const std::shared_ptr<Once>& once,
                                             Future<std::optional<std::string>> answer) {
        return captureclock::after(placeNameLimit, [geocoder, once, answer]() mutable {
            if (!once->claim()) return;
            geocoder->cancelGeocode();
            answer.resolve(std::nullopt);
        });
    }
    static std::function<void(std::vector<platform::Placemark>)> placemarksHandler(
        const std::shared_ptr<Once>& once, Future<std::optional<std::string>> answer) {
        return [once, answer](std::vector<platform::Placemark> placemarks) mutable {
            if (!once->claim()) return;
            answer.resolve(placemarks.empty() ? std::nullopt : composePlace(placemarks.front()));
        };
    }
};

LiveLocator::LiveLocator() : LiveLocator(platform::liveLocationServices()) {}
LiveLocator::LiveLocator(platform::LocationServices& services) : core_(std::make_shared<Core>(services)) {}
LiveLocator::~LiveLocator() = default;

Async<std::optional<UnlockLocation>> LiveLocator::fixWithin(double seconds) { return Core::fixWithin(core_, seconds); }
Async<bool> LiveLocator::requestPermission() { return Core::requestPermission(core_); }
Async<std::optional<std::string>> LiveLocator::placeName(LocationReading location) {
    return Core::placeName(core_, location);
}

std::optional<std::string> composePlace(const platform::Placemark& placemark) {
    std::vector<icu::UnicodeString> taken;
    for (const auto& part : {placemark.subLocality, placemark.locality}) {
        if (!part) continue;
        icu::UnicodeString text = icu::UnicodeString::fromUTF8(*part);
        text.trim();
        if (text.isEmpty()) continue;
        bool repeated = false;
        for (const auto& t : taken) repeated = repeated || t.caseCompare(text, U_FOLD_CASE_DEFAULT) == 0;
        if (!repeated) taken.push_back(text);
    }
    if (taken.empty()) return std::nullopt;
    icu::UnicodeString joined;
    for (std::size_t i = 0; i < taken.size(); ++i) {
        if (i) joined += icu::UnicodeString::fromUTF8(", ");
        joined += taken[i];
    }
    std::string out;
    joined.toUTF8String(out);
    return cleanPlaceText(out);
}

std::int64_t accuracyMetres(double horizontalAccuracy) {
    // A reading with no usable accuracy keeps its position and claims none (0), as a negative one does.
    if (!std::isfinite(horizontalAccuracy) || horizontalAccuracy < 0) return 0;
    return std::llround(std::min(horizontalAccuracy, 1e15));
}

}  // namespace vestagon
