#include "platform/system/WidgetTimelines.h"

#include "platform/system/ApplicationService.h"

namespace platform {

namespace {

class NoWidgetTimelines final : public WidgetTimelines {
public:
    bool reloadAllTimelines() override { return false; }
};

}  // namespace

template <>
WidgetTimelines& Installable<WidgetTimelines>::live() {
    static NoWidgetTimelines none;
    return none;
}

WidgetTimelines& WidgetTimelines::shared() { return Installable<WidgetTimelines>::current(); }

bool SessionBusWidgetTimelines::reloadAllTimelines() { return service_.emitSignal(path, interface, member); }

}  // namespace platform
