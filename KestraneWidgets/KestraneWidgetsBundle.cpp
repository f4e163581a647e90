#include "KestraneWidgets/KestraneWidgetsBundle.h"

#include "KestraneWidgets/StatusWidget.h"

namespace vestagon {

const platform::widgets::WidgetBundle& KestraneWidgetsBundle::shared() {
    static const platform::widgets::WidgetBundle bundle{
        {StatusWidget::configuration(std::make_shared<StatusProvider>())}};
    return bundle;
}

const platform::widgets::WidgetBundle* KestraneWidgetsBundle::forHost(int interfaceVersion) {
    if (interfaceVersion != platform::widgets::widgetInterfaceVersion) return nullptr;
    return &shared();
}

}  // namespace vestagon
