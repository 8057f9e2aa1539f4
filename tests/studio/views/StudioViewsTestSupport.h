#pragma once

#include "design/NativePalette.h"
#include "design/TypeScale.h"
#include "studio/views/StudioHaptics.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <QWidget>

// Helpers of the Studio view tests: counting the haptics and beeps the views ask for, and pointer
// events with modifiers held (QTest's mouse moves carry none).
namespace zav::test {

// Counts alignment haptics and beeps while it lives.
class StudioFeedbackCounter {
public:
    StudioFeedbackCounter() {
        StudioHaptics::setAlignmentSink([this] { ++haptics; });
        StudioHaptics::setBeepSink([this] { ++beeps; });
    }
    ~StudioFeedbackCounter() {
        StudioHaptics::setAlignmentSink({});
        StudioHaptics::setBeepSink({});
    }
    StudioFeedbackCounter(const StudioFeedbackCounter&) = delete;
    StudioFeedbackCounter& operator=(const StudioFeedbackCounter&) = delete;

    int haptics = 0;
    int beeps = 0;
};

// A line of text of a look sheet, drawn in the appearance being drawn: a small secondary caption, or a
// primary line as content stands in rows.
class StudioSheetCaption final : public QWidget {
public:
    StudioSheetCaption(const QString& text, QWidget* parent, bool primary = false)
        : QWidget(parent)
        , text_(text)
        , primary_(primary) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(systemFont(primary_ ? 13 : 10, QFont::Medium));
        painter.setPen((primary_ ? NativePalette::textPrimary() : NativePalette::textSecondary()).resolve());
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text_);
    }

private:
    QString text_;
    bool primary_;
};

// Renders a look sheet light beside dark, at 2× into `name`.png and at 1× into `name`-1x.png beside the
// test program, for a person to look at; true when both were written. The appearance is restored.
inline bool saveLookSheet(QWidget& sheet, const QString& name) {
    const NativePalette::Mode savedMode = NativePalette::mode();
    const NativePalette::Mode modes[] = {NativePalette::Mode::light, NativePalette::Mode::dark};
    const QDir folder(QCoreApplication::applicationDirPath());
    bool saved = true;
    for (const int ratio : {2, 1}) {
        QImage image(QSize(sheet.width() * 2, sheet.height()) * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        QPainter painter(&image);
        for (std::size_t i = 0; i < std::size(modes); ++i) {
            NativePalette::setMode(modes[i]);
            const QPoint origin(int(i) * sheet.width(), 0);
            painter.fillRect(QRect(origin, sheet.size()), NativePalette::windowBackground().resolve());
            sheet.render(&painter, origin, QRegion(), QWidget::DrawChildren);
        }
        painter.end();
        saved = image.save(folder.filePath(ratio == 2 ? name + ".png" : name + "-1x.png")) && saved;
    }
    NativePalette::setMode(savedMode);
    return saved;
}

// The pointer entering `widget` (what hover tracking hears).
inline void sendEnter(QWidget& widget) {
    QEnterEvent event(QPointF(2, 2), QPointF(2, 2), widget.mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(&widget, &event);
}

inline void sendMouse(QWidget& widget, QEvent::Type type, double x, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                      double y = -1) {
    const QPointF point(x, y < 0 ? widget.height() / 2.0 : y);
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, point, widget.mapToGlobal(point), button, held, modifiers);
    QApplication::sendEvent(&widget, &event);
}

// A press, moves through `xs` and a release at the last one.
inline void dragThrough(QWidget& widget, double pressX, std::initializer_list<double> xs,
                        Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    sendMouse(widget, QEvent::MouseButtonPress, pressX, modifiers);
    double last = pressX;
    for (const double x : xs) {
        sendMouse(widget, QEvent::MouseMove, x, modifiers);
        last = x;
    }
    sendMouse(widget, QEvent::MouseButtonRelease, last, modifiers);
}

// A trackpad (pixel delta) or wheel (angle delta) event over the widget's centre.
inline bool sendWheel(QWidget& widget, QPoint pixels, QPoint angle) {
    const QPointF point = QRectF(widget.rect()).center();
    QWheelEvent event(point, widget.mapToGlobal(point), pixels, angle, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&widget, &event);
    return event.isAccepted();
}

} // namespace zav::test
