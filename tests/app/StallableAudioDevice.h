#pragma once

#include "platform/AudioDevice.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// The process's audio device behind a switch that makes the sound server stop answering: while stalled,
// every call that would reach the server (listing devices, opening a stream) waits until the test
// releases it, and then goes through. A test that failed before releasing it holds the calls for three
// minutes at most (as long as the running tests wait for any event), so that the steps after it run. It
// notes whether any call came on the main thread, and counts the listings.
namespace zav::app_test {

class StallableAudioDevice final : public AudioDevice {
public:
    explicit StallableAudioDevice(AudioDevice& inner)
        : inner_(inner)
        , mainThread_(std::this_thread::get_id()) {}

    std::vector<AudioDeviceInfo> devices() override {
        listings_.fetch_add(1);
        waitWhileStalled();
        return inner_.devices();
    }
    std::unique_ptr<AudioStream> openOutput(const AudioStreamFormat& format, std::shared_ptr<AudioRenderSource> source,
                                            std::optional<std::uint32_t> device) override {
        waitWhileStalled();
        return inner_.openOutput(format, std::move(source), device);
    }
    std::unique_ptr<AudioStream> openInput(const AudioStreamFormat& format, std::shared_ptr<AudioCaptureSink> sink,
                                           std::optional<std::uint32_t> device) override {
        waitWhileStalled();
        return inner_.openInput(format, std::move(sink), device);
    }

    void stall() {
        std::lock_guard lock(mutex_);
        stalled_ = true;
        askedOnMainThread_ = false;
    }
    void release() {
        {
            std::lock_guard lock(mutex_);
            stalled_ = false;
        }
        released_.notify_all();
    }
    // Calls held by the stall right now.
    int waiting() {
        std::lock_guard lock(mutex_);
        return waiting_;
    }
    // How many listings were asked for so far (the output observer asks every 2 s).
    int listings() const { return listings_.load(); }
    // Whether a call came on the main thread since the last `stall`.
    bool askedOnMainThread() {
        std::lock_guard lock(mutex_);
        return askedOnMainThread_;
    }

private:
    void waitWhileStalled() {
        std::unique_lock lock(mutex_);
        if (!stalled_) {
            return;
        }
        askedOnMainThread_ = askedOnMainThread_ || std::this_thread::get_id() == mainThread_;
        ++waiting_;
        released_.wait_for(lock, std::chrono::minutes(3), [this] { return !stalled_; });
        --waiting_;
    }

    AudioDevice& inner_;
    const std::thread::id mainThread_;
    std::mutex mutex_;
    std::condition_variable released_;
    bool stalled_ = false;
    bool askedOnMainThread_ = false;
    int waiting_ = 0;
    std::atomic<int> listings_{0};
};

} // namespace zav::app_test
