#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zav {

// A set of sound ids as one sorted, read-only list, shared between threads and never changed once made:
// a search reads it without hashing or copying an id. The ids lie in segments by their first byte (sound
// ids are hexadecimal digests, so a library's ids fill sixteen), each segment one block of bytes with
// offsets, so that a list is made by copying bytes and a change of one id makes one segment anew while the
// others are shared. Order: the byte order of `std::string`, that of `std::set<std::string>`.
class SoundIDList {
public:
    // The ids of one first byte (the empty id counts as byte 0), sorted and distinct.
    class Segment {
    public:
        // `first` to `last` are sorted distinct ids (anything a `std::string_view` is made from).
        template <class Iterator>
        Segment(Iterator first, Iterator last) {
            std::size_t bytes = 0;
            std::size_t count = 0;
            for (Iterator at = first; at != last; ++at, ++count) {
                bytes += std::string_view(*at).size();
            }
            bytes_.reserve(bytes);
            starts_.reserve(count + 1);
            prefixes_.reserve(count);
            for (Iterator at = first; at != last; ++at) {
                const std::string_view id(*at);
                bytes_.append(id);
                starts_.push_back(static_cast<std::uint32_t>(bytes_.size()));
                prefixes_.push_back(prefixOf(id));
            }
        }

        std::size_t size() const { return prefixes_.size(); }
        std::string_view id(std::size_t index) const {
            return std::string_view(bytes_).substr(starts_[index], starts_[index + 1] - starts_[index]);
        }
        // The first eight bytes of id `index` (see `prefixOf`): ids of different prefixes are ordered by
        // them alone.
        std::uint64_t prefix(std::size_t index) const { return prefixes_[index]; }
        // Both hold the same ids: compared as a few blocks of bytes, never id by id.
        bool sameIDs(const Segment& other) const {
            return this == &other ||
                   (prefixes_ == other.prefixes_ && starts_ == other.starts_ && bytes_ == other.bytes_);
        }
        // The index of the first id not ordered before `id` (`size()` when none).
        std::size_t lowerBound(std::string_view id) const;

    private:
        std::string bytes_;
        std::vector<std::uint32_t> starts_{0};
        // Each id's first eight bytes as one number in the ids' order, so that a search reads few ids.
        std::vector<std::uint64_t> prefixes_;
    };

    // Where an id lies: its segment and its index there; the end is (segment count, 0).
    struct Cursor {
        std::size_t segment = 0;
        std::size_t index = 0;
        friend bool operator==(const Cursor&, const Cursor&) = default;
    };

    // The ids in order, as views into the list.
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = const std::string_view*;
        using reference = std::string_view;

        const_iterator() = default;
        const_iterator(const SoundIDList* list, Cursor at)
            : list_(list)
            , at_(at) {}
        std::string_view operator*() const { return list_->at(at_); }
        const_iterator& operator++() {
            list_->advance(at_);
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.at_ == b.at_; }

    private:
        const SoundIDList* list_ = nullptr;
        Cursor at_;
    };

    SoundIDList() = default;
    // Non-empty segments in ascending order of their first byte, one per byte at most.
    explicit SoundIDList(std::vector<std::shared_ptr<const Segment>> segments);

    // The list of any ids, in any order, repeated or not.
    static std::shared_ptr<const SoundIDList> of(std::vector<std::string> ids);
    // This list with `id` added: only the segment of its first byte is made anew.
    std::shared_ptr<const SoundIDList> adding(std::string_view id) const;
    // This list without `id`: only the segment of its first byte is made anew (or left out when empty).
    std::shared_ptr<const SoundIDList> removing(std::string_view id) const;

    // The segment an id belongs in: its first byte, 0 for the empty id.
    static unsigned segmentByte(std::string_view id) {
        return id.empty() ? 0u : static_cast<unsigned char>(id.front());
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    bool contains(std::string_view id) const;
    // Where `id` lies; none when the list does not hold it.
    std::optional<Cursor> find(std::string_view id) const;
    // The segment of the ids of first byte `byte`; null when the list has none.
    const Segment* segmentOf(unsigned byte) const {
        const std::int16_t at = segmentOf_[byte & 0xFFu];
        return at < 0 ? nullptr : segments_[static_cast<std::size_t>(at)].get();
    }

    const std::vector<std::shared_ptr<const Segment>>& segments() const { return segments_; }
    // The place of the first id not ordered before `id`.
    Cursor lowerBound(std::string_view id) const;
    bool atEnd(Cursor at) const { return at.segment >= segments_.size(); }
    std::string_view at(Cursor at) const { return segments_[at.segment]->id(at.index); }
    void advance(Cursor& at) const {
        if (++at.index == segments_[at.segment]->size()) {
            ++at.segment;
            at.index = 0;
        }
    }

    const_iterator begin() const { return {this, {}}; }
    const_iterator end() const { return {this, {segments_.size(), 0}}; }

    // Both lists hold the same ids.
    friend bool operator==(const SoundIDList& a, const SoundIDList& b);

    // The first eight bytes of `id` as one number in the ids' order (missing bytes count as 0).
    static std::uint64_t prefixOf(std::string_view id) {
        std::uint64_t prefix = 0;
        for (std::size_t at = 0; at < 8; ++at) {
            prefix = (prefix << 8) | (at < id.size() ? static_cast<unsigned char>(id[at]) : 0u);
        }
        return prefix;
    }

private:
    std::vector<std::shared_ptr<const Segment>> segments_;
    std::array<std::int16_t, 256> segmentOf_ = filledWithNone(); // byte -> segment, -1 for none
    std::size_t size_ = 0;

    static std::array<std::int16_t, 256> filledWithNone() {
        std::array<std::int16_t, 256> none{};
        none.fill(-1);
        return none;
    }
};

} // namespace zav
