#pragma once
// The program has no guarded window yet, and closing that window is what ends an unlock whose alert wait
// reported it: without it the unlock would stay in hand until the next one began, and its desktop notice
// with it. Until the window exists the program ends such an unlock itself, as closing the window would,
// so that its notice comes when it is reported. The guarded window, when it comes, takes this over.
#include <memory>

#include "platform/runtime/Published.h"

namespace vestagon {

class KestraneStore;

/// Ends the unlock in hand one turn after its report resolved it (`endCurrentUnlock`). Keep the
/// subscription for as long as the program has no guarded window.
[[nodiscard]] platform::AnyCancellable endResolvedUnlocks(const std::shared_ptr<KestraneStore>& store);

}  // namespace vestagon
