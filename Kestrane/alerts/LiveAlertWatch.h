#pragma once
// The program's one check-in watch over the live platform: the background session "vestagon.watch", the
// outbox folder in Application Support, the standard defaults, the session's workspace centre and logind's
// sleep hold. The program's builder passes in what other subsystems own (the account, the checked service
// base URL, the feature switch, the device id and name, the session mark); what it leaves empty takes the
// watch's own defaults.
#include <memory>

#include "Kestrane/alerts/AlertWatch.h"

namespace vestagon {

/// Makes the watch, keeps it as AlertWatch::instance.pointer() and returns it. Nothing is started.
std::shared_ptr<AlertWatch> makeLiveAlertWatch(AlertWatch::Parts fromBuilder);

}  // namespace vestagon
