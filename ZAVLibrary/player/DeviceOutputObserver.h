#pragma once

#include "model/PlayerServices.h"
#include "platform/AudioDevice.h"
#include "platform/MainQueue.h"
#include "player/OutputDevices.h"

#include <functional>
#include <memory>

namespace zav {

class SerialQueue;

// Watches the default output and the list of outputs. With `watch` (the sound system's change events,
// made on a thread of the observer's own) each event leads to a reading of the outputs and the current
// default; without it, or where the sound system tells no changes (ALSA or JACK without a sound server),
// they are read every `interval`. Readings run on the observer's thread, one at a time (events during a
// reading lead to one more), and are compared on the main queue. `onChange` runs on the main thread with
// `defaultOutput` when the default output is another device than at the last reading, or when the current
// default's description changed (its channels or rates), and with `outputList` when only other outputs
// came, went or changed, or a sound server came or went. The first reading only sets the baseline. `stop` ends it for good; stopping twice
// does nothing more. Made and stopped on the main thread; destroying it stops it and waits for a reading
// in progress.
class DeviceOutputObserver final : public NativeOutputObserver {
public:
    using Watch = std::function<std::unique_ptr<AudioDeviceWatch>(std::function<void()>)>;

    DeviceOutputObserver(MainQueue& mainQueue, std::shared_ptr<OutputDevices::Backend> backend,
                         std::function<void(OutputChange)> onChange, Watch watch = {},
                         MainQueue::Seconds interval = MainQueue::Seconds(2));
    ~DeviceOutputObserver() override;
    DeviceOutputObserver(const DeviceOutputObserver&) = delete;
    DeviceOutputObserver& operator=(const DeviceOutputObserver&) = delete;

    void stop() override;

    // How many readings have been compared on the main thread so far (the first one included).
    std::size_t readingsCompared() const;
    // True once the sound system's events drive the readings (no reading by the clock).
    bool listening() const;
    // While `onChange` runs: reading by the clock, when the reading before the one that found the change
    // was asked for; reading on events, when the first event that led to the reading arrived.
    std::optional<MainQueue::Clock::time_point> unchangedAt() const override;
    // The reading that found the change lists no default output.
    bool defaultOutputGone() const override;

    struct State;

private:
    std::shared_ptr<State> state_;
    std::unique_ptr<SerialQueue> reader_;
};

} // namespace zav
