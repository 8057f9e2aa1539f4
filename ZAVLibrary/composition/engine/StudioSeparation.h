#pragma once

#include "composition/engine/StudioRenderer.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace zav {

// Separated voices by the input they came from, shared by the effect chains that want them (on render
// threads) and the Studio page that separates and stores them. The chain never waits: a lookup that finds
// nothing leaves the input behind as wanted; the page takes the wanted inputs, separates them on a
// background task, stores each voice and renders again. Every method is safe from any thread; no other
// lock is taken while the cache's own is held. Lives in memory only.
class StudioSeparation {
public:
    using Key = std::int64_t;
    using Voice = std::shared_ptr<const StudioRenderer::Output>;

    // Most voices kept; storing more drops the least recently stored.
    static constexpr std::size_t kLimit = 8;

    // The process-wide cache, made on first use.
    static StudioSeparation& shared();

    // The key of a signal: a 64-bit xxHash (XXH3) of both channel lengths and every sample's bits, so
    // that any change to any sample gives another key. `body` is not part of it.
    static Key key(std::span<const float> left, std::span<const float> right);

    // The voice stored for exactly these samples, or null, in which case the input is kept as wanted
    // under its key (replacing an earlier entry with that key). The key is computed before the lock.
    Voice lookup(std::span<const float> left, std::span<const float> right, std::int64_t body);

    // Stores the voice of the input with `key`, making it the most recent; drops the oldest voices past
    // the limit. Does not touch the wanted inputs.
    void store(StudioRenderer::Output voice, Key key);

    bool hasWanted() const;

    // Every wanted input at once, by key, leaving none wanted.
    std::map<Key, StudioRenderer::Output> takeWanted();

private:
    mutable std::mutex lock_;
    std::map<Key, Voice> voices_;
    // Keys of `voices_`, least recently stored first.
    std::vector<Key> order_;
    std::map<Key, StudioRenderer::Output> wanted_;
};

// How an effect chain asks for a stored separation: the voice of exactly these samples, or null.
using StudioSeparationLookup = std::function<StudioSeparation::Voice(
    std::span<const float> left, std::span<const float> right, std::int64_t body)>;

// The lookup of the shared cache, the chains' default.
const StudioSeparationLookup& sharedSeparationLookup();

} // namespace zav
