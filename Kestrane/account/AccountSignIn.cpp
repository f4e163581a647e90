// The account's sign-in road: Sign in with Apple, Google, and the e-mailed link.
#include <unicode/locid.h>

#include "Kestrane/account/Account.h"
#include "Kestrane/account/QueryItems.h"
#include "platform/foundation/Logger.h"
#include "platform/foundation/UnicodeText.h"

namespace vestagon {

namespace {

const platform::Logger& log() {
    static const platform::Logger logger("account");
    return logger;
}

constexpr const char* emailRefused = "That doesn't look like an email address.";
constexpr const char* notSignedIn = "Couldn't sign you in. Try again.";
constexpr const char* notSaved = "Vestagon couldn't save your sign-in. Try again.";
constexpr const char* appleUnfinished = "Sign in with Apple didn't finish. Try again.";
constexpr const char* appleNoAccount = "Sign in with Apple didn't return an account. Try again.";
constexpr const char* googleUnavailable = "Google sign-in isn't available yet. Use Apple or email.";
constexpr const char* googleUnfinished = "Google sign-in didn't finish. Try again.";

/// The typed address without white space or line breaks at its ends (any of Unicode's), all lower case.
std::string cleanedAddress(std::string_view typed) {
    icu::UnicodeString address = platform::trimmedOfWhiteSpace(platform::unicode(typed));
    return platform::utf8(address.toLower(icu::Locale::getRoot()));
}

/// The "t" and "s" of vestagon://signed-in?t=…&s=…: the host exactly "signed-in", a query, both items with
/// values.
struct LinkItems {
    std::string token;
    std::string state;
};

std::optional<LinkItems> signInLinkItems(const std::string& url) {
    auto schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos) return std::nullopt;
    std::string_view rest(url);
    rest = rest.substr(schemeEnd + 3);
    rest = rest.substr(0, rest.find('#'));
    auto hostEnd = rest.find_first_of("/?");
    if (rest.substr(0, hostEnd) != "signed-in") return std::nullopt;
    if (rest.find('?') == std::string_view::npos) return std::nullopt;
    auto items = queryItemsOf(rest);
    auto t = firstQueryItem(items, "t");
    auto s = firstQueryItem(items, "s");
    if (!t || !*t || !s || !*s) return std::nullopt;
    return LinkItems{**t, **s};
}

/// The agreement a new session carries: "agreement.version" (or the built-in version) and "agreement.at"
/// when it is set, else `fallback`.
std::pair<std::string, platform::Date> agreement(const platform::Defaults& defaults, platform::Date fallback) {
    std::string version = defaults.stringForKey("agreement.version").value_or(std::string(builtInTermsVersion));
    double at = defaults.doubleForKey("agreement.at");
    return {version, at > 0 ? platform::Date::fromSince1970(at) : fallback};
}

}  // namespace

bool Account::signInWithApple(platform::AppleIDRequest& request) {
    appleNonce_ = randomToken();
    request.scopes = {"email"};
    if (!appleNonce_) {
        request.nonce.clear();
        return false;
    }
    request.nonce = sha256Hex(*appleNonce_);
    return true;
}

platform::Async<std::optional<std::string>> Account::finishAppleSignIn(platform::AppleIDOutcome outcome) {
    if (const auto* error = std::get_if<platform::AuthorizationError>(&outcome))
        co_return error->code == platform::AuthorizationError::canceled ? std::nullopt
                                                                        : std::optional<std::string>(appleUnfinished);
    const auto& credential = std::get<platform::AppleIDCredential>(outcome);
    if (!credential.isAppleIDCredential || !credential.identityToken) co_return appleNoAccount;
    auto identity = utf8Text(*credential.identityToken);
    if (!identity || !appleNonce_) co_return appleNoAccount;
    std::string code;
    if (credential.authorizationCode)
        if (auto text = utf8Text(*credential.authorizationCode)) code = *text;
    StringBody body;
    body["identityToken"] = *identity;
    body["authorizationCode"] = code;
    body["nonce"] = *appleNonce_;
    co_return co_await signIn("api/auth/apple", std::move(body));
}

platform::Async<std::optional<std::string>> Account::signInWithGoogle() {
    if (!parts_.googleClientID) co_return googleUnavailable;
    auto google = parts_.google;
    auto outcome = co_await google->idToken(*parts_.googleClientID);
    if (outcome.kind == GoogleOutcome::Kind::failed) co_return googleUnfinished;
    if (outcome.kind == GoogleOutcome::Kind::none) co_return std::nullopt;
    StringBody body;
    body["idToken"] = outcome.idToken;
    co_return co_await signIn("api/auth/google", std::move(body));
}

platform::Async<std::optional<std::string>> Account::signIn(std::string route, StringBody body) {
    auto self = shared_from_this();
    linkProblem.set(std::nullopt);
    auto outcome = co_await postToService(parts_.service, std::move(route), std::move(body));
    if (outcome.status == 200 && outcome.reply && outcome.reply->token && outcome.reply->email) {
        auto [version, at] = agreement(*parts_.defaults, platform::Date::now());
        Session s{*outcome.reply->token, *outcome.reply->email, outcome.reply->provider.value_or(""), version, at};
        if (!co_await saveSession(s)) co_return notSaved;
        co_return std::nullopt;
    }
    co_return replyMessage(outcome.reply ? outcome.reply->error : std::nullopt, outcome.status, guardOn());
}

