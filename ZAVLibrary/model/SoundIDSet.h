#pragma once

#include "platform/ThreadPool.h"

#include <atomic>
#include <cstddef>
#include <exception>
#include <future>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>

namespace zav {

// A set of sound ids shared read-only between threads; never changed once shared.
using SharedSoundIDs = std::shared_ptr<const std::unordered_set<std::string>>;

// A set of sound ids that the searches take as their scope: read like a `std::set`, and shared as one
// read-only hashed set made at most once per change, so that a query neither copies nor hashes the ids.
// When a large set is assigned, its hashed set is made at once on the shared pool, so that the first
// query after the change does not make it on the owner's thread; the old ids are freed there too.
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
        if (ids_.insert(std::move(id)).second) {
            shared_.reset();
        }
    }
    void erase(const std::string& id) {
        settle();
        if (ids_.erase(id) > 0) {
            shared_.reset();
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
        if (hashing_) {
            // The pool's copy when it has started on it, else made here (the pool's then does nothing).
            if (hashing_->claimed.exchange(true)) {
                try {
                    shared_ = hashing_->made.get();
                } catch (const std::exception&) {
                    shared_.reset();
                }
            }
            hashing_.reset();
        }
        if (!shared_) {
            shared_ = hash(ids_);
        }
        return shared_;
    }

    friend bool operator==(const SoundIDSet& a, const SoundIDSet& b) { return a.ids_ == b.ids_; }
    friend bool operator==(const SoundIDSet& a, const std::set<std::string>& b) { return a.ids_ == b; }

private:
    // One hashed set being made ahead on the pool. Whoever claims it first makes it: the pool's work, or
    // the owner, which then neither waits nor lets the pool read the ids any more.
    struct Hashing {
        std::atomic<bool> claimed{false};
        std::promise<SharedSoundIDs> promise;
        std::future<SharedSoundIDs> made = promise.get_future();
    };

    // A large hashed set is freed on the shared pool by whoever lets go of it last (a search run, the
    // index's scope, this set), never on the main thread.
    static SharedSoundIDs hash(const std::set<std::string>& ids) {
        using Hashed = std::unordered_set<std::string>;
        auto made = std::make_unique<const Hashed>(ids.begin(), ids.end());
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

    // Frees a large set of ids on the shared pool rather than on the owner's thread.
    static void release(std::set<std::string> ids) {
        if (ids.size() < kHashAhead) {
            return;
        }
        auto held = std::make_shared<std::set<std::string>>(std::move(ids));
        ThreadPool::shared().post(TaskPriority::utility,
                                  [held = std::move(held)]() mutable { held.reset(); });
    }

    // No work on the pool reads `ids_` after this: work not started is called off, started work is
    // waited for (its result is dropped; the caller changes the ids).
    void settle() const {
        if (hashing_) {
            if (hashing_->claimed.exchange(true)) {
                hashing_->made.wait();
            }
            hashing_.reset();
        }
    }

    void replace(std::set<std::string> ids) {
        settle();
        release(std::exchange(ids_, std::move(ids)));
        shared_.reset();
        if (ids_.size() < kHashAhead) {
            return;
        }
        auto hashing = std::make_shared<Hashing>();
        hashing_ = hashing;
        ThreadPool::shared().post(TaskPriority::userInitiated, [hashing, ids = &ids_] {
            if (hashing->claimed.exchange(true)) {
                return; // the owner made it, or changed the ids
            }
            try {
                hashing->promise.set_value(hash(*ids));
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
