#include "controls/motion/NativeFrameTickerClock.h"

#include "platform/StoredCallback.h"

namespace zav {

NativeFrameTickerClock::NativeFrameTickerClock(MainQueue& queue, const QWidget* view)
    : view_(view)
    , ticker_(queue, [this] {
        // A tick may start the clock again with another tick: the running one is called from a copy.
        const auto tick = tick_;
        callStored(tick);
    }) {}

void NativeFrameTickerClock::start(std::function<void()> tick) {
    tick_ = std::move(tick);
    ticker_.start(view_.data());
}

} // namespace zav
