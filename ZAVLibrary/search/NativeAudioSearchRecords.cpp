// What the queries read of the records, and how it follows them: the flat records in key order, their
// vectors, the scope's bits and the key table answers are read through. A change of one record moves
// them in place; a change of all of them makes them again in the same turn.

#include "search/NativeAudioSearch.h"

#include "platform/ThreadPool.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace zav {

namespace {

// One bit per record: `bit` put in at `position` among `count` records, the bits after it moved up one.
void insertBit(std::vector<std::uint64_t>& bits, std::size_t count, std::size_t position, bool bit) {
    // The size is rounded up to whole words for count + 1 bits, so 64 records growing to 65 add a
    // second, zeroed word. Position may equal count, which appends the bit.
    bits.resize((count + 1 + 63) / 64, 0);
    const std::size_t first = position / 64;
    // Runs from the last word down, so the word below still holds its old top bit when that bit is
    // carried up. Going upwards would carry bits that had already moved.
    for (std::size_t word = bits.size() - 1; word > first; --word) {
        bits[word] = (bits[word] << 1) | (bits[word - 1] >> 63);
    }
    const std::size_t offset = position % 64;
    // Splits the word at the insertion point: the bits below stay, the rest move up one. Putting a
    // 1 at position 2 of 1011 keeps 11, moves 1000 to 10000 and gives 10111. The top bit lost by
    // the shift has already been carried by the loop above.
    const std::uint64_t below = offset == 0 ? 0 : bits[first] & ((std::uint64_t{1} << offset) - 1);
    const std::uint64_t from = bits[first] & ~below;
    bits[first] = below | (from << 1) | (std::uint64_t{bit} << offset);
}

// The bit at `position` among `count` records taken out, the bits after it moved down one.
void removeBit(std::vector<std::uint64_t>& bits, std::size_t count, std::size_t position) {
    const std::size_t first = position / 64;
    const std::size_t offset = position % 64;
    const std::uint64_t below = offset == 0 ? 0 : bits[first] & ((std::uint64_t{1} << offset) - 1);
    // Shifting down by offset + 1 drops the bit itself, and shifting back up by offset closes the
    // gap: taking position 2 out of 10111 leaves 1011. At offset 63 nothing lies above, and a
    // shift by 64 would be undefined.
    const std::uint64_t above = offset == 63 ? 0 : (bits[first] >> (offset + 1)) << offset;
    bits[first] = below | above;
    // Each word's top bit is zero by now, so the next word's lowest bit can be OR-ed in before
    // that word moves down in turn.
    for (std::size_t word = first; word + 1 < bits.size(); ++word) {
        bits[word] |= (bits[word + 1] & 1u) << 63;
        bits[word + 1] >>= 1;
    }
    // Count is the number before the removal, so going from 65 to 64 records drops the second
    // word, and removing the last record leaves no words.
    bits.resize((count - 1 + 63) / 64);
}

} // namespace

// ---- Answers by position ----------------------------------------------------------------------------

NativeAudioSearch::KeyTable::KeyTable(std::shared_ptr<const SoundIDList> keys)
    : keys_(keys ? std::move(keys) : std::make_shared<const SoundIDList>()) {
    // starts_ holds the position of each segment's first key: segments of 3, 2 and 4 keys give 0,
    // 3, 5. It turns a segment and index into one position over the whole table, and back.
    starts_.reserve(keys_->segments().size());
    std::size_t start = 0;
    for (const auto& segment : keys_->segments()) {
        starts_.push_back(start);
        start += segment->size();
    }
}

// The position must be below the table's size. With starts 0, 3, 5, position 4 finds 5 as the
// first start beyond it, steps back to segment 1 and reads index 1 there. Stepping back from the
// first larger start also passes over an empty segment that shares its start with the next.
std::string_view NativeAudioSearch::KeyTable::key(std::size_t position) const {
    const auto after = std::upper_bound(starts_.begin(), starts_.end(), position);
    const auto segment = static_cast<std::size_t>(after - starts_.begin()) - 1;
    return keys_->segments()[segment]->id(position - starts_[segment]);
}

std::optional<std::size_t> NativeAudioSearch::KeyTable::position(std::string_view key) const {
    if (const auto found = keys_->find(key)) {
        return starts_[found->segment] + found->index;
    }
    return std::nullopt;
}

// Makes a new table and leaves this one as it is, so whoever still holds the old table keeps
// positions that match its keys. The remembered list positions are carried over instead of being
// looked up again.
std::shared_ptr<const NativeAudioSearch::KeyTable> NativeAudioSearch::KeyTable::adding(std::string_view key) const {
    auto table = std::make_shared<const KeyTable>(keys_->adding(key));
    table->movePositions(*this, key, true);
    return table;
}

