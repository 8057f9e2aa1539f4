#pragma once

#include "platform/ThreadPool.h"
#include "search/SoundIDList.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zav {

// A set of sound ids shared read-only between threads; never changed once shared.
using SharedSoundIDs = std::shared_ptr<const SoundIDList>;

// A set of sound ids that the searches take as their scope: read like a `std::set`, and shared as one
// read-only sorted list made at most once per change, so that a query neither copies nor hashes the ids.
// The list is kept in segments by the ids' first byte: a change makes only the segments of the changed
// ids anew, and a large set's segments are made side by side on the shared pool. When a large set is
// assigned, its segments are begun on the pool at once, so that a query a moment later finds them made
// and one at once finds them under way (it makes those not yet begun itself).
// Threads: the owner's (the main thread); the shared list may be read on any thread.
class SoundIDSet {
public:
    using value_type = std::string;
    using const_iterator = std::set<std::string>::const_iterator;
    using iterator = const_iterator;
    using size_type = std::size_t;

    // Sets of at least this many ids are shared, compared and digested in ranges on the shared pool.
    static constexpr std::size_t kInRanges = 4096;

    SoundIDSet() = default;
    SoundIDSet(std::set<std::string> ids) // NOLINT: assigned like the set it stands for
        : ids_(std::move(ids)) {}
    SoundIDSet(std::initializer_list<std::string> ids)
        : ids_(ids) {}
    // A copy shares the segments `other` is making: they are made of the same ids.
    SoundIDSet(const SoundIDSet& other)
        : ids_(other.ids_)
        , segments_(other.segments_)
        , edits_(other.edits_)
        , shared_(other.shared_)
        , making_(other.making_) {}
    SoundIDSet(SoundIDSet&& other) noexcept {
        other.settle();
        ids_ = std::move(other.ids_);
        segments_ = std::exchange(other.segments_, {});
        edits_ = std::exchange(other.edits_, {});
        shared_ = std::exchange(other.shared_, nullptr);
        other.ids_.clear();
    }
    SoundIDSet& operator=(const SoundIDSet& other) {
        if (this != &other) {
            settle();
            retire(std::exchange(ids_, other.ids_));
            segments_ = other.segments_;
            edits_ = other.edits_;
            shared_ = other.shared_;
            making_ = other.making_;
            startMaking();
        }
        return *this;
    }
    SoundIDSet& operator=(SoundIDSet&& other) noexcept {
        if (this != &other) {
            settle();
            other.settle();
            retire(std::exchange(ids_, std::move(other.ids_)));
            segments_ = std::exchange(other.segments_, {});
            edits_ = std::exchange(other.edits_, {});
            shared_ = std::exchange(other.shared_, nullptr);
            other.ids_.clear();
            startMaking();
        }
        return *this;
    }
    ~SoundIDSet() {
        settle();
        release(std::move(ids_));
        release(std::move(retired_));
    }

    const std::set<std::string>& ids() const { return ids_; }
    std::size_t size() const { return ids_.size(); }
    bool empty() const { return ids_.empty(); }
    bool contains(const std::string& id) const { return ids_.contains(id); }
    const_iterator begin() const { return ids_.begin(); }
    const_iterator end() const { return ids_.end(); }

    void insert(std::string id) {
        settle();
        const auto placed = ids_.insert(std::move(id));
        if (placed.second) {
            changed(*placed.first, true);
        }
    }
    void erase(const std::string& id) {
        settle();
        const auto found = ids_.find(id);
        if (found != ids_.end()) {
            changed(*found, false);
            ids_.erase(found);
        }
    }
    void clear() {
        settle();
        retire(std::exchange(ids_, {}));
        segments_ = {};
        edits_ = {};
        shared_.reset();
    }

    // The ids as one sorted list, made on the first call after a change (only the segments whose ids
    // changed) and shared until the next change. Holders keep the list they were given, unchanged, after
    // the ids change. Never null.
    const SharedSoundIDs& shared() const {
        if (!shared_) {
            settle();
            makeSegments();
            std::vector<std::shared_ptr<const SoundIDList::Segment>> segments;
            for (const auto& segment : segments_) {
                if (segment) {
                    segments.push_back(segment);
                }
            }
            shared_ = std::make_shared<const SoundIDList>(std::move(segments));
            release(std::exchange(retired_, {}));
        }
        return shared_;
    }

