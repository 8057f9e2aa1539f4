#pragma once

#include "composition/model/StudioSound.h"
#include "composition/model/StudioTimeUnits.h"
#include "controls/waveform/PeakBarRaster.h"
#include "design/DynamicColour.h"
#include "studio/viewcore/StudioCanvasEditing.h"
#include "studio/viewcore/StudioCanvasGeometry.h"

#include <QAccessible>
#include <QImage>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class QKeyEvent;
class QMenu;
class QMimeData;
class QPainter;
class QPainterPath;

namespace zav {

class Executor;
class MainQueue;

// The large picture of the sound being edited in Studio: a time ruler with the cue badge, the sound's
// waveform, its frequency picture or both, the mix's other layers faint behind it, the pitch and
// loudness curves with their key handles, markers, the cue and the playhead. In the overview it shows
// the whole mix and no keys. It zooms and pans its visible range; the frequency picture is computed on a
// background executor and handed back on the main queue. The canvas never changes the mix: it reports
// edits through its callbacks. Main thread only.
// The horizontal span of a paint, in points.
struct CanvasPaintSpan {
    double left = -1e300;
    double right = 1e300;
};

class NativeStudioCanvas final : public QWidget {
    Q_OBJECT

public:
    using Line = StudioCanvasLine;
    using KeyRef = StudioCanvasKeyRef;

    // Another layer of the mix drawn behind the sound: mono samples at 48,000 per second starting at
    // `start` seconds on the timeline `startTime` is on.
    struct Other {
        std::shared_ptr<const std::vector<float>> samples;
        double start = 0;
        DynamicColour colour;
    };

    // A cached result and the key text it was made for.
    template <class Value>
    struct Keyed {
        std::string key;
        Value value;
    };

    // The frequency picture is made on `background` (the shared pool's user-initiated work by default) and
    // handed back on `queue`, which must outlive work already started.
    explicit NativeStudioCanvas(MainQueue& queue, QWidget* parent = nullptr);
    NativeStudioCanvas(MainQueue& queue, Executor& background, QWidget* parent = nullptr);
    ~NativeStudioCanvas() override;

    // --- What is shown
    const StudioSound& sound() const { return sound_; }
    void setSound(StudioSound sound);
    const DynamicColour& tint() const { return tint_; }
    void setTint(const DynamicColour& tint);
    const std::vector<Other>& others() const { return others_; }
    void setOthers(std::vector<Other> others);
    const std::vector<float>& samples() const { return *samples_; }
    void setSamples(std::vector<float> samples);
    void setSamples(std::shared_ptr<const std::vector<float>> samples);
    bool showsSpectrogram() const { return showsSpectrogram_; }
    void setShowsSpectrogram(bool shows);
    bool showsBoth() const { return showsBoth_; }
    void setShowsBoth(bool shows);
    bool overview() const { return overview_; }
    void setOverview(bool overview);
    bool isEmpty() const { return isEmpty_; }
    void setIsEmpty(bool empty);
    // The buttons under the empty state's texts, centred 22 points below the middle and shown only while
    // the canvas is empty. The canvas owns the view; one it replaces is deleted.
    QWidget* emptyActions() const { return emptyActions_; }
    void setEmptyActions(QWidget* actions);
    bool dropHighlight() const { return dropHighlight_; }
    void setDropHighlight(bool highlight);

    // --- Time
    double startTime() const { return startTime_; }
    void setStartTime(double seconds);
    const StudioTimeUnits& units() const { return units_; }
    void setUnits(const StudioTimeUnits& units);
    double cue() const { return cue_; }
    void setCue(double seconds);
    const StudioVisibleRange& visible() const { return visible_; }
    // Held within the sound and put in order; calls `onZoom`. (The widget's own setVisible(bool) stays.)
    using QWidget::setVisible;
    void setVisible(StudioVisibleRange range);
    std::optional<double> playhead() const { return playhead_; }
    // Redraws only the 8-point strips around the old and the new playhead.
    void setPlayhead(std::optional<double> fraction);
    const std::vector<double>& markers() const { return markers_; }
    void setMarkers(std::vector<double> seconds);
    double clipIn() const { return clipIn_; }
    void setClipIn(double fraction);
    double clipOut() const { return clipOut_; }
    void setClipOut(double fraction);
    const std::vector<std::pair<double, double>>& cuts() const { return cuts_; }
    void setCuts(std::vector<std::pair<double, double>> cuts);
    std::optional<std::pair<double, double>> selection() const { return selection_; }
    void setSelection(std::optional<std::pair<double, double>> selection);

