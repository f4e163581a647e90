#include "platform/system/WidgetTimelines.h"

#include "platform/system/ApplicationService.h"

namespace platform {

namespace {

WidgetTimelines* installed = nullptr;

class NoWidgetTimelines final : public WidgetTimelines {
public:
    bool reloadAllTimelines() override { return false; }
};

}  // namespace

WidgetTimelines& WidgetTimelines::shared() {
    static NoWidgetTimelines none;
    return installed ? *installed : none;
}

bool SessionBusWidgetTimelines::reloadAllTimelines() { return service_.emitSignal(path, interface, member); }

ScopedWidgetTimelines::ScopedWidgetTimelines(WidgetTimelines& timelines) : previous_(installed) { installed = &timelines; }

ScopedWidgetTimelines::~ScopedWidgetTimelines() { installed = previous_; }

}  // namespace platform
