/*
 * Runs calls to the inner device on detached threads and gives up waiting after a time-out. Caller
 * and thread share one state per call, whose mutex decides whether the answer is delivered or
 * thrown away. Calls given up on are counted in a record shared with their threads, and that count
 * and the time of the last one decide whether `run` asks the server at all.
 */
#include "platform/GuardedAudioDevice.h"

#include "platform/Failure.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

namespace zav {
namespace {

// What one call's thread hands back, shared by the waiting caller and the thread, either of which may
// be the last to let go.
template <class Result>
struct CallState {
    std::mutex mutex;
    std::condition_variable answered;
    std::optional<Result> result;
    std::exception_ptr error;
    bool done = false;
    // Set only while `done` is false and under the same mutex, so a call ends either answered or
    // abandoned, not both.
    bool abandoned = false;
};

} // namespace

// The calls given up on that have not come back, shared with their threads.
struct GuardedAudioDevice::Hanging {
    std::mutex mutex;
    int count = 0;
    std::chrono::steady_clock::time_point lastGivenUp;
};

GuardedAudioDevice::GuardedAudioDevice(AudioDevice& inner, std::chrono::milliseconds timeout,
                                       std::chrono::milliseconds retryAfter)
    : inner_(inner)
    , timeout_(timeout)
    , retryAfter_(retryAfter)
    , hanging_(std::make_shared<Hanging>()) {}

int GuardedAudioDevice::hangingCalls() const {
    std::lock_guard lock(hanging_->mutex);
    return hanging_->count;
}

template <class Result, class Call>
Result GuardedAudioDevice::run(Call call) {
    {
        std::lock_guard lock(hanging_->mutex);
        // With a `retryAfter` of 10 s, a call given up on at 0 s makes one at 4 s fail at once,
        // while one at 12 s asks again. If that one times out too, the count becomes 2 and the 10
        // s start over. A count back at 0 lifts the refusal immediately.
        if (hanging_->count > 0 && (hanging_->count >= kMaxHangingCalls ||
                                    std::chrono::steady_clock::now() - hanging_->lastGivenUp < retryAfter_)) {
            throw Failure(kSoundServerNotAnsweringMessage);
        }
    }
    auto state = std::make_shared<CallState<Result>>();
    std::thread([state, hanging = hanging_, call = std::move(call)]() mutable {
        // Kept local until the state's lock shows that the caller still waits, so a late result
        // never reaches the shared state.
        std::optional<Result> result;
        std::exception_ptr error;
        try {
            result.emplace(call());
        } catch (...) {
            error = std::current_exception();
        }
        std::unique_lock lock(state->mutex);
        if (state->abandoned) {
            {
                std::lock_guard count(hanging->mutex);
                --hanging->count;
            }
            lock.unlock();
            result.reset(); // a stream opened too late closes here, off the caller's thread
            return;
        }
        state->result = std::move(result);
        state->error = error;
        state->done = true;
        state->answered.notify_one();
    }).detach();

    std::unique_lock lock(state->mutex);
    // The predicate covers spurious wake-ups and an answer that came before the wait began.
    if (!state->answered.wait_for(lock, timeout_, [&] { return state->done; })) {
        state->abandoned = true;
        {
            std::lock_guard count(hanging_->mutex);
            // Raised while the state's mutex is still held, so the thread cannot see `abandoned`
            // and lower the count before it has gone up. Both sides lock the state first and the
            // count second; the reverse order could deadlock.
            ++hanging_->count;
            hanging_->lastGivenUp = std::chrono::steady_clock::now();
        }
        throw Failure(kSoundServerNotAnsweringMessage);
    }
    if (state->error) {
        // What the inner device threw on the other thread surfaces here, on the caller's.
        std::rethrow_exception(state->error);
    }
    return std::move(*state->result);
}

std::vector<AudioDeviceInfo> GuardedAudioDevice::devices() {
    try {
        return run<std::vector<AudioDeviceInfo>>([this] { return inner_.devices(); });
    } catch (const Failure&) {
        return {}; // a server that does not answer offers no devices
    }
}

std::unique_ptr<AudioStream> GuardedAudioDevice::openOutput(const AudioStreamFormat& format,
                                                            std::shared_ptr<AudioRenderSource> source,
                                                            std::optional<std::uint32_t> device) {
    // `format` is captured by value because the thread may still read it after the caller has
    // given up and its reference has ended.
    return run<std::unique_ptr<AudioStream>>([this, format, source = std::move(source), device]() mutable {
        return inner_.openOutput(format, std::move(source), device);
    });
}

std::unique_ptr<AudioStream> GuardedAudioDevice::openInput(const AudioStreamFormat& format,
                                                           std::shared_ptr<AudioCaptureSink> sink,
                                                           std::optional<std::uint32_t> device) {
    return run<std::unique_ptr<AudioStream>>([this, format, sink = std::move(sink), device]() mutable {
        return inner_.openInput(format, std::move(sink), device);
    });
}

int GuardedAudioDevice::setDefaultOutput(std::uint32_t device) {
    return run<int>([this, device] { return inner_.setDefaultOutput(device); });
}

bool GuardedAudioDevice::hasSystemDefaultOutput() {
    try {
        return run<bool>([this] { return inner_.hasSystemDefaultOutput(); });
    } catch (const Failure&) {
        return true;
    }
}

std::unique_ptr<AudioDeviceWatch> GuardedAudioDevice::watchOutputs(std::function<void()> onChange) {
    // Does not go through `run`, so neither the time-out nor the refusal applies.
    return inner_.watchOutputs(std::move(onChange));
}

} // namespace zav
