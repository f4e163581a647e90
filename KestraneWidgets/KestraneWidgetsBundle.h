#pragma once
// The extension's bundle: exactly one widget, the status widget, with no options to configure. The plug-in's
// entry point (PluginEntry.cpp) hands it to a host that speaks this interface version.
#include "platform/widgets/WidgetBundle.h"

namespace vestagon {

struct KestraneWidgetsBundle {
    /// The bundle, made once per process on first use.
    static const platform::widgets::WidgetBundle& shared();
    /// The bundle for a host of `interfaceVersion`; null for a version this build does not speak.
    static const platform::widgets::WidgetBundle* forHost(int interfaceVersion);
};

}  // namespace vestagon
