#include "Kestrane/alerts/LiveAlertWatch.h"

#include "platform/foundation/Bundle.h"

namespace vestagon {

std::shared_ptr<AlertWatch> makeLiveAlertWatch(AlertWatch::Collaborators c) {
    if (!c.serviceURL)
        if (auto base = platform::Bundle::main().string("AlertsBaseURL")) c.serviceURL = platform::URL::parse(*base);
    if (!c.sessionIdentifier) c.sessionIdentifier = "vestagon.watch";
    if (!c.defaults) c.defaults = platform::Defaults::standardShared();
    auto watch = AlertWatch::make(std::move(c));
    AlertWatch::setShared(watch);
    return watch;
}

}  // namespace vestagon
