#pragma once
// The alarm settings page bound to the shared objects: the four switches of AlarmSettings, the power
// reading renewed every second while the page is shown (the battery is read once, when it opens), and the
// owner proof before a switch goes off while the guard is on. Turning a switch on never asks.
// Shown as a sheet by the settings window. Main actor.
#include <memory>

#include "Kestrane/extras/AlarmSettings.h"
#include "Kestrane/views/extras/AlarmSettingsLayout.h"
#include "platform/ui/View.h"

namespace vestagon {

class KestraneStore;

struct AlarmSettingsView {
    AlarmSettingsView(std::shared_ptr<AlarmSettings> settings, std::shared_ptr<KestraneStore> store, bool raisesVolume);

    std::shared_ptr<AlarmSettings> settings;
    std::shared_ptr<KestraneStore> store;
    bool raisesVolume = false;

    /// Seconds between two power readings while the page is shown.
    static constexpr double powerInterval = 1.0;
    static constexpr const char* changeReason = "Change the alarm";
    static constexpr const char* changeSubtitle = "To change the alarm while Vestagon is on.";

    platform::ui::View body(platform::ui::ViewContext& ctx) const;
};

}  // namespace vestagon
