#pragma once
// Stops the use of a build the service has declared too old: while this build is below the live terms'
// minimum the "Update Vestagon" window stays open (the person cannot close it); a later minimum the build
// meets closes it. Every 6 hours it lets the live terms refresh themselves (they fetch only when their copy
// is old enough). One instance for the life of the program; main actor only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/runtime/Published.h"
#include "platform/runtime/RepeatingTimer.h"

namespace vestagon {

class UpdateGate : public std::enable_shared_from_this<UpdateGate> {
public:
    struct Parts {
        /// The live terms' minimum build (the current value first).
        platform::Publisher<std::optional<std::int64_t>> minimumBuild;
        /// This program's build number; none when unreadable.
        std::function<std::optional<std::string>()> build;
        std::function<void()> openUpdateRequired;
        std::function<void()> closeUpdateRequired;
        /// Lets the live terms refresh (not forced).
        std::function<void()> refreshTerms;
    };

    static constexpr double refreshInterval = 21'600.0;

    explicit UpdateGate(Parts parts) : c_(std::move(parts)) {}

    /// Once, at launch.
    void start();

    /// True when `build` is a whole number below a `minimum` of at least 1.
    static bool buildIsBelowMinimum(const std::optional<std::string>& build, std::optional<std::int64_t> minimum);
    /// The Info file's "CFBundleVersion".
    static std::optional<std::string> appBuildNumber();

private:
    Parts c_;
    platform::AnyCancellable cancellable_;
    platform::RepeatingTimer timer_;
};

}  // namespace vestagon
