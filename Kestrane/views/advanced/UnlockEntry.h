#pragma once
// The row model of one kept, unconfirmed unlock in the unlock lists, with the sentence read out for it.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Date.h"
#include "platform/foundation/UUID.h"
#include "platform/runtime/Published.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/View.h"

namespace vestagon {

struct UnlockEntry {
    platform::UUID id = {};
    /// The unlock's photo; none when there is none or it cannot be read. Called every time a tile is built,
    /// so that a lazy list reads only the photos it shows.
    std::function<std::optional<platform::ui::Bitmap>()> image = nullptr;
    /// Announces when image() may give a picture it gave none for; the row then shows it as a live picture,
    /// without its list being rendered again. None: the list's own observation brings it.
    platform::ObservableObject* imageArrivals = nullptr;
    platform::Date date = {};
    std::int64_t wrongPINs = 0;
    std::int64_t wrongAnswers = 0;
    /// The photo problem's sentence (photoProblemWords); none when the photo is fine.
    std::optional<std::string> problem = std::nullopt;
    std::optional<std::string> opened = std::nullopt;
    std::optional<std::string> openedTimes = std::nullopt;
    std::optional<std::string> alsoOpened = std::nullopt;
    /// The clips kept with the unlock: those of watched openings, plus its own.
    std::int64_t videos = 0;

    /// The date, what was opened, "With a video", the wrong tries and the problem, as sentences.
    std::string spokenSummary() const;
};

/// The entries of a list, each made when the list builds its tile, so that a lazy list of thousands makes only
/// the few near view.
struct UnlockEntries {
    std::size_t count = 0;
    /// The entry at a place below `count`.
    std::function<UnlockEntry(std::size_t)> at = nullptr;

    UnlockEntries() = default;
    UnlockEntries(std::size_t count, std::function<UnlockEntry(std::size_t)> at);
    /// Entries made already.
    UnlockEntries(std::vector<UnlockEntry> made);

    bool empty() const { return count == 0; }
};

/// The entry's photo as a live picture filling its frame (an entry with imageArrivals), empty while on its way.
platform::ui::View livePhoto(const UnlockEntry& entry);

/// "1 wrong PIN" or "N wrong PINs".
std::string wrongPinLine(std::int64_t count);
/// The row keys of a list of notices: the id, and from its second occurrence on "#" and the occurrence, so
/// that equal ids stay separate rows.
std::vector<std::string> rowKeys(const std::vector<std::string>& ids);

}  // namespace vestagon
