#pragma once
// Power and lid readings from the power daemon (org.freedesktop.UPower on the system bus).
//
// hasBattery: a device of type battery (2) that powers the computer (PowerSupply); isOnAdapter: the daemon
// answers and OnBattery is false; lidClosedState: LidIsClosed while LidIsPresent, else none.
//
// The readings are a cache. It is read again in the background (on the worker pool, never on the main
// actor) at start, at each refresh(), when the daemon's properties change, when a device comes or goes and
// when the daemon itself comes or goes; changes() sends once a read differs from the cache. Without the
// daemon every read answers "no battery, not on the adapter, no lid" at once.
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <string>

#include "platform/system/BusConnection.h"
#include "platform/system/PowerSources.h"

class QDBusServiceWatcher;

namespace platform {

class UPowerPowerSources final : public QObject, public PowerSources {
    Q_OBJECT
public:
    struct Options {
        /// The system bus; empty: $DBUS_SYSTEM_BUS_ADDRESS, else the standard socket.
        std::string busAddress;
        /// Milliseconds one call to the daemon may take.
        int callTimeoutMs = 2000;
    };

    /// What one read of the daemon found.
    struct Reading {
        bool reachable = false;
        bool battery = false;
        bool onBattery = false;
        bool lidPresent = false;
        bool lidClosed = false;
        bool operator==(const Reading&) const = default;
    };

    UPowerPowerSources() : UPowerPowerSources(Options()) {}
    explicit UPowerPowerSources(Options options);
    ~UPowerPowerSources() override;
    UPowerPowerSources(const UPowerPowerSources&) = delete;
    UPowerPowerSources& operator=(const UPowerPowerSources&) = delete;

    /// The process's source, started on first use; with no QCoreApplication it never starts and reads empty.
    static UPowerPowerSources& shared();

    /// Opens the bus in the background (BusClient::openInBackground), then subscribes to the daemon's signals and
    /// starts the first read; isSettled() once that read is back, or the bus could not be reached (the readings
    /// then stay empty). A second call does nothing.
    void start();

    bool hasBattery() const override { return cache_.battery; }
    bool isOnAdapter() const override { return cache_.reachable && !cache_.onBattery; }
    std::optional<bool> lidClosedState() const override;
    bool isSettled() const override { return settled_; }
    Publisher<Unit> changes() const override { return changes_.publisher(); }
    void refresh() override;

    /// Asks the daemon for everything, blocking; safe on any thread.
    static Reading read(const QDBusConnection& bus, int timeoutMs);

private Q_SLOTS:
    void onSignal();

private:
    void finished(const Reading& reading);

    Options options_;
    BusClient bus_{BusKind::system, "vestagon-upower", this};
    QDBusServiceWatcher* ownerWatch_ = nullptr;
    bool tried_ = false;
    bool started_ = false;
    bool reading_ = false;
    bool again_ = false;
    bool settled_ = false;
    Reading cache_;
    Subject<Unit> changes_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace platform
