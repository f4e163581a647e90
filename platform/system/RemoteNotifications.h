#pragma once
// The device token of remote (push) notices: the program asks once per launch, and the source hands the
// token's bytes to the program when it has one.
//
// Linux has no remote push channel: the live source never delivers a token, so the program never registers
// one with its service. Tests deliver one through their own source. Main actor.
#include <functional>
#include <memory>

#include "platform/foundation/Data.h"

namespace platform {

class RemoteNotificationSource {
public:
    using Delivery = std::function<void(const Data& deviceToken)>;
    virtual ~RemoteNotificationSource() = default;
    /// Asks for a token; `delivery` is called on the main actor when one comes (never, on Linux).
    virtual void registerForRemoteNotifications(Delivery delivery) = 0;
};

/// The live source: asks nobody and delivers nothing.
std::shared_ptr<RemoteNotificationSource> makeRemoteNotificationSource();

}  // namespace platform
