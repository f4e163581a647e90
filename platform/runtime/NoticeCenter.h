#pragma once
// An in-process notice centre: named notices with user info, delivered at once on the main actor to the
// observers of that name. An observer stays until its token goes.
#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform {

using UserInfo = std::map<std::string, std::any>;

struct Notice {
    std::string name;
    UserInfo userInfo;

    /// The user-info value under `key` when it holds a T.
    template <class T>
    const T* get(const std::string& key) const {
        auto it = userInfo.find(key);
        return it == userInfo.end() ? nullptr : std::any_cast<T>(&it->second);
    }
};

class NoticeCenter;

/// Removes its observer when destroyed or reset. Move-only.
class ObserverToken {
public:
    ObserverToken() = default;
    ObserverToken(std::weak_ptr<struct NoticeCenterCore> core, std::uint64_t id) : core_(std::move(core)), id_(id) {}
    ObserverToken(ObserverToken&& other) noexcept { *this = std::move(other); }
    ObserverToken& operator=(ObserverToken&& other) noexcept;
    ObserverToken(const ObserverToken&) = delete;
    ObserverToken& operator=(const ObserverToken&) = delete;
    ~ObserverToken() { reset(); }
    void reset();
    explicit operator bool() const { return id_ != 0; }

private:
    std::weak_ptr<struct NoticeCenterCore> core_;
    std::uint64_t id_ = 0;
};

struct NoticeCenterCore {
    struct Observer {
        std::uint64_t id;
        std::string name;  // empty: every notice
        std::function<void(const Notice&)> handler;
    };
    std::vector<Observer> observers;
    std::uint64_t nextId = 1;
};

class NoticeCenter {
public:
    NoticeCenter() : core_(std::make_shared<NoticeCenterCore>()) {}

    /// Observes notices named `name` (every notice when empty).
    [[nodiscard]] ObserverToken addObserver(std::string name, std::function<void(const Notice&)> handler);
    /// Delivers at once to the observers present when the post began.
    void post(const std::string& name, UserInfo userInfo = {});
    void removeAll() { core_->observers.clear(); }
    std::size_t observerCount() const { return core_->observers.size(); }

private:
    std::shared_ptr<NoticeCenterCore> core_;
};

}  // namespace platform