    // --- Keys
    std::optional<KeyRef> selected() const { return selected_; }
    void setSelected(std::optional<KeyRef> key);
    std::optional<KeyRef> hovered() const { return hovered_; }
    void setHovered(std::optional<KeyRef> key);
    std::optional<KeyRef> dragging() const { return dragging_; }
    void setDragging(std::optional<KeyRef> key);
    double radius() const { return radius_; }

    // --- Callbacks
    void setOnChange(std::function<void(const StudioSound&, bool final)> onChange) {
        onChange_ = std::move(onChange);
    }
    void setOnCue(std::function<void(double)> onCue) { onCue_ = std::move(onCue); }
    void setOnHover(std::function<void(std::optional<double>)> onHover) { onHover_ = std::move(onHover); }
    void setOnClip(std::function<void(bool final, double in, double out)> onClip) {
        onClip_ = std::move(onClip);
    }
    void setOnCrop(std::function<void(double, double)> onCrop) { onCrop_ = std::move(onCrop); }
    void setOnCut(std::function<void(double, double)> onCut) { onCut_ = std::move(onCut); }
    void setOnSplit(std::function<void(double, double)> onSplit) { onSplit_ = std::move(onSplit); }
    void setOnMarkers(std::function<void(const std::vector<double>&)> onMarkers) {
        onMarkers_ = std::move(onMarkers);
    }
    void setOnDropBlock(std::function<void(const QString&, double)> onDropBlock) {
        onDropBlock_ = std::move(onDropBlock);
    }
    void setOnDropFiles(std::function<void(const QList<QUrl>&, double)> onDropFiles) {
        onDropFiles_ = std::move(onDropFiles);
    }
    void setOnPreviewMenu(std::function<void(QMenu&)> onPreviewMenu) {
        onPreviewMenu_ = std::move(onPreviewMenu);
    }
    void setOnZoom(std::function<void()> onZoom) { onZoom_ = std::move(onZoom); }

    // --- Geometry and zoom
    // The geometry of the present bounds, visible range, length and start time.
    StudioCanvasGeometry geometry() const;
    // Divides the visible width by `factor` (within 1/64 … 1) around the anchor fraction, or the middle.
    // A factor that is not above 0 or not finite changes nothing.
    void zoom(double factor, std::optional<double> anchor = std::nullopt);

    // --- Editing
    // Keys the page offers the canvas first (Backspace and Delete, the arrows); true when used. Delete cuts
    // a time selection, else removes the selected inner key; the arrows move or nudge the selected key.
    bool handleKeyDown(const QKeyEvent& event);
    // The page's ease shortcut: the selected key, or every key of both curves; reports only a change.
    void applyEase(StudioKey::Ease ease);
    // The key menu's choice: the selected key takes the ease stored as `name` ("smooth", "linear", "hold").
    void setEase(const QString& name);
    void removeSelected();
    // Removes an inner key and reports it; an end key (or no such key) beeps.
    void removeKey(Line line, int index);
    // One value step up or down (end keys too), selecting the key and telling assistive technology.
    void nudgeValue(Line line, int index, bool up);
    // The menu a right click at `point` shows: the ruler's marker menu, a key's menu, or the page's preview
    // menu when it filled one; none otherwise. The canvas keeps it while it is shown.
    QMenu* menuForPoint(QPointF point);
    // The media files a drag carries: local files whose type is audio or video.
    static QList<QUrl> droppedMediaURLs(const QMimeData& data);

