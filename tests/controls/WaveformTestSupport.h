/*
 * Builds peak snapshots and drives a widget directly through Qt's event system, without a real
 * pointer. Press, move, release and double press all go through sendMouse, so they agree on
 * height, buttons and timestamps.
 */
#pragma once

#include "controls/waveform/NativeWaveformView.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <cstdint>
#include <vector>

// Peaks, pointer events at fractional points with their own timestamps, and rendering, for the
// waveform tests.
namespace zav::test {

inline PeakSnapshot wavePeak(double duration, std::vector<std::uint8_t> slices) {
    PeakSnapshot peak;
    peak.d = duration;
    peak.r = 44100;
    peak.c = 1;
    peak.p = std::move(slices);
    return peak;
}

inline PeakSnapshot flatPeak(double duration, std::uint8_t level, std::size_t slices = 1000) {
    return wavePeak(duration, std::vector<std::uint8_t>(slices, level));
}

// Sends one mouse event to `view` at `x` (and the middle of its height), `milliseconds` after start.
inline void sendMouse(QWidget& view, QEvent::Type type, double x, unsigned long milliseconds = 0,
                      Qt::MouseButton button = Qt::LeftButton) {
    const QPointF local(x, view.height() / 2.0);
    // The held buttons describe the state after the event: none on release, but the left button
    // during a move, so a move acts as a drag. The changed button is the reverse, absent on a
    // move.
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, local, local, view.mapToGlobal(local),
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    // Set by hand, so tests can choose the time between events without waiting.
    event.setTimestamp(milliseconds);
    // sendEvent delivers at once, so the view has handled the event on return.
    QApplication::sendEvent(&view, &event);
}

inline void press(QWidget& view, double x, unsigned long ms = 0) {
    sendMouse(view, QEvent::MouseButtonPress, x, ms);
}
inline void moveTo(QWidget& view, double x, unsigned long ms = 0) {
    sendMouse(view, QEvent::MouseMove, x, ms);
}
inline void release(QWidget& view, double x, unsigned long ms = 0) {
    sendMouse(view, QEvent::MouseButtonRelease, x, ms);
}
// Sends the double-click event alone, with no press or release before it.
inline void doublePress(QWidget& view, double x, unsigned long ms = 0) {
    sendMouse(view, QEvent::MouseButtonDblClick, x, ms);
}
inline void click(QWidget& view, double x) {
    press(view, x);
    release(view, x);
}

// The view drawn over `background`.
inline QImage renderOver(QWidget& view, const QColor& background) {
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    QPainter painter(&image);
    // Leaving out DrawWindowBackground keeps the fill visible wherever the view paints nothing.
    view.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace zav::test
