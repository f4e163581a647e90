#pragma once
// An idle time the test sets; none makes the read fail. Installed as the idle source while it lives.
#include <optional>

#include "platform/system/IdleTime.h"

namespace testsupport {

class FakeIdleTime final : public platform::IdleTime {
public:
    std::optional<double> seconds = 0;
    int reads = 0;

    FakeIdleTime() : scope_(*this) {}

    platform::Async<std::optional<double>> secondsSinceInput() override {
        ++reads;
        co_return seconds;
    }

private:
    platform::ScopedIdleTime scope_;
};

}  // namespace testsupport
