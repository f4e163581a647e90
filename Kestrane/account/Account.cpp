// The account: its records, the keychain items, the restore at launch and the accessors.
#include "Kestrane/account/Account.h"

#include <condition_variable>
#include <mutex>
#include <utility>

#include "platform/foundation/Json.h"
#include "platform/foundation/Logger.h"
#include "platform/runtime/Runtime.h"

namespace vestagon {

namespace {

constexpr std::string_view accountService = "vestagon.account";
// How long the start waits for the account's items before it goes on without them.
constexpr std::chrono::milliseconds startGrace{250};

const platform::Logger& log() {
    static const platform::Logger logger("account");
    return logger;
}

std::optional<platform::Date> dateMember(const platform::Json& json, std::string_view key) {
    auto seconds = platform::readDouble(json, key);
    if (!seconds) return std::nullopt;
    return platform::Date::fromSince2001(*seconds);
}

}  // namespace

std::string sessionJson(const Account::Session& s) {
    platform::JsonWriter w;
    w.add("token", s.token).add("email", s.email).add("provider", s.provider).add("termsVersion", s.termsVersion);
    w.add("acceptedAt", s.acceptedAt.secondsSince2001);
    return platform::dump(w.json());
}

std::optional<Account::Session> sessionFromJson(std::string_view text) {
    auto json = platform::parseJson(text);
    if (!json || !json->is_object()) return std::nullopt;
    auto token = platform::readString(*json, "token");
    auto email = platform::readString(*json, "email");
    auto provider = platform::readString(*json, "provider");
    auto terms = platform::readString(*json, "termsVersion");
    auto at = dateMember(*json, "acceptedAt");
    if (!token || !email || !provider || !terms || !at) return std::nullopt;
    return Account::Session{*token, *email, *provider, *terms, *at};
}

std::string pendingJson(const Account::Pending& p) {
    platform::JsonWriter w;
    w.add("email", p.email).add("state", p.state).add("createdAt", p.createdAt.secondsSince2001);
    return platform::dump(w.json());
}

std::optional<Account::Pending> pendingFromJson(std::string_view text) {
    auto json = platform::parseJson(text);
    if (!json || !json->is_object()) return std::nullopt;
    auto email = platform::readString(*json, "email");
    auto state = platform::readString(*json, "state");
    auto at = dateMember(*json, "createdAt");
    if (!email || !state || !at) return std::nullopt;
    return Account::Pending{*email, *state, *at};
}

namespace {

/// The waiting sign-in an item read holds, when younger than `lifetime`.
std::optional<Account::Pending> pendingFrom(const KeychainRead& read, double lifetime) {
    if (!read.isPresent()) return std::nullopt;
    auto pending = pendingFromJson(platform::stringFrom(read.bytes()));
    if (!pending) return std::nullopt;
    if (pending->createdAt > platform::Date::now().adding(-lifetime)) return pending;
    return std::nullopt;
}

}  // namespace

std::shared_ptr<Account> Account::make(Parts parts) {
    auto account = std::shared_ptr<Account>(new Account(std::move(parts)));
    if (account->parts_.readsOffMainActor) {
        // Until the keychain has answered, the items are as a keychain that gave nothing out leaves them.
        account->unreadable.set(true);
        account->waitingUnknown_ = true;
        account->restoreOffMainActor(startGrace);
        return account;
    }
    account->restoreAccount();
    account->applyPending(account->pendingItem_.read());
    return account;
}

void Account::applyPending(const KeychainRead& read) {
    auto pending = pendingFrom(read, pendingLifetime);
    waitingUnknown_ = read.isUnknown();
    if (pending) {
        pendingEmail.set(pending->email);
        waiting_ = pending;
    }
}

void Account::behind(std::function<void()> work) {
    auto& loop = platform::runtime().loop();
    loop.beginExternal();
    keychain_.async([work = std::move(work), &loop] {
        work();
        loop.finishExternal([] {});
    });
}

struct Account::Reading {
    std::mutex mutex;
    std::condition_variable answered;
    std::optional<Restored> read;  // under the mutex
    // Main actor only.
    std::uint64_t changes = 0;
    std::uint64_t waitingChanges = 0;
    bool applied = false;
};

void Account::restoreOffMainActor(std::chrono::milliseconds grace) {
    if (restoring_) return;
    restoring_ = true;
    auto reading = std::make_shared<Reading>();
    reading->changes = sessionChanges_;
    reading->waitingChanges = waitingChanges_;
    auto& rt = platform::runtime();
    rt.loop().beginExternal();
    // On the keychain queue: a write asked before this reading lands before it.
    keychain_.async([reading, session = sessionItem_, deleting = deletingItem_, pending = pendingItem_,
                     weak = weak_from_this(), &rt] {
        Restored read{session.read(), deleting.read(), pending.read()};
        {
            std::lock_guard lock(reading->mutex);
            reading->read = read;
        }
        reading->answered.notify_all();
        rt.loop().finishExternal([weak, reading, read] {
            if (auto self = weak.lock()) self->finishRestore(reading, read);
        });
    });
    std::unique_lock lock(reading->mutex);
    if (!reading->answered.wait_for(lock, grace, [&] { return reading->read.has_value(); })) return;
    Restored read = *reading->read;
    lock.unlock();
    finishRestore(reading, read);
}

void Account::finishRestore(const std::shared_ptr<Reading>& reading, const Restored& read) {
    if (std::exchange(reading->applied, true)) return;
    restoring_ = false;
    // A waiting sign-in started or forgotten meanwhile decides; so does a sign-in or sign-out for the session.
    if (waitingChanges_ == reading->waitingChanges && !waiting_) applyPending(read.pending);
    // A deletion under way decides until it ends: a reading from before its marker was written must not undo it.
    if (sessionChanges_ != reading->changes || deletion_) return;
    const bool wasUnreadable = unreadable.get();
    applyRestored(read.session, read.deleting);
    if (wasUnreadable && !unreadable.get() && isSignedIn() && hooks.sessionChanged) hooks.sessionChanged();
}

Account::Account(Parts parts)
    : parts_(std::move(parts)),
      sessionItem_(item("session")),
      pendingItem_(item("pending")),
      deletingItem_(item("deleting")) {}

KeychainItem Account::item(std::string_view name) const {
    return KeychainItem{std::string(accountService), std::string(name),
                        std::string(platform::kSecAttrAccessibleAfterFirstUnlockThisDeviceOnly), parts_.calls};
}

constinit platform::SharedInstance<Account> Account::instance{[] { return make(liveParts()); }};

Account::Parts Account::liveParts() {
    return Parts{.defaults = platform::Defaults::standardShared(),
                 .service = ServiceContext{LiveTerms::instance.pointer(), serviceBaseURL()},
                 .googleClientID = googleClientID(),
                 .readsOffMainActor = true};
}

std::optional<std::string> Account::token() const {
    if (const auto& s = session.get()) return s->token;
    return std::nullopt;
}

std::optional<std::string> Account::email() const {
    if (const auto& s = session.get()) return s->email;
    return std::nullopt;
}

std::string Account::providerLabel() const {
    const auto& s = session.get();
    if (s && s->provider == "apple") return "Apple";
    if (s && s->provider == "google") return "Google";
    return "email";
}

platform::Publisher<std::optional<std::string>> Account::signedInEmail() const {
    return session.publisher().map([](const std::optional<Session>& s) -> std::optional<std::string> {
        if (s) return s->email;
        return std::nullopt;
    });
}

void Account::restoreAccount() {
    KeychainRead read = sessionItem_.read();
    KeychainRead marker = deletingItem_.read();
    applyRestored(read, marker);
}

void Account::applyRestored(const KeychainRead& read, const KeychainRead& marker) {
    if (read.isPresent()) {
        session.set(sessionFromJson(platform::stringFrom(read.bytes())));
        unreadable.set(false);
    } else if (read.isUnknown()) {
        unreadable.set(true);
    } else {
        session.set(std::nullopt);
        unreadable.set(false);
    }

    const auto& current = session.get();
    deletionUnreadable_ = current && marker.isUnknown();
    bool resumes = current && marker.isPresent() && marker.bytes() == sha256Digest(current->token);
    deletionPending.set(resumes);
    if (resumes && !deletion_) {
        log().notice("deletion: resumed at launch");
        std::weak_ptr<Account> weak = weak_from_this();
        platform::spawn([weak]() -> platform::Async<void> {
            if (auto self = weak.lock()) co_await self->deleteAccount();
        });
    }
}

std::optional<Account::Pending> Account::waitingSignIn() const {
    if (waiting_ && waiting_->createdAt > platform::Date::now().adding(-pendingLifetime)) return waiting_;
    return std::nullopt;
}

void Account::forgetWaiting() {
    // Forgotten here at once; the item goes behind (the keychain layer logs a failed delete).
    behind([item = pendingItem_] { (void)item.erase(); });
    ++waitingChanges_;
    waiting_.reset();
    waitingUnknown_ = false;
    pendingEmail.set(std::nullopt);
}

platform::Future<bool> Account::saveSession(const Session& s) {
    platform::Future<bool> saved;
    storeSession(s, [saved](bool kept) mutable { saved.resolve(kept); });
    return saved;
}

void Account::storeSession(const Session& s, std::function<void(bool kept)> then) {
    const std::uint64_t change = ++sessionChanges_;
    auto write = [item = sessionItem_, bytes = platform::dataFrom(sessionJson(s))]() mutable {
        bool kept = item.write(bytes);
        platform::secureWipe(bytes);
        return kept;
    };
    auto stored = [weak = weak_from_this(), then = std::move(then), s, change](bool kept) {
        auto self = weak.lock();
        if (!kept) log().error("session: not saved, so not signed in");
        // A sign-in or sign-out asked after this one landed after it, and is what shows.
        if (self && kept && self->sessionChanges_ == change) {
            self->session.set(s);
            self->unreadable.set(false);
            self->linkProblem.set(std::nullopt);
        }
        if (then) then(kept);
    };
    onKeychain<bool>(std::move(write), std::move(stored));
}

void Account::signOut() {
    if (auto t = token(); t && hooks.unregisterPush) hooks.unregisterPush(*t);
    // Signed out here at once; the item goes behind, after any write of it asked before (the keychain layer
    // logs a failed delete).
    behind([item = sessionItem_] { (void)item.erase(); });
    ++sessionChanges_;
    session.set(std::nullopt);
}

void Account::retryUnreadable() {
    if (!unreadable.get() && !deletionUnreadable_) return;
    if (deletion_) return;
    if (parts_.readsOffMainActor) {
        restoreOffMainActor(std::chrono::milliseconds(0));
        return;
    }
    restoreAccount();
    if (unreadable.get()) return;
    if (isSignedIn() && hooks.sessionChanged) hooks.sessionChanged();
}

}  // namespace vestagon
