#pragma once
// The update framework's install-now block while the program holds it, with the 60 s during which a run
// counts as under way; the uptime wait every timer of the update install uses; and the version label sent
// with update checks ("1.5 (212)").
//
// The update driver owns the one ReadyInstall and sets its fields directly when the framework hands a
// block over, withdraws it or gives up; the store never sees it, only the installer closure the driver
// gives it. Main actor only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/Task.h"

namespace vestagon {

class ReadyInstall : public std::enable_shared_from_this<ReadyInstall> {
public:
    /// The framework's block that installs at once (it quits and relaunches the program).
    std::function<void()> block = {};
    /// Moved on by every hand-over, withdrawal and run; a pending reset applies only to its own number.
    std::int64_t tryNumber = 0;
    /// A run started and its lapse has not passed.
    bool underWay = false;
    double lapse = 60.0;

    /// Runs the held block unless a run is under way; true when it ran it.
    bool runReadyInstall();
    /// Releases the block and ends a run under way (hand-over of a newer block, withdrawal, failure).
    void reset();

private:
    platform::Task<void> resetTask_;
};

/// Returns once `seconds` of uptime (time awake) have passed, or as soon as the calling task is cancelled.
platform::Async<void> waitUptime(double seconds);

/// The text when it is a version part: 1 to 12 characters, digits and dots, the first a digit; else none.
std::optional<std::string> versionPart(std::string_view text);
/// "<short> (<build>)" when both are version parts and the whole is at most 24 characters; else none.
std::optional<std::string> versionLabel(const std::optional<std::string>& shortVersion,
                                        const std::optional<std::string>& build);
/// The running program's label, from its Info file.
std::optional<std::string> appVersionLabel();

}  // namespace vestagon
