#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

// Every sound's place in file-browser title order ("Hit 2" before "Hit 10"), made once per list of
// search entries, so that ordering a search's rows by title compares two numbers rather than two
// collation keys that lie wherever their entries put them.
namespace zav {

struct NativeSearchEntry;
class ThreadPool;

// The first 8 bytes of a collation key as one number in the keys' byte order (missing bytes count as 0),
// so that most comparisons of two keys read neither.
inline std::uint64_t searchKeyPrefix(std::string_view key) {
    std::uint64_t prefix = 0;
    for (std::size_t at = 0; at < 8; ++at) {
        prefix = (prefix << 8) | (at < key.size() ? static_cast<unsigned char>(key[at]) : 0u);
    }
    return prefix;
}

class NativeSearchTitleOrder {
public:
    // The order of `entries` (each by its stored title key, or a key made from its title), sorted in
    // parallel on `pool` (none: on the calling thread).
    static std::shared_ptr<const NativeSearchTitleOrder> make(std::span<const NativeSearchEntry> entries,
                                                             ThreadPool* pool = nullptr);

    // The order of `entries` when only the sounds at `changed` differ from those `previous` was made from
    // (same count): `previous` itself while every changed sound still sorts between its neighbours (a
    // change of tags), else a new order.
    static std::shared_ptr<const NativeSearchTitleOrder>
    update(const std::shared_ptr<const NativeSearchTitleOrder>& previous, std::span<const NativeSearchEntry> entries,
           std::span<const std::uint32_t> changed, ThreadPool* pool = nullptr);

    std::size_t size() const { return places_.size(); }
    // The entry's place among all of them by title key, then sound id, then position.
    std::uint32_t place(std::size_t position) const { return places_[position]; }
    // The first place of the entries whose title key equals this entry's: ascends with the key, and
    // entries with equal keys share it.
    std::uint32_t titleGroup(std::size_t position) const;
    // No two entries share title key and id, so that no place depends on a position.
    bool distinct() const { return distinct_; }

    std::size_t bytes() const {
        return places_.capacity() * sizeof(std::uint32_t) + groupStarts_.capacity() * sizeof(std::uint64_t);
    }

private:
    bool startsGroup(std::size_t place) const { return ((groupStarts_[place / 64] >> (place % 64)) & 1u) != 0; }

    std::vector<std::uint32_t> places_;
    std::vector<std::uint64_t> groupStarts_; // bit p: the entry at place p has another key than the one before
    bool distinct_ = true;
};

} // namespace zav
