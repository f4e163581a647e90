#include "Kestrane/extras/AlarmSettings.h"

#include "platform/foundation/Logger.h"

namespace vestagon {

namespace {

const platform::Logger& log() {
    static const platform::Logger logger("watch");
    return logger;
}

}  // namespace

AlarmSettings::AlarmSettings(std::shared_ptr<platform::Defaults> defaults) : defaults_(std::move(defaults)) {
    unplugged.set(defaults_->boolForKey(unpluggedKey));
    lid.set(defaults_->boolForKey(lidKey));
    unconfirmed.set(defaults_->boolForKey(unconfirmedKey));
    stayAwake.set(defaults_->boolForKey(stayAwakeKey));
}

constinit platform::SharedInstance<AlarmSettings> AlarmSettings::instance{
    [] { return std::make_shared<AlarmSettings>(platform::Defaults::standardShared()); }};

void AlarmSettings::change(platform::Published<bool>& field, std::string_view key, bool on) {
    field.set(on);
    if (!defaults_->setBool(key, on)) log().error("alarm: the switch {} wasn't saved", platform::Public(key));
}

}  // namespace vestagon
