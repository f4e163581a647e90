#pragma once
// The one widget the extension offers: kind "VestagonStatus", drawn from the status provider's entries in
// the four families, on the window ground. StatusWidgetView is its entry view: the status layout of the
// entry in the family it is drawn in, and nothing else.
#include <memory>

#include "KestraneWidgets/StatusEntry.h"
#include "KestraneWidgets/StatusProvider.h"
#include "platform/ui/View.h"
#include "platform/widgets/WidgetBundle.h"

namespace vestagon {

struct StatusWidgetView {
    StatusEntry entry;
    platform::ui::View body(platform::ui::ViewContext& ctx) const;
};

struct StatusWidget {
    static constexpr const char* kind = "VestagonStatus";
    static platform::widgets::StaticConfiguration configuration(std::shared_ptr<const StatusProvider> provider);
};

}  // namespace vestagon
