#include "platform/system/SystemPower.h"

#include <atomic>

#include "platform/system/LogindSystemPower.h"

namespace platform {

namespace {

std::atomic<const SystemPowerMaker*> installed{nullptr};

}  // namespace

std::unique_ptr<SystemPower> makeSystemPower(SystemPower::Handler handler) {
    if (const SystemPowerMaker* maker = installed.load()) return (*maker)(std::move(handler));
    auto live = std::make_unique<LogindSystemPower>(std::move(handler));
    live->start();
    return live;
}

ScopedSystemPower::ScopedSystemPower(SystemPowerMaker maker)
    : maker_(std::move(maker)), previous_(installed.exchange(&maker_)) {}

ScopedSystemPower::~ScopedSystemPower() { installed.store(previous_); }

}  // namespace platform
