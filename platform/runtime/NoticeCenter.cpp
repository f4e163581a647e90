#include "platform/runtime/NoticeCenter.h"

#include <algorithm>

namespace platform {

ObserverToken& ObserverToken::operator=(ObserverToken&& other) noexcept {
    if (this != &other) {
        reset();
        core_ = std::move(other.core_);
        id_ = other.id_;
        other.id_ = 0;
    }
    return *this;
}

void ObserverToken::reset() {
    if (id_ == 0) return;
    if (auto core = core_.lock()) {
        auto& obs = core->observers;
        obs.erase(std::remove_if(obs.begin(), obs.end(), [this](const auto& o) { return o.id == id_; }), obs.end());
    }
    id_ = 0;
}

ObserverToken NoticeCenter::addObserver(std::string name, std::function<void(const Notice&)> handler) {
    auto id = core_->nextId++;
    core_->observers.push_back({id, std::move(name), std::move(handler)});
    return ObserverToken(core_, id);
}

void NoticeCenter::post(const std::string& name, UserInfo userInfo) {
    Notice notice{name, std::move(userInfo)};
    std::vector<std::uint64_t> ids;
    for (const auto& o : core_->observers)
        if (o.name.empty() || o.name == name) ids.push_back(o.id);
    // An observer removed by an earlier one during this post is not called.
    for (auto id : ids) {
        auto& obs = core_->observers;
        auto it = std::find_if(obs.begin(), obs.end(), [id](const auto& o) { return o.id == id; });
        if (it == obs.end()) continue;
        auto handler = it->handler;  // the handler may remove itself
        handler(notice);
    }
}

}  // namespace platform
