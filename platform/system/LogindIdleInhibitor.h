#pragma once
// Stay-awake holds as logind inhibitor locks: Inhibit("idle", "Vestagon", <name>, "block") on the system
// bus. A hold lasts while its file descriptor is open and ends when it is closed (or the process ends).
#include <QString>
#include <map>
#include <string>

#include "platform/system/PowerAssertions.h"

namespace platform {

class LogindIdleInhibitor final : public PowerAssertions {
public:
    struct Options {
        /// The system bus; empty: $DBUS_SYSTEM_BUS_ADDRESS, else the standard socket.
        std::string busAddress;
        int callTimeoutMs = 2000;
    };

    LogindIdleInhibitor() : LogindIdleInhibitor(Options()) {}
    explicit LogindIdleInhibitor(Options options);
    ~LogindIdleInhibitor() override;
    LogindIdleInhibitor(const LogindIdleInhibitor&) = delete;
    LogindIdleInhibitor& operator=(const LogindIdleInhibitor&) = delete;

    std::optional<PowerAssertionID> preventIdleSleep(const std::string& name) override;
    void release(PowerAssertionID id) override;

    std::size_t heldCount() const { return held_.size(); }

private:
    Options options_;
    QString connectionName_;
    std::map<PowerAssertionID, int> held_;  // id -> the inhibitor's descriptor
    PowerAssertionID next_ = 1;
};

}  // namespace platform
