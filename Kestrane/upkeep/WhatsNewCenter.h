#pragma once
// The shared What's New object: keeps the record of what the owner was shown ("whatsNew.seen" in the
// standard defaults) and passes a card's destination on to the settings views (`placeRequested`, set by
// the window's go action, cleared by the settings view that serves it). Main actor only.
#include <memory>
#include <optional>
#include <set>

#include "Kestrane/upkeep/WhatsNew.h"
#include "platform/foundation/Defaults.h"
#include "platform/foundation/SharedInstance.h"
#include "platform/runtime/Published.h"

namespace vestagon {

class WhatsNewCenter : public platform::ObservableObject {
public:
    static constexpr const char* seenKey = "whatsNew.seen";
    /// This build never installs its own updates (they come with the system's), so the cards about
    /// updates that install themselves are left out.
    static constexpr bool selfUpdating = false;

    explicit WhatsNewCenter(std::shared_ptr<platform::Defaults> defaults) : defaults_(std::move(defaults)) {}
    /// Over the standard defaults, made on first use.
    static platform::SharedInstance<WhatsNewCenter> instance;
    static WhatsNewCenter& shared() { return instance.get(); }

    platform::Published<std::optional<WhatsNew::Place>> placeRequested{this, std::nullopt};

    /// The stored record; nothing seen when there is none or it is unreadable.
    WhatsNew::Seen seen() const;
    /// Records `sheet` as shown.
    void markShown(const WhatsNew::Sheet& sheet);

    /// The features the service has on now.
    static std::set<DripFeature> featuresOn();
    /// The running version has a sheet (the tray's What's New item).
    static bool runningVersionHasSheet();

private:
    std::shared_ptr<platform::Defaults> defaults_;
};

}  // namespace vestagon
