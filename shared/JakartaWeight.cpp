#include "shared/JakartaWeight.h"

#include "platform/ui/FontCatalog.h"

namespace vestagon {

namespace {
constexpr std::array<std::string_view, 5> kRaw{"Regular", "Medium", "SemiBold", "Bold", "ExtraBold"};
}  // namespace

std::optional<JakartaWeight> JakartaWeight::fromRawValue(std::string_view raw) {
    for (auto w : allCases)
        if (w.rawValue() == raw) return w;
    return std::nullopt;
}

std::string_view JakartaWeight::rawValue() const { return kRaw[static_cast<std::size_t>(index_)]; }

std::string JakartaWeight::fontName() const { return FontNameTable::shared().fontName(*this); }

platform::ui::FontWeight JakartaWeight::fallbackWeight() const {
    using platform::ui::FontWeight;
    constexpr std::array<FontWeight, 5> weights{FontWeight::regular, FontWeight::medium, FontWeight::semibold,
                                                FontWeight::bold, FontWeight::heavy};
    return weights[static_cast<std::size_t>(index_)];
}

FontNameTable FontNameTable::probe(const FaceExists& exists) {
    FontNameTable table;
    for (auto weight : JakartaWeight::allCases) {
        std::string first = "PlusJakartaSans-Regular_" + std::string(weight.rawValue());
        std::string second = "PlusJakartaSans-" + std::string(weight.rawValue());
        if (exists(first))
            table.names_[weight] = first;
        else if (exists(second))
            table.names_[weight] = second;
    }
    return table;
}

const FontNameTable& FontNameTable::shared() {
    static const FontNameTable table = probe(
        [](std::string_view name) { return platform::ui::FontCatalog::shared().has(name); });
    return table;
}

std::string FontNameTable::fontName(JakartaWeight weight) const {
    if (auto it = names_.find(weight); it != names_.end()) return it->second;
    return "PlusJakartaSans-" + std::string(weight.rawValue());
}

platform::ui::Font customFont(platform::ui::TextStyle style, JakartaWeight weight, double size) {
    return platform::ui::Font::custom(weight.fontName(), size, style, weight.fallbackWeight());
}

platform::ui::Font customFont(JakartaWeight weight, double size, platform::ui::TextStyle style) {
    return customFont(style, weight, size);
}

}  // namespace vestagon
