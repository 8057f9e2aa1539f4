#pragma once

#include "model/PlayerServices.h"
#include "platform/MainQueue.h"
#include "player/OutputDevices.h"

#include <functional>
#include <memory>

namespace zav {

class SerialQueue;

// Watches the default output without change listeners, which the device layer does not have: while the
// observer lives, the current default output and its description are read every `interval` on a thread
// of the observer's own and compared on the main queue. `onChange` runs on the main thread when the
// default output is another device than at the last reading, or when the current default's description
// changed (its channels or rates); changes of other devices are not reported. The first reading only sets
// the baseline. `stop` ends it for good; stopping twice does nothing more. Made and stopped on the main
// thread; destroying it stops it and waits for a reading in progress.
class DeviceOutputObserver final : public NativeOutputObserver {
public:
    DeviceOutputObserver(MainQueue& mainQueue, std::shared_ptr<OutputDevices::Backend> backend,
                         std::function<void()> onChange, MainQueue::Seconds interval = MainQueue::Seconds(2));
    ~DeviceOutputObserver() override;
    DeviceOutputObserver(const DeviceOutputObserver&) = delete;
    DeviceOutputObserver& operator=(const DeviceOutputObserver&) = delete;

    void stop() override;

    // How many readings have been compared on the main thread so far (the first one included).
    std::size_t readingsCompared() const;
    // When the reading before the one that found the change being reported was asked for.
    std::optional<MainQueue::Clock::time_point> unchangedAt() const override;

    struct State;

private:
    std::shared_ptr<State> state_;
    std::unique_ptr<SerialQueue> reader_;
};

} // namespace zav