std::shared_ptr<const NativeAudioSearch::KeyTable> NativeAudioSearch::KeyTable::removing(std::string_view key) const {
    auto table = std::make_shared<const KeyTable>(keys_->removing(key));
    table->movePositions(*this, key, false);
    return table;
}

// Carries the positions remembered for one caller's list from the table before the change to this
// one. Whenever it returns early, nothing is remembered here and positionsOf() looks the list up
// afresh.
void NativeAudioSearch::KeyTable::movePositions(const KeyTable& before, std::string_view key, bool added) const {
    std::shared_ptr<const ListPositions> old;
    {
        const std::lock_guard lock(before.listMutex_);
        old = before.listPositions_;
    }
    // Held while its ids are read: a list does not change while it lives.
    const std::shared_ptr<const void> list = old ? old->list.lock() : nullptr;
    // An added key has its place in the new table, a removed one in the old.
    const std::optional<std::size_t> at = added ? position(key) : before.position(key);
    // Adding a key already there, or removing one that is absent, leaves the sizes equal; shifting
    // positions then would spoil them.
    const bool oneApart = added ? size() == before.size() + 1 : size() + 1 == before.size();
    if (!list || !at || old->idAt == nullptr || !oneApart) {
        return;
    }
    // Works on a copy, because KeyPositions objects handed out earlier may still be reading the
    // old positions.
    auto moved = std::make_shared<ListPositions>(*old);
    const auto place = static_cast<std::uint32_t>(*at);
    const auto* first = reinterpret_cast<const void*>(old->first);
    for (std::size_t i = 0; i < moved->positions.size(); ++i) {
        std::uint32_t& position = moved->positions[i];
        // Adding at place 2 turns positions 1, 2, 5 into 1, 3, 6, and list elements with the new
        // id, absent until now, get 2. Removing at 2 turns 1, 2, 5 into 1, absent, 4. kAbsent is
        // tested apart so that it is not shifted like a position.
        if (added) {
            if (position == KeyPositions::kAbsent) {
                if (old->idAt(first, i) == key) {
                    position = place;
                }
            } else if (position >= place) {
                ++position;
            }
        } else if (position == place) {
            position = KeyPositions::kAbsent;
        } else if (position != KeyPositions::kAbsent && position > place) {
            --position;
        }
    }
    // The old table's lock was released long before this, so the two tables' locks are not held
    // together.
    const std::lock_guard lock(listMutex_);
    listPositions_ = std::move(moved);
}

NativeAudioSearch::ScoreTable::ScoreTable(std::shared_ptr<const KeyTable> keys, std::vector<float> scores,
                                          std::vector<std::uint64_t> scope, double mean, double deviation)
    : keys_(std::move(keys)) {
    // Without keys the table answers from byID_ instead; every reader below chooses between these
    // two forms by testing keys_.
    if (!keys_) {
        return;
    }
    // Positions past the scores' end have no value.
    scores.resize(keys_->size(), -1.0f);
    scope.resize((keys_->size() + 63) / 64, 0);
    // Clears bits beyond the last key, since the count below would include them: 70 keys use two
    // words, and the second keeps its lowest 6 bits.
    if (keys_->size() % 64 != 0) {
        scope.back() &= (std::uint64_t{1} << (keys_->size() % 64)) - 1;
    }
    for (const std::uint64_t word : scope) {
        count_ += static_cast<std::size_t>(std::popcount(word));
    }
    values_ = std::make_shared<const Standardized>(
        Standardized{std::move(scores), std::move(scope), mean, deviation});
}

std::optional<double> NativeAudioSearch::ScoreTable::valueOf(std::string_view id) const {
    if (keys_) {
        if (const auto position = keys_->position(id)) {
            return valueAt(static_cast<std::uint32_t>(*position));
        }
        return std::nullopt;
    }
    if (const auto found = byID_.find(id); found != byID_.end()) {
        return found->second;
    }
    return std::nullopt;
}

double NativeAudioSearch::ScoreTable::at(std::string_view id) const {
    if (const auto value = valueOf(id)) {
        return *value;
    }
    throw std::out_of_range("no score for the sound");
}

std::size_t NativeAudioSearch::ScoreTable::size() const {
    return keys_ ? count_ : byID_.size();
}

// Writing by id needs the map form, so a table held by position is turned into one first. As with
// a standard map, an id not yet there is added with the value 0.
double& NativeAudioSearch::ScoreTable::operator[](const std::string& id) {
    if (keys_) {
        // The values are copied out before keys_ and values_ are let go, because toMap() reads
        // through both.
        for (auto& [key, value] : toMap()) {
            byID_.emplace(key, value);
        }
        keys_.reset();
        values_.reset();
        count_ = 0;
    }
    return byID_[id];
}

