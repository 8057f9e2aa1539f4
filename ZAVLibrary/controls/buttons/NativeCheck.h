#pragma once

#include <QAbstractButton>
#include <QPainterPath>
#include <QRectF>

#include <functional>
#include <optional>

// The application's check box (options in settings, dialogs and panels): a rounded box, filled with a
// tick when on, with a dash when mixed, empty when off, and its title beside it, all in the palette's
// colours. A click or Space turns it on from off or mixed and off from on; the handler is told whether
// it is now on (mixed counts as not on). The mixed state is only ever set by code. Main thread only.
namespace zav {

enum class CheckState { off, on, mixed };

// The box's drawing in its image frame `frame`: the outline (inset 1, radius 3) and, for on, the tick
// through three points or, for mixed, the dash between two. `flipped`: the y axis grows downwards (as
// in every widget); the tick points the same way on screen either way.
struct CheckBoxDrawing {
    QPainterPath outline;
    QRectF box;
    std::optional<QPainterPath> mark; // stroked 2 wide with round caps and joins
    bool filled = false;              // the selection fill (on, mixed) or the input fill (off)
    qreal alpha = 1;                  // 1, disabled 0.4
};
CheckBoxDrawing checkBoxDrawing(const QRectF& frame, CheckState state, bool enabled, bool flipped);

class NativeCheck final : public QAbstractButton {
    Q_OBJECT

public:
    using Handler = std::function<void(bool on)>;

    NativeCheck(const QString& title, CheckState state = CheckState::off, Handler handler = {},
                QWidget* parent = nullptr);
    ~NativeCheck() override;

    CheckState state() const { return state_; }
    // Sets the state from code; never runs the handler.
    void setState(CheckState state);
    void setHandler(Handler handler) { handler_ = std::move(handler); }

    // The action: runs the handler with whether the box is on.
    void invoke();

    // The box's square (16 × 16, vertically centred at the leading edge) and the title's rectangle.
    QRectF imageFrame() const;
    QRectF titleFrame() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override;
    void focusInEvent(QFocusEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    CheckState state_ = CheckState::off;
    Handler handler_;
    bool focusFromKeyboard_ = false;
};

} // namespace zav