    bool removing() const { return removing_; }
    std::optional<double> snappedValue() const { return snappedValue_; }
    std::optional<double> snappedTime() const { return snappedTime_; }
    std::optional<StudioSelectionAction> hoveredAction() const { return hoveredAction_; }
    // The three button rectangles of the present selection, in points.
    std::array<StudioCanvasRect, 3> selectionActionRects(double start, double end) const;

    // --- Assistive technology
    // The label and the value the canvas reads ("Sound picture", the summary).
    void updateAccessibility();
    const QString& accessibleSummary() const { return accessibleSummary_; }
    // The element of one key, made on first use; none for a key that does not exist or in the overview.
    QAccessibleInterface* pointElement(KeyRef ref);
    // The key elements in Tab's order; none in the overview.
    std::vector<QAccessibleInterface*> refreshPointElements();

    // --- Caches (read by tests and benchmarks)
    const std::optional<Keyed<std::vector<float>>>& columns() const { return columns_; }
    const std::optional<Keyed<std::vector<std::vector<float>>>>& otherColumns() const {
        return otherColumns_;
    }
    const std::optional<Keyed<QImage>>& spectrogram() const { return spectrogram_; }
    const std::optional<std::string>& spectrogramPending() const { return spectrogramPending_; }

    // The empty state's texts.
    static QString emptyTitle();
    static QString emptyLine();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void placeEmptyActions();
    void redraw() { update(); }

    // Drawing, in the order the canvas paints, of what crosses `paintSpan_`.
    void paintCanvas(QPainter& painter);
    void drawEmptyState(QPainter& painter, const QPainterPath& frame) const;
    void drawRuler(QPainter& painter, const StudioCanvasGeometry& geometry) const;
    void drawMarkers(QPainter& painter, const StudioCanvasGeometry& geometry) const;
    void drawCue(QPainter& painter, const StudioCanvasGeometry& geometry) const;
    void drawOthers(QPainter& painter, const QRectF& rect, const StudioCanvasGeometry& geometry);
    void drawWaveform(QPainter& painter, const QColor& tint, const QRectF& rect);
    void drawSpectrogram(QPainter& painter, const QColor& tint, const QRectF& rect);
    void drawPlayhead(QPainter& painter, const StudioCanvasGeometry& geometry) const;
    void drawCurves(QPainter& painter, const QColor& tint, const StudioCanvasGeometry& geometry);
    void drawKeyMarkers(QPainter& painter, const QColor& tint, const StudioCanvasGeometry& geometry) const;

    void drawOverlays(QPainter& painter, const StudioCanvasGeometry& geometry) const;
    void drawSelectionActions(QPainter& painter, const StudioCanvasGeometry& geometry, double start,
                              double end) const;
    void drawValueBubble(QPainter& painter, const StudioCanvasGeometry& geometry, KeyRef ref) const;

    // What a press starts and what the following drag events of the left button feed.
    enum class Tracking { none, key, selection, clipIn, clipOut, cue, length };
    void press(QMouseEvent& event, bool doubleClick);
    void track(const QMouseEvent& event, bool released);
    void pressKey(KeyRef ref, bool doubleClick);
    void pressCurve(Line line, QPointF point);
    void dragKeyStep(KeyRef ref, bool free, bool released, QPointF point);
    double snapValue(Line line, bool free, double value);
    double snapTime(bool free, double fraction);
    void stepCue(bool free, double x, bool report);
    void hover(QPointF point);
    bool tabBetweenKeys(bool backwards);
    void storeEdit(bool final, bool report = true);
    void postValueChanged(KeyRef ref);
    void dropPointElementsBeyondKeys();
    void dropAllPointElements();
    static void installAccessible();
    QMenu* keyMenu(KeyRef ref);
    QMenu* markerMenu(double x);

