#pragma once

#include "platform/MainQueue.h"

#include <QAbstractSlider>
#include <QColor>
#include <QPointer>
#include <QRectF>

#include <array>
#include <cstddef>
#include <functional>
#include <optional>

class QVariantAnimation;

// The thin overview scroller above the pool board: a row of 116 small marks, the one at the board's
// position slightly larger. When the board scrolls, or the pointer hovers over the row, the marks near
// the focus rise and darken in a bell-shaped bump whose height follows the scrolling speed; it relaxes
// 0.45 s after the motion stops, over 1.1 s. Clicks, drags, the arrow keys, Home, End and the
// accessibility slider actions ask the page to move the board. A slider: its value (0 … 10000) is the
// position, which screen readers read and set. Main thread only.
namespace zav {

class NativeOrganizeScrollIndicator final : public QAbstractSlider {
    Q_OBJECT

public:
    static constexpr int kMarks = 116;
    static constexpr int kShades = 33;
    static constexpr int kValueScale = 10000;

    // `queue` runs the settle timer.
    explicit NativeOrganizeScrollIndicator(MainQueue& queue, QWidget* parent = nullptr);
    ~NativeOrganizeScrollIndicator() override;

    // The board's scroll state: `offset` of `extent` at `time` (seconds). The position is offset / extent
    // within 0 … 1 (0 when either is not a number or the extent is not above 0); enabled exactly while
    // extent > 0. An animated update that moves the offset within an unchanged extent is a motion: its
    // speed raises the bump (1400 points per second give the full height).
    void showPosition(bool animated, double offset, double extent, double time);
    // Forgets the last update and lays the bump flat at once, so the next update is not a motion.
    void resetMotion();
    // Moves to `position` (kept within 0 … 1; not a number: nothing) and asks `onNavigate`.
    void navigate(double position);
    // The slider actions of screen readers: ± 0.02 when enabled; answer whether it is enabled.
    bool accessibilityIncrement();
    bool accessibilityDecrement();

    // The 33 shades for the present appearance (alpha 0.32 dark, 0.45 light), then every mark refilled.
    void rebuildPalette();
    // Recomputes the marks; those whose rectangle or shade changed take their new look over `duration`
    // seconds (at once without animation).
    void renderMarks(double duration);
    // Relaxes the bump 0.45 s from now, unless dragging or hovering.
    void settle();

    double position() const { return position_; }
    double strength() const { return strength_; }
    std::optional<double> hovering() const { return hovering_; }
    bool dragging() const { return dragging_; }
    std::optional<double> lastOffset() const { return lastOffset_; }
    bool settlePending() const { return !settling_.isCancelled(); }
    // The index of the highlighted mark: round(position × 115), halves away from zero.
    int currentMark() const;
    // The pointer fraction of a pointer at `x`: (x − 4) / max(width − 8, 1) within 0 … 1.
    double pointerFraction(double x) const;
    // The rectangle and shade each mark was last given, and the shades.
    const QRectF& markRect(int mark) const { return targetRects_.at(static_cast<std::size_t>(mark)); }
    int markShade(int mark) const { return targetShades_.at(static_cast<std::size_t>(mark)); }
    const std::vector<QColor>& palette() const { return palette_; }
    // How many mark changes (a new rectangle or a new shade) all renders made so far.
    std::size_t markChanges() const { return markChanges_; }
    // Whether the last render animated.
    bool lastRenderAnimated() const { return lastRenderAnimated_; }

    std::function<void(double)> onNavigate;
    // Whether the desktop asks for reduced motion (unset: the application's setting).
    std::function<bool()> reduceMotion;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void sliderChange(SliderChange change) override;

private:
    void showSliderValue();
    void cancelSettling();
    bool animates(double duration) const;
    QRectF shownRect(int mark) const;
    QColor shownColour(int mark) const;

    MainQueue& queue_;
    std::array<QRectF, kMarks> targetRects_{};
    std::array<int, kMarks> targetShades_{};
    std::array<QRectF, kMarks> fromRects_{};
    std::array<QColor, kMarks> fromColours_{};
    std::vector<QColor> palette_;
    TimerHandle settling_;
    std::optional<double> lastOffset_;
    double lastExtent_ = 0;
    double lastTime_ = 0;
    std::optional<double> hovering_;
    bool dragging_ = false;
    double position_ = 0;
    double strength_ = 0;
    double progress_ = 1; // of the running mark animation
    QPointer<QVariantAnimation> animation_;
    bool settingValue_ = false;
    std::size_t markChanges_ = 0;
    bool lastRenderAnimated_ = false;
};

} // namespace zav
