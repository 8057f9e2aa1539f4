#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

// Gives a view a tool tip that stays silent while a modal window runs or an in-window dialog is up
// over the view's window. The tip covers the view's whole bounds, wherever the view is resized to.
// Its owner keeps it; it watches the view weakly and does nothing once the view is gone. Main thread
// only.
namespace zav {

class NativeQuietTip final : public QObject {
    Q_OBJECT

public:
    NativeQuietTip(const QString& text, QWidget& view);

    const QString& text() const { return text_; }
    void setText(const QString& text) { text_ = text; }
    QWidget* view() const { return view_.data(); }

    // What the tip says now: empty while a modal window or a dialog over the view's window is up.
    QString tipText() const;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString text_;
    QPointer<QWidget> view_;
};

} // namespace zav
