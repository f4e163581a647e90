#include "Kestrane/alerts/LiveAlertWatch.h"

#include "Kestrane/alerts/AlertSender.h"

namespace vestagon {

std::shared_ptr<AlertWatch> makeLiveAlertWatch(AlertWatch::Parts c) {
    if (!c.sessionIdentifier) c.sessionIdentifier = "vestagon.watch";
    if (!c.defaults) c.defaults = platform::Defaults::standardShared();
    // The pending check-ins tell the service whether this computer's e-mail alert will come.
    if (!c.emailAlerts)
        c.emailAlerts = [] {
            auto sender = AlertSender::instance.pointer();
            return sender && sender->canSendAlerts();
        };
    auto watch = AlertWatch::make(std::move(c));
    AlertWatch::instance.set(watch);
    return watch;
}

}  // namespace vestagon
