#include "Kestrane/extras/WatchPaths.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "platform/foundation/UnicodeText.h"

namespace vestagon {

namespace {

constexpr std::array<UChar32, 13> kBidiMarks = {0x200E, 0x200F, 0x061C, 0xFEFF, 0x202A, 0x202B, 0x202C,
                                                0x202D, 0x202E, 0x2066, 0x2067, 0x2068, 0x2069};
constexpr int32_t kLongestName = 80;

using platform::unicode;
using platform::utf8;

// Line and paragraph separators and the next-line mark are Unicode white space too.
icu::UnicodeString trimmed(const icu::UnicodeString& text) { return platform::trimmedOfWhiteSpace(text); }

/// The offset after the first `limit` grapheme clusters, and how many there are up to it.
std::pair<int32_t, std::size_t> clusters(const icu::UnicodeString& text, std::size_t limit) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !it) return {text.length(), static_cast<std::size_t>(text.countChar32())};
    it->setText(text);
    std::size_t count = 0;
    int32_t boundary = it->first();
    for (int32_t next = it->next(); next != icu::BreakIterator::DONE; next = it->next()) {
        if (count == limit) break;
        ++count;
        boundary = next;
    }
    return {boundary, count};
}

std::optional<std::string> realPath(const std::string& path) {
    char buffer[PATH_MAX];
    if (path.empty() || !::realpath(path.c_str(), buffer)) return std::nullopt;
    return std::string(buffer);
}

}  // namespace

std::string cleanName(std::string_view text) {
    icu::UnicodeString input = unicode(text);
    icu::UnicodeString kept;
    for (int32_t i = 0; i < input.length(); i = input.moveIndex32(i, 1)) {
        UChar32 c = input.char32At(i);
        if (std::find(kBidiMarks.begin(), kBidiMarks.end(), c) != kBidiMarks.end()) continue;
        auto type = u_charType(c);
        kept.append(type == U_CONTROL_CHAR || type == U_FORMAT_CHAR ? UChar32(0x20) : c);
    }
    icu::UnicodeString result = trimmed(kept);
    result.truncate(clusters(result, kLongestName).first);
    return utf8(result);
}

std::string trimmedName(std::string_view text) { return utf8(trimmed(unicode(text))); }

std::size_t characterCount(std::string_view text) { return clusters(unicode(text), SIZE_MAX).second; }

std::string itemName(const std::string& path) {
    std::filesystem::path p(path);
    std::string name = p.filename().string();
    if (name.empty()) name = p.parent_path().filename().string();  // "/a/b/": "b"
    if (name.empty()) name = path;
    return cleanName(name);
}

std::string canonicalPath(const std::string& path) {
    if (auto real = realPath(path)) return *real;
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return path;
    std::string parent = slash == 0 ? std::string("/") : path.substr(0, slash);
    if (parent == path) return path;
    if (auto realParent = realPath(parent)) {
        std::string last = path.substr(slash + 1);
        return *realParent == "/" ? "/" + last : *realParent + "/" + last;
    }
    return path;
}

std::optional<CloudPlace> cloudPlace(const std::string& path) {
    std::string standard = std::filesystem::path(path).lexically_normal().string();
    if (standard.find("/Library/Mobile Documents/") != std::string::npos) return CloudPlace::iCloudDrive;
    if (standard.find("/Library/CloudStorage/") != std::string::npos) return CloudPlace::cloudStorage;
    return std::nullopt;
}

std::string cloudRefusal(CloudPlace place, std::string_view name) {
    std::string quoted = "'" + std::string(name) + "'";
    if (place == CloudPlace::iCloudDrive)
        return quoted +
               " is in iCloud Drive. Vestagon can't watch iCloud Drive yet, so choose something kept on "
               "this computer.";
    return quoted +
           " is in a cloud storage folder. Vestagon can't watch those yet, so choose something kept on "
           "this computer.";
}

}  // namespace vestagon
