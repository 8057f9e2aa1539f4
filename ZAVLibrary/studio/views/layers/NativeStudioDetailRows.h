#pragma once

#include "studio/viewcore/StudioTimelineGeometry.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWheelEvent;

// The detail rows of one layer, stacked under its lane: level, pan, the fades, the duck under its target
// and one row per effect, each a slider and the layer's stretch of the timeline. The rows change the layer
// through the session and read it again whenever the session reports a change of the layer's values, the
// inspector or the history; the lane rebuild makes them anew when layers or effects come and go. Main
// thread only; the session outlives the view.
namespace zav {

class MainQueue;
class NativeStudioDetailRow;
class StudioSession;

class NativeStudioDetailRows final : public QWidget {
    Q_OBJECT

public:
    NativeStudioDetailRows(StudioSession& session, MainQueue& queue, std::string layerID, QWidget* parent = nullptr);
    ~NativeStudioDetailRows() override;

    const std::string& layerID() const { return layerID_; }
    const std::vector<QPointer<NativeStudioDetailRow>>& rows() const { return rows_; }
    // The row whose slider is named `name` ("Level", "Lower under Whoosh"); null when there is none.
    NativeStudioDetailRow* row(const QString& name) const;

    // The visible part of the timeline, and what a scroll over a row does, for every row.
    void setSpan(StudioTimelineSpan span);
    void setOnScroll(std::function<bool(QWheelEvent&)> onScroll);

    // Reads the layer again: keys, slider positions, amounts, the active state, total, offset and
    // duration. Nothing once the layer is gone.
    void refresh();

private:
    StudioSession& session_;
    std::string layerID_;
    std::vector<QPointer<NativeStudioDetailRow>> rows_;
    struct Binding;
    std::vector<Binding> bindings_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

} // namespace zav
