#include "Kestrane/vault/UploadDescription.h"

#include <sys/stat.h>

#include <cctype>
#include <charconv>
#include <system_error>
#include <vector>

#include "platform/foundation/UUID.h"

namespace vestagon::UploadDescription {

namespace {

constexpr double staleAfter = 86'400;

std::optional<std::int64_t> readIndex(std::string_view text) {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) return std::nullopt;
    for (char c : digits)
        if (c < '0' || c > '9') return std::nullopt;
    // Parsed with its sign so that the most negative value fits.
    std::string signedText = (negative ? "-" : "") + std::string(digits);
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(signedText.data(), signedText.data() + signedText.size(), value);
    if (error != std::errc() || end != signedText.data() + signedText.size()) return std::nullopt;
    return value;
}

std::optional<platform::UUID> readCanonicalUUID(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    return platform::UUID::parse(text);
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

std::string write(const WebVaultPhotoKey& key, const std::filesystem::path& blob) {
    return key.event.uuidString() + "|" + std::to_string(key.index) + "|" + blob.string();
}

std::optional<std::pair<WebVaultPhotoKey, std::filesystem::path>> read(const std::optional<std::string>& description) {
    if (!description) return std::nullopt;
    std::string_view text = *description;
    std::vector<std::string_view> pieces;
    std::size_t pos = 0;
    while (pieces.size() < 2) {
        auto bar = text.find('|', pos);
        if (bar == std::string_view::npos) break;
        auto piece = text.substr(pos, bar - pos);
        pos = bar + 1;
        if (!piece.empty()) pieces.push_back(piece);  // an empty piece is no cut
    }
    auto rest = text.substr(pos);
    if (!rest.empty()) pieces.push_back(rest);
    if (pieces.size() != 3) return std::nullopt;
    auto event = readCanonicalUUID(pieces[0]);
    auto index = readIndex(pieces[1]);
    if (!event || !index) return std::nullopt;
    return std::make_pair(WebVaultPhotoKey{*event, *index}, std::filesystem::path(std::string(pieces[2])));
}

std::string newBlobName() { return "vault-" + platform::UUID::random().uuidString() + ".blob"; }

bool isBlobName(std::string_view name) {
    constexpr std::string_view prefix = "vault-", suffix = ".blob";
    if (name.size() != prefix.size() + 36 + suffix.size() || !startsWith(name, prefix) ||
        name.substr(name.size() - suffix.size()) != suffix)
        return false;
    return readCanonicalUUID(name.substr(prefix.size(), 36)).has_value();
}

bool isOwnBlob(const std::filesystem::path& file, const std::filesystem::path& folder) {
    if (!file.is_absolute() || folder.empty()) return false;
    auto normal = file.lexically_normal();
    return normal.parent_path() == folder.lexically_normal() && isBlobName(normal.filename().string()) &&
           normal == file;
}

int removeStaleBlobs(const std::filesystem::path& folder, platform::Date now) {
    const double cutoff = now.since1970() - staleAfter;
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    if (error) return 0;
    int removed = 0;
    for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
        if (error) break;
        std::string name = it->path().filename().string();
        if (!startsWith(name, "vault-") || it->path().extension() != ".blob") continue;
        struct stat info {};
        double modified = platform::Date::distantPast().since1970();
        if (::lstat(it->path().c_str(), &info) == 0)
            modified = static_cast<double>(info.st_mtim.tv_sec) + static_cast<double>(info.st_mtim.tv_nsec) / 1e9;
        if (modified < cutoff) {
            std::error_code ignored;
            if (std::filesystem::remove(it->path(), ignored)) ++removed;
        }
    }
    return removed;
}

}  // namespace vestagon::UploadDescription
