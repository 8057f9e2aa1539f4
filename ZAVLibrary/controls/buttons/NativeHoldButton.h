#pragma once

#include "controls/buttons/NativeButton.h"
#include "platform/MainQueue.h"

#include <QPointer>
#include <QVariantAnimation>

#include <optional>

// The button of destructive confirmations: it runs its action only after being held down for 1.2 s,
// with the mouse or with Space, Return or keypad Enter, while a fill grows across it; letting go
// earlier, dragging more than 8 pt away, another window becoming active or the application losing the
// focus cancels. Users of assistive technology, who cannot hold, confirm by pressing it twice. Once
// confirmed it stays confirmed. The hold timer runs on the menu queue (a virtual clock under tests).
// Main thread only.
namespace zav {

class NativeHoldButton final : public NativeButton {
    Q_OBJECT

public:
    static constexpr double kHoldSeconds = 1.2;
    static constexpr double kDrainSeconds = 0.18;
    static constexpr qreal kDragAllowance = 8;

    // A button confirming `confirmationTitle` ("Delete"), running `handler` once confirmed.
    NativeHoldButton(const QString& confirmationTitle, Handler handler, QWidget* parent = nullptr);
    ~NativeHoldButton() override;

    // "Hold to " and the confirmation title with its first character lowercased.
    static QString idleTitle(const QString& confirmationTitle);
    static QString accessibilityHelp();

    const QString& confirmationTitle() const { return confirmationTitle_; }

    void beginHold();
    // Ends a hold without confirming; safe in any state and more than once.
    void cancelHold();
    // The button's press (a click from code, assistive technology): arms, and confirms on the second.
    void requestConfirmation();
    // Runs the action once.
    void confirm();

    bool isHolding() const { return holding_; }
    bool isConfirmed() const { return confirmed_; }
    bool isArmed() const { return armed_; }

    // The fill on screen: its rectangle (grows rightwards from 1 inside the left edge), its colour and
    // its opacity (0.42).
    QRectF fillRect() const;
    QColor fillColour() const;
    static constexpr qreal kFillOpacity = 0.42;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    static bool isHoldKey(int key);
    void showTitle(const QString& title);
    void animateFill(qreal to, double seconds, bool linear);
    void disarm();

    QString confirmationTitle_;
    Handler action_;
    bool holding_ = false;
    bool confirmed_ = false;
    bool armed_ = false;
    std::optional<TimerHandle> timer_;
    qreal fillWidth_ = 0;
    std::unique_ptr<QVariantAnimation> fill_;
};

} // namespace zav
