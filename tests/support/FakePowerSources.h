#pragma once
// Power and lid readings the test sets by hand; installed as the power source while the object lives.
//
//   testsupport::FakePowerSources power;        // a battery, on the adapter, lid open
//   power.set({.onAdapter = false});            // the adapter pulled: readings change and a notice is sent
//   power.onAdapter = false;                    // the readings change silently (as during sleep)
#include <optional>

#include "platform/system/PowerSources.h"

namespace testsupport {

class FakePowerSources final : public platform::PowerSources {
public:
    bool battery = true;
    bool onAdapter = true;
    std::optional<bool> lidClosed = false;
    bool settled = true;
    /// How often refresh() was asked for.
    int refreshes = 0;

    FakePowerSources() : scope_(*this) {}

    bool hasBattery() const override { return battery; }
    bool isOnAdapter() const override { return onAdapter; }
    std::optional<bool> lidClosedState() const override { return lidClosed; }
    bool isSettled() const override { return settled; }
    platform::Publisher<platform::Unit> changes() const override { return changes_.publisher(); }
    void refresh() override { ++refreshes; }

    /// Sends a change notice, as the system does after a change (or for nothing at all).
    void notice() const { changes_.send(platform::Unit{}); }

    struct Change {
        std::optional<bool> onAdapter = std::nullopt;
        std::optional<std::optional<bool>> lidClosed = std::nullopt;
    };
    /// Applies the given readings and sends one notice.
    void set(const Change& change) {
        if (change.onAdapter) onAdapter = *change.onAdapter;
        if (change.lidClosed) lidClosed = *change.lidClosed;
        notice();
    }

private:
    platform::Subject<platform::Unit> changes_;
    platform::ScopedPowerSources scope_;
};

}  // namespace testsupport
