#include "platform/widgets/host/ReloadWatch.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include "platform/foundation/Logger.h"

namespace platform::widgets {

namespace {

const Logger& log() {
    static const Logger logger("widgets");
    return logger;
}

constexpr const char* programName = "com.quorix.vestagon";

}  // namespace

ReloadWatch::ReloadWatch(std::function<void()> reload) : reload_(std::move(reload)) {
    auto bus = QDBusConnection::sessionBus();
    connected_ = bus.isConnected() &&
                 bus.connect(QString(), QStringLiteral("/com/quorix/vestagon/Widgets"),
                             QStringLiteral("com.quorix.vestagon.Widgets"), QStringLiteral("ReloadAllTimelines"), this,
                             SLOT(received(QDBusMessage)));
    if (!connected_) log().error("widget host: the session bus is not reachable; timelines reload only at their end");
}

void ReloadWatch::received(const QDBusMessage& message) {
    auto bus = QDBusConnection::sessionBus();
    auto owner = bus.interface() ? bus.interface()->serviceOwner(QString::fromLatin1(programName))
                                 : QDBusReply<QString>();
    if (!owner.isValid() || owner.value().isEmpty() || owner.value() != message.service()) {
        log().notice("widget host: a reload request from another sender than the program was ignored");
        return;
    }
    log().info("widget host: the program asked to reload the timelines");
    if (reload_) reload_();
}

}  // namespace platform::widgets
