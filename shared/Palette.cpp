#include "shared/Palette.h"

namespace vestagon {

using platform::ui::TextStyle;

const Lazy<Palette::Font> Palette::titleFont{[] { return customFont(TextStyle::title, JakartaWeight::semiBold, 22); }};
const Lazy<Palette::Font> Palette::title3Font{
    [] { return customFont(TextStyle::title3, JakartaWeight::semiBold, 15); }};
const Lazy<Palette::Font> Palette::subheadBoldFont{
    [] { return customFont(TextStyle::subheadline, JakartaWeight::semiBold, 13); }};
const Lazy<Palette::Font> Palette::captionFont{
    [] { return customFont(TextStyle::caption, JakartaWeight::medium, 12); }};
const Lazy<Palette::Font> Palette::caption2Font{
    [] { return customFont(TextStyle::caption2, JakartaWeight::regular, 11); }};
const Lazy<Palette::Font> Palette::caption2BoldFont{
    [] { return customFont(TextStyle::caption2, JakartaWeight::bold, 11); }};

}  // namespace vestagon
