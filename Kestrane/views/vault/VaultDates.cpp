#include "Kestrane/views/vault/VaultDates.h"

#include "platform/foundation/ISO8601.h"
#include "shared/TextLocale.h"

namespace vestagon {

namespace {

bool digits(std::string_view text, std::size_t from, std::size_t count) {
    if (from + count > text.size()) return false;
    for (std::size_t i = from; i < from + count; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

/// The exact shape of the two internet forms; the ISO reader then checks the fields' ranges.
bool internetForm(std::string_view text) {
    // YYYY-MM-DDTHH:MM:SS
    if (text.size() < 20 || !digits(text, 0, 4) || text[4] != '-' || !digits(text, 5, 2) || text[7] != '-' ||
        !digits(text, 8, 2) || text[10] != 'T' || !digits(text, 11, 2) || text[13] != ':' || !digits(text, 14, 2) ||
        text[16] != ':' || !digits(text, 17, 2))
        return false;
    std::size_t pos = 19;
    if (text[pos] == '.') {
        std::size_t start = ++pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
        if (pos == start) return false;
    }
    std::string_view zone = text.substr(pos);
    if (zone == "Z") return true;
    return zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && digits(zone, 1, 2) && zone[3] == ':' &&
           digits(zone, 4, 2);
}

}  // namespace

std::optional<platform::Date> parseVaultDate(std::string_view text) {
    if (!internetForm(text)) return std::nullopt;
    return platform::parseISO8601(text);
}

std::string joinedSinceText(const std::optional<std::string>& joinedAt) {
    if (!joinedAt) return "";
    auto date = parseVaultDate(*joinedAt);
    if (!date) return "";
    return "Since " + formatLongDate(*date) + ". ";
}

std::string linkExpiryText(const std::optional<std::string>& expiresAt) {
    if (!expiresAt) return "";
    auto date = parseVaultDate(*expiresAt);
    if (!date) return "";
    return " The link works until " + formatMediumDateShortTime(*date) + ".";
}

}  // namespace vestagon
