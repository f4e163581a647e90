#include "Kestrane/capture/UnlockLocation.h"

#include <cmath>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include "platform/foundation/UnicodeText.h"

namespace vestagon {

using platform::Json;

Json UnlockLocation::toJson() const {
    platform::JsonWriter out;
    out.add("lat", lat).add("lon", lon).add("accuracy", accuracy).add("place", place);
    return std::move(out).json();
}

std::optional<UnlockLocation> UnlockLocation::fromJson(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    auto latitude = platform::readDouble(value, "lat");
    auto longitude = platform::readDouble(value, "lon");
    auto metres = platform::readInt(value, "accuracy");
    if (!latitude || !longitude || !metres) return std::nullopt;
    auto name = platform::readString(value, "place");
    if (name.wrongType()) return std::nullopt;
    return UnlockLocation{*latitude, *longitude, *metres, name.value};
}

bool UnlockLocation::hasFiniteCoordinates() const { return std::isfinite(lat) && std::isfinite(lon); }

namespace {

constexpr int32_t kPlaceCharacters = 80;

}  // namespace

std::optional<std::string> cleanPlaceText(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    icu::UnicodeString place = platform::trimmedOfWhiteSpace(icu::UnicodeString::fromUTF8(*text));
    if (place.isEmpty()) return std::nullopt;

    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !characters) return std::nullopt;
    characters->setText(place);

    // Keep the first 80 characters (grapheme clusters, as a person counts them).
    int32_t count = 0;
    int32_t end = characters->first();
    for (int32_t next = characters->next(); next != icu::BreakIterator::DONE && count < kPlaceCharacters;
         next = characters->next()) {
        end = next;
        ++count;
    }
    place.truncate(end);
    characters->setText(place);

    // Then drop trailing commas and spaces; any other last character stays.
    int32_t last = characters->last();
    while (last > 0) {
        int32_t start = characters->previous();
        icu::UnicodeString character(place, start, last - start);
        if (character != icu::UnicodeString(u",") && character != icu::UnicodeString(u" ")) break;
        last = start;
    }
    place.truncate(last);
    if (place.isEmpty()) return std::nullopt;

    std::string out;
    place.toUTF8String(out);
    return out;
}

}  // namespace vestagon

std::size_t std::hash<vestagon::UnlockLocation>::operator()(const vestagon::UnlockLocation& location) const noexcept {
    std::size_t seed = 0;
    auto mix = [&seed](std::size_t h) { seed ^= h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
    mix(std::hash<double>{}(location.lat));
    mix(std::hash<double>{}(location.lon));
    mix(std::hash<std::int64_t>{}(location.accuracy));
    mix(location.place ? std::hash<std::string>{}(*location.place) : 0x5bd1e995);
    return seed;
}
