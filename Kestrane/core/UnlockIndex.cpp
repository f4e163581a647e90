#include "Kestrane/core/UnlockIndex.h"

#include <bit>

#include "platform/foundation/KeyedHash.h"

namespace vestagon {

void UnlockIndex::build(const std::vector<UnlockEvent>& list) {
    slots_.clear();
    if (list.empty()) {
        slots_.shrink_to_fit();
        return;
    }
    // At most two thirds full, so that a probe stays short.
    const std::size_t capacity = std::bit_ceil(list.size() + list.size() / 2 + 1);
    slots_.assign(capacity, 0);
    shift_ = 64 - static_cast<unsigned>(std::countr_zero(capacity));
    for (std::size_t i = 0; i < list.size(); ++i) {
        for (std::size_t at = home(list[i].id);; at = (at + 1) & (capacity - 1)) {
            if (slots_[at] == 0) {
                slots_[at] = static_cast<std::uint32_t>(i + 1);
                break;
            }
            if (list[slots_[at] - 1].id == list[i].id) break;  // listed before: the first place stands
        }
    }
}

std::optional<std::size_t> UnlockIndex::find(const std::vector<UnlockEvent>& list, const platform::UUID& id) const {
    if (slots_.empty()) return std::nullopt;
    for (std::size_t at = home(id);; at = (at + 1) & (slots_.size() - 1)) {
        const std::uint32_t slot = slots_[at];
        if (slot == 0) return std::nullopt;
        if (slot <= list.size() && list[slot - 1].id == id) return slot - 1;
    }
}

std::size_t UnlockIndex::home(const platform::UUID& id) const {
    // The ids come from state.json: under a hash anyone can compute, ids made to share one slot turn the
    // build into n² probes. The keyed hash's bits are all mixed, so its high ones choose the slot.
    const std::uint64_t mixed = platform::keyedHash(id.bytes());
    return shift_ >= 64 ? 0 : static_cast<std::size_t>(mixed >> shift_);
}

}  // namespace vestagon
