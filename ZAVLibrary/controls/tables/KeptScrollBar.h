#pragma once

#include <QImage>
#include <QPoint>
#include <QRegion>
#include <QScrollBar>
#include <QSize>
#include <QStyle>

class QAbstractItemView;

namespace zav {

// A scroll bar that, at rest, paints the pixels the style painted of it last time, as long as nothing
// the style draws it from has changed (size, range, position, steps, state, palettes, style, its place
// on the frame). A tall list's bar was drawn by the style on every frame: a gradient groove and its
// lines over every row of the list's height, handed span by span to Qt's thread pool. The pixels are
// copied from the frame right after the style drew them (the style's drawing covers every pixel of
// the bar, checked once per look), so they are the style's own to the byte; under the pointer, while
// pressed, with a transient style, or where the frame cannot be read, it is drawn by the style as
// before. Main thread only.
class KeptScrollBar final : public QScrollBar {
public:
    explicit KeptScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

    // Gives `view` kept scroll bars in place of its own, with the view's own handling of them.
    static void install(QAbstractItemView& view);

    // How many times the pixels were taken from the frame (tests look at it).
    int pictureBuilds() const { return builds_; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Key {
        QSize size;
        QPoint onDevice; // where the bar lies on the frame
        int deviceFormat = 0;
        bool clipOfManyRectangles = false;
        int state = 0;
        int direction = 0;
        qint64 palette = 0;
        QRgb areaBase = 0;
        int minimum = 0;
        int maximum = 0;
        int position = 0;
        int value = 0;
        int singleStep = 0;
        int pageStep = 0;
        bool upsideDown = false;
        const QStyle* style = nullptr;
        bool operator==(const Key&) const = default;
    };

    bool capture(QPainter& painter, const Key& key);

    Key key_;
    QImage picture_;   // the style's pixels as the frame holds them, opaque; null when there are none
    QRegion captured_; // the part of the bar they cover, in the bar's coordinates
    Key opacityKey_;
    bool opaque_ = false; // whether the style's drawing covers every pixel, for `opacityKey_`
    bool opacityKnown_ = false;
    bool pressed_ = false;
    int builds_ = 0;
};

} // namespace zav
