#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

// Sound id -> position in one list of search entries, made once per list so that a search's by-id
// questions (the reasons of a sound, the row showing it) cost a lookup instead of a map per keystroke.
// Keeps no ids of its own: a lookup compares against the entries it was made from, which the caller
// hands in again (the same list, or one with the same ids at the same positions).
namespace zav {

struct NativeSearchEntry;

class NativeSearchIDIndex {
public:
    static std::shared_ptr<const NativeSearchIDIndex> make(std::span<const NativeSearchEntry> entries);

    std::size_t size() const { return size_; }
    // No two entries share an id.
    bool unique() const { return unique_; }
    // The first position holding `id`, or none.
    std::optional<std::uint32_t> find(std::string_view id, std::span<const NativeSearchEntry> entries) const;

private:
    struct Slot {
        std::uint32_t position = 0; // position + 1; 0 is an empty slot
        std::uint32_t hash = 0;     // the high half of the id's hash
    };
    std::vector<Slot> slots_; // open addressing, a power of two at least twice the size
    std::size_t size_ = 0;
    bool unique_ = true;
};

} // namespace zav
