#pragma once
// The fixed labels that separate the vault's uses of one key from each other. The vault's browser side
// and the service use the same texts: changing one makes every sealed item, or every organisation key,
// unreadable there.
#include <string_view>

namespace vestagon::VaultCrypto {

/// Associated data of the photo seal, followed directly by the lower-case photo id.
inline constexpr std::string_view photoLabel = "vestagon/photo/v1/";
/// Associated data of the meta seal, followed directly by the photo id.
inline constexpr std::string_view metaLabel = "vestagon/meta/v1/";
/// Associated data of each recipient's key wrap, followed directly by the photo id.
inline constexpr std::string_view wrapLabel = "vestagon/wrap/v1/";
/// HKDF info of the wrap key: the wrap label without its final slash.
inline constexpr std::string_view wrapInfo = wrapLabel.substr(0, wrapLabel.size() - 1);
/// Hashed in front of an organisation's key bytes to make its organisation id.
inline constexpr std::string_view orgIDLabel = "vestagon/org-id/v1/";

}  // namespace vestagon::VaultCrypto
