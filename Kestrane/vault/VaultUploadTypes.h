#pragma once
// What the store hands the vault client and what comes back: one file of an unlock (its key), one upload
// with its sealed facts, and the outcome of one upload.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

#include "Kestrane/vault/VaultMeta.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/UUID.h"

namespace vestagon {

/// One file of an unlock: the unlock's id and the position of the file's entry in its vault list.
struct WebVaultPhotoKey {
    platform::UUID event;
    std::int64_t index = 0;

    bool operator==(const WebVaultPhotoKey&) const = default;
    auto operator<=>(const WebVaultPhotoKey&) const = default;
};

/// One photo or clip handed to the vault client, with the facts sealed beside it.
struct WebVaultUpload {
    platform::UUID eventID;
    std::int64_t index = 0;
    platform::UUID photoID;
    platform::Data jpeg;  // a photo's bytes; none for a clip
    VaultCrypto::Meta meta;
    /// A clip's file, read where the upload is prepared straight into the blob it is sealed in; none for a photo.
    std::filesystem::path clipFile;

    bool operator==(const WebVaultUpload&) const = default;
};

/// The outcome of one upload; keysChanged: the vault's keys changed and the file must be sealed again.
enum class WebVaultResult { saved, retryLater, rejected, keysChanged };

inline std::string_view text(WebVaultResult result) {
    switch (result) {
        case WebVaultResult::saved: return "saved";
        case WebVaultResult::retryLater: return "retryLater";
        case WebVaultResult::rejected: return "rejected";
        case WebVaultResult::keysChanged: return "keysChanged";
    }
    return "";
}

}  // namespace vestagon

template <>
struct std::hash<vestagon::WebVaultPhotoKey> {
    std::size_t operator()(const vestagon::WebVaultPhotoKey& key) const noexcept {
        return std::hash<platform::UUID>{}(key.event) * 31 + std::hash<std::int64_t>{}(key.index);
    }
};
