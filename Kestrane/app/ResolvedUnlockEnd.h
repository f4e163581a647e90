#pragma once
// An unlock in hand that its report resolved ends when its guarded window closes: the owner may still prove
// it was them there (which tells the check-in service), and the window's close posts the desktop notice.
// When no guarded window shows the unlock (it could not be made), nothing would ever close it, and the
// unlock would stay in hand with its notice until the next one began: the program then ends it itself one
// turn after the report, so that its notice comes with the report.
#include <functional>
#include <memory>

#include "platform/runtime/Published.h"

namespace vestagon {

class KestraneStore;

/// Ends the unlock in hand one turn after its report resolved it (`endCurrentUnlock`), unless
/// `shownInWindow` answers that a guarded window shows it then. Keep the subscription for the program's life.
[[nodiscard]] platform::AnyCancellable endResolvedUnlocks(const std::shared_ptr<KestraneStore>& store,
                                                          std::function<bool()> shownInWindow);

}  // namespace vestagon
