#pragma once
// The desktop's screen saver (org.freedesktop.ScreenSaver on the session bus): its ActiveChanged signal
// tells when the screens go dark and when they come back.
#include <QDBusConnection>
#include <QObject>
#include <optional>
#include <string>

#include "platform/runtime/Published.h"
#include "platform/system/BusConnection.h"

class QDBusMessage;

namespace platform {

class ScreenSaverWatch : public QObject {
    Q_OBJECT
public:
    struct Options {
        /// The session bus; empty: $DBUS_SESSION_BUS_ADDRESS.
        std::string busAddress;
    };

    explicit ScreenSaverWatch(Options options = {});
    ~ScreenSaverWatch() override;
    ScreenSaverWatch(const ScreenSaverWatch&) = delete;
    ScreenSaverWatch& operator=(const ScreenSaverWatch&) = delete;

    /// The process's watch, started on first use (needs a QCoreApplication).
    static ScreenSaverWatch& shared();

    /// Subscribes; false when the session bus cannot be reached. A second call answers as the first.
    bool start();

    /// The screen saver is active now, as last told (asked once at start); false when unknown.
    bool isActive() const { return last_.value_or(false); }

    /// true: the screens went dark; false: they came back. On the main actor.
    Publisher<bool> activeChanges() const { return changes_.publisher(); }

private Q_SLOTS:
    void onActiveChanged(bool active, const QDBusMessage& message);

private:
    Options options_;
    BusClient bus_{BusKind::session, "vestagon-screensaver", this};
    bool tried_ = false;
    bool started_ = false;
    std::optional<bool> last_;
    Subject<bool> changes_;
};

}  // namespace platform