    void drawScaledSpectrogram(QPainter& painter, const QRectF& rect);
    void requestSpectrogram(const std::string& key, int columns, const QColor& colour);
    void finishSpectrogram(const std::string& key, QImage image);

    MainQueue& queue_;
    Executor& background_;
    // Work handed back on the main queue reaches the canvas only while this lives.
    std::shared_ptr<NativeStudioCanvas*> life_;

    StudioSound sound_ = StudioSound::makeDefault();
    DynamicColour tint_;
    std::vector<Other> others_;
    std::optional<Keyed<std::vector<std::vector<float>>>> otherColumns_;
    bool showsSpectrogram_ = false;
    bool showsBoth_ = false;
    std::function<void(QMenu&)> onPreviewMenu_;
    bool overview_ = false;
    std::function<void(std::optional<double>)> onHover_;
    std::optional<Keyed<QImage>> spectrogram_;
    std::optional<Keyed<QImage>> scaledSpectrogram_; // `spectrogram_` at the size last drawn
    std::optional<std::string> spectrogramPending_;
    double startTime_ = 0;
    StudioTimeUnits units_ = StudioTimeUnits::seconds();
    double cue_ = 0;
    std::shared_ptr<const std::vector<float>> samples_;
    StudioVisibleRange visible_;
    std::optional<double> playhead_;
    std::function<void(const StudioSound&, bool)> onChange_;
    std::function<void(double)> onCue_;
    double clipIn_ = 0;
    double clipOut_ = 1;
    std::vector<std::pair<double, double>> cuts_;
    std::function<void(bool, double, double)> onClip_;
    std::function<void(double, double)> onCrop_;
    std::function<void(double, double)> onCut_;
    std::function<void(double, double)> onSplit_;
    std::vector<double> markers_;
    std::function<void(const std::vector<double>&)> onMarkers_;
    std::function<void(const QString&, double)> onDropBlock_;
    bool isEmpty_ = false;
    std::function<void(const QList<QUrl>&, double)> onDropFiles_;
    QPointer<QWidget> emptyActions_;
    std::optional<std::pair<double, double>> selection_;
    bool dropHighlight_ = false;
    std::function<void()> onZoom_;
    std::optional<KeyRef> selected_;
    std::optional<KeyRef> dragging_;
    std::optional<KeyRef> hovered_;
    std::optional<Keyed<std::vector<float>>> columns_;
    // The bars of the other layers and of the sound (in its unplayed and played colours) as pictures,
    // each for the columns, rectangle and colours of its key and for the pixel grid it was made on.
    std::optional<Keyed<PixelPicture>> othersPicture_;
    std::optional<Keyed<PixelPicture>> unplayedPicture_;
    std::optional<Keyed<PixelPicture>> playedPicture_;
    // The loudness line, the pitch guide and the pitch line as one picture, for the points, colours and
    // pixel grid it was made for: an unchanged canvas blits it instead of stroking thousands of points.
    struct CurvesPicture {
        std::vector<StudioCanvasPoint> loudness;
        std::vector<StudioCanvasPoint> guide;
        std::vector<StudioCanvasPoint> pitch;
        std::string colours;
        QRectF area;
        PixelPicture picture;
    };
    std::optional<CurvesPicture> curvesPicture_;
    double radius_ = 7;
    bool removing_ = false;
    std::optional<double> snappedValue_;
    std::optional<double> snappedTime_;
    std::optional<StudioSelectionAction> hoveredAction_;
    Tracking tracking_ = Tracking::none;
    double selectionAnchor_ = 0;
    bool selectionLive_ = false;
    double lengthAtPress_ = 0;
    bool keyboardFocus_ = false;
    std::unique_ptr<QMenu> menu_;
    // The elements of the keys assistive technology has asked for; Qt's cache owns them.
    std::unordered_map<KeyRef, QAccessible::Id> pointElements_;
    QString accessibleSummary_;
    // The horizontal span being painted: curves and bars outside it are not built.
    CanvasPaintSpan paintSpan_;
};

} // namespace zav
