#pragma once
// Whether a keychain item is there, as its owners publish it; apart from KeychainItem.h so that the values
// that carry it need none of the keychain's calls.

namespace vestagon {

/// The coarse state owners publish for an item.
enum class KeychainPresence { present, absent, unknown };

}  // namespace vestagon
