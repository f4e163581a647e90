#pragma once
// Turns the kept unlocks into what the Unlocks pane shows: the list's entries, its day groups and the
// selected unlock's detail. Pure over what they are given; photos are read through `photo` only.
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Kestrane/core/UnlockEvent.h"
#include "Kestrane/core/UnlockWording.h"
#include "Kestrane/views/advanced/UnlockEntry.h"
#include "Kestrane/views/advanced/UnlocksPaneLayout.h"
#include "platform/foundation/Date.h"
#include "platform/ui/Bitmap.h"

namespace vestagon {

/// Reads a photo file of the photos folder by its name; none when it is missing or unreadable. A reader that
/// does not wait may give an empty bitmap: the photo is on its way.
using PhotoReader = std::function<std::optional<platform::ui::Bitmap>(const std::string& name)>;

/// What the unlock detail is worded from besides the unlock itself.
struct UnlockDetailSources {
    PhotoReader photo = nullptr;
    /// Announces photos `photo` gives later (none: the pane renders again for them).
    platform::ObservableObject* photoArrivals = nullptr;
    /// The unlocks whose clip was recorded with sound.
    std::set<platform::UUID> clipsWithSound = {};
    /// The account's address; none while signed out.
    std::optional<std::string> email = std::nullopt;
    std::vector<TripwireSpot> tripwires = {};
    /// The pane holds a clip player.
    bool hasPlayer = false;
};

/// The entry of one unlock; its image reads the photo anew when called. `arrivals` as for unlockEntries.
UnlockEntry unlockEntry(const UnlockEvent& event, const PhotoReader& photo,
                        platform::ObservableObject* arrivals = nullptr);
/// One entry per unlock, in the given order. Each entry's image reads the photo anew when called.
/// `arrivals` (none: the list is rendered again for new photos) announces photos `photo` gives later.
std::vector<UnlockEntry> unlockEntries(const std::vector<UnlockEvent>& events, const PhotoReader& photo,
                                       platform::ObservableObject* arrivals = nullptr);
/// The entries by day, newest first (stable for equal dates), titled "Today", "Yesterday" or the date
/// against `now`; one group per run of equal days.
std::vector<UnlocksPaneLayout::Group> dayGroups(const std::vector<UnlockEntry>& entries, platform::Date now);
/// The unlock's first photo in `state` (image, or photoComing while it is read) and its problem; with neither
/// a photo nor a problem to show, the note that the camera could not be used.
void fillDetailPhoto(EventDetailLayout::State& state, const UnlockEvent& event, const PhotoReader& photo);
UnlocksPaneLayout::Detail unlockDetail(const UnlockEvent& event, const UnlockDetailSources& sources);

}  // namespace vestagon