std::unordered_map<std::string, double> NativeAudioSearch::ScoreTable::toMap() const {
    std::unordered_map<std::string, double> map;
    if (keys_) {
        map.reserve(count_);
        std::size_t i = 0;
        // The keys are walked in position order, so i has to advance for every key, including
        // those without a value that are left out of the map.
        for (const std::string_view key : *keys_->keys()) {
            if (const auto value = valueAt(static_cast<std::uint32_t>(i))) {
                map.emplace(key, *value);
            }
            ++i;
        }
        return map;
    }
    map.reserve(byID_.size());
    for (const auto& [key, value] : byID_) {
        map.emplace(key, value);
    }
    return map;
}

// Gives the table position of each element of a caller's list, remembering the latest list so that
// repeated queries over it skip the lookups. The list is known by its address, stride, count and
// still being alive.
std::shared_ptr<const NativeAudioSearch::KeyPositions> NativeAudioSearch::KeyTable::positionsOf(
    const std::shared_ptr<const void>& list, const void* first, std::size_t stride, std::size_t count, IDAt idAt,
    ThreadPool* pool) const {
    const auto address = reinterpret_cast<std::uintptr_t>(first);
    const auto made = [&]() -> std::shared_ptr<const ListPositions> {
        {
            const std::lock_guard lock(listMutex_);
            // The same elements while the list lives: no other list can start at its address then.
            if (listPositions_ && listPositions_->first == address && listPositions_->stride == stride &&
                listPositions_->positions.size() == count && !listPositions_->list.expired()) {
                return listPositions_;
            }
        }
        // Made outside the lock: two readers of a new list may both make it, with the same result.
        auto fresh = std::make_shared<ListPositions>();
        // Held weakly: remembering a list does not keep it alive, and its end can be noticed.
        fresh->list = list;
        fresh->first = address;
        // At least 1, because indexOf() divides by it.
        fresh->stride = std::max<std::size_t>(1, stride);
        fresh->idAt = idAt;
        fresh->positions.assign(count, KeyPositions::kAbsent);
        const auto lookUp = [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) {
                if (const auto found = position(idAt(first, i))) {
                    fresh->positions[i] = static_cast<std::uint32_t>(*found);
                }
            }
        };
        constexpr std::size_t kChunk = 8192;
        // Short lists are looked up on the calling thread. A list of 20000 makes 3 chunks, the
        // last covering 16384 to 19999; each chunk writes its own elements, so they need no lock.
        if (pool != nullptr && count > kChunk) {
            pool->parallelFor((count + kChunk - 1) / kChunk, [&](std::size_t chunk) {
                lookUp(chunk * kChunk, std::min(count, (chunk + 1) * kChunk));
            });
        } else {
            lookUp(0, count);
        }
        const std::lock_guard lock(listMutex_);
        listPositions_ = fresh;
        return fresh;
    }();
    // The result shares ownership of this table, so the table itself must be owned by a shared
    // pointer.
    return std::make_shared<const KeyPositions>(shared_from_this(), made);
}

// Turns an element's address back into its list index without searching. With stride 48 and 10
// elements, offset 96 is index 2, while 100 falls between elements and 480 lies past the end; both
// give nothing. So does a list that is gone, whose memory may hold something else by now.
std::optional<std::size_t> NativeAudioSearch::KeyPositions::indexOf(const void* element) const {
    const auto address = reinterpret_cast<std::uintptr_t>(element);
    if (address < list_->first) {
        return std::nullopt;
    }
    const std::uintptr_t offset = address - list_->first;
    if (offset % list_->stride != 0 || offset / list_->stride >= list_->positions.size() ||
        list_->list.expired()) {
        return std::nullopt;
    }
    return offset / list_->stride;
}

