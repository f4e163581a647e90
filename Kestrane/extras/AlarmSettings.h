#pragma once
// The four switches of the power alarm, kept in the user defaults: an alarm when the adapter is pulled,
// when the lid is closed, when an unlock stays unconfirmed, and staying awake while the guard is on.
// Each starts from its stored value (a missing key is off) and is written under its key at once.
//
// One shared instance over the standard defaults; main actor only.
#include <memory>
#include <string_view>

#include "platform/foundation/Defaults.h"
#include "platform/foundation/SharedInstance.h"
#include "platform/runtime/Published.h"

namespace vestagon {

class AlarmSettings final : public platform::ObservableObject {
public:
    static constexpr std::string_view unpluggedKey = "alarm.unplugged";
    static constexpr std::string_view lidKey = "alarm.lid";
    static constexpr std::string_view unconfirmedKey = "alarm.unconfirmed";
    static constexpr std::string_view stayAwakeKey = "alarm.stayAwake";

    explicit AlarmSettings(std::shared_ptr<platform::Defaults> defaults);

    static platform::SharedInstance<AlarmSettings> instance;
    static AlarmSettings& shared() { return instance.get(); }

    platform::Published<bool> unplugged{this, false};
    platform::Published<bool> lid{this, false};
    platform::Published<bool> unconfirmed{this, false};
    platform::Published<bool> stayAwake{this, false};

    void setUnplugged(bool on) { change(unplugged, unpluggedKey, on); }
    void setLid(bool on) { change(lid, lidKey, on); }
    void setUnconfirmed(bool on) { change(unconfirmed, unconfirmedKey, on); }
    void setStayAwake(bool on) { change(stayAwake, stayAwakeKey, on); }

    /// At least one switch is on.
    bool anyOn() const { return unplugged.get() || lid.get() || unconfirmed.get() || stayAwake.get(); }

private:
    void change(platform::Published<bool>& field, std::string_view key, bool on);

    std::shared_ptr<platform::Defaults> defaults_;
};

}  // namespace vestagon
