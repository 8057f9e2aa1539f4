#pragma once

#include "studio/views/NativeStudioKeyControl.h"

#include <QSize>

// The Play/Stop button of the Studio page: "Play" with a triangle, or "Stop" with a square while the
// sound plays; its accessibility label follows. A click (press and release inside) runs the handler;
// a disabled button ignores the mouse, while the accessibility press still runs it. Main thread only.
namespace zav {

class NativeStudioPlayButton final : public NativeStudioKeyControl {
    Q_OBJECT

public:
    explicit NativeStudioPlayButton(Callback handler, QWidget* parent = nullptr);

    bool playing() const { return playing_; }
    void setPlaying(bool playing);
    void setHandler(Callback handler) { handler_ = std::move(handler); }
    bool pressed() const { return clickPressed(); }

    void performPress() override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool playing_ = false;
    Callback handler_;
};

} // namespace zav
