#include "Kestrane/core/AlertWait.h"

#include <cmath>

#include "platform/runtime/Runtime.h"

namespace vestagon {

using platform::ClockKind;

void AlertWait::hold() { holdStart_ = platform::clockSeconds(ClockKind::uptime); }

void AlertWait::start(const platform::UUID& id, std::uint64_t seconds,
                      std::function<void(const platform::UUID&)> ranOut) {
    task_.cancel();
    double up = platform::clockSeconds(ClockKind::uptime);
    double start = holdStart_ ? *holdStart_ : up;
    double remaining = static_cast<double>(seconds) - (up - start);
    double sleep = remaining > 0 ? std::ceil(remaining) : 0;
    auto waiting = [ranOut = std::move(ranOut), id, sleep]() -> platform::Async<void> {
        if (sleep > 0) co_await platform::sleepFor(sleep);
        if (platform::isCancelled()) co_return;
        if (ranOut) ranOut(id);
    };
    task_ = platform::spawn(std::move(waiting));
}

void AlertWait::cancel() { task_.cancel(); }

}  // namespace vestagon
