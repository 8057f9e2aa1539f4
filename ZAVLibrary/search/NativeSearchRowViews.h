#pragma once

#include "search/IndexedIterator.h"
#include "search/NativeSearchEntry.h"
#include "storage/library/LibrarySnapshot.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// How the rows of one search are held: the sounds by their position in the entries the search ran over
// (which the rows keep alive), the reasons of every matched sound as small label sets, and the by-id
// questions (reasons of a sound, row of a sound) answered on demand. Copies share everything; nothing
// here changes after it is made, so rows may be read from any thread.
namespace zav {

class NativeSearchIDIndex;

// The entries of one search, shared read-only.
using NativeSharedSearchEntries = std::shared_ptr<const std::vector<NativeSearchEntry>>;

// A set of the reason labels that matching gives ("Audio", "Exact phrase", "Meaning", "Name", "Partial
// word", "Pool", "Sounds like", "Tag", "Typo match"), one bit per label in ascending label order.
class NativeSearchReasonSet {
public:
    static constexpr std::size_t kLabelCount = 9;

    NativeSearchReasonSet() = default;
    // The set of exactly `labels`; none when they are not distinct known labels in ascending order
    // (such a list cannot be given back from a set unchanged).
    static std::optional<NativeSearchReasonSet> of(const std::vector<std::string>& labels);
    // The set of the labels whose bits (1 << place in ascending label order) `bits` holds; bits past
    // the known labels are ignored.
    static NativeSearchReasonSet ofBits(std::uint32_t bits) {
        return NativeSearchReasonSet(static_cast<std::uint16_t>(bits & ((1u << kLabelCount) - 1)));
    }

    // The labels in ascending order; the list lives as long as the process.
    const std::vector<std::string>& labels() const;
    std::uint16_t bits() const { return bits_; }
    bool empty() const { return bits_ == 0; }

    bool operator==(const NativeSearchReasonSet&) const = default;

private:
    explicit NativeSearchReasonSet(std::uint16_t bits)
        : bits_(bits) {}
    std::uint16_t bits_ = 0;
};

// Every sound one search matched, before the scope filter, as indices into the entries the search ran
// over. Made once per search and shared read-only by every copy of its rows.
struct NativeSearchMatches {
    std::vector<std::uint32_t> entries; // the matched entries, ascending (entry order)
    // The reason labels of each matched entry, parallel to `entries`; empty when the rows carry no
    // reasons (browsing).
    std::vector<NativeSearchReasonSet> reasons;
    // The lists no label set gives back unchanged (unknown labels, another order), by index into
    // `entries`; their slot in `reasons` is empty.
    std::map<std::size_t, std::vector<std::string>> otherReasons;
    // Pool id -> the matched entries whose pool it is, ascending.
    std::map<std::string, std::vector<std::uint32_t>> pools;

    // The reason labels of the entry at `entryIndex`; null when it did not match or carries none.
    const std::vector<std::string>* reasonsOf(std::uint32_t entryIndex) const;
    // The reason labels of the `match`-th matched entry (`reasons` not empty).
    const std::vector<std::string>& reasonsAt(std::size_t match) const;

    bool operator==(const NativeSearchMatches&) const = default;
};

// What the positions of a row set index: the shared entries of the search, or items of its own (rows
// made from items, or from entries nobody shares: then the shown rows' items are copied, and the ids of
// the matched sounds in match order).
class NativeSearchRowStore {
public:
    // Positions are entry positions; `ids` (optional) finds a sound's position by id.
    NativeSearchRowStore(NativeSharedSearchEntries entries, std::shared_ptr<const NativeSearchIDIndex> ids);
    // Positions index `items`; `matchIDs` are the ids of a search's matches, when the store has no entries.
    explicit NativeSearchRowStore(std::vector<LibrarySnapshot::Item> items,
                                  std::vector<std::string> matchIDs = {});

