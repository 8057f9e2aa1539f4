/*
 * Keeps finished voice separations and the inputs still waiting for one, both keyed by a hash of
 * the samples. `lookup` answers a stored voice or files the input in `wanted_`; `takeWanted`
 * empties that map in one step, and `store` later adds the result under the same key. The three
 * containers share one lock, while hashing and copying of samples happen outside it.
 */
#include "composition/engine/StudioSeparation.h"

#include <algorithm>
#include <array>
#include <bit>
#include <memory>
#include <new>
#include <utility>
#include <xxhash.h>

namespace zav {
namespace {

// Lets a `unique_ptr` free the hash state on every way out of `key`, including the throw.
struct HashStateDeleter {
    void operator()(XXH3_state_t* state) const { XXH3_freeState(state); }
};

} // namespace

StudioSeparation& StudioSeparation::shared() {
    static StudioSeparation cache;
    return cache;
}

StudioSeparation::Key StudioSeparation::key(std::span<const float> left, std::span<const float> right) {
    const std::unique_ptr<XXH3_state_t, HashStateDeleter> state(XXH3_createState());
    if (!state || XXH3_64bits_reset(state.get()) == XXH_ERROR) {
        throw std::bad_alloc();
    }
    // The lengths go in first because the samples are hashed as one run: without them, 3 left and
    // 1 right samples could hash like 2 and 2 with the same values in sequence.
    const std::array<std::uint64_t, 2> lengths{left.size(), right.size()};
    XXH3_64bits_update(state.get(), lengths.data(), sizeof(lengths));
    XXH3_64bits_update(state.get(), left.data(), left.size_bytes());
    XXH3_64bits_update(state.get(), right.data(), right.size_bytes());
    // Keeps all 64 bits of the digest, so a key may be negative.
    return std::bit_cast<Key>(static_cast<std::uint64_t>(XXH3_64bits_digest(state.get())));
}

StudioSeparation::Voice StudioSeparation::lookup(std::span<const float> left, std::span<const float> right,
                                                 std::int64_t body) {
    const Key signature = key(left, right);
    // Must be called with `lock_` held, as both uses below do.
    const auto stored = [&]() -> Voice {
        const auto found = voices_.find(signature);
        return found != voices_.end() ? found->second : nullptr;
    };
    {
        std::lock_guard guard(lock_);
        if (Voice voice = stored()) {
            return voice;
        }
    }
    // A long input is copied outside the lock, so that other chains' lookups do not wait for it.
    StudioRenderer::Output input{{left.begin(), left.end()}, {right.begin(), right.end()}, body};
    std::lock_guard guard(lock_);
    // Looks again because a voice may have been stored while the input was being copied; without
    // this, a finished input would be marked as wanted once more.
    if (Voice voice = stored()) {
        return voice;
    }
    wanted_[signature] = std::move(input);
    return nullptr;
}

void StudioSeparation::store(StudioRenderer::Output voice, Key key) {
    auto stored = std::make_shared<const StudioRenderer::Output>(std::move(voice));
    // The previous voice under this key, if any, is released after the lock.
    Voice replaced;
    // Like `replaced`, declared before the guard and so destroyed after it: large buffers are
    // freed without holding up other threads.
    std::vector<Voice> dropped;
    std::lock_guard guard(lock_);
    Voice& slot = voices_[key];
    replaced = std::exchange(slot, std::move(stored));
    // Removing the key before appending it keeps each key in `order_` once, so its size matches
    // the number of voices and a voice stored again counts as newest.
    std::erase(order_, key);
    order_.push_back(key);
    while (order_.size() > kLimit) {
        const auto oldest = voices_.find(order_.front());
        if (oldest != voices_.end()) {
            dropped.push_back(std::move(oldest->second));
            voices_.erase(oldest);
        }
        order_.erase(order_.begin());
    }
}

bool StudioSeparation::hasWanted() const {
    std::lock_guard guard(lock_);
    return !wanted_.empty();
}

std::map<StudioSeparation::Key, StudioRenderer::Output> StudioSeparation::takeWanted() {
    std::lock_guard guard(lock_);
    return std::exchange(wanted_, {});
}

const StudioSeparationLookup& sharedSeparationLookup() {
    static const StudioSeparationLookup lookup = [](std::span<const float> left, std::span<const float> right,
                                                    std::int64_t body) {
        return StudioSeparation::shared().lookup(left, right, body);
    };
    return lookup;
}

} // namespace zav
