#pragma once
// The devices and account panes over the program's objects: the store, the account, the check-in watch, the
// feature flags, the push sync and the web vault. The advanced window's pane makers call these each time the
// pane is chosen. Main actor.
#include "Kestrane/views/advanced/live/AdvancedServices.h"
#include "platform/ui/View.h"

namespace vestagon {

platform::ui::View devicesPane(const AdvancedServices& services);
platform::ui::View accountPane(const AdvancedServices& services);

}  // namespace vestagon
