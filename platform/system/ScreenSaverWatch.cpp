#include "platform/system/ScreenSaverWatch.h"

#include <QDBusMessage>
#include <cstdlib>

#include "platform/foundation/Logger.h"

namespace platform {

namespace {

const QString service = QStringLiteral("org.freedesktop.ScreenSaver");
const QString interface = QStringLiteral("org.freedesktop.ScreenSaver");

const Logger& log() {
    static const Logger logger("session");
    return logger;
}

}  // namespace

ScreenSaverWatch::ScreenSaverWatch(Options options)
    : options_(std::move(options)),
      connectionName_(QStringLiteral("vestagon-screensaver-%1").arg(reinterpret_cast<quintptr>(this))),
      bus_(QString()) {}

ScreenSaverWatch::~ScreenSaverWatch() {
    if (bus_.isConnected()) QDBusConnection::disconnectFromBus(connectionName_);
}

ScreenSaverWatch& ScreenSaverWatch::shared() {
    static ScreenSaverWatch* watch = [] {
        auto* w = new ScreenSaverWatch();  // lives for the process, like its bus connection
        w->start();
        return w;
    }();
    return *watch;
}

bool ScreenSaverWatch::start() {
    if (tried_) return started_;
    tried_ = true;
    std::string address = options_.busAddress;
    if (address.empty()) {
        const char* env = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (env) address = env;
    }
    if (address.empty()) {
        log().error("screen saver: no session bus; screen sleep and wake are not available");
        return false;
    }
    bus_ = QDBusConnection::connectToBus(QString::fromStdString(address), connectionName_);
    if (!bus_.isConnected()) {
        log().error("screen saver: the session bus can't be reached: {}",
                    Public(bus_.lastError().message().toStdString()));
        return false;
    }
    // Desktops publish the object under either path.
    bool ok = bus_.connect(service, QStringLiteral("/org/freedesktop/ScreenSaver"), interface,
                           QStringLiteral("ActiveChanged"), this, SLOT(onActiveChanged(bool, QDBusMessage)));
    ok = bus_.connect(service, QStringLiteral("/ScreenSaver"), interface, QStringLiteral("ActiveChanged"), this,
                      SLOT(onActiveChanged(bool, QDBusMessage))) || ok;
    started_ = ok;
    if (!ok) log().error("screen saver: couldn't subscribe to ActiveChanged");
    return started_;
}

void ScreenSaverWatch::onActiveChanged(bool active, const QDBusMessage&) {
    // A desktop that serves both paths sends each change twice.
    if (last_ == active) return;
    last_ = active;
    log().info("screen saver: {}", Public(active ? "active" : "inactive"));
    changes_.send(active);
}

}  // namespace platform
