#pragma once
// The words of the dashboard: the readiness checklist and what its buttons do, the card of the first kept
// unlock, the "Web vault" and "If Vestagon is silenced" values, and the rows of the other devices' notices.
// Each takes what it words as plain values (the pane reads them from the shared objects at the moment it
// renders) and keeps nothing.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Kestrane/account/OtherDeviceNotice.h"
#include "Kestrane/core/UnlockEvent.h"
#include "Kestrane/core/UnlockWording.h"
#include "Kestrane/views/advanced/DashboardLayout.h"
#include "Kestrane/views/advanced/DeviceNotice.h"
#include "platform/media/CaptureSession.h"
#include "platform/system/InstalledCopy.h"
#include "platform/system/LoginItems.h"

namespace vestagon {

/// What the checklist reads, as it stands now.
struct ReadinessFacts {
    platform::LoginItemStatus login = platform::LoginItemStatus::notRegistered;
    platform::CaptureAuthorization camera = platform::CaptureAuthorization::notDetermined;
    /// Any camera is connected; without one the camera's access says nothing.
    bool cameraFound = true;
    PermissionState notifications = PermissionState::notAsked;
    /// The signed-in address; none while signed out (the check-in row is then left out).
    std::optional<std::string> email = {};
    std::optional<platform::Date> lastCheckIn = std::nullopt;
    /// The version of an update that is ready.
    std::optional<std::string> updateAvailable = {};
    bool installsAtLock = false;
    /// The application's short version text.
    std::optional<std::string> shortVersion = {};
    /// Where this copy runs from, which says how it is updated, as the update check answers; none: the update
    /// feed updates it, and the row reads "Up to date" while it offers nothing.
    std::optional<platform::ProgramPlace> place = std::nullopt;
};

/// The checklist rows, five or six, in display order.
std::vector<DashboardLayout::Readiness> readinessRows(const ReadinessFacts& facts, platform::Date now);

/// What a row's button reaches.
struct ReadinessHandlers {
    /// Opens a System Settings page's address.
    std::function<void(const std::string& address)> openSettings;
    /// The owner's update check (offers the waiting update).
    std::function<void()> checkForUpdates;
};
/// Runs the button of the row `id`; any other id does nothing, and so does a page whose address is absent.
void runReadiness(const std::string& id, const ReadinessHandlers& handlers);

/// The card of `event`, one of `count` kept unlocks. `image` is dropped while the photos are locked; so are the
/// tripwire's place and the location line.
DashboardLayout::Unconfirmed unconfirmedCard(const UnlockEvent& event, int count,
                                             std::optional<platform::ui::Bitmap> image, bool photosLocked,
                                             const std::optional<std::string>& email, platform::Date now,
                                             const std::vector<TripwireSpot>& tripwires);

/// What the "Web vault" row says.
struct VaultFacts {
    bool signedIn = false;
    bool setUp = false;
    bool saving = false;
    /// The keys are known and share with at least one organisation.
    bool sharedWithOrg = false;
    bool setupStarted = false;
};
std::string vaultWords(const VaultFacts& facts);
/// "Off", "On" or "On, with photo".
std::string silencedWords(bool signedIn, bool sendsWhenSilenced, bool includesFirstPhoto);

/// An observed opening of a watched item, as the dashboard lists them.
struct WatchedOpening {
    std::string kind;
    std::optional<std::string> name = std::nullopt;
    /// The folder a tripwire lies in.
    std::optional<std::string> place = std::nullopt;
};
/// The first three openings named (a tripwire with its folder) and joined, then how many more; nothing
/// for none.
std::optional<std::string> joinedNames(const std::vector<WatchedOpening>& openings);

/// One row per visible notice, in order.
std::vector<DeviceNotice> deviceNotices(const std::vector<OtherDeviceNotice>& visible);

}  // namespace vestagon