platform::Async<std::optional<std::string>> Account::startEmailSignIn(std::string typed) {
    auto self = shared_from_this();
    linkProblem.set(std::nullopt);
    std::string address = cleanedAddress(typed);
    if (address.find('@') == std::string::npos || address.find('.') == std::string::npos) co_return emailRefused;
    auto state = randomToken();
    if (!state) {
        log().error("email sign-in: no random state, nothing sent");
        co_return notSignedIn;
    }
    // A newer request replaces the earlier one, whose link then no longer signs in.
    if (heldLink_) platform::secureWipe(*heldLink_);
    heldLink_.reset();
    requested_ = Pending{address, *state, platform::Date::now()};
    StringBody body;
    body["email"] = address;
    body["state"] = *state;
    auto outcome = co_await postToService(parts_.service, "api/verify-start", std::move(body));
    if (!requested_ || requested_->state != *state) {
        // A newer request took over while this one was on its way; its answer decides.
        if (outcome.status != 200)
            co_return replyMessage(outcome.reply ? outcome.reply->error : std::nullopt, outcome.status, guardOn());
        co_return std::nullopt;
    }
    Pending pending = *std::exchange(requested_, std::nullopt);
    std::optional<std::string> held = std::exchange(heldLink_, std::nullopt);
    if (outcome.status != 200) {
        if (held) platform::secureWipe(*held);
        co_return replyMessage(outcome.reply ? outcome.reply->error : std::nullopt, outcome.status, guardOn());
    }
    pending.createdAt = platform::Date::now();
    // Waiting here at once, so that its link matches; the item, for a restart, is written behind.
    behind([item = pendingItem_, bytes = platform::dataFrom(pendingJson(pending))]() mutable {
        if (!item.write(bytes)) log().error("email sign-in: the waiting sign-in was not saved");
        platform::secureWipe(bytes);
    });
    ++waitingChanges_;
    waiting_ = pending;
    waitingUnknown_ = false;
    pendingEmail.set(address);
    if (held) {
        // The mail was quicker than the service's answer.
        if (auto link = signInLinkItems(*held)) {
            signInWithLink(link->token, pending);  // a failure is logged and shown in linkProblem
            platform::secureWipe(link->token);
        }
        platform::secureWipe(*held);
    }
    co_return std::nullopt;
}

bool Account::handleSignInLink(const std::string& url, std::function<void()> notKept) {
    auto link = signInLinkItems(url);
    if (!link) return false;
    // Matched against what is known here: anyone on the bus can send links, and the keychain may stall.
    auto pending = waitingSignIn();
    const bool matched = pending && pending->state == link->state;
    const bool early = !matched && requested_ && requested_->state == link->state;
    const bool unsure = !matched && !early && waitingUnknown_;
    if (early) {
        // The request for this link is still on its way: the link waits for its answer.
        if (heldLink_) platform::secureWipe(*heldLink_);
        heldLink_ = url;
        log().notice("email sign-in: the link came before the service's answer; it waits for it");
    } else if (matched) {
        signInWithLink(link->token, *pending, std::move(notKept));
    } else if (unsure) {
        checkLinkAgainstItem(link->token, link->state, std::move(notKept));
    }
    platform::secureWipe(link->token);
    return matched || early || unsure;
}

void Account::checkLinkAgainstItem(std::string token, std::string state, std::function<void()> notKept) {
    const std::uint64_t changes = waitingChanges_;
    auto checked = [weak = weak_from_this(), token = std::move(token), state = std::move(state),
                    notKept = std::move(notKept), changes](const KeychainRead& read) mutable {
        auto self = weak.lock();
        if (self && self->waitingChanges_ == changes && self->waitingUnknown_) self->applyPending(read);
        auto pending = self ? self->waitingSignIn() : std::nullopt;
        if (pending && pending->state == state) self->signInWithLink(token, *pending, std::move(notKept));
        platform::secureWipe(token);
    };
    onKeychain<KeychainRead>([item = pendingItem_] { return item.read(); }, std::move(checked));
}

void Account::signInWithLink(const std::string& token, const Pending& pending, std::function<void()> notKept) {
    auto [version, at] = agreement(*parts_.defaults, pending.createdAt);
    auto stored = [weak = weak_from_this(), state = pending.state, notKept = std::move(notKept)](bool kept) {
        auto self = weak.lock();
        if (!self) return;
        if (!kept) {
            log().error("email sign-in: the link's session was not kept; the waiting sign-in stays");
            self->linkProblem.set(std::string(notSaved));
            if (notKept) notKept();
            return;
        }
        // A newer e-mail sign-in started meanwhile waits on.
        if (self->waiting_ && self->waiting_->state == state) self->forgetWaiting();
    };
    storeSession(Session{token, pending.email, "email", version, at}, std::move(stored));
}

bool Account::handleCallback(const std::string& url) { return platform::handleWebAuthenticationCallback(url); }

std::optional<std::string> Account::callbackScheme() const {
    if (!parts_.googleClientID) return std::nullopt;
    return googleCallbackScheme(*parts_.googleClientID);
}

void Account::cancelGoogleSignIn() { parts_.google->cancel(); }

void Account::forgetPendingEmail() {
    if (heldLink_) platform::secureWipe(*heldLink_);
    heldLink_.reset();
    requested_.reset();
    forgetWaiting();
}

}  // namespace vestagon
