#pragma once

#include "platform/AudioDevice.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

// The process's audio device behind a switch that makes the sound server stop answering: while stalled,
// every call that would reach the server (listing devices, opening a stream) waits until the test
// releases it, and then goes through. A test that failed before releasing it holds the calls for three
// minutes at most (as long as the running tests wait for any event), so that the steps after it run. It
// notes whether any call came on the main thread, and counts the listings. Its watches are the inner
// device's, made again by `rewatch` for a test that pointed the process at another sound server meanwhile
// (as a restarted server would be found).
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

    int setDefaultOutput(std::uint32_t device) override {
        waitWhileStalled();
        return inner_.setDefaultOutput(device);
    }
    bool hasSystemDefaultOutput() override {
        waitWhileStalled();
        return inner_.hasSystemDefaultOutput();
    }
    std::unique_ptr<AudioDeviceWatch> watchOutputs(std::function<void()> onChange) override {
        auto watch = std::make_unique<Watch>(*this, std::move(onChange));
        watch->inner = inner_.watchOutputs(watch->onChange);
        return watch;
    }

    // Every watch connects again to the sound server named now, and tells its owner once.
    void rewatch() {
        std::vector<Watch*> watches;
        {
            std::lock_guard lock(mutex_);
            watches = watches_;
            for (Watch* watch : watches) {
                watch->inner.reset();
                watch->inner = inner_.watchOutputs(watch->onChange);
                watch->onChange();
            }
        }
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
    struct Watch final : AudioDeviceWatch {
        Watch(StallableAudioDevice& device, std::function<void()> told)
            : owner(device)
            , onChange(std::move(told)) {
            std::lock_guard lock(owner.mutex_);
            owner.watches_.push_back(this);
        }
        ~Watch() override {
            std::lock_guard lock(owner.mutex_);
            std::erase(owner.watches_, this);
            inner.reset();
        }
        StallableAudioDevice& owner;
        std::function<void()> onChange;
        std::unique_ptr<AudioDeviceWatch> inner;
    };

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
    std::vector<Watch*> watches_;
};

} // namespace zav::app_test
