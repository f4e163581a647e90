#pragma once
// Records the unlock-log lines the store writes.
#include <vector>

#include "Kestrane/extras/UnlockLogging.h"

namespace testsupport {

class FakeUnlockLog final : public vestagon::UnlockLogging {
public:
    std::vector<vestagon::UnlockLogEntry> entries;
    void record(const platform::UUID& id, platform::Date at, vestagon::UnlockLogEntry::Outcome outcome,
                std::int64_t wrongTries) override {
        entries.push_back({id, at, outcome, wrongTries});
    }
};

}  // namespace testsupport
