#pragma once
// The guarded window that the person at the computer sees right after an unlock or a trigger: the word
// mark, "This Mac is guarded.", one line on what happened, what else was opened, the photo just taken (or
// the placeholder figure), what was recorded and when, and at the bottom the owner's controls. Every value
// arrives as a field and every action through the controls view; nothing here reads the store or the disk.
#include <optional>
#include <string>

#include "platform/foundation/Date.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/View.h"

namespace vestagon {

struct GuardedLayout {
    /// The photo; none: the card shows the placeholder figure.
    std::optional<platform::ui::Bitmap> image;
    /// When the photo or recording was taken; shown as a time of day.
    platform::Date takenAt;
    /// A line under the photo card.
    std::optional<std::string> reason;
    /// The content's height; the width is always 420.
    double height = 752;
    std::string headline;
    /// None: a default line chosen by whether there is a photo.
    std::optional<std::string> subtext;
    /// A line in the danger colour about repeated openings.
    std::optional<std::string> openedTimes;
    std::optional<std::string> alsoOpened;
    /// A trigger set the event off rather than a plain unlock.
    bool isOpening = false;
    /// The photo was taken for an opening; none: `isOpening` stands in.
    std::optional<bool> photoOfOpening;
    /// A 5-second clip is being recorded now.
    bool recording = false;
    bool recordingSound = false;
    /// A clip was taken.
    bool hasVideo = false;
    /// Placed just above the photo card.
    platform::ui::View notice;
    /// Placed at the bottom.
    platform::ui::View controls;

    platform::ui::View body() const;

    /// The words of the status row, before the time.
    static std::string statusWords(bool hasImage, bool hasVideo, bool isOpening);
    /// The largest height of the photo card in a window `width` wide: a 334 by 400 portrait across the
    /// content width, at least 64.
    static double photoCardMaxHeight(double width);
};

}  // namespace vestagon
