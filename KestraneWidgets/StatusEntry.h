#pragma once
// One timeline entry of the status widget: from when it is shown (also the reference time of its day
// wording), the status to show, and whether clips are recorded with the photos.
#include "platform/foundation/Date.h"
#include "shared/WidgetStatus.h"

namespace vestagon {

struct StatusEntry {
    platform::Date date;
    WidgetStatus status;
    bool video = false;

    /// The placeholder and preview: a guard on since `now`, no unlocks, no filming.
    static StatusEntry sample(platform::Date now) {
        WidgetStatus on;
        on.isOn = true;
        on.since = now;
        return {now, on, false};
    }
    bool operator==(const StatusEntry&) const = default;
};

}  // namespace vestagon
