#include "platform/system/SystemPower.h"

#include <vector>

#include "platform/system/LogindSystemPower.h"

namespace platform {

namespace {

// The live registration lives for the process, like the bus connection it holds: a bus connection let go
// after the application object is gone is never freed. The handle handed out lets it go quiet instead.
class LiveRegistration final : public SystemPower {
public:
    explicit LiveRegistration(LogindSystemPower* live) : live_(live) {}
    ~LiveRegistration() override { live_->detach(); }
    bool isRegistered() const override { return live_->isRegistered(); }

private:
    LogindSystemPower* live_;
};

}  // namespace

std::unique_ptr<SystemPower> makeSystemPower(SystemPower::Handler handler) {
    if (const SystemPowerMaker* maker = Installable<SystemPowerMaker>::installed()) return (*maker)(std::move(handler));
    static auto* registrations = new std::vector<LogindSystemPower*>();  // never freed, as said above
    auto* live = new LogindSystemPower(std::move(handler));
    registrations->push_back(live);
    live->start();
    return std::make_unique<LiveRegistration>(live);
}

}  // namespace platform
