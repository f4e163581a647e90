#pragma once
// The location source of the program: one fix with a deadline for each unlock, the place name from
// reverse geocoding (at most 5 s more), and the location permission request of the capture settings page.
#include <memory>
#include <optional>
#include <string>

#include "Kestrane/capture/Locating.h"
#include "platform/system/LocationServices.h"

namespace vestagon {

class LiveLocator final : public Locating {
public:
    /// Desired accuracy of a fix, in metres.
    static constexpr double desiredAccuracy = 100;
    /// How long the place name may take.
    static constexpr double placeNameLimit = 5.0;

    LiveLocator();
    explicit LiveLocator(platform::LocationServices& services);
    ~LiveLocator() override;
    LiveLocator(const LiveLocator&) = delete;
    LiveLocator& operator=(const LiveLocator&) = delete;

    /// No location without permission (nobody is asked), while another fix is pending, on a failure or
    /// after `seconds`. A reading whose latitude or longitude is not a finite number is no location.
    platform::Async<std::optional<UnlockLocation>> fixWithin(double seconds) override;
    /// Whether the location may be used, asking the owner first while the question is open. A second
    /// request while the owner is still being asked gets the same answer.
    platform::Async<bool> requestPermission();
    /// The place of a reading: sub-locality and locality, tidied; none after 5 s or when nothing is known.
    platform::Async<std::optional<std::string>> placeName(platform::LocationReading location);

    struct Core;

private:
    std::shared_ptr<Core> core_;
};

/// "Soho, London" from a placemark: its sub-locality and locality, trimmed, empty and repeated ones
/// (ignoring case) left out, joined with ", " and tidied; none when nothing is left.
std::optional<std::string> composePlace(const platform::Placemark& placemark);

/// Whole metres from a horizontal accuracy: rounded half away from zero; negative or not a number is 0.
std::int64_t accuracyMetres(double horizontalAccuracy);

}  // namespace vestagon
