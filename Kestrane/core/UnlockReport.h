#pragma once
// The report of an unlock nobody confirmed: the alert wait after its capture (30 s, 120 s while the PIN entry
// shows), the wait of up to 8.0 s for its captures, and the report itself (resolved, logged, its alert handed
// over, a notice to the owner's other devices, its files queued for the vault).
//
// The store owns one from its construction and outlives it. It starts the store's AlertWait, asks the capture
// what is still under way, and hands the alert and the notice to their own objects; the unlocks stay on the
// store, which it changes through the store reference it is given. Its own state: the report waits under way
// and the two marks of a quit (reporting for a quit; hurry the waits). Its waits capture the store weakly and,
// once they have it again, reach this object, which the store keeps alive. Main actor.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Kestrane/alerts/AlertWatching.h"
#include "Kestrane/core/AlertHandOff.h"
#include "Kestrane/core/AlertWait.h"
#include "Kestrane/core/DeviceNotices.h"
#include "Kestrane/core/UnlockCapture.h"
#include "Kestrane/extras/UnlockLogging.h"
#include "platform/foundation/UUID.h"
#include "platform/runtime/Task.h"

namespace testsupport {
struct KestraneStoreProbe;
}

namespace vestagon {

class KestraneStore;

class UnlockReport {
public:
    /// What a report reaches: the store's wait, capture and hand-offs (each outlives the report), and the
    /// optional check-in watch and unlock log.
    struct Parts {
        AlertWait& wait;
        UnlockCapture& capture;
        AlertHandOff& alerts;
        DeviceNotices& notices;
        std::shared_ptr<AlertWatching> alertWatch;  // optional
        std::shared_ptr<UnlockLogging> unlockLog;   // optional
    };

    /// `store` must outlive the report.
    UnlockReport(KestraneStore& store, Parts parts);
    UnlockReport(const UnlockReport&) = delete;
    UnlockReport& operator=(const UnlockReport&) = delete;

    /// Starts the wait of the unlock in hand again from its hold: 120 s while the PIN entry shows, else 30 s.
    void startAlertWait(bool pinShown);
    /// Starts the wait of `id`, `seconds` long (none: 30 s); when it runs out with `id` still in hand, the
    /// unlock is reported and the store's `unconfirmedUnlock` hook called while the guard is on.
    void startAlertTask(const platform::UUID& id, std::optional<std::int64_t> seconds);
    /// Reports `id` as `kind`, once its captures are done or 8.0 s have passed; an unlock already resolved
    /// only has its files queued for the vault.
    void reportUnconfirmed(const platform::UUID& id, const std::string& kind);
    /// Reports each of `ids` so; the unlock-log lines of those reported at once are written in one save.
    void reportUnconfirmed(const std::vector<platform::UUID>& ids, const std::string& kind);
    /// The unlock-log line a report of `e` writes; none for a trigger or a try alone, which the log leaves out.
    static std::optional<UnlockLogEntry> logLine(const UnlockEvent& e);

    /// A report of `id` waits for its captures.
    bool waiting(const platform::UUID& id) const { return waits_.count(id) != 0; }
    /// Any report waits for its captures.
    bool waiting() const { return !waits_.empty(); }

    // ---- Quitting ------------------------------------------------------------------------------------
    /// The program is quitting: the reports made now are for a quit.
    bool quitting() const { return forQuit_; }
    void setQuitting(bool on) { forQuit_ = on; }
    /// Waits until every report wait under way has reported; after 3.0 s the waits are hurried and end at
    /// their next check.
    platform::Async<void> finishWaits();

private:
    friend struct ::testsupport::KestraneStoreProbe;  // the tests watch and hurry the report waits

    bool waitsForExtras(const platform::UUID& id) const;
    void send(const platform::UUID& id, const std::string& kind);

    KestraneStore& store_;
    const Parts parts_;

    std::unordered_map<platform::UUID, platform::Task<void>> waits_;
    /// The waits end at their next check instead of at 8.0 s.
    bool hurried_ = false;
    bool forQuit_ = false;
    /// While a batch reports: its unlock-log lines, written together at its end.
    std::optional<std::vector<UnlockLogEntry>> heldLines_;
};

}  // namespace vestagon
