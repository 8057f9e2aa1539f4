#include "player/DeviceOutputObserver.h"

#include "platform/SerialQueue.h"

#include <optional>
#include <string>

namespace zav {

namespace {

// One reading: the default output and how it is described now.
struct Reading {
    std::optional<std::string> uid;
    std::optional<OutputDevices::OutputDevice> device;
    bool operator==(const Reading&) const = default;
};

Reading read(OutputDevices::Backend& backend) {
    const auto snapshot = backend.snapshot();
    Reading reading;
    reading.uid = snapshot.defaultUID;
    if (reading.uid) {
        for (auto& device : OutputDevices::listed(snapshot.devices)) {
            if (device.uid == *reading.uid) {
                reading.device = std::move(device);
                break;
            }
        }
    }
    return reading;
}

} // namespace

// Main-thread state; the reading thread reaches it only through the main queue, holding it weakly.
struct DeviceOutputObserver::State {
    MainQueue& mainQueue;
    std::shared_ptr<OutputDevices::Backend> backend;
    std::function<void()> onChange;
    std::optional<Reading> watched;
    MainQueue::Clock::time_point watchedAt{}; // when the reading in `watched` was asked for
    std::optional<MainQueue::Clock::time_point> unchangedAt;
    TimerHandle timer;
    bool reading = false;
    bool stopped = false;
    std::size_t compared = 0;

    void compare(Reading now, MainQueue::Clock::time_point askedAt) {
        reading = false;
        ++compared;
        if (stopped) {
            return;
        }
        const bool changed = watched && *watched != now;
        unchangedAt = watchedAt;
        watched = std::move(now);
        watchedAt = askedAt;
        if (changed && onChange) {
            // A copy: the callback may stop the observer.
            auto callback = onChange;
            callback();
        }
    }
};

DeviceOutputObserver::DeviceOutputObserver(MainQueue& mainQueue,
                                           std::shared_ptr<OutputDevices::Backend> backend,
                                           std::function<void()> onChange, MainQueue::Seconds interval)
    : state_(std::make_shared<State>(
          State{mainQueue, std::move(backend), std::move(onChange), {}, {}, {}, {}, false, false, 0}))
    , reader_(std::make_unique<SerialQueue>("output devices")) {
    const auto poll = [weak = std::weak_ptr<State>(state_), reader = reader_.get()] {
        const auto state = weak.lock();
        if (!state || state->stopped || state->reading) {
            return;
        }
        state->reading = true;
        const MainQueue::Clock::time_point askedAt = state->mainQueue.now();
        reader->execute([weak, backend = state->backend, queue = &state->mainQueue, askedAt] {
            Reading now = read(*backend);
            queue->post([weak, now = std::move(now), askedAt]() mutable {
                if (const auto state = weak.lock()) {
                    state->compare(std::move(now), askedAt);
                }
            });
        });
    };
    poll();
    state_->timer = mainQueue.every(interval, poll);
}

DeviceOutputObserver::~DeviceOutputObserver() {
    stop();
    reader_.reset(); // waits for a reading in progress
}

std::size_t DeviceOutputObserver::readingsCompared() const {
    return state_->compared;
}

std::optional<MainQueue::Clock::time_point> DeviceOutputObserver::unchangedAt() const {
    return state_->unchangedAt;
}

void DeviceOutputObserver::stop() {
    if (state_->stopped) {
        return;
    }
    state_->stopped = true;
    state_->timer.cancel();
    state_->onChange = nullptr;
}

} // namespace zav
