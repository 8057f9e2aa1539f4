#pragma once

#include <QPointer>
#include <QWidget>

// The view the Studio page gives the main window's header as its header actions: it holds one content
// view at a time, pinned to its edges, and, placed inside a view that has a parent of its own, it asks
// to be as wide as that grandparent; only a preference, which the layout around it may overrule. Its
// height is 32. Main thread only.
namespace zav {

class NativeStudioHeaderHost final : public QWidget {
    Q_OBJECT

public:
    explicit NativeStudioHeaderHost(QWidget* parent = nullptr);

    QWidget* current() const { return current_.data(); }
    // Replaces the content; the same view again changes nothing. The old content leaves the host.
    void setContent(QWidget* view);

    // The view whose width the host asks for: its grandparent when it has one.
    QWidget* fillWidth() const { return fillWidth_.data(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void parentChanged();

    QPointer<QWidget> current_;
    QPointer<QWidget> fillWidth_;
};

} // namespace zav
