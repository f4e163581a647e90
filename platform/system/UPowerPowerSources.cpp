#include "platform/system/UPowerPowerSources.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QVariantMap>

#include "platform/foundation/Logger.h"
#include "platform/runtime/Runtime.h"
#include "platform/system/BusConnection.h"

namespace platform {

namespace {

const QString service = QStringLiteral("org.freedesktop.UPower");
const QString rootPath = QStringLiteral("/org/freedesktop/UPower");
const QString rootInterface = QStringLiteral("org.freedesktop.UPower");
const BusObject daemon{service, rootPath, rootInterface};
const QString deviceInterface = QStringLiteral("org.freedesktop.UPower.Device");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
constexpr unsigned batteryType = 2;

const Logger& log() {
    static const Logger logger("power");
    return logger;
}

/// GetAll of one interface; none when the call fails.
std::optional<QVariantMap> properties(const QDBusConnection& bus, const QString& path, const QString& interface,
                                      int timeoutMs) {
    QDBusMessage ask = QDBusMessage::createMethodCall(service, path, propertiesInterface, QStringLiteral("GetAll"));
    ask << interface;
    QDBusMessage reply = bus.call(ask, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    return qdbus_cast<QVariantMap>(reply.arguments().first());
}

}  // namespace

UPowerPowerSources::UPowerPowerSources(Options options) : options_(std::move(options)) {}

UPowerPowerSources::~UPowerPowerSources() { *alive_ = false; }

UPowerPowerSources& UPowerPowerSources::shared() { return processBackend<UPowerPowerSources>(); }

void UPowerPowerSources::start() {
    if (tried_) return;
    tried_ = true;
    bus_.openInBackground(options_.busAddress, "power", nullptr, [this](bool connected) {
        if (!connected) {
            settled_ = true;
            return;
        }
        bus_->connect(service, rootPath, propertiesInterface, QStringLiteral("PropertiesChanged"), this,
                      SLOT(onSignal()));
        bus_->connect(service, rootPath, rootInterface, QStringLiteral("DeviceAdded"), this, SLOT(onSignal()));
        bus_->connect(service, rootPath, rootInterface, QStringLiteral("DeviceRemoved"), this, SLOT(onSignal()));
        ownerWatch_ = new QDBusServiceWatcher(service, *bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(ownerWatch_, &QDBusServiceWatcher::serviceOwnerChanged, this, &UPowerPowerSources::onSignal);
        started_ = true;
        refresh();
    });
}

std::optional<bool> UPowerPowerSources::lidClosedState() const {
    if (!cache_.reachable || !cache_.lidPresent) return std::nullopt;
    return cache_.lidClosed;
}

void UPowerPowerSources::onSignal() { refresh(); }

void UPowerPowerSources::refresh() {
    if (!started_) return;
    if (reading_) {
        again_ = true;  // one more read once this one is back, so the last change is never missed
        return;
    }
    reading_ = true;
    auto& rt = runtime();
    rt.loop().beginExternal();
    rt.workers().submit([bus = *bus_, timeout = options_.callTimeoutMs, alive = alive_, this, &rt] {
        Reading reading = read(bus, timeout);
        rt.loop().finishExternal([alive, this, reading] {
            if (*alive) finished(reading);
        });
    });
}

void UPowerPowerSources::finished(const Reading& reading) {
    reading_ = false;
    bool firstRead = !settled_;
    settled_ = true;
    bool differs = !(reading == cache_);
    if (differs) {
        if (reading.reachable != cache_.reachable)
            log().notice("power: the power daemon {}", Public(reading.reachable ? "answers" : "doesn't answer"));
        cache_ = reading;
    }
    if (again_) {
        again_ = false;
        refresh();
    }
    if (differs || firstRead) changes_.send(Unit{});
}

UPowerPowerSources::Reading UPowerPowerSources::read(const QDBusConnection& bus, int timeoutMs) {
    Reading reading;
    auto root = properties(bus, rootPath, rootInterface, timeoutMs);
    if (!root) return reading;
    reading.reachable = true;
    reading.onBattery = root->value(QStringLiteral("OnBattery")).toBool();
    reading.lidPresent = root->value(QStringLiteral("LidIsPresent")).toBool();
    reading.lidClosed = root->value(QStringLiteral("LidIsClosed")).toBool();

    QDBusMessage ask = daemon.call(QStringLiteral("EnumerateDevices"));
    QDBusMessage reply = bus.call(ask, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return reading;
    const auto paths = qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().first());
    for (const auto& path : paths) {
        auto device = properties(bus, path.path(), deviceInterface, timeoutMs);
        if (!device) continue;
        if (device->value(QStringLiteral("Type")).toUInt() == batteryType &&
            device->value(QStringLiteral("PowerSupply")).toBool()) {
            reading.battery = true;
            break;
        }
    }
    return reading;
}

}  // namespace platform
