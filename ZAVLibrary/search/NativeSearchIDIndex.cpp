/*
 * Builds a hash table from sound id to list position and looks ids up in it. The table holds only
 * positions and half hashes, so both building and lookup read the ids from the entries handed in.
 * Both follow the same path: start at the low hash bits, step by one slot, wrap at the end. At
 * least half the slots stay empty, which is what ends a probe for an absent id.
 */
#include "search/NativeSearchIDIndex.h"

#include "search/NativeSearchEntry.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <string>

namespace zav {

std::shared_ptr<const NativeSearchIDIndex>
NativeSearchIDIndex::make(std::span<const NativeSearchEntry> entries) {
    auto index = std::make_shared<NativeSearchIDIndex>();
    index->size_ = entries.size();
    // Three entries give 16 slots and nine give 32 (18 rounded up); a power of two lets `& mask`
    // do the wrapping.
    index->slots_.resize(std::bit_ceil(std::max<std::size_t>(2 * entries.size(), 16)));
    const std::size_t mask = index->slots_.size() - 1;
    for (std::size_t position = 0; position < entries.size(); ++position) {
        const std::string& id = entries[position].id();
        const std::uint64_t hash = std::hash<std::string_view>{}(id);
        const auto high = static_cast<std::uint32_t>(hash >> 32);
        for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
            Slot& slot = index->slots_[at];
            if (slot.position == 0) {
                slot = {static_cast<std::uint32_t>(position + 1), high};
                break;
            }
            if (slot.hash == high && entries[slot.position - 1].id() == id) {
                index->unique_ = false; // the first position keeps the id
                break;
            }
        }
    }
    return index;
}

std::optional<std::uint32_t> NativeSearchIDIndex::find(std::string_view id,
                                                       std::span<const NativeSearchEntry> entries) const {
    // Without slots the mask below would wrap around, and a list of another length could be
    // indexed past its end.
    if (slots_.empty() || entries.size() != size_) {
        return std::nullopt;
    }
    const std::size_t mask = slots_.size() - 1;
    const std::uint64_t hash = std::hash<std::string_view>{}(id);
    const auto high = static_cast<std::uint32_t>(hash >> 32);
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const Slot& slot = slots_[at];
        if (slot.position == 0) {
            return std::nullopt;
        }
        if (slot.hash == high && entries[slot.position - 1].id() == id) {
            return slot.position - 1;
        }
    }
}

} // namespace zav
