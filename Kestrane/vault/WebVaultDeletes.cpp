// The deletion road: a confirmed unlock is recorded as a pending delete (kept in the defaults until the
// service gives a final answer), its travelling uploads are cancelled, and one "device-delete" per pending
// unlock is sent, one after another. A confirmation is remembered for a day so that a photo of that unlock
// that reaches the vault afterwards is withdrawn again.
#include "Kestrane/vault/UploadDescription.h"
#include "Kestrane/vault/WebVault.h"

namespace vestagon {

void WebVault::deleteEvent(const platform::UUID& id) {
    pendingDeletes_[id.lowercased()] = platform::Date::now();
    saveDeletes();
    auto self = shared_from_this();
    platform::spawn([self, id]() -> platform::Async<void> {
        auto listing = self->session()->allTasks();
        auto tasks = co_await listing;
        for (const auto& task : tasks) {
            auto described = UploadDescription::read(task->taskDescription());
            if (described && described->first.event == id) task->cancel();
        }
        auto flush = self->flushDeletes();
        co_await flush;
    });
}

platform::Async<void> WebVault::flushDeletes() {
    auto self = shared_from_this();
    if (deleting_ || pendingDeletes_.empty() || !c_.account || !c_.account->canUseService()) co_return;
    auto token = c_.account->token();
    if (!token) co_return;

    // Cleared on every way out, a runtime that ends mid-flush included.
    deleting_ = true;
    struct Clear {
        std::weak_ptr<WebVault> vault;
        ~Clear() {
            if (auto v = vault.lock()) v->deleting_ = false;
        }
    } clear{self};

    std::map<std::string, platform::Date> sent;
    for (;;) {
        auto next = std::find_if(pendingDeletes_.begin(), pendingDeletes_.end(), [&](const auto& entry) {
            auto s = sent.find(entry.first);
            return s == sent.end() || s->second != entry.second;
        });
        if (next == pendingDeletes_.end()) break;
        const std::string key = next->first;
        const platform::Date date = next->second;
        sent[key] = date;

        auto request = postJSON("POST", "device-delete", std::map<std::string, std::string>{{"eventId", key}}, *token);
        auto answer = co_await request;
        auto still = pendingDeletes_.find(key);
        const bool holdsSentDate = still != pendingDeletes_.end() && still->second == date;
        bool changed = false;
        switch (answer.status) {
            case 200:
                if (holdsSentDate) pendingDeletes_.erase(still);
                deleted_[key] = platform::Date::now();
                changed = true;
                break;
            // 401: the sign-in expired, not the request; the entry waits for a valid one.
            case 400:
            case 403:
                if (holdsSentDate) {
                    pendingDeletes_.erase(still);
                    changed = true;
                }
                break;
            default: break;
        }
        // Saved at once, so that a quit in the middle of the flush loses no answer.
        if (changed) saveDeletes();
    }
    saveDeletes();
}

void WebVault::rearmDelete(const platform::UUID& event) {
    const std::string key = event.lowercased();
    if (!pendingDeletes_.count(key) && !deleted_.count(key)) return;
    pendingDeletes_[key] = platform::Date::now();
    saveDeletes();
    auto self = shared_from_this();
    platform::spawn([self]() -> platform::Async<void> {
        auto flush = self->flushDeletes();
        co_await flush;
    });
}

}  // namespace vestagon
