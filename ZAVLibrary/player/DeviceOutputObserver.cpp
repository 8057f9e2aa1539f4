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

Reading readDefault(OutputDevices::Backend& backend) {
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
    State(MainQueue& queue, std::shared_ptr<OutputDevices::Backend> readFrom, std::function<void()> call)
        : mainQueue(queue)
        , backend(std::move(readFrom))
        , onChange(std::move(call)) {}

    MainQueue& mainQueue;
    std::shared_ptr<OutputDevices::Backend> backend;
    std::function<void()> onChange;
    SerialQueue* reader = nullptr;
    std::optional<Reading> watched;
    MainQueue::Clock::time_point watchedAt{}; // when the reading in `watched` was asked for
    std::optional<MainQueue::Clock::time_point> unchangedAt;
    TimerHandle timer;
    bool reading = false;
    bool again = false;
    bool stopped = false;
    bool listening = false;
    std::size_t compared = 0;
    // The sound system's watch: made, kept and ended on the reading thread only.
    std::shared_ptr<std::unique_ptr<AudioDeviceWatch>> watch = std::make_shared<std::unique_ptr<AudioDeviceWatch>>();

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
        if (again && !stopped) {
            again = false;
            read(*this);
        }
    }

    // Starts a reading on the reading thread; one more after it when one is under way.
    static void read(State& state) {
        if (state.stopped) {
            return;
        }
        if (state.reading) {
            state.again = true;
            return;
        }
        state.reading = true;
        const std::weak_ptr<State> weak = state.self;
        const MainQueue::Clock::time_point askedAt = state.mainQueue.now();
        state.reader->execute([weak, backend = state.backend, queue = &state.mainQueue, askedAt] {
            Reading now = readDefault(*backend);
            queue->post([weak, now = std::move(now), askedAt]() mutable {
                if (const auto alive = weak.lock()) {
                    alive->compare(std::move(now), askedAt);
                }
            });
        });
    }

    std::weak_ptr<State> self;
};

DeviceOutputObserver::DeviceOutputObserver(MainQueue& mainQueue,
                                           std::shared_ptr<OutputDevices::Backend> backend,
                                           std::function<void()> onChange, Watch watch, MainQueue::Seconds interval)
    : state_(std::make_shared<State>(mainQueue, std::move(backend), std::move(onChange)))
    , reader_(std::make_unique<SerialQueue>("output devices")) {
    state_->reader = reader_.get();
    state_->self = state_;
    const std::weak_ptr<State> weak = state_;
    const auto poll = [weak] {
        if (const auto state = weak.lock()) {
            State::read(*state);
        }
    };
    if (!watch) {
        poll();
        state_->timer = mainQueue.every(interval, poll);
        return;
    }
    // The watch first, then the baseline: no change falls between the two.
    reader_->execute([weak, holder = state_->watch, watch = std::move(watch), queue = &mainQueue, interval, poll] {
        *holder = watch([weak, queue] {
            queue->post([weak] {
                if (const auto state = weak.lock()) {
                    State::read(*state);
                }
            });
        });
        const bool listening = *holder != nullptr;
        queue->post([weak, listening, queue, interval, poll] {
            const auto state = weak.lock();
            if (!state || state->stopped) {
                return;
            }
            state->listening = listening;
            State::read(*state);
            if (!listening) {
                state->timer = queue->every(interval, poll);
            }
        });
    });
}

DeviceOutputObserver::~DeviceOutputObserver() {
    stop();
    reader_.reset(); // waits for a reading in progress and for the watch to end
}

std::size_t DeviceOutputObserver::readingsCompared() const {
    return state_->compared;
}

bool DeviceOutputObserver::listening() const {
    return state_->listening;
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
    reader_->execute([holder = state_->watch] { holder->reset(); });
}

} // namespace zav
