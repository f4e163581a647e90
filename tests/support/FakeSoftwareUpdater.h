#pragma once
// A scripted update framework: it records what the program asks of it, and the test fires each of the
// delegate's answers by hand (the block it hands over counts its runs).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/system/SoftwareUpdater.h"

namespace testsupport {

class FakeSoftwareUpdater final : public platform::SoftwareUpdater {
public:
    /// What the program asked, in order: "start", "background check", "user check", "dismiss".
    std::vector<std::string> calls;
    bool inProgress = false;

    void setDelegate(std::weak_ptr<platform::SoftwareUpdaterDelegate> d) override { delegate_ = std::move(d); }
    void start() override { calls.push_back("start"); }
    void setHTTPHeaders(std::map<std::string, std::string> headers) override {
        headers_ = std::move(headers);
        ++headerSets;
    }
    const std::map<std::string, std::string>& httpHeaders() const override { return headers_; }
    bool sessionInProgress() const override { return inProgress; }
    void checkForUpdatesInBackground() override { calls.push_back("background check"); }
    void checkForUpdates() override { calls.push_back("user check"); }
    void dismissUpdateInstallation() override { calls.push_back("dismiss"); }

    int headerSets = 0;
    int count(const std::string& call) const {
        int n = 0;
        for (const auto& c : calls) n += c == call;
        return n;
    }
    std::shared_ptr<platform::SoftwareUpdaterDelegate> delegate() const { return delegate_.lock(); }

    /// Hands over a downloaded update whose block counts into `runs`; the delegate's answer.
    bool handOver(const platform::UpdateItem& item, std::shared_ptr<int> runs) {
        return delegate()->willInstallUpdateOnQuit(item, [runs] { ++*runs; });
    }

private:
    std::weak_ptr<platform::SoftwareUpdaterDelegate> delegate_;
    std::map<std::string, std::string> headers_;
};

}  // namespace testsupport
