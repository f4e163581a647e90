// The feature switches: the triggers, the request, the answer and the cache.
#include "Kestrane/account/FeatureFlags.h"

#include "Kestrane/account/Account.h"

#include "platform/foundation/Logger.h"
#include "platform/system/SessionNotices.h"

namespace vestagon {

namespace {

const platform::Logger& log() {
    static const platform::Logger logger("features");
    return logger;
}

constexpr std::string_view cacheKey = "features.answer";

}  // namespace

std::shared_ptr<FeatureFlags> FeatureFlags::make(Parts parts) {
    return std::shared_ptr<FeatureFlags>(new FeatureFlags(std::move(parts)));
}

FeatureFlags::FeatureFlags(Parts parts) : parts_(std::move(parts)) {
    if (auto cached = parts_.defaults->dataForKey(cacheKey))
        if (auto set = featureSetFromJson(platform::stringFrom(*cached))) current.set(*set);
}

constinit platform::SharedInstance<FeatureFlags> FeatureFlags::instance{[] { return make(liveParts()); }};

void FeatureFlags::start() {
    if (timer_) return;
    fetchIfIdle();
    std::weak_ptr<FeatureFlags> weak = weak_from_this();
    if (parts_.workspace)
        wake_ = parts_.workspace->addObserver(platform::workspace_notice::didWake, [weak](const platform::Notice&) {
            if (auto self = weak.lock()) self->refresh(false);
        });
    if (parts_.signedInEmail)
        signIns_ = parts_.signedInEmail->removeDuplicates().dropFirst().sink([weak](const std::optional<std::string>&) {
            platform::runtime().loop().post([weak] {
                if (auto self = weak.lock()) self->fetchIfIdle();
            });
        });
    timer_ = platform::spawn([weak]() -> platform::Async<void> {
        while (!platform::isCancelled()) {
            co_await platform::sleepFor(pollInterval);
            if (platform::isCancelled()) co_return;
            auto self = weak.lock();
            if (!self) co_return;
            self->fetchIfIdle();
        }
    });
}

void FeatureFlags::refresh(bool force) {
    if (fetching_) return;
    if (!force && lastFetch_ && parts_.now().since(*lastFetch_) < wakeSpacing) return;
    fetchIfIdle();
}

void FeatureFlags::fetchIfIdle() {
    if (fetching_) return;
    std::weak_ptr<FeatureFlags> weak = weak_from_this();
    fetching_ = platform::spawn([weak]() -> platform::Async<void> {
        co_await fetch(weak);
        if (auto self = weak.lock()) self->fetching_ = platform::Task<void>();
    });
}

platform::Async<void> FeatureFlags::fetch(std::weak_ptr<FeatureFlags> weak) {
    auto self = weak.lock();
    if (!self) co_return;
    self->lastFetch_ = self->parts_.now();
    platform::URLRequest request(serviceRoute(self->parts_.serviceURL, "api/features"));
    request.timeoutInterval = 20;
    auto token = self->parts_.bearer ? self->parts_.bearer() : std::nullopt;
    bool signedIn = token.has_value();
    if (token) request.setValue("Bearer " + *token, "Authorization");
    auto transport = self->parts_.transport;
    self.reset();

    auto answer = co_await transport(std::move(request));
    self = weak.lock();
    if (!self) co_return;
    if (!answer) {
        log().notice("fetch: no answer, keeping {}", platform::Public(featureSetText(self->current.get())));
        co_return;
    }
    std::optional<FeatureSet> set;
    if (answer->first == 200) {
        // Read off the main thread: however large the service's answer, no unlock waits behind its parse.
        auto reading = platform::onWorker(
            [text = platform::stringFrom(answer->second)] { return featureSetFromAnswer(text); });
        self.reset();
        set = co_await reading;
        self = weak.lock();
        if (!self) co_return;
    }
    if (!set) {
        log().notice("fetch: HTTP {}, unreadable or refused, keeping {}", answer->first,
                     platform::Public(featureSetText(self->current.get())));
        co_return;
    }
    log().notice("fetch: HTTP {}, signed in {}, on: {}", 200, signedIn, platform::Public(featureSetText(*set)));
    self->apply(*set);
}

void FeatureFlags::apply(const FeatureSet& set) {
    parts_.defaults->setData(cacheKey, platform::dataFrom(featureSetJson(set)));
    if (set == current.get()) return;
    FeatureSet old = current.get();
    current.set(set);
    auto change = featureChange(old, set);
    log().notice("changed: on {}, off {}", platform::Public(featureSetText(change.turnedOn)),
                 platform::Public(featureSetText(change.turnedOff)));
    if (onChange) onChange(old, set);
}

FeatureFlags::Parts FeatureFlags::liveParts() {
    auto account = Account::instance.pointer();
    std::weak_ptr<Account> weak = account;
    return Parts{.serviceURL = serviceBaseURL(),
                 .defaults = platform::Defaults::standardShared(),
                 .bearer = [weak]() -> std::optional<std::string> {
                     auto a = weak.lock();
                     return a && a->canUseService() ? a->token() : std::nullopt;
                 },
                 .workspace = &platform::workspaceNoticeCenter(),
                 .signedInEmail = account->signedInEmail()};
}

}  // namespace vestagon
