#include "tests/support/FakeLocationServices.h"

#include "Kestrane/capture/CaptureClock.h"

namespace testsupport {

using vestagon::captureclock::after;

class FakeLocationServices::Manager final : public platform::LocationManager {
public:
    explicit Manager(FakeLocationServices& owner) : owner_(owner) { owner_.managers.insert(this); }
    ~Manager() override { owner_.managers.erase(this); }

    void setDelegate(Delegate delegate) override { delegate_ = std::move(delegate); }
    platform::LocationAuthorization authorizationStatus() override { return owner_.status; }
    void setDesiredAccuracy(double) override {}
    void requestLocation() override {
        ++owner_.locationRequests;
        Answer answer;
        if (!owner_.answers.empty()) {
            answer = owner_.answers.front();
            owner_.answers.pop_front();
        }
        if (answer.kind == Answer::Kind::silent) return;
        after(answer.delay, [alive = std::weak_ptr<bool>(alive_), this, answer] {
            if (alive.expired()) return;
            if (answer.kind == Answer::Kind::readings && delegate_.didUpdateLocations)
                delegate_.didUpdateLocations(answer.readings);
            if (answer.kind == Answer::Kind::failure && delegate_.didFail) delegate_.didFail(1);
        });
    }
    void stopUpdatingLocation() override { ++owner_.stops; }
    void requestWhenInUseAuthorization() override { ++owner_.permissionPrompts; }
    void tellDecided(platform::LocationAuthorization status) {
        if (delegate_.didChangeAuthorization) delegate_.didChangeAuthorization(status);
    }

private:
    FakeLocationServices& owner_;
    Delegate delegate_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

namespace {

class FakeGeocoder final : public platform::Geocoder {
public:
    explicit FakeGeocoder(FakeLocationServices& owner) : owner_(owner) {}
    void reverseGeocode(platform::LocationReading,
                        std::function<void(std::vector<platform::Placemark>)> done) override {
        if (owner_.geocodeNever) return;
        after(owner_.geocodeDelay, [done = std::move(done), placemarks = owner_.placemarks] { done(placemarks); });
    }
    void cancelGeocode() override { ++owner_.geocodeCancels; }

private:
    FakeLocationServices& owner_;
};

}  // namespace

void FakeLocationServices::decide(platform::LocationAuthorization decided) {
    status = decided;
    auto all = managers;
    for (auto* m : all)
        if (managers.count(m)) m->tellDecided(decided);
}

std::unique_ptr<platform::LocationManager> FakeLocationServices::makeManager() {
    ++managersMade;
    return std::make_unique<Manager>(*this);
}

std::unique_ptr<platform::Geocoder> FakeLocationServices::makeGeocoder() {
    return std::make_unique<FakeGeocoder>(*this);
}

}  // namespace testsupport
