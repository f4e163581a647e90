#pragma once
// The local unlock log as the store writes to it.
#include <cstdint>
#include <vector>

#include "Kestrane/extras/UnlockLogEntry.h"

namespace vestagon {

class UnlockLogging {
public:
    virtual ~UnlockLogging() = default;
    /// Adds the line of that id, or replaces the one there; a confirmed line stays only when the owner
    /// includes their own unlocks.
    virtual void record(const platform::UUID& id, platform::Date at, UnlockLogEntry::Outcome outcome,
                        std::int64_t wrongTries) = 0;
    /// The lines of many unlocks at once, as record() of each in turn would leave them, written once.
    virtual void recordAll(const std::vector<UnlockLogEntry>& lines) {
        for (const auto& line : lines) record(line.id, line.at, line.outcome, line.wrongTries);
    }
};

}  // namespace vestagon