    // A digest of the ids, the same for the same ids, to tell cheaply whether a set changed since it was
    // last seen. A large set is digested in ranges of the ids' first byte on the shared pool.
    std::uint64_t digest() const {
        constexpr std::uint64_t kOffset = 14695981039346656037ull;
        constexpr std::uint64_t kPrime = 1099511628211ull;
        const auto digestOf = [&](const_iterator from, const_iterator to) {
            std::uint64_t digest = kOffset;
            for (; from != to; ++from) {
                digest = (digest ^ std::hash<std::string>{}(*from)) * kPrime;
            }
            return digest;
        };
        if (ids_.size() < kInRanges) {
            return digestOf(ids_.begin(), ids_.end());
        }
        std::vector<std::uint64_t> ranges(256, 0);
        walkRanges(ids_, ids_, [&](std::size_t range, const_iterator from, const_iterator to, auto, auto) {
            ranges[range] = digestOf(from, to);
        });
        std::uint64_t digest = kOffset;
        for (const std::uint64_t range : ranges) {
            digest = (digest ^ range) * kPrime;
        }
        return digest;
    }

    // A large pair is compared on the shared pool, so that the owner's thread waits only a few
    // milliseconds for a quarter of a million ids.
    friend bool operator==(const SoundIDSet& a, const SoundIDSet& b) { return same(a.ids_, b.ids_); }
    friend bool operator==(const SoundIDSet& a, const std::set<std::string>& b) { return same(a.ids_, b); }

private:
    // A segment with at most this many ids changed since it was made is made from it and the changes;
    // one with more, from the ids.
    static constexpr std::size_t kMostEdits = 64;

    // The ids added (true) and removed since a segment was made, in the order of the changes.
    using Edits = std::vector<std::pair<std::string, bool>>;

    // The shared list is made again, with the segment of `id` made from its changes or anew.
    void changed(const std::string& id, bool added) {
        const unsigned byte = SoundIDList::segmentByte(id);
        shared_.reset();
        if (!segments_[byte]) {
            return;
        }
        Edits& edits = edits_[byte];
        if (edits.size() == kMostEdits) {
            segments_[byte].reset();
            Edits().swap(edits);
            return;
        }
        edits.emplace_back(id, added);
    }

    // `segment` with `edits` applied (the last change of an id decides); none when no id is left.
    static std::shared_ptr<const SoundIDList::Segment> edited(const SoundIDList::Segment& segment,
                                                              const Edits& edits) {
        std::map<std::string_view, bool> last;
        for (const auto& [id, added] : edits) {
            last[id] = added;
        }
        std::vector<std::string_view> ids;
        ids.reserve(segment.size() + last.size());
        auto change = last.begin();
        for (std::size_t at = 0; at <= segment.size(); ++at) {
            const bool atEnd = at == segment.size();
            for (; change != last.end() && (atEnd || change->first < segment.id(at)); ++change) {
                if (change->second) {
                    ids.push_back(change->first);
                }
            }
            if (atEnd) {
                break;
            }
            if (change != last.end() && change->first == segment.id(at)) {
                if (change->second) {
                    ids.push_back(segment.id(at));
                }
                ++change;
            } else {
                ids.push_back(segment.id(at));
            }
        }
        if (ids.empty()) {
            return nullptr;
        }
        return std::make_shared<const SoundIDList::Segment>(ids.begin(), ids.end());
    }

    // Makes the segments that are missing, of the bytes that have ids; a large set's side by side on the
    // shared pool.
    void makeSegments() const {
        if (ids_.empty()) {
            return;
        }
        std::size_t made = 0;
        for (unsigned byte = 0; byte < 256; ++byte) {
            if (segments_[byte] && !edits_[byte].empty()) {
                segments_[byte] = edited(*segments_[byte], edits_[byte]);
                Edits().swap(edits_[byte]);
            }
            made += segments_[byte] ? segments_[byte]->size() : 0;
        }
        // Each segment holds exactly the ids of its byte: when they hold them all, none is missing, and
        // the tree is not read at all.
        if (made == ids_.size()) {
            return;
        }
        const std::vector<Range> missing = missingRanges();
        const auto make = [&](std::size_t at) {
            segments_[missing[at].byte] = segmentOf(missing[at].from, missing[at].to);
        };
        if (ids_.size() >= kInRanges && missing.size() > 1) {
            ThreadPool::shared().parallelFor(missing.size(), make);
        } else {
            for (std::size_t at = 0; at < missing.size(); ++at) {
                make(at);
            }
        }
    }

