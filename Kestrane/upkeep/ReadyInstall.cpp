#include "Kestrane/upkeep/ReadyInstall.h"

#include "platform/foundation/Bundle.h"

namespace vestagon {

bool ReadyInstall::runReadyInstall() {
    if (!block || underWay) return false;
    underWay = true;
    std::int64_t mine = ++tryNumber;
    std::weak_ptr<ReadyInstall> weak = weak_from_this();
    resetTask_ = platform::spawn([weak, mine, seconds = lapse]() -> platform::Async<void> {
        auto waiting = waitUptime(seconds);
        co_await waiting;
        auto self = weak.lock();
        if (self && self->tryNumber == mine) self->underWay = false;
    });
    // Copied first: the block quits the program, and may hand a newer block over before it does.
    auto run = block;
    run();
    return true;
}

void ReadyInstall::reset() {
    block = nullptr;
    underWay = false;
    ++tryNumber;
}

platform::Async<void> waitUptime(double seconds) {
    // The uptime sleep stands still while the computer sleeps, and a cancel wakes it at once.
    co_await platform::sleepFor(seconds, platform::ClockKind::uptime);
}

std::optional<std::string> versionPart(std::string_view text) {
    if (text.empty() || text.size() > 12) return std::nullopt;
    if (text.front() < '0' || text.front() > '9') return std::nullopt;
    for (char c : text)
        if (c != '.' && (c < '0' || c > '9')) return std::nullopt;
    return std::string(text);
}

std::optional<std::string> versionLabel(const std::optional<std::string>& shortVersion,
                                        const std::optional<std::string>& build) {
    if (!shortVersion || !build) return std::nullopt;
    auto s = versionPart(*shortVersion);
    auto b = versionPart(*build);
    if (!s || !b) return std::nullopt;
    std::string label = *s + " (" + *b + ")";
    if (label.size() >= 25) return std::nullopt;
    return label;
}

std::optional<std::string> appVersionLabel() {
    const auto& bundle = platform::Bundle::main();
    return versionLabel(bundle.shortVersion(), bundle.buildNumber());
}

}  // namespace vestagon
