/*
 * Keeps ids sorted in read-only segments, one per first byte, and answers lookups and changes
 * through them. A lookup goes from the first byte to its segment, then by binary search over
 * eight-byte prefixes to the ids whose full text must be compared. A change leaves the list as it
 * was and returns a new one, for which the constructor derives the size and the byte table from
 * the segments.
 */
#include "search/SoundIDList.h"

#include <algorithm>
#include <utility>

namespace zav {

std::size_t SoundIDList::Segment::lowerBound(std::string_view id) const {
    // Equal prefixes do not mean equal ids: "ab" and "ab" followed by a zero byte share one, as do
    // ids that differ after the eighth byte. Hence the full comparison within the run.
    const std::uint64_t prefix = prefixOf(id);
    // Ids of a smaller prefix come before `id` and ids of a larger one after it; only those of the same
    // prefix are read.
    const auto from = std::lower_bound(prefixes_.begin(), prefixes_.end(), prefix);
    auto index = static_cast<std::size_t>(from - prefixes_.begin());
    while (index < prefixes_.size() && prefixes_[index] == prefix && this->id(index) < id) {
        ++index;
    }
    return index;
}

SoundIDList::SoundIDList(std::vector<std::shared_ptr<const Segment>> segments)
    : segments_(std::move(segments)) {
    for (std::size_t at = 0; at < segments_.size(); ++at) {
        size_ += segments_[at]->size();
        // Reading `id(0)` is why an empty segment is not allowed. With one segment per byte at
        // most, a position stays below 256 and fits the table's type.
        segmentOf_[segmentByte(segments_[at]->id(0))] = static_cast<std::int16_t>(at);
    }
}

std::shared_ptr<const SoundIDList> SoundIDList::of(std::vector<std::string> ids) {
    // Sorting must come first: `unique` drops just adjacent repeats, and the loop below needs ids
    // of one first byte side by side. "b2", "a7", "a1", "a7" become the segments {a1, a7} and
    // {b2}.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    std::vector<std::shared_ptr<const Segment>> segments;
    for (auto from = ids.begin(); from != ids.end();) {
        const unsigned byte = segmentByte(*from);
        const auto to = std::find_if(from, ids.end(), [byte](const std::string& id) { return segmentByte(id) != byte; });
        segments.push_back(std::make_shared<const Segment>(from, to));
        from = to;
    }
    return std::make_shared<const SoundIDList>(std::move(segments));
}

std::shared_ptr<const SoundIDList> SoundIDList::adding(std::string_view id) const {
    if (contains(id)) {
        return std::make_shared<const SoundIDList>(*this);
    }
    const unsigned byte = segmentByte(id);
    std::vector<std::shared_ptr<const Segment>> segments;
    segments.reserve(segments_.size() + 1);
    bool placed = false;
    for (const auto& segment : segments_) {
        const unsigned own = segmentByte(segment->id(0));
        // The id goes at the first segment not before `byte`. One of the same byte is replaced by
        // an enlarged copy; for a larger byte `ids` is still empty, so a one-id segment goes in
        // front and the larger one is shared below.
        if (!placed && own >= byte) {
            std::vector<std::string_view> ids;
            if (own == byte) {
                ids.reserve(segment->size() + 1);
                for (std::size_t at = 0; at < segment->size(); ++at) {
                    ids.push_back(segment->id(at));
                }
            }
            ids.insert(std::lower_bound(ids.begin(), ids.end(), id), id);
            segments.push_back(std::make_shared<const Segment>(ids.begin(), ids.end()));
            placed = true;
            if (own == byte) {
                continue;
            }
        }
        segments.push_back(segment);
    }
    if (!placed) {
        const std::string_view only[] = {id};
        segments.push_back(std::make_shared<const Segment>(std::begin(only), std::end(only)));
    }
    return std::make_shared<const SoundIDList>(std::move(segments));
}

std::shared_ptr<const SoundIDList> SoundIDList::removing(std::string_view id) const {
    const std::optional<Cursor> found = find(id);
    if (!found) {
        return std::make_shared<const SoundIDList>(*this);
    }
    std::vector<std::shared_ptr<const Segment>> segments = segments_;
    const Segment& segment = *segments_[found->segment];
    // A segment that would become empty is dropped, since the constructor reads the first id of
    // each.
    if (segment.size() == 1) {
        segments.erase(segments.begin() + static_cast<std::ptrdiff_t>(found->segment));
    } else {
        std::vector<std::string_view> ids;
        ids.reserve(segment.size() - 1);
        for (std::size_t at = 0; at < segment.size(); ++at) {
            if (at != found->index) {
                ids.push_back(segment.id(at));
            }
        }
        segments[found->segment] = std::make_shared<const Segment>(ids.begin(), ids.end());
    }
    return std::make_shared<const SoundIDList>(std::move(segments));
}

bool SoundIDList::contains(std::string_view id) const {
    return find(id).has_value();
}

std::optional<SoundIDList::Cursor> SoundIDList::find(std::string_view id) const {
    const std::int16_t at = segmentOf_[segmentByte(id)];
    if (at < 0) {
        return std::nullopt;
    }
    const auto segment = static_cast<std::size_t>(at);
    const std::size_t index = segments_[segment]->lowerBound(id);
    if (index < segments_[segment]->size() && segments_[segment]->id(index) == id) {
        return Cursor{segment, index};
    }
    return std::nullopt;
}

SoundIDList::Cursor SoundIDList::lowerBound(std::string_view id) const {
    const unsigned byte = segmentByte(id);
    for (std::size_t at = 0; at < segments_.size(); ++at) {
        const unsigned own = segmentByte(segments_[at]->id(0));
        if (own > byte) {
            return {at, 0};
        }
        if (own == byte) {
            const std::size_t index = segments_[at]->lowerBound(id);
            // Past the segment's last id the answer is the start of the next one. With segments a
            // and c, "b" gives (1, 0), and an id after the last of c gives (2, 0), which is the
            // end.
            return index < segments_[at]->size() ? Cursor{at, index} : Cursor{at + 1, 0};
        }
    }
    return {segments_.size(), 0};
}

bool operator==(const SoundIDList& a, const SoundIDList& b) {
    // The sizes must match first, because this form of `std::equal` reads as many ids from `b` as
    // `a` holds.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

} // namespace zav
