#pragma once
// The devices and account panes over the program's shared objects: the store, the account, the check-in
// watch, the feature flags, the push sync and the web vault. The advanced window's pane makers call these
// each time the pane is chosen. Main actor.
#include "platform/ui/View.h"

namespace vestagon {

platform::ui::View devicesPane();
platform::ui::View accountPane();

}  // namespace vestagon
