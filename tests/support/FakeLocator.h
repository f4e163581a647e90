#pragma once
// A location source that answers after a set time on the virtual clock, or not within the limit.
#include <optional>
#include <vector>

#include "Kestrane/capture/Locating.h"

namespace testsupport {

class FakeLocator final : public vestagon::Locating {
public:
    std::optional<vestagon::UnlockLocation> answer = vestagon::UnlockLocation{51.5, -0.12, 30, std::string("London")};
    double after = 1.0;  // seconds until the fix
    std::vector<double> limits;

    platform::Async<std::optional<vestagon::UnlockLocation>> fixWithin(double seconds) override {
        limits.push_back(seconds);
        if (after > seconds) {
            co_await platform::sleepFor(seconds);
            co_return std::nullopt;
        }
        co_await platform::sleepFor(after);
        co_return answer;
    }
};

}  // namespace testsupport
