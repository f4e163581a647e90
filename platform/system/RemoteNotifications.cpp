// The live device-token source: Linux has no remote push channel, so no token ever comes.
#include "platform/system/RemoteNotifications.h"

namespace platform {

namespace {

class NoRemoteNotifications final : public RemoteNotificationSource {
public:
    void registerForRemoteNotifications(Delivery) override {}
};

}  // namespace

std::shared_ptr<RemoteNotificationSource> makeRemoteNotificationSource() {
    return std::make_shared<NoRemoteNotifications>();
}

}  // namespace platform
