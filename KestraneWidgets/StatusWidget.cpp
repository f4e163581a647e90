#include "KestraneWidgets/StatusWidget.h"

#include "KestraneWidgets/Localized.h"
#include "KestraneWidgets/StatusLayout.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::widgets;

platform::ui::View StatusWidgetView::body(platform::ui::ViewContext& ctx) const {
    return StatusLayout{ctx.environment().get<WidgetFamilyKey>(), entry.status, entry.date, entry.video};
}

StaticConfiguration StatusWidget::configuration(std::shared_ptr<const StatusProvider> provider) {
    auto config = StaticConfiguration::make<StatusEntry>(
        kind, provider, [](const StatusEntry& entry) { return platform::ui::View(StatusWidgetView{entry}); });
    config.colorScheme = [provider = std::move(provider)] { return provider->colorScheme(); };
    config.displayName = localized("Vestagon");
    config.description = localized("Whether Vestagon is on, and any unconfirmed unlocks.");
    config.supportedFamilies = {WidgetFamily::systemSmall, WidgetFamily::systemMedium, WidgetFamily::systemLarge,
                                WidgetFamily::systemExtraLarge};
    config.containerBackground = Theme::ground;
    return config;
}

}  // namespace vestagon
