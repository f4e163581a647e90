#include "Kestrane/upkeep/WhatsNewCenter.h"

#include "Kestrane/account/FeatureFlags.h"
#include "platform/foundation/Data.h"

namespace vestagon {

constinit platform::SharedInstance<WhatsNewCenter> WhatsNewCenter::instance{
    [] { return std::make_shared<WhatsNewCenter>(platform::Defaults::standardShared()); }};

WhatsNew::Seen WhatsNewCenter::seen() const {
    auto data = defaults_->dataForKey(seenKey);
    if (!data) return {};
    return WhatsNew::Seen::fromJson(platform::stringFrom(*data)).value_or(WhatsNew::Seen{});
}

void WhatsNewCenter::markShown(const WhatsNew::Sheet& sheet) {
    (void)defaults_->setData(seenKey, platform::dataFrom(seen().adding(sheet).json()));
}

std::set<DripFeature> WhatsNewCenter::featuresOn() { return FeatureFlags::shared().current.get().on; }

bool WhatsNewCenter::runningVersionHasSheet() {
    return WhatsNew::versionSheet(WhatsNew::runningVersion(), featuresOn(), selfUpdating).has_value();
}

}  // namespace vestagon
