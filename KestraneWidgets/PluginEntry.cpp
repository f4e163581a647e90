// The plug-in's one entry point, looked up by the widget host by name.
#include "KestraneWidgets/KestraneWidgetsBundle.h"

extern "C" __attribute__((visibility("default"))) const platform::widgets::WidgetBundle* vestagon_widget_bundle(
    int hostInterfaceVersion) {
    return vestagon::KestraneWidgetsBundle::forHost(hostInterfaceVersion);
}
