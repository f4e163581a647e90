#pragma once
// The unlock-log sheet: the log behind the owner proof for the history, asked whether the guard is on or
// off unless the history is already open. The log hides again when the history locks. Seeing it prunes
// the log; clearing it leaves an empty list on disk. Main actor.
#include <functional>
#include <memory>

#include "Kestrane/views/extras/UnlockLogLayout.h"
#include "platform/foundation/Date.h"
#include "platform/ui/View.h"

namespace vestagon {

class KestraneStore;
class UnlockLog;

/// What the log's controls do: the switch stores the choice, and clearing saves the emptied log.
UnlockLogLayout::Actions unlockLogActions(const std::weak_ptr<UnlockLog>& log);

struct UnlockLogView {
    UnlockLogView(std::shared_ptr<KestraneStore> store, std::shared_ptr<UnlockLog> log,
                  std::function<platform::Date()> now);

    std::shared_ptr<KestraneStore> store;
    std::shared_ptr<UnlockLog> log;
    std::function<platform::Date()> now;

    platform::ui::View body(platform::ui::ViewContext& ctx) const;
};

}  // namespace vestagon
