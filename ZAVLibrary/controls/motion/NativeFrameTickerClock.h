#pragma once

#include "controls/motion/NativeFrameTicker.h"
#include "platform/FrameClock.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace zav {

// A frame clock that ticks at the display rate of a view's screen (a `NativeFrameTicker`), for headless
// code that follows playback on screen: the Studio session's playhead runs on it once the page hands it
// over. Main thread only.
class NativeFrameTickerClock final : public FrameClock {
public:
    NativeFrameTickerClock(MainQueue& queue, const QWidget* view);

    void start(std::function<void()> tick) override;
    void stop() override { ticker_.stop(); }
    bool isRunning() const override { return ticker_.isRunning(); }
    // Seconds between ticks while running (0 when stopped).
    double interval() const { return ticker_.interval(); }

private:
    QPointer<const QWidget> view_;
    std::function<void()> tick_;
    NativeFrameTicker ticker_;
};

} // namespace zav
