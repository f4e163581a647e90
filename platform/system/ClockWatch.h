#pragma once
// The live feed of the clock centre: the calendar clock set (a timerfd on CLOCK_REALTIME armed far ahead
// with TFD_TIMER_CANCEL_ON_SET, which fails with ECANCELED whenever the clock is set) and the time zone
// changed (org.freedesktop.timedate1's Timezone property on the system bus, watched once the bus is open, and
// /etc/localtime replaced).
// On a zone change ICU's default zone is set again before the notice goes out.
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <string>

#include "platform/system/BusConnection.h"

class QSocketNotifier;
class QFileSystemWatcher;

namespace platform {

class ClockWatch : public QObject {
    Q_OBJECT
public:
    struct Options {
        /// The system bus; empty: $DBUS_SYSTEM_BUS_ADDRESS, else the standard socket.
        std::string busAddress;
        /// The file whose replacement means a new zone; empty: none watched.
        std::string localtimeFile = "/etc/localtime";
    };

    /// `clockSet` and `zoneChanged` are called on the main thread.
    ClockWatch(Options options, std::function<void()> clockSet, std::function<void()> zoneChanged);
    ~ClockWatch() override;
    ClockWatch(const ClockWatch&) = delete;
    ClockWatch& operator=(const ClockWatch&) = delete;

    /// Starts every source that can start; false when neither the clock-set watch nor the file's could. The
    /// bus's watch starts in the background (BusClient::openInBackground).
    bool start();
    /// timedate1's changes are watched: the bus is open and the subscription made.
    bool watchesTimedate() const { return watchesTimedate_; }

    /// Sets ICU's default zone to `name` when it is a zone ICU knows, else to the host's; answers the id set.
    static std::string adoptZone(const std::string& name);

private Q_SLOTS:
    void onTimerCancelled();
    void onTimedateProperties(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);
    void onLocaltimeChanged();

private:
    bool armTimer();
    void zoneChangedTo(const std::string& name);

    Options options_;
    std::function<void()> clockSet_;
    std::function<void()> zoneChanged_;
    BusClient bus_{BusKind::system, "vestagon-clock", this};
    int timerFd_ = -1;
    QSocketNotifier* timerNotifier_ = nullptr;
    QFileSystemWatcher* files_ = nullptr;
    std::string zone_;
    bool watchesTimedate_ = false;
};

}  // namespace platform