    std::size_t size() const { return entries_ ? entries_->size() : items_.size(); }
    const LibrarySnapshot::Item& item(std::uint32_t position) const {
        return entries_ ? (*entries_)[position].item : items_[position];
    }
    // The position of the sound `id`, when an id index over the shared entries answers without doubt
    // (it was made for them and no two of them share an id); none otherwise.
    bool indexed() const;
    std::optional<std::uint32_t> indexedPosition(std::string_view id) const;
    const NativeSharedSearchEntries& entries() const { return entries_; }
    const std::string& matchID(std::size_t match) const { return matchIDs_[match]; }

private:
    NativeSharedSearchEntries entries_;
    std::shared_ptr<const NativeSearchIDIndex> ids_;
    std::vector<LibrarySnapshot::Item> items_;
    std::vector<std::string> matchIDs_;
};

// What operator-> of an iterator gives when its elements are made on the fly: the element, held.
template <typename Element>
struct SearchArrowProxy {
    Element element;
    const Element* operator->() const { return &element; }
};

// The sounds to show, in display order: positions into a store. Reads like a vector of items.
class NativeSearchRowList {
public:
    class const_iterator : public IndexedIterator<const_iterator> {
    public:
        using value_type = LibrarySnapshot::Item;
        using pointer = const LibrarySnapshot::Item*;
        using reference = const LibrarySnapshot::Item&;

        const_iterator() = default;
        reference operator*() const { return list_->operator[](index_); }
        pointer operator->() const { return &**this; }
        reference operator[](difference_type offset) const { return *(*this + offset); }

    private:
        friend class NativeSearchRowList;
        const_iterator(const NativeSearchRowList* list, std::size_t index)
            : IndexedIterator(index)
            , list_(list) {}
        const NativeSearchRowList* list_ = nullptr;
    };
    using iterator = const_iterator;
    using value_type = LibrarySnapshot::Item;
    using size_type = std::size_t;

    NativeSearchRowList() = default;
    // Rows of their own items.
    NativeSearchRowList(std::vector<LibrarySnapshot::Item> items); // implicit: rows read like their items
    NativeSearchRowList(std::initializer_list<LibrarySnapshot::Item> items);
    // Rows at `positions` of `store`.
    NativeSearchRowList(std::shared_ptr<const NativeSearchRowStore> store,
                        std::shared_ptr<const std::vector<std::uint32_t>> positions);

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    const LibrarySnapshot::Item& operator[](std::size_t row) const { return store_->item(position(row)); }
    const LibrarySnapshot::Item& front() const { return (*this)[0]; }
    const LibrarySnapshot::Item& back() const { return (*this)[count_ - 1]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, count_}; }

    // The store position of a row.
    std::uint32_t position(std::size_t row) const {
        return positions_ ? (*positions_)[row] : static_cast<std::uint32_t>(row);
    }
    // The first `count` rows (all when fewer), sharing this list's store.
    NativeSearchRowList first(std::size_t count) const;
    // The list before any cut (`first`).
    NativeSearchRowList uncut() const;
    // Copies of the rows' items.
    std::vector<LibrarySnapshot::Item> items() const;
    const std::shared_ptr<const NativeSearchRowStore>& store() const { return store_; }

    bool operator==(const NativeSearchRowList& other) const;

private:
    std::shared_ptr<const NativeSearchRowStore> store_;
    std::shared_ptr<const std::vector<std::uint32_t>> positions_; // none: position = row
    std::size_t count_ = 0;
};

// Sound id -> reason labels of every matched sound (also outside the scope). Reads like an unordered map
// of lists; a found element is {id, labels}, both references that live as long as the map's data.
class NativeSearchReasonMap {
public:
    struct Element {
        const std::string& first;
        const std::vector<std::string>& second;
    };
    using Map = std::unordered_map<std::string, std::vector<std::string>>;

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Element;
        using difference_type = std::ptrdiff_t;
        using reference = Element;
        using Arrow = SearchArrowProxy<Element>;
        using pointer = Arrow;

        const_iterator() = default;
        Element operator*() const;
        Arrow operator->() const { return {**this}; }
        const_iterator& operator++();
        const_iterator operator++(int) {
            const_iterator old = *this;
            ++*this;
            return old;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) {
            return a.match_ == b.match_ && a.entry_ == b.entry_;
        }

