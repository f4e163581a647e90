#pragma once
// The alarm settings page as a pure layout: the headline, the card of the alarm switches (the unplug row only
// with a battery, the lid row only with a lid), the note that the computer runs on its battery now, and the
// closing sentence on how the alarm stops and how loud it plays. Nothing here reads a setting or the power.
#include <functional>
#include <string>

#include "platform/ui/View.h"

namespace vestagon {

struct AlarmSettingsLayout {
    struct State {
        bool unplugged = false;
        bool lid = false;
        bool unconfirmed = false;
        bool stayAwake = false;
        bool hasBattery = false;
        bool onBattery = false;
        bool hasLid = false;
        bool raisesVolume = false;
        /// How the owner can prove it is them ("your Vestagon PIN", ...).
        std::string proof;
    };
    struct Actions {
        std::function<void(bool)> setUnplugged;
        std::function<void(bool)> setLid;
        std::function<void(bool)> setUnconfirmed;
        std::function<void(bool)> setStayAwake;
    };

    State state;
    Actions actions;

    static constexpr const char* unpluggedTitle = "If the power adapter is unplugged";
    static constexpr const char* lidTitle = "If the lid is closed";
    static constexpr const char* stayAwakeTitle = "Stay awake while Vestagon is on";
    static constexpr const char* unconfirmedTitle = "Sound an alarm on an unconfirmed unlock";
    static constexpr const char* batteryNote =
        "Your computer isn't plugged in now. This works once its power "
        "adapter is.";

    /// The sentence under the card.
    static std::string closingText(const std::string& proof, bool raisesVolume);

    platform::ui::View body() const;
};

}  // namespace vestagon
