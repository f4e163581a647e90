#include "Kestrane/design/Appearance.h"

#include "Kestrane/design/BrandAlertStyle.h"

namespace vestagon {

using namespace platform::ui;

namespace {

/// The modified content; a component of its own so that it can observe the setting while it is shown.
struct AppearanceScope {
    View content;
    AppearanceSetting* setting;

    View body(ViewContext& ctx) const {
        static const auto alerts = std::make_shared<const BrandAlertStyle>();
        ctx.observe(*setting);
        return content.alertStyle(alerts).preferredColorScheme(colorSchemeOf(setting->appearance()));
    }
};

}  // namespace

std::string_view rawValue(Appearance appearance) {
    switch (appearance) {
        case Appearance::system: return "system";
        case Appearance::light: return "light";
        case Appearance::dark: return "dark";
    }
    return "system";
}

Appearance appearanceFrom(const std::optional<std::string>& raw) {
    for (auto a : allAppearances)
        if (raw && *raw == rawValue(a)) return a;
    return Appearance::system;
}

std::optional<ColorScheme> colorSchemeOf(Appearance appearance) {
    switch (appearance) {
        case Appearance::system: return std::nullopt;
        case Appearance::light: return ColorScheme::light;
        case Appearance::dark: return ColorScheme::dark;
    }
    return std::nullopt;
}

AppearanceSetting::AppearanceSetting(std::shared_ptr<platform::Defaults> store)
    : store_(std::move(store)), current_(this, appearanceFrom(store_->stringForKey(key))) {
    observation_ = store_->observe(key, [this](const std::optional<platform::DefaultsValue>& value) {
        std::optional<std::string> raw;
        if (value)
            if (const auto* s = value->get<std::string>()) raw = *s;
        Appearance next = appearanceFrom(raw);
        if (next != current_.get()) current_ = next;
    });
}

constinit platform::SharedInstance<AppearanceSetting> AppearanceSetting::instance{
    [] { return std::make_shared<AppearanceSetting>(platform::Defaults::standardShared()); }};

void AppearanceSetting::set(Appearance appearance) { store_->setString(key, std::string(rawValue(appearance))); }

Binding<Appearance> AppearanceSetting::binding() {
    return Binding<Appearance>([this] { return appearance(); }, [this](Appearance a) { set(a); });
}

View AppearanceModifier::body(View content) const {
    return AppearanceScope{std::move(content), setting ? setting : &AppearanceSetting::shared()};
}

View withAppearance(const View& view) { return view.modifier(AppearanceModifier{}); }

}  // namespace vestagon