    // The ids of one first byte.
    struct Range {
        unsigned byte = 0;
        const_iterator from;
        const_iterator to;
    };

    // The ranges of the first bytes that have ids and no segment, found by one jump per first byte that
    // has ids, not by a walk of the ids.
    std::vector<Range> missingRanges() const {
        std::vector<Range> missing;
        for (auto from = ids_.begin(); from != ids_.end();) {
            const unsigned byte = SoundIDList::segmentByte(*from);
            const auto to =
                byte == 255 ? ids_.end() : ids_.lower_bound(std::string(1, static_cast<char>(byte + 1)));
            if (!segments_[byte]) {
                missing.push_back({byte, from, to});
            }
            from = to;
        }
        return missing;
    }

    // The segment of the ids from `from` to `to`, all of one first byte.
    static std::shared_ptr<const SoundIDList::Segment> segmentOf(const_iterator from, const_iterator to) {
        // The tree is walked once: its nodes lie wherever they were allocated, the ids' bytes too.
        std::vector<std::string_view> ids;
        for (; from != to; ++from) {
            ids.emplace_back(*from);
        }
        return std::make_shared<const SoundIDList::Segment>(ids.begin(), ids.end());
    }

    // The segments of a large set just assigned, made on the shared pool from the moment of the change.
    // The helpers and the owner take segments until none is left; the owner waits for the last of them
    // before it changes or lets go of the tree they read (see `settle`). The ids the assignment replaced
    // are freed once every segment is made.
    struct Making {
        std::vector<Range> ranges;
        std::vector<std::shared_ptr<const SoundIDList::Segment>> made; // none where making it failed
        std::set<std::string> retired;
        std::atomic<std::size_t> next{0};
        std::atomic<std::size_t> finished{0};
        std::mutex mutex;
        std::condition_variable allMade;
        bool done = false;

        void work() {
            while (true) {
                const std::size_t at = next.fetch_add(1);
                if (at >= ranges.size()) {
                    return;
                }
                try {
                    made[at] = segmentOf(ranges[at].from, ranges[at].to);
                } catch (...) {
                    // Made again on the owner's thread when the list is asked for.
                }
                if (finished.fetch_add(1) + 1 == ranges.size()) {
                    try {
                        release(std::move(retired));
                    } catch (...) {
                        // Freed here instead.
                    }
                    {
                        const std::lock_guard lock(mutex);
                        done = true;
                    }
                    allMade.notify_all();
                }
            }
        }
        // Makes what no helper has begun, then waits for the rest.
        void finish() {
            work();
            std::unique_lock lock(mutex);
            allMade.wait(lock, [this] { return done; });
        }
    };

    // After an assignment: begins the missing segments of a large set on the shared pool. Without memory
    // for it, they are made when the list is asked for.
    void startMaking() noexcept {
        if (making_ || shared_ || ids_.size() < kInRanges) {
            return;
        }
        try {
            auto making = std::make_shared<Making>();
            making->ranges = missingRanges();
            if (making->ranges.empty()) {
                return;
            }
            making->made.resize(making->ranges.size());
            making->retired = std::exchange(retired_, {});
            making_ = making;
            ThreadPool& pool = ThreadPool::shared();
            const std::size_t helpers = std::min(making->ranges.size(), pool.threadCount());
            for (std::size_t helper = 0; helper < helpers; ++helper) {
                pool.post(TaskPriority::userInitiated, [making] { making->work(); });
            }
        } catch (...) {
            // Whatever was posted is finished by `settle`.
        }
    }

