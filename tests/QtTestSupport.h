#pragma once

#include <QAnimationDriver>
#include <QImage>
#include <QPoint>
#include <Qt>

#include <functional>

class QColor;
class QPainter;
class QRect;
class QRegion;
class QWidget;

// Helpers for interface tests, available to every test folder built with `zav_tests(<folder> QT …)`.
// The Qt test main has already made the QApplication (offscreen, scale 1, UTC, en_US, DejaVu Sans) and
// installed the animation driver below, so Qt animations move only when a test steps them.
namespace zav::test {

// Animation time that moves only when told to. Qt starts and stops the driver as animations come and
// go; its clock restarts from 0 each time it starts, as Qt's own driver does.
class TestAnimationDriver final : public QAnimationDriver {
public:
    qint64 elapsed() const override { return elapsed_; }
    void advanceBy(qint64 milliseconds);

protected:
    void start() override;

private:
    qint64 elapsed_ = 0;
};

// The driver the test main made and installed (made after the QApplication, gone before it).
TestAnimationDriver& animationDriver();
void installAnimationDriver(TestAnimationDriver& driver);

// Lets posted events run (one turn of the main queue; also what registers newly started animations).
void runPostedEvents();

// Moves animation time forward by `milliseconds` in frames of at most `frame` milliseconds, after letting
// posted events run, so animations started just before are included.
void advanceAnimations(int milliseconds, int frame = 16);

// Shows `window`, makes it the active window and waits until it is.
void showActive(QWidget& window);

// Moves the pointer to `point` of `widget`: the cursor position (what QCursor::pos() answers) and a
// mouse move through the window, which sends the enter and leave events of the widgets under it.
void hoverAt(QWidget& widget, QPoint point);

void clickAt(QWidget& widget, QPoint point, Qt::MouseButton button = Qt::LeftButton);

void pressKey(QWidget& widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// The contrast ratio of two colours (WCAG 2), from 1 to 21.
double contrastRatio(const QColor& a, const QColor& b);

// The contrast of the text drawn in `area` of `image`: its background is the area's most frequent colour,
// its text the pixel that stands out most from it (the core of a glyph's stem). 1 when the area holds one
// colour.
double textContrast(const QImage& image, const QRect& area);

// How far apart two pictures of one size are: the largest difference of any red, green or blue level
// between pixels at the same place (0 when they are the same). Pictures of different sizes fail the test.
int largestChannelDifference(const QImage& left, const QImage& right);

// A frame with a different colour under every pixel, so that a picture drawn a pixel off, twice or mixed
// in another order shows against it. `format` is a 32-bit one.
QImage patternedFrame(QSize size, QImage::Format format = QImage::Format_RGB32);

// Paints `paint` into `frame` as a widget at `offset` whose paint region is `region` (in the frame), as
// Qt's backing store clips a widget's paint event.
void paintThroughRegion(QImage& frame, const QRegion& region, QPoint offset,
                        const std::function<void(QPainter&)>& paint);

} // namespace zav::test
