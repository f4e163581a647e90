#pragma once
// A check-in watch that records every call as a short line ("extend <id>", "on", ...).
#include <algorithm>
#include <string>
#include <vector>

#include "Kestrane/alerts/AlertWatching.h"

namespace testsupport {

class FakeAlertWatch final : public vestagon::AlertWatching {
public:
    std::vector<std::string> calls;
    std::vector<vestagon::WatchedUnlock> watched;
    struct Photo {
        platform::UUID id;
        platform::Data jpeg;
    };
    std::vector<Photo> photos;
    double hurrySeconds = 0;  // how long hurry() takes

    void setOn(bool on) override { calls.push_back(on ? "on" : "off"); }
    void watchUnlock(const vestagon::WatchedUnlock& unlock) override {
        watched.push_back(unlock);
        calls.push_back("pending " + unlock.eventID.uuidString());
    }
    void sendPhoto(const platform::UUID& id, const platform::Data& jpeg, std::optional<std::uint64_t>) override {
        photos.push_back({id, jpeg});
        calls.push_back("photo " + id.uuidString());
    }
    void extend(const platform::UUID& id) override { calls.push_back("extend " + id.uuidString()); }
    void cancel(const platform::UUID& id) override { calls.push_back("cancel " + id.uuidString()); }
    void release(const platform::UUID& id) override { calls.push_back("release " + id.uuidString()); }
    platform::Async<void> hurry(double seconds) override {
        calls.push_back("hurry");
        if (hurrySeconds > 0) co_await platform::sleepFor(std::min(seconds, hurrySeconds));
    }
    void updating() override { calls.push_back("updating"); }
    void updateOver() override { calls.push_back("updateOver"); }

    std::size_t count(const std::string& call) const {
        std::size_t n = 0;
        for (const auto& c : calls) n += c == call ? 1 : 0;
        return n;
    }
};

}  // namespace testsupport
