#include "Kestrane/app/BlindGuardWarning.h"

#include <memory>

#include "platform/foundation/Logger.h"
#include "platform/system/LoginSession.h"

namespace vestagon {

namespace {

const platform::Logger& log() {
    static const platform::Logger logger("app");
    return logger;
}

}  // namespace

platform::AnyCancellable warnWhenBlind(const platform::Publisher<bool>& armed, BlindReason why) {
    auto said = std::make_shared<bool>(false);
    return armed.sink([said, why = std::move(why)](bool on) {
        if (!on || *said) return;
        auto reason = why();
        if (!reason) return;
        *said = true;
        log().error("the guard is on but can't see unlocks: {}", platform::Public(*reason));
    });
}

platform::AnyCancellable showWhenBlind(const platform::Publisher<bool>& armed, BlindReason why,
                                       std::function<void(std::optional<std::string>)> show) {
    return armed.sink([why = std::move(why), show = std::move(show)](bool on) { show(on ? why() : std::nullopt); });
}

BlindReason liveBlindReason(const platform::LoginSession& session) {
    return [&session]() -> std::optional<std::string> {
        if (session.isStarted()) return std::nullopt;
        return session.problem().empty() ? std::string("logind cannot be reached") : session.problem();
    };
}

}  // namespace vestagon
