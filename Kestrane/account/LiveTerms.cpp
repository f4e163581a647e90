// The live terms: the version rule, the cached values, the fetch and the agreement record.
#include "Kestrane/account/LiveTerms.h"

#include <cctype>

#include "platform/foundation/Date.h"
#include "platform/foundation/Json.h"

namespace vestagon {

namespace {

bool digits(std::string_view text) {
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

double nowSince1970() { return platform::Date::now().since1970(); }

/// What an answer of "api/terms" holds, when it reads: a version and links that are strings or absent, and a
/// "minimumBuild" object whose "macos" is a whole number or absent.
struct TermsAnswer {
    std::string version;
    std::optional<std::string> terms;
    std::optional<std::string> privacy;
    std::optional<std::int64_t> build;
};

std::optional<TermsAnswer> readTermsAnswer(const std::string& body) {
    auto json = platform::parseJson(body);
    if (!json || !json->is_object()) return std::nullopt;
    auto liveVersion = platform::readString(*json, "version");
    auto termsLink = platform::readString(*json, "terms");
    auto privacyLink = platform::readString(*json, "privacy");
    auto minimum = platform::readObject(*json, "minimumBuild");
    if (!liveVersion || termsLink.wrongType() || privacyLink.wrongType() || minimum.wrongType()) return std::nullopt;
    std::optional<std::int64_t> build;
    if (minimum) {
        auto m = platform::readInt(*minimum, "macos");
        if (m.wrongType()) return std::nullopt;
        build = m.value;
    }
    if (!parseTermsVersion(*liveVersion)) return std::nullopt;
    return TermsAnswer{*liveVersion, termsLink.value, privacyLink.value, build};
}

}  // namespace

std::optional<std::pair<std::string, std::int64_t>> parseTermsVersion(std::string_view version) {
    if (version.size() < 10) return std::nullopt;
    std::string_view date = version.substr(0, 10);
    if (!digits(date.substr(0, 4)) || date[4] != '-' || !digits(date.substr(5, 2)) || date[7] != '-' ||
        !digits(date.substr(8, 2)))
        return std::nullopt;
    std::string_view rest = version.substr(10);
    if (rest.empty()) return std::make_pair(std::string(date), std::int64_t{0});
    if (rest[0] != '.') return std::nullopt;
    std::string_view number = rest.substr(1);
    if (number.empty() || number.size() > 6 || !digits(number)) return std::nullopt;
    return std::make_pair(std::string(date), std::stoll(std::string(number)));
}

std::string newerTermsVersion(std::string_view first, const std::optional<std::string>& second) {
    if (!second) return std::string(first);
    auto b = parseTermsVersion(*second);
    if (!b) return std::string(first);
    auto a = parseTermsVersion(first);
    if (!a) return *second;
    if (a->first != b->first) return b->first > a->first ? *second : std::string(first);
    return b->second > a->second ? *second : std::string(first);
}

std::shared_ptr<LiveTerms> LiveTerms::make(Parts parts) {
    return std::shared_ptr<LiveTerms>(new LiveTerms(std::move(parts)));
}

LiveTerms::LiveTerms(Parts parts)
    : terms(this, parts.defaultTerms.absoluteString()),
      privacy(this, parts.defaultPrivacy.absoluteString()),
      parts_(std::move(parts)) {
    auto& d = *parts_.defaults;
    version.set(d.stringForKey("terms.live.version"));
    if (auto link = accepted(d.stringForKey("terms.live.terms"))) terms.set(link->absoluteString());
    if (auto link = accepted(d.stringForKey("terms.live.privacy"))) privacy.set(link->absoluteString());
    if (auto stored = d.objectForKey("terms.live.minimumMacBuild"))
        if (const auto* n = stored->get<std::int64_t>()) minimumBuild.set(*n);
}

constinit platform::SharedInstance<LiveTerms> LiveTerms::instance{[] { return make(liveParts()); }};

LiveTerms::Parts LiveTerms::liveParts() {
    return Parts{serviceBaseURL(), platform::Defaults::standardShared(), sendToService, termsURL(), privacyURL()};
}

std::optional<platform::URL> LiveTerms::accepted(const std::optional<std::string>& link) const {
    if (!link) return std::nullopt;
    auto url = platform::URL::parse(*link);
    if (!url || url->scheme() != "https" || url->host() != parts_.defaultTerms.host()) return std::nullopt;
    return url;
}

platform::Async<void> LiveTerms::refresh(bool force) {
    std::weak_ptr<LiveTerms> weak = weak_from_this();
    // Wait for any fetch under way, whoever started it; then this caller's own rule applies.
    for (;;) {
        auto self = weak.lock();
        if (!self) co_return;
        if (!self->running_) break;
        auto running = self->running_;
        self.reset();
        co_await running.value();
    }
    auto self = weak.lock();
    if (!force) {
        double checked = self->parts_.defaults->doubleForKey("terms.live.checkedAt");
        if (nowSince1970() - checked <= freshFor) co_return;
    }
    auto mine = platform::spawn([weak]() -> platform::Async<void> { co_await fetch(weak); });
    self->running_ = mine;
    self.reset();
    co_await mine.value();
    if (auto again = weak.lock())
        if (again->running_ == mine) again->running_ = platform::Task<void>();
}

platform::Async<void> LiveTerms::fetch(std::weak_ptr<LiveTerms> weak) {
    auto self = weak.lock();
    if (!self) co_return;
    platform::URLRequest request(serviceRoute(self->parts_.serviceURL, "api/terms"));
    request.timeoutInterval = 20;
    auto transport = self->parts_.transport;
    self.reset();
    auto answer = co_await transport(std::move(request));
    if (!answer || answer->first != 200 || weak.expired()) co_return;
    // Read off the main thread: the terms are asked for at every start, and however large the service's
    // answer, no unlock waits behind its parse.
    auto reading = platform::onWorker([body = platform::stringFrom(answer->second)] { return readTermsAnswer(body); });
    auto read = co_await reading;
    self = weak.lock();
    if (!self || !read) co_return;

    auto& d = *self->parts_.defaults;
    self->version.set(read->version);
    self->terms.set(self->accepted(read->terms).value_or(self->parts_.defaultTerms).absoluteString());
    self->privacy.set(self->accepted(read->privacy).value_or(self->parts_.defaultPrivacy).absoluteString());
    d.setString("terms.live.version", read->version);
    d.setString("terms.live.terms", self->terms.get());
    d.setString("terms.live.privacy", self->privacy.get());
    self->minimumBuild.set(read->build.value_or(0));
    d.setInteger("terms.live.minimumMacBuild", read->build.value_or(0));
    d.setDouble("terms.live.checkedAt", nowSince1970());
}

std::string LiveTerms::currentVersion() const { return newerTermsVersion(builtInTermsVersion, version.get()); }

void LiveTerms::recordAgreement(std::string_view agreed) {
    parts_.defaults->setDouble("agreement.at", nowSince1970());
    parts_.defaults->setString("agreement.version", std::string(agreed));
}

bool LiveTerms::hasAgreedToCurrentTerms() const {
    auto agreed = parts_.defaults->stringForKey("agreement.version");
    return agreed && *agreed == currentVersion();
}

}  // namespace vestagon
