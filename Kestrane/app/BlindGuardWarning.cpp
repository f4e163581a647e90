#include "Kestrane/app/BlindGuardWarning.h"

#include <memory>
#include <tuple>

#include "platform/foundation/Logger.h"
#include "platform/system/LoginSession.h"

namespace vestagon {

namespace {

const platform::Logger& log() {
    static const platform::Logger logger("app");
    return logger;
}

}  // namespace

platform::AnyCancellable warnWhenBlind(const platform::Publisher<bool>& armed, const BlindReason& why) {
    auto said = std::make_shared<bool>(false);
    return platform::combineLatest(armed, why).sink([said](const std::tuple<bool, std::optional<std::string>>& state) {
        const auto& [on, reason] = state;
        if (!on || !reason || *said) return;
        *said = true;
        log().error("the guard is on but can't see unlocks: {}", platform::Public(*reason));
    });
}

platform::AnyCancellable showWhenBlind(const platform::Publisher<bool>& armed, const BlindReason& why,
                                       std::function<void(std::optional<std::string>)> show) {
    return platform::combineLatest(armed, why)
        .sink([show = std::move(show)](const std::tuple<bool, std::optional<std::string>>& state) {
            const auto& [on, reason] = state;
            show(on ? reason : std::nullopt);
        });
}

BlindReason liveBlindReason(const platform::LoginSession& session) { return session.blindness(); }

}  // namespace vestagon
