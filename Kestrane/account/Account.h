#pragma once
// The program's one account with the web service: the session a sign-in produced (bearer token, e-mail,
// provider, the terms version the owner had agreed to and when), kept in the keychain so that the computer
// stays signed in across restarts; the waiting e-mail sign-in; and the account deletion that survives
// restarts.
//
// Three keychain items of the service "vestagon.account" (after first unlock, this device only): "session"
// (the session's JSON), "pending" (the waiting e-mail sign-in's JSON) and "deleting" (the SHA-256 of the
// token of a session whose deletion is under way). Dates in them are seconds since 2001. A fourth item,
// "signed-out", is the check-in watch's.
//
// The account reaches its neighbours through the closures in Hooks, which the builder sets as those
// neighbours exist: push sync's unregistration, the check-in watch, the alert sender, the vault. A missing
// closure is skipped. A session the keychain did not keep is never published: a restart would drop it unseen.
//
// The keychain may stall for seconds, so the account never calls it on the main actor: its reads, writes and
// deletes go, one after another in the order asked, to a queue of their own, and answer here.
//
// Roads: AccountSignIn.cpp (Apple, Google, the e-mailed link), AccountDeletion.cpp. Main actor.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Kestrane/account/GoogleSignIn.h"
#include "Kestrane/account/ServiceRequests.h"
#include "Kestrane/account/VaultAccount.h"
#include "Kestrane/owner/KeychainItem.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Defaults.h"
#include "platform/foundation/SharedInstance.h"
#include "platform/media/SerialQueue.h"
#include "platform/runtime/Published.h"
#include "platform/runtime/Task.h"
#include "platform/system/AppleIDAuthorization.h"

namespace vestagon {

class Account : public VaultAccount, public platform::ObservableObject, public std::enable_shared_from_this<Account> {
public:
    struct Session {
        std::string token;
        std::string email;
        std::string provider;  // "apple", "google", "email", or as the service gave it
        std::string termsVersion;
        platform::Date acceptedAt;

        bool operator==(const Session&) const = default;
    };
    /// The e-mail link sign-in that waits for its link.
    struct Pending {
        std::string email;
        std::string state;
        platform::Date createdAt;

        bool operator==(const Pending&) const = default;
    };

    struct Hooks {
        /// Push sync's unregister(token:): drops the push registration and tells the check-in watch.
        std::function<void(const std::string& token)> unregisterPush;
        /// The check-in watch: a session is readable again.
        std::function<void()> sessionChanged;
        /// The check-in watch: the account is gone (called last by finishDeletion).
        std::function<void()> accountDeleted;
        /// The alert sender's switch goes off (finishDeletion also stores false under "alerts.on").
        std::function<void()> alertsOff;
        /// The web vault forgets its keys and pending work.
        std::function<void()> resetVault;
        /// Whether the guard is on (chooses the terms sentence).
        std::function<bool()> guardOn;
    };

    struct Parts {
        KeychainCalls calls = KeychainCalls::live();
        std::shared_ptr<platform::Defaults> defaults = nullptr;
        ServiceContext service;
        /// "GoogleClientID"; none: Google sign-in is not offered.
        std::optional<std::string> googleClientID = std::nullopt;
        std::shared_ptr<GoogleSignIn> google = std::make_shared<GoogleSignIn>();
        /// The items are read at the start and after a screen unlock on a worker, so that a keychain that does
        /// not answer never holds the main actor; meanwhile the session counts as unreadable. False: read in place.
        bool readsOffMainActor = false;
    };

    static std::shared_ptr<Account> make(Parts parts);
    static platform::SharedInstance<Account> instance;
    static Account& shared() { return instance.get(); }
    static Parts liveParts();

    Hooks hooks;

    platform::Published<std::optional<Session>> session{this, std::nullopt};
    platform::Published<std::optional<std::string>> pendingEmail{this, std::nullopt};
    platform::Published<bool> deletionPending{this, false};
    platform::Published<bool> unreadable{this, false};  // the session item is there but was not given out
    /// The sentence of a sign-in link that matched but whose session the keychain refused; cleared by the
    /// next sign-in that starts or is kept.
    platform::Published<std::optional<std::string>> linkProblem{this, std::nullopt};

    // --- VaultAccount
    std::optional<std::string> token() const override;
    std::optional<std::string> email() const override;
    bool canUseService() const override { return isSignedIn() && !deletionPending.get(); }
    bool sessionUnreadable() const override { return unreadable.get(); }

    bool isSignedIn() const { return session.get().has_value(); }
    /// "Apple", "Google", else "email".
    std::string providerLabel() const;
    /// The signed-in e-mail, current value first (for the feature flags and push sync).
    platform::Publisher<std::optional<std::string>> signedInEmail() const;

    /// Writes the session to the keychain off the main actor and, when it was kept, publishes it, unless a
    /// sign-in or sign-out asked after it decides. Resolves true when kept.
    platform::Future<bool> saveSession(const Session& session);
    /// Drops the push registration and publishes no session at once; the session item is deleted behind.
    void signOut();
    /// After a screen unlock: reads the keychain again when an item was unreadable.
    void retryUnreadable();
    /// The waiting e-mail sign-in as written or read here, when younger than 172,800 s.
    std::optional<Pending> waitingSignIn() const;
    /// The item in which the check-in watch keeps the signed-out beats the service has not answered yet:
    /// each carries the token of the session it ends.
    KeychainItem signedOutItem() const { return item("signed-out"); }

