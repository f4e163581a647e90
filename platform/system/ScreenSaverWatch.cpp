#include "platform/system/ScreenSaverWatch.h"

#include <QDBusMessage>

#include "platform/foundation/Logger.h"
#include "platform/system/BusConnection.h"

namespace platform {

namespace {

const QString service = QStringLiteral("org.freedesktop.ScreenSaver");
const QString interface = QStringLiteral("org.freedesktop.ScreenSaver");

const Logger& log() {
    static const Logger logger("session");
    return logger;
}

}  // namespace

ScreenSaverWatch::ScreenSaverWatch(Options options) : options_(std::move(options)) {}

ScreenSaverWatch::~ScreenSaverWatch() {}

ScreenSaverWatch& ScreenSaverWatch::shared() { return processBackend<ScreenSaverWatch>(); }

bool ScreenSaverWatch::start() {
    if (tried_) return started_;
    tried_ = true;
    if (!bus_.open(options_.busAddress, "screen saver")) return false;
    // Desktops publish the object under either path.
    bool ok = bus_->connect(service, QStringLiteral("/org/freedesktop/ScreenSaver"), interface,
                            QStringLiteral("ActiveChanged"), this, SLOT(onActiveChanged(bool, QDBusMessage)));
    ok = bus_->connect(service, QStringLiteral("/ScreenSaver"), interface, QStringLiteral("ActiveChanged"), this,
                       SLOT(onActiveChanged(bool, QDBusMessage))) ||
         ok;
    started_ = ok;
    if (!ok) {
        log().error("screen saver: couldn't subscribe to ActiveChanged");
        return false;
    }
    QDBusMessage ask = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/ScreenSaver"),
                                                      interface, QStringLiteral("GetActive"));
    QDBusMessage reply = bus_->call(ask, QDBus::Block, 2000);
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
        last_ = reply.arguments().first().toBool();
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
