// The launch wiring of the account, push sync, the live terms and the feature flags.
#include "Kestrane/account/AccountServices.h"

#include "Kestrane/account/Account.h"
#include "Kestrane/account/FeatureFlags.h"
#include "Kestrane/account/LiveTerms.h"
#include "Kestrane/account/PushSync.h"
#include "platform/net/URLSession.h"

namespace vestagon {

void startAccountServices(std::function<bool()> guardOn) {
    auto account = Account::sharedPointer();
    account->hooks.guardOn = std::move(guardOn);
    account->hooks.unregisterPush = [](const std::string& token) { PushSync::shared().unregister(token); };
    std::weak_ptr<Account> weak = account;
    platform::URLSession::setTokenProvider([weak]() -> std::optional<std::string> {
        auto a = weak.lock();
        return a && a->canUseService() ? a->token() : std::nullopt;
    });
    auto terms = LiveTerms::sharedPointer();
    platform::spawn([terms]() -> platform::Async<void> { co_await terms->refresh(true); });
    PushSync::shared().start();
    FeatureFlags::shared().start();
}

}  // namespace vestagon
