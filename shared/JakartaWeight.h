#pragma once
// The brand typeface, Plus Jakarta Sans, in five weights: their PostScript names, probed once per process,
// and the fonts built from them.
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/Font.h"

namespace vestagon {

class JakartaWeight {
public:
    static const JakartaWeight regular, medium, semiBold, bold, extraBold;
    /// The five weights in their order.
    static const std::array<JakartaWeight, 5> allCases;

    /// Exactly "Regular", "Medium", "SemiBold", "Bold" or "ExtraBold" (case-sensitive); none otherwise.
    static std::optional<JakartaWeight> fromRawValue(std::string_view raw);
    std::string_view rawValue() const;
    /// The PostScript name fonts of this weight are requested under (see FontNameTable).
    std::string fontName() const;
    /// The weight a stand-in face draws when the brand face is missing.
    platform::ui::FontWeight fallbackWeight() const;

    constexpr bool operator==(const JakartaWeight&) const = default;
    constexpr auto operator<=>(const JakartaWeight&) const = default;

private:
    constexpr explicit JakartaWeight(int index) : index_(index) {}
    int index_;
};

inline constexpr JakartaWeight JakartaWeight::regular{0};
inline constexpr JakartaWeight JakartaWeight::medium{1};
inline constexpr JakartaWeight JakartaWeight::semiBold{2};
inline constexpr JakartaWeight JakartaWeight::bold{3};
inline constexpr JakartaWeight JakartaWeight::extraBold{4};
inline constexpr std::array<JakartaWeight, 5> JakartaWeight::allCases{regular, medium, semiBold, bold, extraBold};

/// The weights' face names as found when first probed: for each weight, "PlusJakartaSans-Regular_" plus
/// the raw value when that face exists, else "PlusJakartaSans-" plus the raw value when that one does,
/// else nothing.
class FontNameTable {
public:
    using FaceExists = std::function<bool(std::string_view postScriptName)>;
    /// Probes each weight's two candidates, in weight order.
    static FontNameTable probe(const FaceExists& exists);
    /// The process's table, probed against the faces the host registered, on first use.
    static const FontNameTable& shared();

    /// The recorded name, or "PlusJakartaSans-" plus the raw value when none was recorded.
    std::string fontName(JakartaWeight weight) const;
    bool empty() const { return names_.empty(); }

private:
    std::map<JakartaWeight, std::string> names_;
};

/// The brand face of a weight at a size, scaling relative to a text style.
platform::ui::Font customFont(platform::ui::TextStyle style, JakartaWeight weight, double size);
/// The same, with the arguments in weight, size, style order.
platform::ui::Font customFont(JakartaWeight weight, double size, platform::ui::TextStyle style);

}  // namespace vestagon

template <>
struct std::hash<vestagon::JakartaWeight> {
    std::size_t operator()(const vestagon::JakartaWeight& w) const noexcept {
        return std::hash<std::string_view>{}(w.rawValue());
    }
};