const std::shared_ptr<const NativeAudioSearch::KeyTable>& NativeAudioSearch::keyTable() {
    if (!keyTable_) {
        // The keys are sorted: each first byte's keys are one run of the flat records, copied into one
        // segment, the segments side by side.
        const auto& flat = flatRecords();
        // Start index of each run, with the total added as the closing end: first bytes a, a, b,
        // c, c give 0, 2, 3, 5 and so three segments. With no records the single entry 0 leaves
        // zero segments.
        std::vector<std::size_t> runs;
        for (std::size_t i = 0; i < flat.size(); ++i) {
            if (i == 0 || SoundIDList::segmentByte(*flat[i].first) != SoundIDList::segmentByte(*flat[i - 1].first)) {
                runs.push_back(i);
            }
        }
        runs.push_back(flat.size());
        std::vector<std::shared_ptr<const SoundIDList::Segment>> segments(runs.size() - 1);
        // Each run fills its own slot of a vector already at full size, so the tasks share nothing
        // they write.
        pool_->parallelFor(segments.size(), [&](std::size_t run) {
            std::vector<std::string_view> keys;
            keys.reserve(runs[run + 1] - runs[run]);
            for (std::size_t i = runs[run]; i < runs[run + 1]; ++i) {
                keys.emplace_back(*flat[i].first);
            }
            segments[run] = std::make_shared<const SoundIDList::Segment>(keys.begin(), keys.end());
        });
        keyTable_ = std::make_shared<const KeyTable>(std::make_shared<const SoundIDList>(std::move(segments)));
    }
    return keyTable_;
}

// ---- Following the records --------------------------------------------------------------------------

void NativeAudioSearch::recordsReplaced(bool sameKeys) {
    // The same keys in the same order (the cache written back): the key table, with the positions it
    // remembers, and the scope's bits still hold.
    std::shared_ptr<const KeyTable> keys = sameKeys ? std::move(keyTable_) : nullptr;
    std::optional<ScopeBits> scope = sameKeys ? std::move(scopeBits_) : std::nullopt;
    // The kept parts were moved out beforehand and are put back afterwards, so this call cannot
    // touch them.
    recordsChanged();
    keyTable_ = std::move(keys);
    scopeBits_ = std::move(scope);
    // Made now rather than at the next query. keyTable() builds a table only when none was kept.
    flatCandidates();
    keyTable();
}

// Index of the first flat record whose key is not less than this one: the place of a key that is
// there, or where a new one belongs. Equals the size when all keys are smaller. flat_ must exist.
std::size_t NativeAudioSearch::flatPosition(std::string_view key) const {
    const auto place = std::lower_bound(flat_->begin(), flat_->end(), key,
                                        [](const auto& record, std::string_view k) { return *record.first < k; });
    return static_cast<std::size_t>(place - flat_->begin());
}

void NativeAudioSearch::recordStored(Records::const_iterator stored, bool inserted) {
    dropHalfWindows();
    if (!flat_) {
        recordsChanged();
        return;
    }
    // Taken before the flat list grows, as insertBit() expects the count without the new record.
    const std::size_t count = flat_->size();
    const std::size_t position = flatPosition(stored->first);
    // An overwritten record must already stand in the flat list under the same address. If it does
    // not, the list no longer matches the records and everything is started over.
    if (!inserted) {
        // The same key and place, other vectors.
        if (position >= count || (*flat_)[position].second != &stored->second) {
            recordsChanged();
            return;
        }
        if (candidates_) {
            (*candidates_)[position] = candidate(stored->second);
        }
        // The key table and the scope's bits depend on keys alone, so they still hold.
        return;
    }
    const auto at = static_cast<std::ptrdiff_t>(position);
    flat_->insert(flat_->begin() + at, {&stored->first, &stored->second});
    // Candidates, key positions and scope bits all share the flat list's indexes, so each one
    // present must take the new record at the same position.
    if (candidates_) {
        candidates_->insert(candidates_->begin() + at, candidate(stored->second));
    }
    if (keyTable_) {
        keyTable_ = keyTable_->adding(stored->first);
    }
    if (scopeBits_) {
        // A scope whose list is gone is never the next one's: its bits would be made anew anyway.
        if (const auto ids = scopeBits_->ids.lock()) {
            insertBit(scopeBits_->bits, count, position, ids->contains(stored->first));
        } else {
            scopeBits_.reset();
        }
    }
}

// Has to run while the record is still in the map: its key and address are read here, the key
// again after the flat entry is gone.
void NativeAudioSearch::recordErasing(Records::const_iterator erased) {
    dropHalfWindows();
    if (!flat_) {
        recordsChanged();
        return;
    }
    const std::size_t count = flat_->size();
    const std::size_t position = flatPosition(erased->first);
    // The address is compared, so the entry about to be dropped is surely this record's.
    if (position >= count || (*flat_)[position].second != &erased->second) {
        recordsChanged();
        return;
    }
    const auto at = static_cast<std::ptrdiff_t>(position);
    flat_->erase(flat_->begin() + at);
    if (candidates_) {
        candidates_->erase(candidates_->begin() + at);
    }
    if (keyTable_) {
        keyTable_ = keyTable_->removing(erased->first);
    }
    if (scopeBits_) {
        // Taking a bit out needs no look at the scope's ids, so unlike an insertion it does not
        // matter whether that list still lives.
        removeBit(scopeBits_->bits, count, position);
    }
}

} // namespace zav
