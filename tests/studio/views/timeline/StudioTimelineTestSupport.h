#pragma once

#include "studio/viewcore/StudioBlockDrop.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QRegion>
#include <QWidget>

#include <memory>
#include <vector>

// Helpers of the timeline view tests: presses with a click count and modifiers at any point, drags of
// blocks and files, and a recorder of the regions a view repaints.
namespace zav::test {

inline void sendTimelineMouse(QWidget& widget, QEvent::Type type, QPointF point,
                              Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                              Qt::MouseButton button = Qt::LeftButton) {
    const Qt::MouseButton changed = type == QEvent::MouseMove ? Qt::NoButton : button;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton
                                  : type == QEvent::MouseMove && button == Qt::NoButton ? Qt::NoButton
                                                                                       : Qt::MouseButtons(button);
    QMouseEvent event(type, point, widget.mapToGlobal(point), changed, held, modifiers);
    QApplication::sendEvent(&widget, &event);
}

// A click as the window system delivers it; a double click is press, release, double click, release.
inline void clickTimeline(QWidget& widget, QPointF point, int count = 1,
                          Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    sendTimelineMouse(widget, QEvent::MouseButtonPress, point, modifiers);
    sendTimelineMouse(widget, QEvent::MouseButtonRelease, point, modifiers);
    if (count == 2) {
        sendTimelineMouse(widget, QEvent::MouseButtonDblClick, point, modifiers);
        sendTimelineMouse(widget, QEvent::MouseButtonRelease, point, modifiers);
    }
}

// A press at `from`, drags through `points` and the release at the last one.
inline void dragTimeline(QWidget& widget, QPointF from, std::vector<QPointF> points,
                         Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    sendTimelineMouse(widget, QEvent::MouseButtonPress, from, modifiers);
    QPointF last = from;
    for (const QPointF& point : points) {
        sendTimelineMouse(widget, QEvent::MouseMove, point, modifiers);
        last = point;
    }
    sendTimelineMouse(widget, QEvent::MouseButtonRelease, last, modifiers);
}

// Pointer motion without a button held.
inline void hoverTimeline(QWidget& widget, QPointF point) {
    sendTimelineMouse(widget, QEvent::MouseMove, point, Qt::NoModifier, Qt::NoButton);
}

inline std::unique_ptr<QMimeData> blockDrag(const QByteArray& id) {
    auto data = std::make_unique<QMimeData>();
    data->setData(kStudioBlockMimeType, id);
    return data;
}

inline std::unique_ptr<QMimeData> urlDrag(const QList<QUrl>& urls) {
    auto data = std::make_unique<QMimeData>();
    data->setUrls(urls);
    return data;
}

// Enter, move to `point` and drop there; whether the drop was taken.
inline bool dropOn(QWidget& widget, const QMimeData& data, QPoint point) {
    QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &enter);
    if (!enter.isAccepted()) {
        return false;
    }
    QDragMoveEvent move(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &move);
    QDropEvent drop(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &drop);
    return drop.isAccepted();
}

// Records the regions a widget repaints while it lives.
class PaintRecorder final : public QObject {
public:
    explicit PaintRecorder(QWidget& widget)
        : widget_(widget) {
        widget_.installEventFilter(this);
    }
    ~PaintRecorder() override { widget_.removeEventFilter(this); }

    QRegion painted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &widget_ && event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }

private:
    QWidget& widget_;
};

} // namespace zav::test
