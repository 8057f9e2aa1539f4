#pragma once

#include "studio/viewcore/StudioTimelineGeometry.h"

#include <QWidget>

#include <optional>

// The transparent sheet in front of the Studio timeline's lanes: the hover line and, while the time lies
// in the visible span, the playhead line, on the same time mapping as the lanes and the ruler. It never
// takes a click: every press falls through to the lanes below. Main thread only.
namespace zav {

class NativeStudioTimelineOverlay final : public QWidget {
    Q_OBJECT

public:
    explicit NativeStudioTimelineOverlay(QWidget* parent = nullptr);
    ~NativeStudioTimelineOverlay() override;

    double total() const { return total_; }
    void setTotal(double seconds);
    double time() const { return time_; }
    // Repaints only the strips around the old and the new playhead.
    void setTime(double seconds);
    const StudioTimelineSpan& span() const { return span_; }
    void setSpan(StudioTimelineSpan span);
    std::optional<double> hover() const { return hover_; }
    // Repaints only the 8-point strips around the old and the new hover line when it changed.
    void setHover(std::optional<double> time);

    // The x of a time held within 0 … total.
    double xPosition(double time) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    StudioTimelineMapping mapping() const;

    double total_ = 1;
    double time_ = 0;
    StudioTimelineSpan span_;
    std::optional<double> hover_;
};

} // namespace zav
