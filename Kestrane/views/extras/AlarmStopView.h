#pragma once
// The content of the alarm window: why the alarm sounds and the owner proof that turns it off. Coming on
// screen it forgets any proof kept for the alarm, so the owner always proves afresh; a passed proof stops
// the engine (which closes the window). Its texts follow what the engine sounds for. Main actor.
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/View.h"

namespace vestagon {

class KestraneStore;
class AlarmEngine;

/// The first sentence of the stop screen for the reason that sounds (none reads as unknown).
std::string alarmReasonSentence(const std::optional<std::string>& reason);

struct AlarmStopView {
    std::shared_ptr<KestraneStore> store;
    std::shared_ptr<AlarmEngine> engine;

    platform::ui::View body(platform::ui::ViewContext& ctx) const;
};

}  // namespace vestagon
