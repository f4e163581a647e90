#include "Kestrane/core/ArmClock.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include "platform/runtime/Runtime.h"

namespace vestagon {

namespace {
std::optional<double> usableBootTime(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0) return std::nullopt;
    return seconds;
}
}  // namespace

ArmClock ArmClock::standard() {
    return ArmClock{[] { return platform::runtime().clock().bootNanoseconds(); }, [] { return kernelBootTime(); }};
}

std::optional<double> kernelBootTime() {
    if (platform::hasRuntime()) return usableBootTime(platform::runtime().clock().bootTimeSince1970());
    std::ifstream file("/proc/stat");
    std::stringstream text;
    text << file.rdbuf();
    return bootTimeFromProcStat(text.str());
}

std::optional<double> bootTimeFromProcStat(std::string_view stat) {
    constexpr std::string_view label = "btime ";
    std::size_t at = 0;
    while (at < stat.size()) {
        std::size_t end = stat.find('\n', at);
        if (end == std::string_view::npos) end = stat.size();
        std::string_view line = stat.substr(at, end - at);
        if (line.starts_with(label)) {
            std::string_view digits = line.substr(label.size());
            long long seconds = 0;
            auto [stop, error] = std::from_chars(digits.data(), digits.data() + digits.size(), seconds);
            if (error != std::errc() || (stop != digits.data() + digits.size() && *stop != ' ')) return std::nullopt;
            return usableBootTime(static_cast<double>(seconds));
        }
        at = end + 1;
    }
    return std::nullopt;
}

}  // namespace vestagon
