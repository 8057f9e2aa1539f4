#include "player/DeviceOutputObserver.h"

#include "platform/SerialQueue.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zav {

namespace {

// One reading: the default output and how it is described now, and every listed output.
struct Reading {
    std::optional<std::string> uid;
    std::optional<OutputDevices::OutputDevice> device;
    std::vector<OutputDevices::OutputDevice> outputs;
    bool switchesSystemOutput = true; // a sound server is there

    bool sameDefault(const Reading& other) const { return uid == other.uid && device == other.device; }
};

Reading readDefault(OutputDevices::Backend& backend) {
    const auto snapshot = backend.snapshot();
    Reading reading;
    reading.uid = snapshot.defaultUID;
    reading.outputs = OutputDevices::listed(snapshot.devices);
    reading.switchesSystemOutput = snapshot.switchesSystemOutput;
    if (reading.uid) {
        for (const auto& device : reading.outputs) {
            if (device.uid == *reading.uid) {
                reading.device = device;
                break;
            }
        }
    }
    return reading;
}

} // namespace

// Main-thread state; the reading thread reaches it only through the main queue, holding it weakly.
struct DeviceOutputObserver::State {
    State(MainQueue& queue, std::shared_ptr<OutputDevices::Backend> readFrom,
          std::function<void(OutputChange)> call)
        : mainQueue(queue)
        , backend(std::move(readFrom))
        , onChange(std::move(call)) {}

    MainQueue& mainQueue;
    std::shared_ptr<OutputDevices::Backend> backend;
    std::function<void(OutputChange)> onChange;
    SerialQueue* reader = nullptr;
    std::optional<Reading> watched;
    MainQueue::Clock::time_point watchedAt{}; // when the reading in `watched` was asked for
    std::optional<MainQueue::Clock::time_point> unchangedAt;
    // When the first event not yet covered by a reading begun arrived (reading on events).
    std::optional<MainQueue::Clock::time_point> heardAt;
    TimerHandle timer;
    bool reading = false;
    bool again = false;
    bool stopped = false;
    bool listening = false;
    std::size_t compared = 0;
    // The sound system's watch: made, kept and ended on the reading thread only.
    std::shared_ptr<std::unique_ptr<AudioDeviceWatch>> watch = std::make_shared<std::unique_ptr<AudioDeviceWatch>>();

    void compare(Reading now, MainQueue::Clock::time_point askedAt,
                 std::optional<MainQueue::Clock::time_point> eventAt) {
        reading = false;
        ++compared;
        if (stopped) {
            return;
        }
        std::optional<OutputChange> change;
        if (watched && !watched->sameDefault(now)) {
            change = OutputChange::defaultOutput;
        } else if (watched && (watched->outputs != now.outputs ||
                               watched->switchesSystemOutput != now.switchesSystemOutput)) {
            change = OutputChange::outputList;
        }
        // Told by an event, the change happened before the event arrived; read by the clock, it happened
        // some time after the reading before this one was asked for.
        unchangedAt = eventAt ? eventAt : std::optional<MainQueue::Clock::time_point>(watchedAt);
        watched = std::move(now);
        watchedAt = askedAt;
        if (change && onChange) {
            // A copy: the callback may stop the observer.
            auto callback = onChange;
            callback(*change);
        }
        if (again && !stopped) {
            again = false;
            read(*this);
        }
    }

    // The sound system told of a change at `at`: a reading, or one more after the one under way.
    static void heard(State& state, MainQueue::Clock::time_point at) {
        if (!state.heardAt || at < *state.heardAt) {
            state.heardAt = at;
        }
        read(state);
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
        const std::optional<MainQueue::Clock::time_point> eventAt = std::exchange(state.heardAt, std::nullopt);
        state.reader->execute([weak, backend = state.backend, queue = &state.mainQueue, askedAt, eventAt] {
            Reading now = readDefault(*backend);
            queue->post([weak, now = std::move(now), askedAt, eventAt]() mutable {
                if (const auto alive = weak.lock()) {
                    alive->compare(std::move(now), askedAt, eventAt);
                }
            });
        });
    }

    std::weak_ptr<State> self;
};

DeviceOutputObserver::DeviceOutputObserver(MainQueue& mainQueue,
                                           std::shared_ptr<OutputDevices::Backend> backend,
                                           std::function<void(OutputChange)> onChange, Watch watch,
                                           MainQueue::Seconds interval)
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
            // Stamped as the sound system tells, not when the main thread gets to it: a click in between
            // already plays on what changed.
            const MainQueue::Clock::time_point at = queue->now();
            queue->post([weak, at] {
                if (const auto state = weak.lock()) {
                    State::heard(*state, at);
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

bool DeviceOutputObserver::defaultOutputGone() const {
    return state_->watched && !state_->watched->device;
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
