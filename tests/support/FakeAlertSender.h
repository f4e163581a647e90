#pragma once
// An e-mail alert sender that records what it is handed and answers when the test says so.
#include <set>
#include <vector>

#include "Kestrane/alerts/AlertSending.h"

namespace testsupport {

class FakeAlertSender final : public vestagon::AlertSending {
public:
    bool canSend = true;
    bool willSend = true;
    bool startsUploads = true;  // send() answers this
    std::set<platform::UUID> onTheirWay;
    std::vector<vestagon::AlertFacts> sent;
    std::vector<std::size_t> batches;  // the size of each batch handed over

    bool canSendAlerts() const override { return canSend; }
    bool alertsWillSend() const override { return willSend; }
    bool send(const vestagon::AlertFacts& facts) override {
        if (!canSend) return false;
        sent.push_back(facts);
        return startsUploads;
    }
    platform::Async<std::vector<platform::UUID>> sendBatch(std::vector<vestagon::AlertFacts> batch) override {
        batches.push_back(batch.size());
        return AlertSending::sendBatch(std::move(batch));
    }
    platform::Async<std::set<platform::UUID>> uploadsOnTheirWay() override { co_return onTheirWay; }

    /// The sender's result for an alert, as the background upload would deliver it.
    void answer(const platform::UUID& id, vestagon::AlertSenderResult result) {
        if (onResult) onResult(id, result);
    }
    std::size_t sentFor(const platform::UUID& id) const {
        std::size_t n = 0;
        for (const auto& f : sent) n += f.eventID == id ? 1 : 0;
        return n;
    }
};

}  // namespace testsupport
