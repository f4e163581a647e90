#pragma once
// What travels with each vault upload so that its completion, in this run or a later one, knows what it
// was: the task description "<UNLOCK-ID>|<index>|<blob path>", and the blob file "vault-<UUID>.blob" in the
// program's private temporary folder. Pure functions and file clean-up; safe from any thread.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "Kestrane/vault/VaultUploadTypes.h"
#include "platform/foundation/Date.h"

namespace vestagon::UploadDescription {

/// The description of an upload task: the unlock id upper-case, the index in decimal, the blob's path.
std::string write(const WebVaultPhotoKey& key, const std::filesystem::path& blob);

/// The key and file a description names; none for none, for fewer than three pieces, for an id that is not
/// a canonical UUID (either case), or for an index that is not a signed 64-bit decimal integer.
std::optional<std::pair<WebVaultPhotoKey, std::filesystem::path>> read(const std::optional<std::string>& description);

/// A fresh blob file name: "vault-", a new upper-case UUID, ".blob".
std::string newBlobName();

/// True for a name of the form newBlobName() gives ("vault-" + canonical UUID in either case + ".blob").
bool isBlobName(std::string_view name);

/// True when `file` lies directly in `folder` and has a blob file's name: the only files a completion
/// may remove.
bool isOwnBlob(const std::filesystem::path& file, const std::filesystem::path& folder);

/// Removes the entries of `folder` (one level) whose name starts "vault-" and ends ".blob" and that were
/// last modified before `now` less 86,400 seconds (an unreadable date counts as long ago). Answers how
/// many went; nothing when the folder can't be listed.
int removeStaleBlobs(const std::filesystem::path& folder, platform::Date now);

}  // namespace vestagon::UploadDescription
