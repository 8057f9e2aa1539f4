#pragma once

#include "composition/model/StudioLayer.h"
#include "studio/viewcore/StudioTimelineGeometry.h"
#include "studio/views/NativeStudioKeyControl.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMenu;

// One layer's row of the Studio timeline: a header (details chevron, colour dot, the sound's name, room
// for the owner's accessory buttons) and the time track on which the layer is one rounded item, with its
// step cells or peaks, fades, the mix's markers and the drop line. A press selects the layer, opens or
// closes its detail rows, toggles a step cell, trims a clip edge or moves the layer in time with snapping;
// blocks and files dropped on it land at the time under the pointer. The lane edits only its own copy of
// the layer (`item`) and reports every change through its callbacks; callbacks may rebuild the timeline
// (and delete the lane). Main thread only.
namespace zav {

class StudioScrollFade;

class NativeStudioLane final : public NativeStudioKeyControl {
    Q_OBJECT

public:
    using MenuSupplier = std::function<std::unique_ptr<QMenu>()>;

    explicit NativeStudioLane(StudioLayer layer, QWidget* parent = nullptr);
    ~NativeStudioLane() override;

    const StudioLayer& item() const { return item_; }
    void setItem(StudioLayer item);
    double total() const { return total_; }
    void setTotal(double seconds);
    double duration() const { return duration_; }
    void setDuration(double seconds);
    bool selected() const { return selected_; }
    void setSelected(bool selected);
    bool alsoSelected() const { return alsoSelected_; }
    void setAlsoSelected(bool alsoSelected);
    bool soloed() const { return soloed_; }
    void setSoloed(bool soloed) { soloed_ = soloed; }
    bool dimmed() const { return dimmed_; }
    void setDimmed(bool dimmed);
    const std::vector<float>& peaks() const { return peaks_; }
    void setPeaks(std::vector<float> peaks);
    bool detailsOpen() const { return detailsOpen_; }
    void setDetailsOpen(bool open);
    const std::vector<double>& markers() const { return markers_; }
    void setMarkers(std::vector<double> seconds);
    const std::vector<double>& snapTargets() const { return snapTargets_; }
    void setSnapTargets(std::vector<double> seconds) { snapTargets_ = std::move(seconds); }
    std::optional<double> frameDuration() const { return frameDuration_; }
    void setFrameDuration(std::optional<double> seconds) { frameDuration_ = seconds; }
    std::optional<double> dropTime() const { return dropTime_; }
    std::optional<double> snappedTo() const { return snappedTo_; }
    double accessoryWidth() const { return accessoryWidth_; }
    void setAccessoryWidth(double width);
    const StudioTimelineSpan& span() const { return span_; }
    void setSpan(StudioTimelineSpan span);
    // The fade of the scroll view the lane scrolls in, which the lane draws itself (none: no fade).
    void setScrollFade(StudioScrollFade* fade);
    int steps() const { return steps_; }
    // Never below 0.
    void setSteps(int steps);

    void setOnSelect(Callback onSelect) { onSelect_ = std::move(onSelect); }
    void setOnExtendSelection(std::function<void(bool shift)> onExtend) { onExtendSelection_ = std::move(onExtend); }
    void setOnMenu(MenuSupplier onMenu) { onMenu_ = std::move(onMenu); }
    // Kept for the owner; the lane never calls it.
    void setOnRename(Callback onRename) { onRename_ = std::move(onRename); }
    void setOnToggleDetails(Callback onToggle) { onToggleDetails_ = std::move(onToggle); }
    void setOnDropBlock(std::function<void(const QString&, double)> onDrop) { onDropBlock_ = std::move(onDrop); }
    void setOnDropFiles(std::function<void(const QList<QUrl>&, double)> onDrop) { onDropFiles_ = std::move(onDrop); }
    void setOnMove(std::function<void(bool finished, double offset)> onMove) { onMove_ = std::move(onMove); }
    void setOnTrim(std::function<void(bool finished, double clipIn, double clipOut, double offset)> onTrim) {
        onTrim_ = std::move(onTrim);
    }
    void setOnPattern(std::function<void(const std::vector<bool>&)> onPattern) { onPattern_ = std::move(onPattern); }
    // True when the owner consumed the scroll; the time is the one under the pointer.
    void setOnScroll(std::function<bool(QWheelEvent&, double)> onScroll) { onScroll_ = std::move(onScroll); }
    // The time under the pointer over the track; none over the header or when the pointer left.
    void setOnHover(std::function<void(std::optional<double>)> onHover) { onHover_ = std::move(onHover); }

    // The time mapping of the present width, total and span.
    StudioTimelineMapping mapping() const;
    double timeAt(double x) const;
    // The item's rectangle (offset, duration) in the present bounds.
    StudioRect itemRect() const;
    // Snaps a moved start (see laneSnapStart), remembering the target and playing the alignment haptic
    // once per new target.
    double snapStart(bool bypass, double start);

    // The accessibility press selects.
    void performPress() override;
    QString accessibleValueText() const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    enum class Gesture { none, move, trimLeft, trimRight };

    void press(QMouseEvent& event, int clickCount);
    StudioSnapInput snapInput(bool bypass) const;
    // Keeps the snap's target and plays the alignment haptic when it is a new one.
    void adoptSnap(const StudioSnap& snap);
    void gestureStep(const QMouseEvent& event, bool finished);
    void updateCursor(double x, double y);
    void paintLane(QPainter& painter);
    void paintItem(QPainter& painter, const StudioRect& block, double alpha);
    void paintMarkers(QPainter& painter);

    StudioLayer item_;
    double total_ = 1;
    double duration_ = 1;
    bool selected_ = false;
    bool alsoSelected_ = false;
    std::function<void(bool)> onExtendSelection_;
    bool soloed_ = false;
    bool dimmed_ = false;
    std::vector<float> peaks_;
    Callback onSelect_;
    MenuSupplier onMenu_;
    Callback onRename_;
    bool detailsOpen_ = false;
    Callback onToggleDetails_;
    std::vector<double> markers_;
    std::vector<double> snapTargets_;
    std::optional<double> frameDuration_;
    std::function<void(const QString&, double)> onDropBlock_;
    std::function<void(const QList<QUrl>&, double)> onDropFiles_;
    std::optional<double> dropTime_;
    std::optional<double> snappedTo_;
    std::function<void(bool, double)> onMove_;
    std::function<void(bool, double, double, double)> onTrim_;
    std::function<void(const std::vector<bool>&)> onPattern_;
    double accessoryWidth_ = 0;
    StudioTimelineSpan span_;
    std::function<bool(QWheelEvent&, double)> onScroll_;
    std::function<void(std::optional<double>)> onHover_;
    int steps_ = 32;
    QPointer<StudioScrollFade> scrollFade_;

    // The gesture in progress and the layer as it was at its press.
    Gesture gesture_ = Gesture::none;
    double pressX_ = 0;
    StudioLayer pressed_;
    std::unique_ptr<QMenu> menu_;
};

} // namespace zav
