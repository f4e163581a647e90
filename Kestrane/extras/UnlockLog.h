#pragma once
// The local unlock log: which unlocks the guard dealt with in the last 30 days and how each ended, at most
// 2,000, newest first, kept in unlock-log.json. It never sends anything anywhere.
//
// One shared instance (shared()), the store's UnlockLogging. Main actor only. The file is read strictly:
// one bad element makes the log start empty; that file is then kept aside, once, before the first save
// writes over it. A save that fails is logged, and the log in memory stays as it is.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Kestrane/extras/UnlockLogging.h"
#include "platform/foundation/Defaults.h"
#include "platform/foundation/SharedInstance.h"
#include "platform/runtime/Published.h"

namespace vestagon {

class UnlockLog final : public UnlockLogging, public platform::ObservableObject {
public:
    static constexpr std::size_t mostEntries = 2000;
    static constexpr char includeOwnKey[] = "unlockLog.includeOwn";

    /// `file` none: the log lives in memory only. `timeZone` (tests): the calendar's zone, else the current one.
    UnlockLog(std::optional<std::filesystem::path> file, std::shared_ptr<platform::Defaults> defaults,
              std::function<platform::Date()> now = nullptr, std::string timeZone = {});

    /// unlock-log.json in the Application Support folder, the standard defaults.
    static platform::SharedInstance<UnlockLog> instance;
    static UnlockLog& shared() { return instance.get(); }

    platform::Published<std::vector<UnlockLogEntry>> entries{this, {}};
    platform::Published<bool> includeOwn{this, false};
    const std::optional<std::filesystem::path> file;

    void setIncludeOwn(bool on);
    void record(const platform::UUID& id, platform::Date at, UnlockLogEntry::Outcome outcome,
                std::int64_t wrongTries) override;
    /// One save for all the lines (a launch that finds many unlocks left open logs them together).
    void recordAll(const std::vector<UnlockLogEntry>& lines) override;
    /// Applies the 30-day and 2,000-entry rules now; saves only when that changed something.
    void prune();
    /// Writes `entries`. True when written (or when there is no file).
    [[nodiscard]] bool save();

    /// The entries at or after 30 calendar days before `now` in `timeZone` ("" the current zone), newest
    /// first (stable), at most 2,000.
    static std::vector<UnlockLogEntry> trim(std::vector<UnlockLogEntry> list, platform::Date now,
                                            const std::string& timeZone = {});

    static std::string encode(const std::vector<UnlockLogEntry>& list);
    /// Strict: none when any element breaks the rules.
    static std::optional<std::vector<UnlockLogEntry>> decode(std::string_view text);

private:
    void load();

    std::shared_ptr<platform::Defaults> defaults_;
    std::function<platform::Date()> now_;
    std::string timeZone_;
    bool keepAsideBeforeSave_ = false;
};

}  // namespace vestagon
