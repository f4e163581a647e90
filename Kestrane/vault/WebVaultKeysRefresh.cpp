// The keys road: when a fetch is due, the one fetch at a time, what an answer must be to be accepted, and
// the end of a set-up that the first accepted vault key brings.
#include "Kestrane/vault/VaultProblems.h"
#include "Kestrane/vault/WebVault.h"

namespace vestagon {

namespace {

constexpr double keysFreshFor = 21'600;

}  // namespace

platform::Async<std::optional<std::string>> WebVault::refreshKeys(bool force) {
    auto self = shared_from_this();
    if (keysTask_) {
        auto running = *keysTask_;
        auto answer = co_await running.value();
        co_return answer;
    }
    if (!force && !setupStarted.get()) {
        auto current = currentKeys();
        if (current && current->pending.empty()) {
            double age = platform::Date::now().since(current->fetchedAt);
            if (age >= 0 && age < keysFreshFor) co_return std::nullopt;
        }
    }
    auto task = platform::spawn([self]() -> platform::Async<std::optional<std::string>> {
        auto answer = co_await self->fetchKeys();
        co_return answer;
    });
    keysTask_ = task;
    auto answer = co_await task.value();
    if (keysTask_ && *keysTask_ == task) keysTask_.reset();
    co_return answer;
}

platform::Async<std::optional<std::string>> WebVault::fetchKeys() {
    auto self = shared_from_this();
    auto token = c_.account && c_.account->canUseService() ? c_.account->token() : std::nullopt;
    auto email = c_.account && c_.account->canUseService() ? c_.account->email() : std::nullopt;
    if (!token || !email) co_return std::string(VaultProblems::signInFirst);

    auto request = vaultRequest("keys", *token, 30);
    token.reset();
    auto answer = co_await send(std::move(request));
    // Read off the main thread: the keys are asked for at start, and however large the service's answer, no
    // unlock waits behind its parse.
    auto reading = platform::onWorker([answer = std::move(answer)]() -> std::pair<std::optional<Keys>, std::string> {
        if (answer.status != 200 || !answer.data)
            return {std::nullopt, VaultProblems::problemText(answer.status, answer.data)};
        const platform::Data& body = *answer.data;
        auto record = Keys::read(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
        if (!record) return {std::nullopt, VaultProblems::problemText(200, answer.data)};
        if (!record->isConsistent()) return {std::nullopt, std::string(VaultProblems::somethingWrong)};
        return std::make_pair(std::move(record), std::string());
    });
    auto [record, problem] = co_await reading;
    if (!record) co_return problem;
    // An answer for an account that is no longer the signed-in one is dropped.
    if (c_.account->email() != email) co_return std::nullopt;

    record->email = *email;
    record->fetchedAt = platform::Date::now();
    storeKeys(*record);
    if (record->vault && setupStarted.get()) {
        setupStarted.set(false);
        c_.defaults->setBool("vault.setupStarted", false);
        setWantsUploads(true);
    }
    co_return std::nullopt;
}

void WebVault::storeKeys(const Keys& record) {
    keys.set(record);
    c_.defaults->setData("vault.keys", platform::dataFrom(record.json()));
}

void WebVault::markKeysStale() {
    if (!keys.get()) return;
    Keys record = *keys.get();
    record.fetchedAt = platform::Date::distantPast();
    storeKeys(record);
}

platform::Async<void> WebVault::refreshKeysIfDue() {
    auto self = shared_from_this();
    auto refresh = refreshKeys(false);
    (void)co_await refresh;  // due again at the next call when it failed
    auto flush = flushDeletes();
    co_await flush;
}

platform::Async<std::optional<std::string>> WebVault::refreshKeysNow() {
    auto refresh = refreshKeys(true);
    auto answer = co_await refresh;
    co_return answer;
}

}  // namespace vestagon
