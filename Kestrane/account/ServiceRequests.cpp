// The sign-in requests' POST, the answer record and its sentences, and the random and digest helpers.
#include "Kestrane/account/ServiceRequests.h"

#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>

#include "platform/foundation/ISO8601.h"
#include "platform/foundation/Json.h"
#include "platform/security/Crypto.h"

namespace vestagon {

std::optional<AccountReply> decodeAccountReply(std::string_view body) {
    auto json = platform::parseJson(body);
    if (!json || !json->is_object()) return std::nullopt;
    AccountReply reply;
    const std::pair<std::string_view, std::optional<std::string>*> fields[] = {
        {"token", &reply.token}, {"email", &reply.email}, {"provider", &reply.provider}, {"error", &reply.error}};
    for (const auto& [key, field] : fields) {
        auto read = platform::readString(*json, key);
        if (read.wrongType()) return std::nullopt;
        *field = read.value;
    }
    return reply;
}

StringBody addTermsFields(StringBody body, std::string_view termsVersion, platform::Date acceptedAt,
                          std::string_view timeZone) {
    body["termsVersion"] = std::string(termsVersion);
    body["acceptedAt"] = platform::iso8601(acceptedAt);
    body["timeZone"] = std::string(timeZone);
    return body;
}

std::string replyMessage(const std::optional<std::string>& error, int status, bool guardOn) {
    if (error) {
        const std::string& code = *error;
        if (code == "no_email")
            return "Vestagon needs your email address to send alerts. Try again and share your email.";
        if (code == "terms_changed")
            return guardOn
                       ? "Vestagon's terms have changed. Turn Vestagon off and agree to the new terms, then try again."
                       : "Vestagon's terms have changed. Agree to the new terms, then try again.";
        if (code == "too_many") return "Too many tries. Wait a little, then try again.";
        if (code == "google_not_configured") return "Google sign-in isn't available yet. Use Apple or email.";
        if (code == "bad_email") return "That doesn't look like an email address.";
        if (code == "send_failed") return "Couldn't send the email. Try again shortly.";
    }
    return status != 0 ? "Couldn't sign you in. Try again." : "Couldn't reach Vestagon. Check your connection.";
}

std::string currentTimeZoneIdentifier() {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    if (!zone) return "UTC";
    icu::UnicodeString id;
    zone->getID(id);
    std::string text;
    id.toUTF8String(text);
    return text.empty() ? std::string("UTC") : text;
}

std::string base64URL(const platform::Data& bytes) {
    std::string text = platform::base64Encode(bytes);
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '=') continue;
        out += c == '+' ? '-' : c == '/' ? '_' : c;
    }
    return out;
}

std::optional<platform::Data> makeNonce() { return platform::crypto::randomBytes(32); }

std::optional<std::string> randomToken() {
    auto nonce = makeNonce();
    if (!nonce) return std::nullopt;
    return base64URL(*nonce);
}

std::string sha256Hex(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : platform::crypto::sha256(text)) {
        out += hex[b >> 4];
        out += hex[b & 0xf];
    }
    return out;
}

platform::Data sha256Digest(std::string_view text) { return platform::crypto::sha256(text); }

platform::Async<ServiceOutcome> postToService(ServiceContext context, std::string route, StringBody body) {
    auto terms = context.terms;
    co_await terms->refresh(true);
    const auto& defaults = *terms->defaults();
    auto agreed = defaults.stringForKey("agreement.version");
    if (!agreed || *agreed != terms->currentVersion()) {
        AccountReply refused;
        refused.error = "terms_changed";
        co_return ServiceOutcome{409, refused};
    }

    double at = defaults.doubleForKey("agreement.at");
    platform::Date acceptedAt = at > 0 ? platform::Date::fromSince1970(at) : platform::Date::now();
    body = addTermsFields(std::move(body), *agreed, acceptedAt, context.timeZone());

    platform::URLRequest request(serviceRoute(context.baseURL, route));
    request.httpMethod = "POST";
    request.timeoutInterval = 60;
    request.setValue("application/json", "Content-Type");
    platform::Json object = platform::Json::object();
    for (const auto& [key, value] : body) object[key] = value;
    request.httpBody = platform::dataFrom(platform::dump(object));
    auto transport = context.transport;
    auto answer = co_await transport(std::move(request));
    if (!answer) co_return ServiceOutcome{};

    // Read off the main thread: however large the service's answer, no unlock waits behind its parse.
    auto reading = platform::onWorker(
        [body = platform::stringFrom(answer->second)] { return decodeAccountReply(body); });
    auto reply = co_await reading;
    ServiceOutcome outcome{answer->first, std::move(reply)};
    if (outcome.reply && outcome.reply->error == "terms_changed") co_await terms->refresh(true);
    co_return outcome;
}

}  // namespace vestagon
