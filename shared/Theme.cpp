#include "shared/Theme.h"

namespace vestagon {

using platform::ui::LinearGradient;
using platform::ui::TextStyle;
using platform::ui::UnitPoint;

const Lazy<LinearGradient> Theme::brandGradient{[] {
    return LinearGradient::evenly({Color::rgb(0x1F5BFF), Color::rgb(0x7B4DFF)}, UnitPoint::topLeading,
                                  UnitPoint::bottomTrailing);
}};

const Lazy<Theme::Font> Theme::displayFont{
    [] { return customFont(TextStyle::largeTitle, JakartaWeight::extraBold, 34); }};
const Lazy<Theme::Font> Theme::titleFont{[] { return customFont(TextStyle::title, JakartaWeight::bold, 24); }};
const Lazy<Theme::Font> Theme::bodyFont{[] { return customFont(TextStyle::body, JakartaWeight::medium, 15); }};
const Lazy<Theme::Font> Theme::bodyBoldFont{[] { return customFont(TextStyle::body, JakartaWeight::bold, 15); }};
const Lazy<Theme::Font> Theme::bodySemiBoldFont{
    [] { return customFont(TextStyle::body, JakartaWeight::semiBold, 15); }};
const Lazy<Theme::Font> Theme::subheadFont{
    [] { return customFont(TextStyle::subheadline, JakartaWeight::medium, 13); }};
const Lazy<Theme::Font> Theme::captionFont{[] { return customFont(TextStyle::caption, JakartaWeight::regular, 12); }};
const Lazy<Theme::Font> Theme::captionBoldFont{[] { return customFont(TextStyle::caption, JakartaWeight::bold, 12); }};

bool isDarkAppearance(std::string_view name) {
    // The appearances descending from the dark one all carry "Dark" in their names.
    for (std::string_view dark : {"DarkAqua", "VibrantDark"})
        if (name.find(dark) != std::string_view::npos) return true;
    return false;
}

}  // namespace vestagon
