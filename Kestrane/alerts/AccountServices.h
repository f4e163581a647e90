#pragma once
// The live wiring of the account: what it tells its neighbours, made once by the program's builder before
// the store starts.
//
// The shared account becomes the URL sessions' token provider (background transfers attach its token when
// they start again, also the check-in uploads found again at launch), withdraws the push registration
// through push sync, and tells the check-in watch when its session changes or the account is deleted; push
// sync tells the watch when the owner signs out. The e-mail alert sender and the web vault are not part of
// this build: their steps after a deletion ("alerts off", "vault reset") are logged and do nothing.
//
// The launch steps (terms refresh, push sync, feature flags) are the app delegate's hooks, filled by the
// program. Main actor.
#include <functional>
#include <memory>

namespace vestagon {

class Account;
class AlertWatch;
class PushSync;

/// Sets `account`'s hooks and `push`'s signing-out hook; `watch` and `account` are held weakly, so a late
/// call after either is gone does nothing. `guardOn` tells whether the guard is on (it chooses the terms
/// sentence of a refused sign-in).
void connectAccount(const std::shared_ptr<Account>& account, const std::shared_ptr<PushSync>& push,
                    const std::shared_ptr<AlertWatch>& watch, std::function<bool()> guardOn);

}  // namespace vestagon
