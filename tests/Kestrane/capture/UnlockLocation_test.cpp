#include <gtest/gtest.h>

#include "Kestrane/capture/UnlockLocation.h"

namespace {

using platform::Json;
using vestagon::cleanPlaceText;
using vestagon::UnlockLocation;

TEST(UnlockLocationJson, WritesPlaceOnlyWhenSet) {
    UnlockLocation here{51.5136, -0.1365, 13, "Soho, London"};
    EXPECT_EQ(platform::dump(here.toJson()), R"({"lat":51.5136,"lon":-0.1365,"accuracy":13,"place":"Soho, London"})");
    EXPECT_EQ(UnlockLocation::fromJson(here.toJson()), here);
    here.place.reset();
    EXPECT_EQ(platform::dump(here.toJson()), R"({"lat":51.5136,"lon":-0.1365,"accuracy":13})");
    EXPECT_EQ(UnlockLocation::fromJson(here.toJson()), here);
}

TEST(UnlockLocationJson, NeedsItsThreeNumbers) {
    const std::vector<std::pair<const char*, bool>> cases = {
        {R"({"lat":45,"lon":7,"accuracy":0})", true},
        {R"({"lat":45,"lon":7,"accuracy":0,"place":null})", true},
        {R"({"lon":7,"accuracy":0})", false},
        {R"({"lat":"45","lon":7,"accuracy":0})", false},
        {R"({"lat":45,"lon":7,"accuracy":12.5})", false},
        {R"({"lat":45,"lon":7,"accuracy":0,"place":4})", false},
        {R"([45,7,0])", false},
    };
    for (auto [text, readable] : cases)
        EXPECT_EQ(UnlockLocation::fromJson(Json::parse(text)).has_value(), readable) << text;
}

TEST(CleanPlaceText, TidiesAPlaceName) {
    const std::string ninety = std::string(85, 'a') + "bcdef";
    const std::string commaAt80 = std::string(77, 'a') + ", ,xyz";
    const std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> cases = {
        {std::nullopt, std::nullopt},
        {"   ", std::nullopt},
        {" \n\t", std::nullopt},
        {"Paris, ", "Paris"},
        {"\u00a0Soho, London\n", "Soho, London"},
        {"Zürich,\n", "Zürich"},
        {std::string(79, 'a') + "\nbc", std::string(79, 'a') + "\n"},  // a line break left by the cut stays
        {",,, ", std::nullopt},
        {ninety, std::string(80, 'a')},
        {commaAt80, std::string(77, 'a')},
        // Eighty flags of two code points each are eighty characters: nothing is cut.
        {[] {
             std::string s;
             for (int i = 0; i < 81; ++i) s += "\U0001F1EB\U0001F1F7";
             return s;
         }(),
         [] {
             std::string s;
             for (int i = 0; i < 80; ++i) s += "\U0001F1EB\U0001F1F7";
             return s;
         }()},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(cleanPlaceText(in), out) << in.value_or("<none>");
}

}  // namespace
