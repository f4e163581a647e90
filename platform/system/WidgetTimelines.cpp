#include "platform/system/WidgetTimelines.h"

#include <QDBusConnection>
#include <QDBusMessage>

#include "platform/system/BusConnection.h"

namespace platform {

namespace {
WidgetTimelines* installed = nullptr;
}

WidgetTimelines& WidgetTimelines::shared() {
    static SessionBusWidgetTimelines live;
    return installed ? *installed : live;
}

bool SessionBusWidgetTimelines::reloadAllTimelines() {
    static QDBusConnection bus = openBus(BusKind::session, {}, uniqueConnectionName("widget-timelines", this), "widget");
    if (!bus.isConnected()) return false;
    auto signal = QDBusMessage::createSignal(path, interface, member);
    return bus.send(signal);
}

ScopedWidgetTimelines::ScopedWidgetTimelines(WidgetTimelines& timelines) : previous_(installed) { installed = &timelines; }

ScopedWidgetTimelines::~ScopedWidgetTimelines() { installed = previous_; }

}  // namespace platform
