// The live wiring of the account.
#include "Kestrane/alerts/AccountServices.h"

#include "Kestrane/account/Account.h"
#include "Kestrane/account/PushSync.h"
#include "Kestrane/alerts/AlertSender.h"
#include "Kestrane/alerts/AlertWatch.h"
#include "platform/net/URLSession.h"

namespace vestagon {

void connectAccount(const std::shared_ptr<Account>& account, const std::shared_ptr<PushSync>& push,
                    const std::shared_ptr<AlertWatch>& watch, std::function<bool()> guardOn) {
    std::weak_ptr<Account> weakAccount = account;
    std::weak_ptr<PushSync> weakPush = push;
    std::weak_ptr<AlertWatch> weakWatch = watch;
    platform::URLSession::setTokenProvider([weakAccount]() -> std::optional<std::string> {
        auto a = weakAccount.lock();
        return a && a->canUseService() ? a->token() : std::nullopt;
    });

    auto& hooks = account->hooks;
    hooks.guardOn = std::move(guardOn);
    hooks.unregisterPush = [weakPush](const std::string& token) {
        if (auto p = weakPush.lock()) (void)p->unregister(token);  // the task runs to its end on its own
    };
    hooks.sessionChanged = [weakWatch] {
        if (auto w = weakWatch.lock()) w->sessionChanged();
    };
    hooks.accountDeleted = [weakWatch] {
        if (auto w = weakWatch.lock()) w->accountDeleted();
    };
    hooks.alertsOff = [] {
        if (auto sender = AlertSender::instance.pointer()) sender->alertsOff();
    };
    // The signed-out beats owed to the service carry their session's token: they wait in the keychain.
    if (watch) {
        KeychainItem owed = account->signedOutItem();
        watch->keepSignedOutBeatsIn({
            .read = [owed]() -> std::optional<platform::Data> {
                auto read = owed.read();
                if (!read.isPresent()) return std::nullopt;
                return read.bytes();
            },
            .write =
                [owed](const std::optional<platform::Data>& bytes) {
                    return bytes ? owed.write(*bytes) : owed.erase();
                },
        });
    }
    // The vault stands above the account; the program sets `resetVault` where it knows both.
    if (push)
        push->signingOut = [weakWatch](const std::string& token) {
            if (auto w = weakWatch.lock()) w->signingOut(token);
        };
}

}  // namespace vestagon
