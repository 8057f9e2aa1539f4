#include "platform/GuardedAudioDevice.h"

#include "platform/Failure.h"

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
    bool abandoned = false;
};

} // namespace

GuardedAudioDevice::GuardedAudioDevice(AudioDevice& inner, std::chrono::milliseconds timeout)
    : inner_(inner)
    , timeout_(timeout) {}

template <class Result, class Call>
Result GuardedAudioDevice::run(Call call) {
    if (hanging_->load() > 0) {
        throw Failure(kSoundServerNotAnsweringMessage);
    }
    auto state = std::make_shared<CallState<Result>>();
    std::thread([state, hanging = hanging_, call = std::move(call)]() mutable {
        std::optional<Result> result;
        std::exception_ptr error;
        try {
            result.emplace(call());
        } catch (...) {
            error = std::current_exception();
        }
        std::unique_lock lock(state->mutex);
        if (state->abandoned) {
            --*hanging;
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
    if (!state->answered.wait_for(lock, timeout_, [&] { return state->done; })) {
        state->abandoned = true;
        ++*hanging_;
        throw Failure(kSoundServerNotAnsweringMessage);
    }
    if (state->error) {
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

} // namespace zav
