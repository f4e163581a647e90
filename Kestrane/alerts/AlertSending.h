#pragma once
// The e-mail alert sender as the store holds it; AlertSender is its implementation.
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Kestrane/alerts/AlertSenderResult.h"
#include "Kestrane/capture/UnlockLocation.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/UUID.h"
#include "platform/runtime/Task.h"

namespace vestagon {

/// What one e-mail alert carries, in the sender's order.
struct AlertFacts {
    platform::UUID eventID;
    platform::Date unlockAt;
    std::int64_t wrongPINs = 0;
    std::vector<platform::Data> photos;
    std::optional<std::string> reason;  // a photo problem's text value
    std::optional<std::string> kind;    // the alert code
    std::optional<UnlockLocation> location;
    std::optional<std::string> targetName;
    std::optional<std::int64_t> opens;
    std::optional<std::string> video;  // "vault" or "mac"

    bool operator==(const AlertFacts&) const = default;
};

class AlertSending {
public:
    virtual ~AlertSending() = default;

    /// The outcome of one alert upload, by id; the builder installs the store's handler.
    std::function<void(const platform::UUID&, AlertSenderResult)> onResult;
    /// Asked with an id before an alert body is sent again: is that alert still wanted?
    std::function<bool(const platform::UUID&)> stillQueued;

    /// The alerts switch is on and the account can send.
    virtual bool canSendAlerts() const = 0;
    /// An alert will still be sent for an unlock reported now (the switch is on, no deletion pending,
    /// and a session is stored or cannot be read right now).
    virtual bool alertsWillSend() const = 0;
    /// Writes the alert and starts its upload; true when the upload was started.
    virtual bool send(const AlertFacts& facts) = 0;
    /// The same for a batch, written off the main actor and started together (one journal write); the ids of the
    /// alerts whose upload was started. An alert no longer wanted (`stillQueued`) when its body is ready is not
    /// started. Here: send() for each.
    virtual platform::Async<std::vector<platform::UUID>> sendBatch(std::vector<AlertFacts> batch) {
        std::vector<platform::UUID> started;
        for (const auto& facts : batch)
            if (send(facts)) started.push_back(facts.eventID);
        co_return started;
    }
    /// The ids whose alert uploads are still travelling, also from before a relaunch.
    virtual platform::Async<std::set<platform::UUID>> uploadsOnTheirWay() = 0;
};

}  // namespace vestagon
