#pragma once
// Records the local notices the store posts.
#include <string>
#include <vector>

#include "Kestrane/core/OpenedNotifying.h"
#include "Kestrane/core/UnlockNotifying.h"

namespace testsupport {

class FakeUnlockNotifier final : public vestagon::UnlockNotifying, public vestagon::OpenedNotifying {
public:
    struct Notice {
        std::string kind;  // "unlocked" or the opened item's kind
        std::string name;
        platform::Date at;
        std::int64_t wrongPINs = 0;
        std::int64_t wrongAnswers = 0;
    };
    std::vector<Notice> notices;
    int permissionRequests = 0;

    platform::Async<void> requestPermission() override {
        ++permissionRequests;
        co_return;
    }
    void notifyUnlocked(platform::Date at, std::int64_t pins, std::int64_t answers) override {
        notices.push_back({"unlocked", "", at, pins, answers});
    }
    void notifyOpened(const std::string& kind, const std::string& name, platform::Date at, std::int64_t pins,
                      std::int64_t answers) override {
        notices.push_back({kind, name, at, pins, answers});
    }
};

}  // namespace testsupport
