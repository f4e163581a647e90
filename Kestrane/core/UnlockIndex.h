#pragma once
// The kept unlocks' positions by id, for the store's lookups: built in one pass over the list, then read in
// constant time however many unlocks are kept, whatever their ids: an id's slot comes from the process's
// keyed hash (KeyedHash.h), so that ids crafted into state.json cannot crowd one slot. It holds positions
// only (4 bytes a slot, under 3 slots an unlock), not the ids: each lookup is given the list it was built
// from and checks the id there. The store builds it again whenever the list's membership or order changes.
// Main actor.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "Kestrane/core/UnlockEvent.h"
#include "platform/foundation/UUID.h"

namespace vestagon {

class UnlockIndex {
public:
    /// Indexes `list`; an id listed more than once is found at its first place.
    void build(const std::vector<UnlockEvent>& list);
    /// The first position of `id` in `list`, the list the index was built from; none when it is not listed.
    std::optional<std::size_t> find(const std::vector<UnlockEvent>& list, const platform::UUID& id) const;

private:
    /// The slot a search for `id` starts at.
    std::size_t home(const platform::UUID& id) const;

    /// Open addressing with linear probing: a position plus one, 0 for an empty slot.
    std::vector<std::uint32_t> slots_;
    /// 64 less the bits of a slot's number.
    unsigned shift_ = 64;
};

}  // namespace vestagon
