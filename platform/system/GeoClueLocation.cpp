#include "platform/system/GeoClueLocation.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QObject>
#include <QVariantMap>

#include <cmath>
#include <functional>
#include <memory>

#include "platform/runtime/Runtime.h"
#include "platform/system/BusConnection.h"

namespace platform {

namespace {

const QString service = QStringLiteral("org.freedesktop.GeoClue2");
const QString managerPath = QStringLiteral("/org/freedesktop/GeoClue2/Manager");
const QString managerInterface = QStringLiteral("org.freedesktop.GeoClue2.Manager");
const BusObject manager{service, managerPath, managerInterface};
const QString clientInterface = QStringLiteral("org.freedesktop.GeoClue2.Client");
const QString locationInterface = QStringLiteral("org.freedesktop.GeoClue2.Location");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString desktopId = QStringLiteral("com.quorix.vestagon");

// GeoClue's accuracy levels: city 4, neighbourhood 5, street 6, exact 8. Street level is about 100 m.
uint accuracyLevelFor(double metres) {
    if (metres <= 10) return 8;
    if (metres <= 300) return 6;
    if (metres <= 1000) return 5;
    return 4;
}

constexpr int errorUnknown = 0;
constexpr int errorDenied = 1;
// A bus call made while the services open waits no longer than this.
constexpr int callTimeoutMs = 2000;

bool haveEventLoop() { return QCoreApplication::instance() != nullptr; }

/// GeoClue runs, or the bus can start it. Blocking calls: off the main actor.
bool serviceThere(const QDBusConnection& bus) {
    if (!busNameOwner(bus, service, callTimeoutMs).empty()) return true;
    const QDBusMessage reply = bus.call(
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListActivatableNames")),
        QDBus::Block, callTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().first().toStringList().contains(service);
}

/// The services' connection, shared with the managers they make: opened in the background, and whether GeoClue
/// is there found out with it, so that no manager waits on the bus.
struct GeoClueLink {
    BusClient client{BusKind::system, "vestagon-location", this};
    LocationAuthorization status = LocationAuthorization::restricted;

    QDBusConnection& bus() { return *client; }
};

}  // namespace

/// Receives GeoClue's signals for one manager (Qt needs a slot for a D-Bus signal).
class GeoClueReceiver : public QObject {
    Q_OBJECT
public:
    std::function<void(const QDBusObjectPath&)> onLocation;

public Q_SLOTS:
    void locationUpdated(const QDBusObjectPath& before, const QDBusObjectPath& now) {
        Q_UNUSED(before);
        if (onLocation) onLocation(now);
    }
};

namespace {

class GeoClueManager final : public LocationManager {
public:
    explicit GeoClueManager(std::shared_ptr<GeoClueLink> link) : link_(std::move(link)) {
        receiver_.onLocation = [this](const QDBusObjectPath& path) { readLocation(path); };
    }
    ~GeoClueManager() override { stopUpdatingLocation(); }

    void setDelegate(Delegate delegate) override { delegate_ = std::move(delegate); }

    LocationAuthorization authorizationStatus() override {
        if (!haveEventLoop() || !bus().isConnected()) return LocationAuthorization::restricted;
        return link_->status;
    }

    void setDesiredAccuracy(double metres) override { accuracyLevel_ = accuracyLevelFor(metres); }

    void requestLocation() override {
        if (!haveEventLoop() || !bus().isConnected()) return fail(errorUnknown);
        if (!clientPath_.isEmpty()) return;  // a reading is already on its way
        auto call = bus().asyncCall(manager.call(QStringLiteral("GetClient")));
        whenAnswered(call, [this](QDBusPendingCallWatcher* w) {
            QDBusPendingReply<QDBusObjectPath> reply = *w;
            if (reply.isError()) return fail(errorDenied);
            startClient(reply.value().path());
        });
    }

    void stopUpdatingLocation() override {
        if (clientPath_.isEmpty()) return;
        bus().disconnect(service, clientPath_, clientInterface, QStringLiteral("LocationUpdated"), &receiver_,
                         SLOT(locationUpdated(QDBusObjectPath, QDBusObjectPath)));
        bus().asyncCall(QDBusMessage::createMethodCall(service, clientPath_, clientInterface, QStringLiteral("Stop")));
        auto remove = manager.call(QStringLiteral("DeleteClient"));
        remove << QVariant::fromValue(QDBusObjectPath(clientPath_));
        bus().asyncCall(remove);
        clientPath_.clear();
        ++generation_;
    }

    void requestWhenInUseAuthorization() override {
        // Nobody is asked on Linux: the status is decided already, so no change is reported.
    }

private:
    template <class F>
    void whenAnswered(const QDBusPendingCall& call, F then) {
        auto* watcher = new QDBusPendingCallWatcher(call, &receiver_);
        const auto generation = generation_;
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &receiver_,
                         [this, then, generation](QDBusPendingCallWatcher* w) {
                             w->deleteLater();
                             if (generation == generation_) then(w);
                         });
    }

