#pragma once
// Records the unlock-log lines the store writes, and how many saves the real log would make of them.
#include <vector>

#include "Kestrane/extras/UnlockLogging.h"

namespace testsupport {

class FakeUnlockLog final : public vestagon::UnlockLogging {
public:
    std::vector<vestagon::UnlockLogEntry> entries;
    /// Each record() and each recordAll() is one write of the whole file in the real log.
    int saves = 0;
    void record(const platform::UUID& id, platform::Date at, vestagon::UnlockLogEntry::Outcome outcome,
                std::int64_t wrongTries) override {
        entries.push_back({id, at, outcome, wrongTries});
        ++saves;
    }
    void recordAll(const std::vector<vestagon::UnlockLogEntry>& lines) override {
        entries.insert(entries.end(), lines.begin(), lines.end());
        ++saves;
    }
};

}  // namespace testsupport
