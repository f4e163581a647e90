#include "platform/system/Logind.h"

namespace platform {

const BusObject& logindManager() {
    static const BusObject manager{QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                                   QStringLiteral("org.freedesktop.login1.Manager")};
    return manager;
}

}  // namespace platform