    // --- sign-in (AccountSignIn.cpp); each answers the sentence to show, none on success or cancel
    /// Configures an Apple ID request: a fresh nonce, its SHA-256 as the request's nonce, the e-mail scope.
    /// False when the random draw failed (the request is then not to be run).
    bool signInWithApple(platform::AppleIDRequest& request);
    platform::Async<std::optional<std::string>> finishAppleSignIn(platform::AppleIDOutcome outcome);
    platform::Async<std::optional<std::string>> signInWithGoogle();
    platform::Async<std::optional<std::string>> startEmailSignIn(std::string typed);
    /// True when `url` ("vestagon://signed-in?t=…&s=…") matched the waiting e-mail sign-in, or the e-mail
    /// sign-in whose request is still on its way (the link is then applied when the service has answered),
    /// or may match the waiting sign-in's item, which could not be read so far (it is then read behind).
    /// A matching link whose session the keychain refused publishes `linkProblem`, then calls `notKept`.
    bool handleSignInLink(const std::string& url, std::function<void()> notKept = {});
    /// The scheme intake's entry for the Google page's callback ("<reversed client id>:/oauth2redirect?…"):
    /// true when a sign-in under way took it.
    bool handleCallback(const std::string& url);
    /// The callback scheme the desktop must hand to the program; none without a Google client id.
    std::optional<std::string> callbackScheme() const;
    /// Ends a Google sign-in waiting for its page; its flow answers none.
    void cancelGoogleSignIn();
    /// Google sign-in is offered: a client id is configured.
    bool offersGoogle() const { return parts_.googleClientID.has_value(); }
    /// Ends a waiting e-mail sign-in ("Use a different email").
    void forgetPendingEmail();

    // --- deletion (AccountDeletion.cpp)
    /// Deletes the account at the service, retrying until it confirms, then cleans up here.
    platform::Async<void> deleteAccount();
    platform::Async<bool> requestAccountDeletion(std::string token);
    void finishDeletion();
    /// The deletion task under way (tests).
    const platform::Task<void>& deletionTask() const { return deletion_; }

    static constexpr double pendingLifetime = 172'800;

private:
    explicit Account(Parts parts);
    void restoreAccount();
    /// What restoreAccount() reads: the session and deletion items, and the waiting sign-in's.
    struct Restored {
        KeychainRead session;
        KeychainRead deleting;
        KeychainRead pending;
    };
    struct Reading;
    /// Runs `work` on the keychain queue, after every keychain call asked before, then `then` with its result
    /// on the main actor. Queued as it is asked, not when a task first awaits it (as SerialQueue::run is), so
    /// that the calls keep their order.
    template <class R>
    void onKeychain(std::function<R()> work, std::function<void(R)> then);
    /// Runs `work` on the keychain queue; the main actor goes on without waiting for it.
    void behind(std::function<void()> work);
    /// Reads the items on the keychain queue and applies them here when they come, unless the session changed
    /// meanwhile; waits `grace` at most for them, so that a keychain that answers at once is read before
    /// anything asks the account, as a read in place would be.
    void restoreOffMainActor(std::chrono::milliseconds grace);
    void finishRestore(const std::shared_ptr<Reading>& reading, const Restored& read);
    void applyRestored(const KeychainRead& read, const KeychainRead& marker);
    void applyPending(const KeychainRead& read);
    platform::Async<std::optional<std::string>> signIn(std::string route, StringBody body);
    static platform::Async<void> deletionRetry(std::weak_ptr<Account> weak, std::string token);
    KeychainItem item(std::string_view name) const;
    bool guardOn() const { return hooks.guardOn && hooks.guardOn(); }
    /// Stores the session of a matching link and forgets the waiting sign-in; when the keychain refused it,
    /// publishes `linkProblem` and calls `notKept`.
    void signInWithLink(const std::string& token, const Pending& pending, std::function<void()> notKept = {});
    /// saveSession's work: `then` is told on the main actor whether the keychain kept the session.
    void storeSession(const Session& session, std::function<void(bool kept)> then);
    /// A link that may match the waiting sign-in's item, which could not be read before: the item is read.
    void checkLinkAgainstItem(std::string token, std::string state, std::function<void()> notKept);
    /// Deletes the waiting e-mail sign-in's item and forgets its state.
    void forgetWaiting();

    Parts parts_;
    KeychainItem sessionItem_;
    KeychainItem pendingItem_;
    KeychainItem deletingItem_;
    bool deletionUnreadable_ = false;
    std::optional<std::string> appleNonce_;
    /// The e-mail sign-in whose "api/verify-start" is on its way, and a link for it that came first.
    std::optional<Pending> requested_;
    std::optional<std::string> heldLink_;
    /// The waiting e-mail sign-in as last read or written here, so that a link is matched without a keychain
    /// read; while the item could not be read, a link is checked against it.
    std::optional<Pending> waiting_;
    bool waitingUnknown_ = false;
    platform::Task<void> deletion_;
    // Raised by each change here of the session, and of the waiting sign-in: a reading or write asked before
    // one is not applied.
    std::uint64_t sessionChanges_ = 0;
    std::uint64_t waitingChanges_ = 0;
    bool restoring_ = false;
    // Last: its thread ends, with its queued calls done, before the rest goes.
    platform::SerialQueue keychain_{"account keychain"};
};

template <class R>
void Account::onKeychain(std::function<R()> work, std::function<void(R)> then) {
    auto& loop = platform::runtime().loop();
    loop.beginExternal();
    keychain_.async([work = std::move(work), then = std::move(then), &loop]() mutable {
        loop.finishExternal([then = std::move(then), value = work()]() mutable { then(std::move(value)); });
    });
}

/// The session's JSON and back (all five keys required; the date a number of seconds since 2001).
std::string sessionJson(const Account::Session& session);
std::optional<Account::Session> sessionFromJson(std::string_view text);
std::string pendingJson(const Account::Pending& pending);
std::optional<Account::Pending> pendingFromJson(std::string_view text);

}  // namespace vestagon
