#include "Kestrane/owner/views/GuardedWording.h"

#include "Kestrane/extras/WatchHitWording.h"
#include "Kestrane/owner/SecretAnswer.h"

namespace vestagon {

std::optional<std::string> triggerHeadline(const std::optional<std::string>& kind, const std::optional<std::string>& name) {
    if (!kind) return std::nullopt;
    if (*kind == "power-unplugged") return "Your computer's power adapter was unplugged.";
    if (*kind == "lid-closed") return "Your computer's lid was closed.";
    if (*kind == "idle-return") return "Someone used your computer after it was left untouched.";
    const char* unnamed = nullptr;
    if (*kind == "watched-file")
        unnamed = "Someone opened a watched file on your computer.";
    else if (*kind == "watched-folder")
        unnamed = "Someone opened a watched folder on your computer.";
    else if (*kind == "tripwire")
        unnamed = "Someone opened a tripwire file on your computer.";
    else if (*kind == "watched-app")
        unnamed = "Someone opened a watched app on your computer.";
    else
        return std::nullopt;
    std::string trimmed = name ? trimmedText(*name) : std::string();
    if (trimmed.empty()) return std::string(unnamed);
    return watchHitWording(*kind, trimmed);
}

std::string openingWords(const UnlockEvent::Trigger& opening) {
    std::string trimmed = trimmedText(opening.name);
    if (!trimmed.empty()) return opening.kind == "watched-app" ? trimmed : "'" + trimmed + "'";
    if (opening.kind == "watched-folder") return "a watched folder";
    if (opening.kind == "tripwire") return "a tripwire file";
    if (opening.kind == "watched-app") return "a watched app";
    return "a watched file";
}

std::optional<std::string> alsoOpenedLine(const std::vector<UnlockEvent::Trigger>& openings) {
    std::vector<std::string> words;
    for (const auto& opening : openings) words.push_back(openingWords(opening));
    const std::size_t n = words.size();
    if (n == 0) return std::nullopt;
    std::string line = "Also opened ";
    if (n == 1) return line + words[0];
    if (n >= 4) return line + words[0] + ", " + words[1] + " and " + std::to_string(n - 2) + " more";
    for (std::size_t i = 0; i + 1 < n; ++i) line += (i > 0 ? ", " : "") + words[i];
    return line + " and " + words[n - 1];
}

}  // namespace vestagon
