#include "Kestrane/alerts/LiveAlertWatch.h"

#include "Kestrane/alerts/AlertSender.h"
#include "platform/system/LoginSession.h"

namespace vestagon {

std::shared_ptr<AlertWatch> makeLiveAlertWatch(AlertWatch::Collaborators c) {
    if (!c.sessionIdentifier) c.sessionIdentifier = "vestagon.watch";
    if (!c.defaults) c.defaults = platform::Defaults::standardShared();
    // The pending check-ins tell the service whether this computer's e-mail alert will come.
    if (!c.emailAlerts)
        c.emailAlerts = [] {
            auto sender = AlertSender::instance.pointer();
            return sender && sender->canSendAlerts();
        };
    // Unlocks are seen through logind's session; without it the guard is blind.
    if (!c.seesUnlocks) c.seesUnlocks = [] { return platform::LoginSession::shared().isStarted(); };
    auto watch = AlertWatch::make(std::move(c));
    AlertWatch::instance.set(watch);
    return watch;
}

}  // namespace vestagon
