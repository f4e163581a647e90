#pragma once
// What the computer says about its power and its lid: whether a battery powers it, whether the adapter
// does now, and whether the lid is closed.
//
//     platform::PowerSources& power = platform::powerSources();
//     bool battery = power.hasBattery();
//     std::optional<bool> lid = power.lidClosedState();          // none: no lid is reported
//     auto sub = power.changes().sink([](platform::Unit) { /* read again */ });
//     power.refresh();                                           // fresh readings; changes() tells
//
// Readings never fail and never block: the live source (UPowerPowerSources.h) answers from a cache that the
// power daemon's signals keep current and that refresh() fills again in the background. Without the daemon
// the readings are "no battery, not on the adapter, no lid".
#include <optional>

#include "platform/foundation/Installable.h"
#include "platform/runtime/Published.h"

namespace platform {

class PowerSources {
public:
    virtual ~PowerSources() = default;

    /// A battery powers the computer.
    virtual bool hasBattery() const = 0;
    /// The adapter provides the power now (the computer is not running on its battery).
    virtual bool isOnAdapter() const = 0;
    /// The lid is closed; none when the computer reports no lid.
    virtual std::optional<bool> lidClosedState() const = 0;
    /// True once the readings reflect the system (the live source's first read has come back).
    virtual bool isSettled() const = 0;

    /// Sends on the main actor after the readings may have changed.
    virtual Publisher<Unit> changes() const = 0;
    /// Asks for fresh readings without waiting for them; changes() sends when they differ.
    virtual void refresh() = 0;
};

/// The installed source (tests), else the live one, started on first use. Main actor only.
PowerSources& powerSources();

template <>
PowerSources& Installable<PowerSources>::live();
/// Installs a source for the life of the object (tests).
using ScopedPowerSources = Installable<PowerSources>::Scoped;

}  // namespace platform
