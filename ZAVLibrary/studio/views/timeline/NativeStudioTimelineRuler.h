#pragma once

#include "composition/model/StudioTimeUnits.h"
#include "studio/viewcore/StudioTimelineGeometry.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMenu;

// The time scale above the Studio timeline's lanes: ticks and labels in the chosen units, the mix's
// markers as pins with their names, the hover line and the playhead. A press away from markers scrubs
// the playhead (cueing on every step); a click on a marker cues to it, a drag moves it (adopting only the
// time the owner answers) and a double click edits it; context menus, scrolls and hover leave through
// callbacks. Changes repaint only the 16-point strips around the old and the new time. Main thread only.
namespace zav {

class NativeStudioTimelineRuler final : public QWidget {
    Q_OBJECT

public:
    using MenuSupplier = std::function<std::unique_ptr<QMenu>(double time)>;

    explicit NativeStudioTimelineRuler(QWidget* parent = nullptr);
    ~NativeStudioTimelineRuler() override;

    // The owner sets these and asks for a repaint itself.
    double total() const { return total_; }
    void setTotal(double seconds) { total_ = seconds; }
    double time() const { return time_; }
    void setTime(double seconds) { time_ = seconds; }
    const StudioTimeUnits& units() const { return units_; }
    void setUnits(const StudioTimeUnits& units) { units_ = units; }
    const std::vector<double>& markers() const { return markers_; }
    void setMarkers(std::vector<double> seconds) { markers_ = std::move(seconds); }
    const StudioTimelineSpan& span() const { return span_; }
    void setSpan(StudioTimelineSpan span) { span_ = span; }

    void setOnCue(std::function<void(double)> onCue) { onCue_ = std::move(onCue); }
    void setMarkerName(std::function<std::optional<QString>(double)> name) { markerName_ = std::move(name); }
    void setMarkerTip(std::function<std::optional<QString>(double)> tip) { markerTip_ = std::move(tip); }
    // (current time, new time, ended) → the marker's time now, or none to leave it where it was.
    void setOnMoveMarker(std::function<std::optional<double>(double, double, bool)> onMove) {
        onMoveMarker_ = std::move(onMove);
    }
    void setOnEditMarker(std::function<void(double)> onEdit) { onEditMarker_ = std::move(onEdit); }
    void setOnMarkerMenu(MenuSupplier onMenu) { onMarkerMenu_ = std::move(onMenu); }
    // The time is not clamped: negative left of the time area when the span starts at 0.
    void setOnScroll(std::function<bool(QWheelEvent&, double)> onScroll) { onScroll_ = std::move(onScroll); }
    void setOnHover(std::function<void(std::optional<double>)> onHover) { onHover_ = std::move(onHover); }
    void setOnMenu(MenuSupplier onMenu) { onMenu_ = std::move(onMenu); }

    std::optional<double> hover() const { return hover_; }
    // Stores the hover time and repaints the strips of the old and the new one when it changed.
    void setHover(std::optional<double> time);
    // Repaints the 16-point strip around a time (held within 0 … total).
    void redrawTime(double time);
    // The marker within 6 points of x (the nearest; the earlier on a tie).
    std::optional<double> markerNear(double x) const;

    StudioTimelineMapping mapping() const;
    QSize sizeHint() const override;

    // The ink of marker names: the accent, moved toward the contrasting colour where it would not reach
    // 4.5:1 on the page behind the ruler.
    static QColor markerNameColour();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    struct MarkerDrag {
        double marker = 0;  // the time the press was on
        double current = 0; // what the owner last answered
        double pressX = 0;
        bool moved = false;
    };

    void press(QMouseEvent& event, int clickCount);
    void scrubTo(double x);
    void cueTo(double time);
    void hoverAt(double x, double y);

    double total_ = 1;
    double time_ = 0;
    StudioTimeUnits units_ = StudioTimeUnits::seconds();
    std::vector<double> markers_;
    std::function<void(double)> onCue_;
    std::function<std::optional<QString>(double)> markerName_;
    std::function<std::optional<QString>(double)> markerTip_;
    std::function<std::optional<double>(double, double, bool)> onMoveMarker_;
    std::function<void(double)> onEditMarker_;
    MenuSupplier onMarkerMenu_;
    StudioTimelineSpan span_;
    std::function<bool(QWheelEvent&, double)> onScroll_;
    std::function<void(std::optional<double>)> onHover_;
    std::optional<double> hover_;
    MenuSupplier onMenu_;

    bool scrubbing_ = false;
    std::optional<MarkerDrag> markerDrag_;
    std::unique_ptr<QMenu> menu_;
};

} // namespace zav