    // Waits for the segments being made (making what no helper has begun) and takes them, before the ids
    // change, go or are read for the list.
    void settle() const noexcept {
        if (!making_) {
            return;
        }
        const std::shared_ptr<Making> making = std::exchange(making_, nullptr);
        making->finish();
        for (std::size_t at = 0; at < making->ranges.size(); ++at) {
            if (making->made[at] && !segments_[making->ranges[at].byte]) {
                segments_[making->ranges[at].byte] = making->made[at];
            }
        }
    }

    // Walks `a` and `b` in ranges of the ids' first byte, side by side on the shared pool (sound ids are
    // hexadecimal digests, so their first digits share them out evenly): `walk(range, a0, a1, b0, b1)`
    // gets the same range of both sets. Both are non-empty.
    template <class Walk>
    static void walkRanges(const std::set<std::string>& a, const std::set<std::string>& b, Walk&& walk) {
        const auto firstByte = [](const std::string& id) {
            return id.empty() ? 0u : static_cast<unsigned>(static_cast<unsigned char>(id.front()));
        };
        const unsigned lowest = std::min(firstByte(*a.begin()), firstByte(*b.begin()));
        const unsigned highest = std::max(firstByte(*a.rbegin()), firstByte(*b.rbegin()));
        // Range 0 holds the ids up to those starting with `lowest`; range r those starting with
        // `lowest + r`. The same bounds cut both sets, so each range is walked on its own.
        std::vector<std::string> bounds;
        for (unsigned byte = lowest + 1; byte <= highest; ++byte) {
            bounds.emplace_back(1, static_cast<char>(static_cast<unsigned char>(byte)));
        }
        const auto inRange = [&](std::size_t range) {
            const auto from = [&](const std::set<std::string>& ids) {
                return range == 0 ? ids.begin() : ids.lower_bound(bounds[range - 1]);
            };
            const auto to = [&](const std::set<std::string>& ids) {
                return range == bounds.size() ? ids.end() : ids.lower_bound(bounds[range]);
            };
            walk(range, from(a), to(a), from(b), to(b));
        };
        if (bounds.empty()) {
            inRange(0);
        } else {
            ThreadPool::shared().parallelFor(bounds.size() + 1, inRange);
        }
    }

    // Whether `a` and `b` hold the same ids; a large pair is compared on the shared pool.
    static bool same(const std::set<std::string>& a, const std::set<std::string>& b) {
        if (a.size() != b.size()) {
            return false;
        }
        if (a.size() < kInRanges) {
            return a == b;
        }
        std::atomic<bool> differ{false};
        walkRanges(a, b, [&](std::size_t, auto a0, auto a1, auto b0, auto b1) {
            for (; a0 != a1 && b0 != b1 && !differ.load(std::memory_order_relaxed); ++a0, ++b0) {
                if (*a0 != *b0) {
                    differ.store(true, std::memory_order_relaxed);
                    return;
                }
            }
            if (!differ.load(std::memory_order_relaxed) && (a0 != a1 || b0 != b1)) {
                differ.store(true, std::memory_order_relaxed);
            }
        });
        return !differ.load();
    }

    // Frees a large set of ids on the shared pool rather than on the owner's thread.
    // Ids replaced by an assignment are freed on the pool once the next list is made: freed while it is
    // made, their frees slow the walk of the new ids that making it is.
    void retire(std::set<std::string> ids) { release(std::exchange(retired_, std::move(ids))); }

    static void release(std::set<std::string> ids) {
        if (ids.size() < kInRanges) {
            return;
        }
        auto held = std::make_shared<std::set<std::string>>(std::move(ids));
        ThreadPool::shared().post(TaskPriority::utility,
                                  [held = std::move(held)]() mutable { held.reset(); });
    }

    std::set<std::string> ids_;
    // The shared list's segments by first byte; none where the byte has no ids or its ids changed.
    mutable std::array<std::shared_ptr<const SoundIDList::Segment>, 256> segments_;
    mutable std::array<Edits, 256> edits_; // what changed in each made segment since
    mutable SharedSoundIDs shared_;
    mutable std::set<std::string> retired_;  // the ids before the last assignment, until the next list
    mutable std::shared_ptr<Making> making_; // the segments under way since the last assignment
};

} // namespace zav
