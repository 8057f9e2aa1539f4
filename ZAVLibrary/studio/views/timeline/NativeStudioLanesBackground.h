#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QMenu;

// The empty area of the Studio timeline under the last lane: a click there (the owner clears the
// selection), scrolls, a context menu at the time under the pointer, and blocks or files dropped on it,
// with a drop line that never stands left of the track. The owner supplies the time of a point. Main
// thread only.
namespace zav {

class StudioScrollFade;

class NativeStudioLanesBackground final : public QWidget {
    Q_OBJECT

public:
    using MenuSupplier = std::function<std::unique_ptr<QMenu>(double time)>;

    explicit NativeStudioLanesBackground(QWidget* parent = nullptr);
    ~NativeStudioLanesBackground() override;

    void setOnClick(std::function<void()> onClick) { onClick_ = std::move(onClick); }
    void setOnScroll(std::function<bool(QWheelEvent&)> onScroll) { onScroll_ = std::move(onScroll); }
    // The timeline time of a point of the view.
    void setTime(std::function<double(QPointF)> time) { time_ = std::move(time); }
    void setOnDropFiles(std::function<void(const QList<QUrl>&, double)> onDrop) { onDropFiles_ = std::move(onDrop); }
    void setOnDropBlock(std::function<void(const QString&, double)> onDrop) { onDropBlock_ = std::move(onDrop); }
    void setOnMenu(MenuSupplier onMenu) { onMenu_ = std::move(onMenu); }
    // The fade of the scroll view the background scrolls in, which it draws itself (none: no fade).
    void setScrollFade(StudioScrollFade* fade);

    // The drop line's x while a drag hovers.
    std::optional<double> dropX() const { return dropX_; }
    void setDropX(std::optional<double> x);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    double timeOf(QPointF point) const;

    std::function<void()> onClick_;
    std::function<bool(QWheelEvent&)> onScroll_;
    std::function<double(QPointF)> time_;
    std::function<void(const QList<QUrl>&, double)> onDropFiles_;
    std::function<void(const QString&, double)> onDropBlock_;
    std::optional<double> dropX_;
    MenuSupplier onMenu_;
    std::unique_ptr<QMenu> menu_;
    QPointer<StudioScrollFade> scrollFade_;
};

} // namespace zav
