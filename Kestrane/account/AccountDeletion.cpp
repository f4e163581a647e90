// The account's deletion road: one task that asks the service until it confirms, a keychain marker that lets
// a restart resume it, and the local clean-up once it is confirmed.
#include "Kestrane/account/Account.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Logger.h"

namespace vestagon {

namespace {

const platform::Logger& log() {
    static const platform::Logger logger("account");
    return logger;
}

}  // namespace

platform::Async<void> Account::deleteAccount() {
    auto self = shared_from_this();
    if (deletion_) {
        auto running = deletion_;
        co_await running.value();
        co_return;
    }
    auto t = token();
    if (!t) {
        finishDeletion();
        co_return;
    }
    if (hooks.unregisterPush) hooks.unregisterPush(*t);
    deletionPending.set(true);
    // The marker is written behind; the clean-up's delete of it is asked later, so it lands later.
    behind([item = deletingItem_, digest = sha256Digest(*t)] {
        if (!item.write(digest)) log().error("deletion: the marker was not saved, a restart will not resume it");
    });
    std::weak_ptr<Account> weak = self;
    auto task = platform::spawn([weak, token = *t]() -> platform::Async<void> { co_await deletionRetry(weak, token); });
    deletion_ = task;
    co_await task.value();
    if (deletion_ == task) deletion_ = platform::Task<void>();
}

platform::Async<void> Account::deletionRetry(std::weak_ptr<Account> weak, std::string token) {
    double wait = 2;
    for (bool first = true;; first = false) {
        if (!first) {
            co_await platform::sleepFor(wait);
            wait = std::min(wait * 2, 300.0);
        }
        auto self = weak.lock();
        if (!self) co_return;
        bool confirmed = co_await self->requestAccountDeletion(token);
        if (confirmed) {
            self->finishDeletion();
            co_return;
        }
    }
}

platform::Async<bool> Account::requestAccountDeletion(std::string token) {
    platform::URLRequest request(serviceRoute(parts_.service.baseURL, "api/account/delete"));
    request.httpMethod = "POST";
    request.timeoutInterval = 30;
    request.setValue("application/json", "Content-Type");
    platform::Json body = platform::Json::object();
    body["token"] = token;
    request.httpBody = platform::dataFrom(platform::dump(body));
    platform::secureWipe(token);
    auto transport = parts_.service.transport;
    auto answer = co_await transport(std::move(request));
    co_return answer && answer->first == 200;
}

void Account::finishDeletion() {
    // Cleaned up here at once; the items go behind (the keychain layer logs a failed delete).
    deletionPending.set(false);
    behind([item = deletingItem_] { (void)item.erase(); });
    parts_.defaults->removeObjectForKey("account.deleting");
    signOut();
    forgetWaiting();
    if (hooks.alertsOff) hooks.alertsOff();
    parts_.defaults->setBool("alerts.on", false);
    if (hooks.resetVault) hooks.resetVault();
    if (hooks.accountDeleted) hooks.accountDeleted();
    log().notice("deletion: confirmed, signed out");
}

}  // namespace vestagon
