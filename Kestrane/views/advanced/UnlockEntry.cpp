#include "Kestrane/views/advanced/UnlockEntry.h"

#include <map>
#include <memory>

#include "Kestrane/core/UnlockWording.h"
#include "platform/ui/LiveImage.h"
#include "shared/ShortDateTime.h"

namespace vestagon {

platform::ui::View livePhoto(const UnlockEntry& entry) {
    auto read = entry.image;
    auto picture = [read] {
        auto bitmap = read ? read() : std::nullopt;
        return bitmap ? *bitmap : platform::ui::Bitmap();
    };
    return platform::ui::LiveImage(std::move(picture), *entry.imageArrivals, true).scaledToFill();
}

UnlockEntries::UnlockEntries(std::size_t count, std::function<UnlockEntry(std::size_t)> at)
    : count(count), at(std::move(at)) {}

UnlockEntries::UnlockEntries(std::vector<UnlockEntry> made) : count(made.size()) {
    at = [made = std::make_shared<const std::vector<UnlockEntry>>(std::move(made))](std::size_t i) {
        return (*made)[i];
    };
}

std::string wrongPinLine(std::int64_t count) {
    if (count == 1) return "1 wrong PIN";
    return std::to_string(count) + " wrong PINs";
}

std::string UnlockEntry::spokenSummary() const {
    std::vector<std::string> pieces{shortDateTime(date)};
    for (const auto* piece : {&opened, &openedTimes, &alsoOpened})
        if (*piece) pieces.push_back(**piece);
    if (videos >= 1) pieces.emplace_back("With a video");
    if (wrongPINs > 0) pieces.push_back(wrongPinLine(wrongPINs));
    if (wrongAnswers > 0) pieces.push_back(wrongAnswerWords(static_cast<int>(wrongAnswers)));
    if (problem) pieces.push_back(*problem);
    std::string out;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        std::string piece = pieces[i];
        if (!piece.empty() && piece.back() == '.') piece.pop_back();
        if (i > 0) out += ". ";
        out += piece;
    }
    return out + ".";
}

std::vector<std::string> rowKeys(const std::vector<std::string>& ids) {
    std::map<std::string, int> seen;
    std::vector<std::string> keys;
    keys.reserve(ids.size());
    for (const auto& id : ids) {
        const int n = seen[id]++;
        keys.push_back(n == 0 ? id : id + "#" + std::to_string(n));
    }
    return keys;
}

}  // namespace vestagon
