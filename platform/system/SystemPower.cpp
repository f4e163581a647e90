#include "platform/system/SystemPower.h"

#include <atomic>
#include <vector>

#include "platform/system/LogindSystemPower.h"

namespace platform {

namespace {

std::atomic<const SystemPowerMaker*> installed{nullptr};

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
    if (const SystemPowerMaker* maker = installed.load()) return (*maker)(std::move(handler));
    static auto* registrations = new std::vector<LogindSystemPower*>();  // never freed, as said above
    auto* live = new LogindSystemPower(std::move(handler));
    registrations->push_back(live);
    live->start();
    return std::make_unique<LiveRegistration>(live);
}

ScopedSystemPower::ScopedSystemPower(SystemPowerMaker maker)
    : maker_(std::move(maker)), previous_(installed.exchange(&maker_)) {}

ScopedSystemPower::~ScopedSystemPower() { installed.store(previous_); }

}  // namespace platform
