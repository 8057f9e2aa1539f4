/*
 * Steps Qt interface tests by hand and measures the pictures they draw. Animation time sits in one
 * driver, reached through a file-wide pointer that installAnimationDriver must set before anything
 * is advanced. The input helpers send one synthetic event and then run posted events, so what it
 * queued is handled before the test looks. The picture helpers use none of that state and work on
 * pixels alone.
 */
#include "QtTestSupport.h"
#include "controls/events/MainThreadTurnWatch.h"

#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QRect>
#include <QRegion>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <stdexcept>

namespace zav::test {

void TestAnimationDriver::advanceBy(qint64 milliseconds) {
    // The clock moves first, because advance() has Qt read elapsed() to place the running
    // animations.
    elapsed_ += milliseconds;
    advance();
}

void TestAnimationDriver::start() {
    // Zeroed before the base class announces the start, so that whoever reacts to it already reads
    // 0.
    elapsed_ = 0;
    QAnimationDriver::start();
}

namespace {
// Borrowed, not owned: the driver has to outlive every use through animationDriver().
TestAnimationDriver* installedDriver = nullptr;
} // namespace

void installAnimationDriver(TestAnimationDriver& driver) {
    installedDriver = &driver;
    driver.install();
}

TestAnimationDriver& animationDriver() {
    if (installedDriver == nullptr) {
        throw std::logic_error("the Qt test main installs the animation driver");
    }
    return *installedDriver;
}

void runPostedEvents() {
    // Work posted while posted work runs belongs to the same turn as far as a test is concerned
    // (Qt registers a started animation in two posted steps); a turn watch is told the turn begins.
    if (MainThreadTurnWatch* watch = MainThreadTurnWatch::active()) {
        watch->checkpoint(false);
    }
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents();
    }
}

void advanceAnimations(int milliseconds, int frame) {
    runPostedEvents();
    // A frame of 0 or less would give steps that never use up the time, and the loop would not
    // end.
    frame = std::max(frame, 1);
    while (milliseconds > 0) {
        // The last step is cut to fit: 40 ms in frames of 16 runs as 16, 16 and 8.
        const int step = std::min(milliseconds, frame);
        // Advancing a stopped driver would make Qt start it again with no animation to run, and the
        // next animation would then begin with the time that passed meanwhile.
        if (animationDriver().isRunning()) {
            animationDriver().advanceBy(step);
        }
        // Counted down even while the driver is stopped, so the loop ends with no animation
        // running.
        milliseconds -= step;
        runPostedEvents();
    }
}

void showActive(QWidget& window) {
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window)) {
        throw std::runtime_error("the test window did not become active");
    }
}

void hoverAt(QWidget& widget, QPoint point) {
    QTest::mouseMove(&widget, point);
    runPostedEvents();
}

void clickAt(QWidget& widget, QPoint point, Qt::MouseButton button) {
    QTest::mouseClick(&widget, button, Qt::NoModifier, point);
    runPostedEvents();
}

void pressKey(QWidget& widget, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(&widget, key, modifiers);
    runPostedEvents();
}

namespace {

// The relative luminance of a colour (WCAG 2).
double contrastLuminance(const QColor& colour) {
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    // The weights add up to 1, so black gives 0 and white 1.
    return 0.2126 * channel(colour.red()) + 0.7152 * channel(colour.green()) +
           0.0722 * channel(colour.blue());
}

} // namespace

double contrastRatio(const QColor& a, const QColor& b) {
    const double first = contrastLuminance(a);
    const double second = contrastLuminance(b);
    // Lighter over darker, so the argument order does not matter: black and white give 1.05 / 0.05
    // = 21, equal colours 1.
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

double textContrast(const QImage& image, const QRect& area) {
    std::map<QRgb, int> counts;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            // Alpha is forced to opaque, so pixels that differ only in it count as one colour.
            ++counts[image.pixel(x, y) | 0xFF000000u];
        }
    }
    if (counts.empty()) {
        return 1;
    }
    // On a tie the lowest colour value wins, as the map is sorted and max_element keeps the first.
    const QRgb background = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                                return a.second < b.second;
                            })->first;
    double best = 1;
    for (const auto& entry : counts) {
        best = std::max(best, contrastRatio(QColor(entry.first), QColor(background)));
    }
    return best;
}

int largestChannelDifference(const QImage& left, const QImage& right) {
    // Records a failure but carries on, hence the loops stay within the overlap.
    EXPECT_EQ(left.size(), right.size());
    int largest = 0;
    for (int y = 0; y < std::min(left.height(), right.height()); ++y) {
        for (int x = 0; x < std::min(left.width(), right.width()); ++x) {
            const QRgb a = left.pixel(x, y);
            const QRgb b = right.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                std::abs(qBlue(a) - qBlue(b))});
        }
    }
    return largest;
}

QImage patternedFrame(QSize size, QImage::Format format) {
    QImage frame(size, format);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(frame.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            // A step right adds 7 to red and 3 to blue, a step down 1, 5 and 11, modulo 256: pixel
            // (40, 2) is (26, 10, 142).
            line[x] = qRgb((x * 7 + y) % 256, (y * 5) % 256, (x * 3 + y * 11) % 256);
        }
    }
    return frame;
}

void paintThroughRegion(QImage& frame, const QRegion& region, QPoint offset,
                        const std::function<void(QPainter&)>& paint) {
    // Set before the painter begins, and in frame coordinates, so the translation below does not
    // move it.
    frame.paintEngine()->setSystemClip(region);
    QPainter painter(&frame);
    painter.translate(offset);
    paint(painter);
    painter.end();
    // An empty region lifts the clip for later painters on this frame.
    frame.paintEngine()->setSystemClip(QRegion());
}

} // namespace zav::test
