#pragma once
// The service's dates on the vault's cards: the joining date of an organisation and the expiry of a join
// request's e-mailed link. The keys keep them as the service wrote them; they become dates only here, for
// display, in the current locale and time zone (shared/TextLocale.h). An unreadable date gives an empty
// sentence, never a failure. Main actor.
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Date.h"

namespace vestagon {

/// An internet date-time with or without a fraction of a second, its zone "Z" or "+HH:MM" / "-HH:MM";
/// anything else (a date alone, an offset without its colon, an empty text) gives none.
std::optional<platform::Date> parseVaultDate(std::string_view text);
/// "Since <long date>. ", or "" when there is no readable date.
std::string joinedSinceText(const std::optional<std::string>& joinedAt);
/// " The link works until <medium date, short time>.", or "" when there is no readable date.
std::string linkExpiryText(const std::optional<std::string>& expiresAt);

}  // namespace vestagon
