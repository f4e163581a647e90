#pragma once
// Stay-awake holds kept in memory; installed as the holder while the object lives.
#include <map>
#include <string>

#include "platform/system/PowerAssertions.h"

namespace testsupport {

class FakePowerAssertions final : public platform::PowerAssertions {
public:
    /// The next holds are refused while set.
    bool refuse = false;
    /// The holds taken and not released, by id.
    std::map<platform::PowerAssertionID, std::string> held;
    int taken = 0;
    int released = 0;

    FakePowerAssertions() : scope_(*this) {}

    std::optional<platform::PowerAssertionID> preventIdleSleep(const std::string& name) override {
        if (refuse) return std::nullopt;
        auto id = next_++;
        held[id] = name;
        ++taken;
        return id;
    }
    void release(platform::PowerAssertionID id) override {
        if (held.erase(id) != 0) ++released;
    }

private:
    platform::PowerAssertionID next_ = 1;
    platform::ScopedPowerAssertions scope_;
};

}  // namespace testsupport
