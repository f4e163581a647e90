#pragma once
// A hold on the system's sleep: the program is told before the computer sleeps (or powers off) and may
// reply a little later, so that requests already on their way can finish.
//
//   auto power = makeSystemPower([](SystemPower::Message message, SystemPower::Allow allow) {
//       ... finish what must go out, then call allow() once, now or later ...
//   });
//
// On Linux the registration is a logind delay inhibitor ("sleep:shutdown") on the system bus: a will-sleep
// message comes with PrepareForSleep(true) and its allow() lets the lock go; the lock is taken again on
// PrepareForSleep(false) and PrepareForShutdown(false). logind lets the sleep go by itself after its own
// longest delay. When logind cannot be reached the registration fails silently: isRegistered() is false and
// no message ever comes. A sleep the system only asks about has no counterpart here.
//
// Messages and allow() are for the main actor. allow() does something only the first time it is called.
#include <functional>
#include <memory>

#include "platform/foundation/Installable.h"

namespace platform {

class SystemPower {
public:
    enum class Message { willSleep, willPowerOff };
    using Allow = std::function<void()>;
    using Handler = std::function<void(Message message, Allow allow)>;

    virtual ~SystemPower() = default;
    /// The registration holds: messages will come.
    virtual bool isRegistered() const = 0;
};

using SystemPowerMaker = std::function<std::unique_ptr<SystemPower>(SystemPower::Handler)>;

/// A registration: from the maker a test installed, else the live one.
std::unique_ptr<SystemPower> makeSystemPower(SystemPower::Handler handler);

/// Installs `maker` for the life of the object (tests).
using ScopedSystemPower = Installable<SystemPowerMaker>::Scoped;

}  // namespace platform