    private:
        friend class NativeSearchReasonMap;
        const NativeSearchReasonMap* map_ = nullptr;
        std::size_t match_ = 0;     // matched sounds: the index into the matches
        Map::const_iterator entry_; // a map of its own: the element
        void skipHidden();
    };
    using iterator = const_iterator;

    NativeSearchReasonMap() = default;
    // The reasons of a map of lists (rows made from items).
    NativeSearchReasonMap(Map reasons); // implicit: a plain map of reasons reads as one
    // The reasons of `matches` (their `reasons`; none while browsing), whose entries are the positions
    // of `store` (or, with `byMatch`, whose k-th match has the store's k-th match id).
    NativeSearchReasonMap(std::shared_ptr<const NativeSearchRowStore> store,
                          std::shared_ptr<const NativeSearchMatches> matches, bool byMatch);

    std::size_t size() const;
    bool empty() const { return size() == 0; }
    const_iterator begin() const;
    const_iterator end() const;
    const_iterator find(std::string_view id) const;
    bool contains(std::string_view id) const { return find(id) != end(); }
    std::size_t count(std::string_view id) const { return contains(id) ? 1 : 0; }
    // The labels of `id`; throws std::out_of_range when it did not match.
    const std::vector<std::string>& at(std::string_view id) const;

    // Equal ids with equal labels.
    bool operator==(const NativeSearchReasonMap& other) const;

private:
    struct Lookup;
    const std::string& idOfMatch(std::size_t match) const;
    std::size_t matchCount() const;
    // The match that answers for the id of `match` (the first in entry order with that id).
    bool answers(std::size_t match) const;
    const Lookup& lookup() const;

    std::shared_ptr<const Map> map_;
    std::shared_ptr<const NativeSearchRowStore> store_;
    std::shared_ptr<const NativeSearchMatches> matches_;
    bool byMatch_ = false;
    std::shared_ptr<Lookup> lookup_; // made on the first question that needs it, shared by copies
};

// Sound id -> index of its row (the first row showing it). Reads like an unordered map of ints; a found
// element is {id, row}.
class NativeSearchPositionMap {
public:
    struct Element {
        const std::string& first;
        int second;
    };
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Element;
        using difference_type = std::ptrdiff_t;
        using reference = Element;
        using Arrow = SearchArrowProxy<Element>;
        using pointer = Arrow;

        const_iterator() = default;
        Element operator*() const { return {map_->rows_[row_].id, static_cast<int>(row_)}; }
        Arrow operator->() const { return {**this}; }
        const_iterator& operator++();
        const_iterator operator++(int) {
            const_iterator old = *this;
            ++*this;
            return old;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.row_ == b.row_; }

    private:
        friend class NativeSearchPositionMap;
        const_iterator(const NativeSearchPositionMap* map, std::size_t row)
            : map_(map)
            , row_(row) {}
        const NativeSearchPositionMap* map_ = nullptr;
        std::size_t row_ = 0;
        void skipRepeated();
    };
    using iterator = const_iterator;

    NativeSearchPositionMap() = default;
    // The rows of `rows`.
    explicit NativeSearchPositionMap(NativeSearchRowList rows);
    // The rows of `rows`, the first rows of those `whole` answers for (sharing what it has found).
    NativeSearchPositionMap(NativeSearchRowList rows, const NativeSearchPositionMap& whole);

    std::size_t size() const;
    bool empty() const { return rows_.empty(); }
    const_iterator begin() const;
    const_iterator end() const { return {this, rows_.size()}; }
    const_iterator find(std::string_view id) const;
    bool contains(std::string_view id) const { return find(id) != end(); }
    std::size_t count(std::string_view id) const { return contains(id) ? 1 : 0; }
    // The row of `id`; throws std::out_of_range when no row shows it.
    int at(std::string_view id) const;

    bool operator==(const NativeSearchPositionMap& other) const;

private:
    struct Lookup;
    std::optional<std::size_t> rowOf(std::string_view id) const;
    const Lookup& lookup() const;

    NativeSearchRowList rows_;
    std::shared_ptr<Lookup> lookup_;
};

} // namespace zav