    void setClientProperty(const QString& name, const QVariant& value) {
        auto set = QDBusMessage::createMethodCall(service, clientPath_, propertiesInterface, QStringLiteral("Set"));
        set << clientInterface << name << QVariant::fromValue(QDBusVariant(value));
        bus().asyncCall(set);
    }

    void startClient(const QString& path) {
        clientPath_ = path;
        // Messages to one service arrive in order: the properties are set before the start.
        setClientProperty(QStringLiteral("DesktopId"), desktopId);
        setClientProperty(QStringLiteral("RequestedAccuracyLevel"), QVariant::fromValue(accuracyLevel_));
        bus().connect(service, clientPath_, clientInterface, QStringLiteral("LocationUpdated"), &receiver_,
                      SLOT(locationUpdated(QDBusObjectPath, QDBusObjectPath)));
        auto call = bus().asyncCall(
            QDBusMessage::createMethodCall(service, clientPath_, clientInterface, QStringLiteral("Start")));
        whenAnswered(call, [this](QDBusPendingCallWatcher* w) {
            if (QDBusPendingReply<> reply = *w; reply.isError()) {
                stopUpdatingLocation();
                fail(errorDenied);
            }
        });
    }

    void readLocation(const QDBusObjectPath& path) {
        if (clientPath_.isEmpty() || path.path() == QStringLiteral("/")) return;
        auto get = QDBusMessage::createMethodCall(service, path.path(), propertiesInterface, QStringLiteral("GetAll"));
        get << locationInterface;
        whenAnswered(bus().asyncCall(get), [this](QDBusPendingCallWatcher* w) {
            QDBusPendingReply<QVariantMap> reply = *w;
            if (reply.isError()) return fail(errorUnknown);
            const auto values = reply.value();
            LocationReading reading;
            bool okLat = false, okLon = false, okAcc = false;
            reading.latitude = values.value(QStringLiteral("Latitude")).toDouble(&okLat);
            reading.longitude = values.value(QStringLiteral("Longitude")).toDouble(&okLon);
            reading.horizontalAccuracy = values.value(QStringLiteral("Accuracy")).toDouble(&okAcc);
            if (!okLat || !okLon) return fail(errorUnknown);
            if (!okAcc) reading.horizontalAccuracy = -1;
            if (delegate_.didUpdateLocations) delegate_.didUpdateLocations({reading});
        });
    }

    void fail(int code) {
        // Callbacks always come a turn later, as the platform's do.
        const auto generation = generation_;
        runtime().loop().post([this, code, generation, alive = std::weak_ptr<bool>(alive_)] {
            if (alive.expired() || generation != generation_) return;
            if (delegate_.didFail) delegate_.didFail(code);
        });
    }

    QDBusConnection& bus() { return link_->bus(); }

    std::shared_ptr<GeoClueLink> link_;
    GeoClueReceiver receiver_;
    Delegate delegate_;
    QString clientPath_;
    uint accuracyLevel_ = 6;
    std::uint64_t generation_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class NoGeocoder final : public Geocoder {
public:
    void reverseGeocode(LocationReading, std::function<void(std::vector<Placemark>)> done) override {
        runtime().loop().post([done = std::move(done), alive = std::weak_ptr<bool>(alive_)] {
            if (!alive.expired() && done) done({});
        });
    }
    void cancelGeocode() override { alive_ = std::make_shared<bool>(true); }

private:
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class GeoClueServices final : public LocationServices {
public:
    explicit GeoClueServices(std::function<void()> ready = nullptr) : link_(std::make_shared<GeoClueLink>()) {
        if (!haveEventLoop() || !hasRuntime()) return;
        auto there = std::make_shared<bool>(false);
        GeoClueLink* link = link_.get();  // the client's answer comes only while the link lives
        link_->client.openInBackground(
            {}, "location", [there](QDBusConnection& bus) { *there = serviceThere(bus); },
            [link, there, ready = std::move(ready)](bool connected) {
                if (connected && *there) link->status = LocationAuthorization::authorizedWhenInUse;
                if (ready) ready();
            });
    }
    std::unique_ptr<LocationManager> makeManager() override { return std::make_unique<GeoClueManager>(link_); }
    std::unique_ptr<Geocoder> makeGeocoder() override { return std::make_unique<NoGeocoder>(); }

private:
    std::shared_ptr<GeoClueLink> link_;
};

}  // namespace

std::unique_ptr<LocationServices> makeGeoClueLocationServices(std::function<void()> ready) {
    return std::make_unique<GeoClueServices>(std::move(ready));
}

LocationServices& liveLocationServices() {
    static GeoClueServices services;
    return services;
}

}  // namespace platform

#include "GeoClueLocation.moc"
