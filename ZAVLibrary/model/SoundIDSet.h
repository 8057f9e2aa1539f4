#pragma once

#include "platform/ThreadPool.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <future>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace zav {

// A set of sound ids shared read-only between threads; never changed once shared.
using SharedSoundIDs = std::shared_ptr<const std::unordered_set<std::string>>;

// A set of sound ids that the searches take as their scope: read like a `std::set`, and shared as one
// read-only hashed set made at most once per change, so that a query neither copies nor hashes the ids.
// When a large set is assigned, its hashed set is made at once on the shared pool, so that the first
// query after the change does not make it on the owner's thread; the old ids are freed there too.
// When no search holds the hashed set any more, a change reuses it: an added or removed id is changed in
// it, and an assigned set is made from it by the difference, rather than hashing every id again.
// Threads: the owner's (the main thread); the shared set may be read on any thread.
class SoundIDSet {
public:
    using value_type = std::string;
    using const_iterator = std::set<std::string>::const_iterator;
    using iterator = const_iterator;
    using size_type = std::size_t;

    // Sets of at least this many ids are hashed on the shared pool as soon as they are assigned.
    static constexpr std::size_t kHashAhead = 4096;

    SoundIDSet() = default;
    SoundIDSet(std::set<std::string> ids) // NOLINT: assigned like the set it stands for
        : ids_(std::move(ids)) {}
    SoundIDSet(std::initializer_list<std::string> ids)
        : ids_(ids) {}
    SoundIDSet(const SoundIDSet& other)
        : ids_(other.ids_) {}
    SoundIDSet(SoundIDSet&& other) noexcept
        : ids_((other.settle(), std::move(other.ids_)))
        , shared_(std::exchange(other.shared_, nullptr)) {
        other.ids_.clear();
    }
    SoundIDSet& operator=(const SoundIDSet& other) {
        if (this != &other) {
            replace(other.ids_);
        }
        return *this;
    }
    SoundIDSet& operator=(SoundIDSet&& other) noexcept {
        if (this != &other) {
            other.settle();
            replace(std::move(other.ids_));
            other.ids_.clear();
            other.shared_.reset();
        }
        return *this;
    }
    ~SoundIDSet() { settle(); }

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
            const std::string& added = *placed.first;
            follow([&](Hashed& hashed) { hashed.insert(added); });
        }
    }
    void erase(const std::string& id) {
        settle();
        const auto found = ids_.find(id);
        if (found != ids_.end()) {
            follow([&](Hashed& hashed) { hashed.erase(*found); });
            ids_.erase(found);
        }
    }
    void clear() {
        settle();
        release(std::exchange(ids_, {}));
        shared_.reset();
    }

    // The ids as one hashed set, made on the first call after a change (or ahead, on the shared pool,
    // for a large assigned set) and shared until the next change. Holders keep the set they were given,
    // unchanged, after the ids change.
    const SharedSoundIDs& shared() const {
        if (const std::shared_ptr<Hashing> hashing = std::exchange(hashing_, nullptr)) {
            // The pool's copy when it has started on it, else made here (the pool's then does nothing).
            if (hashing->claimed.exchange(true)) {
                try {
                    shared_ = hashing->made.get();
                } catch (const std::exception&) {
                    shared_.reset();
                }
            } else {
                shared_ = make(*hashing, ids_);
            }
        }
        if (!shared_) {
            shared_ = hash(ids_);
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
        if (ids_.size() < kHashAhead) {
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
    using Hashed = std::unordered_set<std::string>;

    // One hashed set being made ahead on the pool. Whoever claims it first makes it: the pool's work, or
    // the owner, which then neither waits nor lets the pool read the ids any more. `previous` is the
    // hashed set of the ids before the assignment and `previousIds` those ids, when no one else held
    // it: the new set is made from it by the difference.
    struct Hashing {
        std::atomic<bool> claimed{false};
        std::promise<SharedSoundIDs> promise;
        std::future<SharedSoundIDs> made = promise.get_future();
        std::unique_ptr<Hashed> previous;
        std::set<std::string> previousIds;
    };

    // A hashed set shared. A large one is freed on the shared pool by whoever lets go of it last (a
    // search run, the index's scope, this set), never on the main thread.
    static SharedSoundIDs share(std::unique_ptr<Hashed> made) {
        if (made->size() < kHashAhead) {
            return SharedSoundIDs(std::move(made));
        }
        return SharedSoundIDs(made.release(), [](const Hashed* hashed) {
            auto held = std::shared_ptr<const Hashed>(hashed);
            try {
                ThreadPool::shared().post(TaskPriority::utility, [held]() mutable { held.reset(); });
            } catch (...) {
                // Freed here after all.
            }
        });
    }

    // A large set is hashed in ranges of the ids' first byte side by side on the shared pool (copying the
    // ids is most of the work), and the ranges' nodes are then moved into one set without copying.
    static SharedSoundIDs hash(const std::set<std::string>& ids) {
        if (ids.size() < kHashAhead) {
            return share(std::make_unique<Hashed>(ids.begin(), ids.end()));
        }
        std::vector<Hashed> ranges(256);
        walkRanges(ids, ids, [&](std::size_t range, const_iterator from, const_iterator to, auto, auto) {
            ranges[range].insert(from, to);
        });
        auto made = std::make_unique<Hashed>();
        made->reserve(ids.size());
        for (Hashed& range : ranges) {
            made->merge(range);
        }
        return share(std::move(made));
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
        if (a.size() < kHashAhead) {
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

    // `hashed`, the set of `before`, changed into the set of `after`, found by walking both in ranges.
    // False, with `hashed` unchanged, when they differ in more than half of `after`: hashing anew is
    // cheaper then.
    static bool patch(Hashed& hashed, const std::set<std::string>& before, const std::set<std::string>& after) {
        if (before.empty() || after.empty()) {
            return false;
        }
        struct Found {
            std::vector<const std::string*> gone;
            std::vector<const std::string*> added;
        };
        std::vector<Found> found(256);
        const std::size_t most = after.size() / 2 + 16;
        std::atomic<std::size_t> differences{0};
        std::atomic<bool> tooMany{false};
        walkRanges(before, after, [&](std::size_t range, auto old, auto oldEnd, auto now, auto nowEnd) {
            Found& mine = found[range];
            while (old != oldEnd || now != nowEnd) {
                if (now == nowEnd || (old != oldEnd && *old < *now)) {
                    mine.gone.push_back(&*old++);
                } else if (old == oldEnd || *now < *old) {
                    mine.added.push_back(&*now++);
                } else {
                    ++old;
                    ++now;
                    continue;
                }
                if (differences.fetch_add(1, std::memory_order_relaxed) + 1 > most ||
                    tooMany.load(std::memory_order_relaxed)) {
                    tooMany.store(true, std::memory_order_relaxed);
                    return;
                }
            }
        });
        if (tooMany.load()) {
            return false;
        }
        for (const Found& range : found) {
            for (const std::string* id : range.gone) {
                hashed.erase(*id);
            }
            for (const std::string* id : range.added) {
                hashed.insert(*id);
            }
        }
        return true;
    }

    // The hashed set of `ids` for a claimed `hashing`: made from the previous one when there is one.
    // The previous ids, and the previous set when it is not used, are freed on the pool.
    static SharedSoundIDs make(Hashing& hashing, const std::set<std::string>& ids) {
        std::unique_ptr<Hashed> previous = std::move(hashing.previous);
        const bool patched = previous && patch(*previous, hashing.previousIds, ids);
        release(std::exchange(hashing.previousIds, {}));
        if (patched) {
            return share(std::move(previous));
        }
        if (previous) {
            share(std::move(previous)); // dropped at once: freed on the pool
        }
        return hash(ids);
    }

    // The hashed set's contents, to be changed into a new shared set, when no one but this set holds
    // it; else none. Other holders hold it strongly; a weak reference (the index's kept scope) is only
    // compared, never read, so taking the contents from under it is safe.
    std::unique_ptr<Hashed> takeHashed() {
        if (!shared_ || shared_.use_count() != 1) {
            return nullptr;
        }
        // Never a const object: every shared set is made here as a `Hashed`.
        auto taken = std::make_unique<Hashed>(std::move(const_cast<Hashed&>(*shared_)));
        shared_.reset();
        return taken;
    }

    // After one id was added or removed: the hashed set follows the change when no one else holds it
    // (as a new shared object all the same, so that whoever kept the old one sees a change), else it
    // is made again when next asked for.
    template <class Change>
    void follow(Change&& change) {
        if (std::unique_ptr<Hashed> hashed = takeHashed()) {
            change(*hashed);
            shared_ = share(std::move(hashed));
        } else {
            shared_.reset();
        }
    }

    // Frees a large set of ids on the shared pool rather than on the owner's thread.
    static void release(std::set<std::string> ids) {
        if (ids.size() < kHashAhead) {
            return;
        }
        auto held = std::make_shared<std::set<std::string>>(std::move(ids));
        ThreadPool::shared().post(TaskPriority::utility,
                                  [held = std::move(held)]() mutable { held.reset(); });
    }

    // What a claimed `hashing` kept of the previous ids, freed on the pool.
    static void discard(Hashing& hashing) {
        release(std::exchange(hashing.previousIds, {}));
        if (hashing.previous) {
            share(std::move(hashing.previous));
        }
    }

    // No work on the pool reads `ids_` after this: work not started is called off, started work is
    // waited for (its result is dropped; the caller changes the ids).
    void settle() const {
        if (const std::shared_ptr<Hashing> hashing = std::exchange(hashing_, nullptr)) {
            if (hashing->claimed.exchange(true)) {
                hashing->made.wait();
            } else {
                discard(*hashing);
            }
        }
    }

    void replace(std::set<std::string> ids) {
        settle();
        auto hashing = std::make_shared<Hashing>();
        hashing->previous = takeHashed();
        hashing->previousIds = std::exchange(ids_, std::move(ids));
        shared_.reset();
        if (ids_.size() < kHashAhead) {
            discard(*hashing);
            return;
        }
        if (!hashing->previous) {
            release(std::exchange(hashing->previousIds, {}));
        }
        hashing_ = hashing;
        ThreadPool::shared().post(TaskPriority::userInitiated, [hashing, ids = &ids_] {
            if (hashing->claimed.exchange(true)) {
                return; // the owner made it, or changed the ids
            }
            try {
                hashing->promise.set_value(make(*hashing, *ids));
            } catch (...) {
                hashing->promise.set_exception(std::current_exception());
            }
        });
    }

    std::set<std::string> ids_;
    mutable SharedSoundIDs shared_;
    mutable std::shared_ptr<Hashing> hashing_;
};

} // namespace zav
