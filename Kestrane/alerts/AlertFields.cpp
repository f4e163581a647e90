#include "Kestrane/alerts/AlertFields.h"

#include <cstdint>

namespace vestagon {

std::string cleanAlertField(std::string_view text) {
    constexpr int limit = 80;
    std::string out;
    int kept = 0;
    std::size_t i = 0;
    while (i < text.size() && kept < limit) {
        auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
        if (i + length > text.size()) length = text.size() - i;
        std::uint32_t code = lead;
        if (length == 2) code = ((lead & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
        bool control = code < 0x20 || code == 0x7F || (code >= 0x80 && code < 0xA0);
        if (!control) {
            out.append(text.substr(i, length));
            ++kept;
        }
        i += length;
    }
    return out;
}

}  // namespace vestagon
