#pragma once

#include "platform/MainQueue.h"

#include <QPointer>
#include <QWidget>

#include <optional>


// The signs at a menu's cut edges. When the rows of a menu panel continue above or below what the panel
// shows, a chevron pointing that way stands in a band at that edge, which the rows leave free; without
// more rows there it hides and the rows take the band back. Resting the pointer on one scrolls the rows that way, one step every 0.05 s on the
// menu queue, until that end shows; a click scrolls one step. Main thread only.
namespace zav {

class NativeContentScrollView;

// The band an arrow covers at its edge of the rows.
inline constexpr int kMenuScrollArrowHeight = 20;

class NativeMenuScrollArrow final : public QWidget {
    Q_OBJECT

public:
    enum class Edge { top, bottom };

    // An arrow over `edge` of `scroll`, a child of the scroll view's parent; `step` is how far one step
    // scrolls (a row).
    NativeMenuScrollArrow(NativeContentScrollView& scroll, Edge edge, int step);
    ~NativeMenuScrollArrow() override;

    Edge edge() const { return edge_; }
    // Whether rows lie beyond this edge (the arrow shows exactly then).
    bool hasMore() const;
    // Scrolls one step toward this edge.
    void scrollStep();
    // Follows the scroll view's place and the rows' position.
    void follow();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void keepScrolling();
    void stopScrolling();

    QPointer<NativeContentScrollView> scroll_;
    // The same view as the object whose events are filtered, compared only: while it is destroyed it is
    // no longer a scroll view, and its events still pass here.
    const QObject* scrollObject_;
    Edge edge_;
    int step_;
    std::optional<TimerHandle> repeat_;
    bool following_ = false;
};

// Puts both arrows on `scroll` (a menu panel's rows).
void addMenuScrollArrows(NativeContentScrollView& scroll, int step);

} // namespace zav
