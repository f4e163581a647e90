#include "Kestrane/upkeep/WhatsNewCenter.h"

#include "Kestrane/account/FeatureFlags.h"
#include "platform/foundation/Data.h"

namespace vestagon {

WhatsNewCenter& WhatsNewCenter::shared() {
    static auto* center = new WhatsNewCenter(platform::Defaults::standardShared());  // lives for the program
    return *center;
}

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
