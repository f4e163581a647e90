#pragma once
// The sentence for an opening of something watched, and the trigger kinds of the power and lid alarm.
// Below every screen that words an unlock, and the store's intake, which sorts triggers by kind.
#include <string>
#include <string_view>
#include <unordered_set>

namespace vestagon {

/// "Someone opened <name> on your computer." for an application, "Someone opened '<name>' on your
/// computer." else.
std::string watchHitWording(std::string_view kind, std::string_view name);

/// "power-unplugged", "lid-closed".
inline const std::unordered_set<std::string>& alarmTriggerKinds() {
    static const std::unordered_set<std::string> kinds{"power-unplugged", "lid-closed"};
    return kinds;
}

}  // namespace vestagon
