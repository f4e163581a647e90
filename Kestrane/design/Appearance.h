#pragma once
// The owner's appearance choice, stored as "system", "light" or "dark" under the user-defaults key
// "appearance", and the modifier windows apply so that their content follows it as soon as it changes.
#include <array>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/foundation/Defaults.h"
#include "platform/foundation/SharedInstance.h"
#include "platform/runtime/Published.h"
#include "platform/ui/Binding.h"
#include "platform/ui/View.h"

namespace vestagon {

enum class Appearance { system, light, dark };

inline constexpr std::array<Appearance, 3> allAppearances{Appearance::system, Appearance::light, Appearance::dark};

std::string_view rawValue(Appearance appearance);
/// The choice a stored text stands for; anything but the three raw values reads as system.
Appearance appearanceFrom(const std::optional<std::string>& raw);
/// The colour scheme a choice forces; none for system (the desktop's scheme stands).
std::optional<platform::ui::ColorScheme> colorSchemeOf(Appearance appearance);

/// The stored choice, kept current as the defaults key changes anywhere.
class AppearanceSetting : public platform::ObservableObject {
public:
    static constexpr std::string_view key = "appearance";

    explicit AppearanceSetting(std::shared_ptr<platform::Defaults> store);
    /// Over the standard user defaults; made on first use, on the main actor.
    static platform::SharedInstance<AppearanceSetting> instance;
    static AppearanceSetting& shared() { return instance.get(); }

    Appearance appearance() const { return current_.get(); }
    /// The choice now, then each new one.
    platform::Publisher<Appearance> publisher() const { return current_.publisher(); }
    /// Stores a new choice.
    void set(Appearance appearance);
    /// For a picker: reads the choice, writes the defaults key.
    platform::ui::Binding<Appearance> binding();

private:
    std::shared_ptr<platform::Defaults> store_;
    platform::Published<Appearance> current_;
    platform::AnyCancellable observation_;
};

/// Sets the preferred colour scheme of its content from the stored choice, live, and draws its alerts and
/// dialogs in the program's look (BrandAlertStyle).
struct AppearanceModifier {
    /// None: the standard defaults' setting.
    AppearanceSetting* setting = nullptr;

    platform::ui::View body(platform::ui::View content) const;
};

/// `view` with AppearanceModifier applied.
platform::ui::View withAppearance(const platform::ui::View& view);

}  // namespace vestagon
