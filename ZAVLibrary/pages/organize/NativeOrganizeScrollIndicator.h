#pragma once

#include <QWidget>

#include <functional>
#include <optional>

// The thin overview scroller above the pool board: a row of 116 small marks, the one at the board's
// position slightly larger. A click or the keys (arrows, Home, End) ask the page to move the board.
// This is its resting look; the bump that follows scrolling comes with the scroller's own work.
// Main thread only.
namespace zav {

class NativeOrganizeScrollIndicator final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMarks = 116;

    explicit NativeOrganizeScrollIndicator(QWidget* parent = nullptr);

    // The board's scroll state: `offset` of `extent` (the position is offset / extent within 0 … 1, 0
    // when either is not a number or the extent is not above 0). Enabled exactly while extent > 0.
    void showPosition(bool animated, double offset, double extent, double time);
    // Forgets the last update, so the next one is not a motion.
    void resetMotion();
    // Moves to `position` (kept within 0 … 1; not a number: nothing) and asks `onNavigate`.
    void navigate(double position);

    double position() const { return position_; }
    std::optional<double> lastOffset() const { return lastOffset_; }
    // The index of the highlighted mark: round(position × 115), halves away from zero.
    int currentMark() const;
    // The pointer fraction of a click at `x`: (x − 4) / max(width − 8, 1) within 0 … 1.
    double pointerFraction(double x) const;

    std::function<void(double)> onNavigate;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    double position_ = 0;
    std::optional<double> lastOffset_;
    double lastExtent_ = 0;
};

} // namespace zav
