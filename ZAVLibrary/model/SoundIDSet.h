#pragma once

#include <cstddef>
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
// Threads: the owner's (the main thread); the shared set may be read on any thread.
class SoundIDSet {
public:
    using value_type = std::string;
    using const_iterator = std::set<std::string>::const_iterator;
    using iterator = const_iterator;
    using size_type = std::size_t;

    SoundIDSet() = default;
    SoundIDSet(std::set<std::string> ids) // NOLINT: assigned like the set it stands for
        : ids_(std::move(ids)) {}
    SoundIDSet(std::initializer_list<std::string> ids)
        : ids_(ids) {}

    const std::set<std::string>& ids() const { return ids_; }
    std::size_t size() const { return ids_.size(); }
    bool empty() const { return ids_.empty(); }
    bool contains(const std::string& id) const { return ids_.contains(id); }
    const_iterator begin() const { return ids_.begin(); }
    const_iterator end() const { return ids_.end(); }

    void insert(std::string id) {
        if (ids_.insert(std::move(id)).second) {
            shared_.reset();
        }
    }
    void erase(const std::string& id) {
        if (ids_.erase(id) > 0) {
            shared_.reset();
        }
    }
    void clear() {
        ids_.clear();
        shared_.reset();
    }

    // The ids as one hashed set, made on the first call after a change and shared until the next one.
    // Holders keep the set they were given, unchanged, after the ids change.
    const SharedSoundIDs& shared() const {
        if (!shared_) {
            shared_ = std::make_shared<const std::unordered_set<std::string>>(ids_.begin(), ids_.end());
        }
        return shared_;
    }

    friend bool operator==(const SoundIDSet& a, const SoundIDSet& b) { return a.ids_ == b.ids_; }
    friend bool operator==(const SoundIDSet& a, const std::set<std::string>& b) { return a.ids_ == b; }

private:
    std::set<std::string> ids_;
    mutable SharedSoundIDs shared_;
};

} // namespace zav
