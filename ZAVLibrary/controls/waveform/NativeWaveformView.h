#pragma once

#include "controls/waveform/PeakBarRaster.h"
#include "controls/waveform/WaveformGeometry.h"
#include "design/DynamicColour.h"
#include "platform/MainQueue.h"
#include "storage/library/LibrarySnapshot.h"

#include <QPainterPath>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMenu;
class QVariantAnimation;

namespace zav {

class NativeLoadingView;
class NativeWaveformPositionControl;

// How a region edit is felt: a distinct tick at the sound's start and end, a plain one over loud parts.
enum class WaveformHapticPattern { alignment, generic };

// One sound's stored peaks as a row of vertical bars, with the part already played, a playhead and an
// optional region with two handles; the compact form of table rows and cards has fewer, bolder bars
// and nothing else. The owning page sets the peaks, position and region and hears the user's changes
// through four callbacks; setting a value from code never calls them. The view plays nothing itself.
//
// The bars are one cached path per size, peak and form. The played part is that path painted again in
// the accent colour, clipped to the played span; a position update repaints only the strip between
// the old and the new playhead, and while playback runs in small steps the playhead glides 0.12 s
// ahead at the measured speed (a Qt animation; the media clock is the main queue's `now`). Pointer:
// click to seek, drag to draw or move a region, double-click to clear it, context menu. Keyboard and
// assistive technology reach the playhead and both edges through three focusable child controls.
// Main thread only.
class NativeWaveformView final : public QWidget {
    Q_OBJECT

public:
    // What a pointer gesture or the arrow keys act on; `newRegion` draws a new region (or seeks) and
    // stands for the playhead part.
    enum class Handle { start, end, newRegion };
    using Part = NativeWaveformPart;

    explicit NativeWaveformView(MainQueue& queue, QWidget* parent = nullptr);
    ~NativeWaveformView() override;

    // ---- What the owning page sets -----------------------------------------------------------
    bool isPreparing() const { return isPreparing_; }
    void setPreparing(bool preparing);

    // The peaks shown, none when absent. Setting peaks equal to the shown ones changes nothing.
    const PeakSnapshot* peak() const { return peak_.get(); }
    void setPeak(std::optional<PeakSnapshot> peak);

    const std::optional<QString>& emptyMessage() const { return emptyMessage_; }
    void setEmptyMessage(std::optional<QString> message);

    bool allowsRegionSelection() const { return allowsRegionSelection_; }
    void setAllowsRegionSelection(bool allows);

    bool playsBackward() const { return playsBackward_; }
    void setPlaysBackward(bool backward);

    bool animatesPlayback() const { return animatesPlayback_; }
    void setAnimatesPlayback(bool animates);

    double position() const { return position_; }
    void setPosition(double seconds);

    // An upside-down region is taken with its bounds swapped; a region with a NaN bound is none.
    const std::optional<WaveformRegion>& region() const { return region_; }
    void setRegion(std::optional<WaveformRegion> region);

    const std::optional<DynamicColour>& accent() const { return accent_; }
    void setAccent(std::optional<DynamicColour> accent);

    bool isCompact() const { return compact_; }
    void setCompact(bool compact);

    void setOnSeek(std::function<void(double)> callback);
    void setOnRegion(std::function<void(std::optional<WaveformRegion>)> callback);
    void setOnRegionEditingBegan(std::function<void()> callback) {
        onRegionEditingBegan_ = std::move(callback);
    }
    void setOnRegionCommitted(std::function<void()> callback) { onRegionCommitted_ = std::move(callback); }

    // Linux has no haptic performer: the default does nothing. Tests and future hardware hook in here.
    void setRegionHaptic(std::function<void(WaveformHapticPattern)> haptic) {
        regionHaptic_ = std::move(haptic);
    }

    // ---- Mapping, bars and the loading state ---------------------------------------------------
    double xForTime(double seconds) const;
    // The bars for `rect`, built once per size, peak and form (an empty path is never kept).
    QPainterPath barsPath(const QRectF& rect);
    double barsLineWidth() const { return cachedLineWidth_; }
    // The bars for `rect` as a picture in `ink` for painters on `device`'s pixel grid, kept with the
    // bars; the last two inks are kept (the bars' own and the played part's).
    const PixelPicture& barsPicture(const QRectF& rect, const QColor& ink, const QTransform& device);
    int barsBuildCount() const { return barsBuilt_; } // how often bars were built (for tests)
    QRectF drawingRect() const { return waveformDrawingRect(size(), compact_); }
    NativeLoadingView* loadingView() const;
    void updateLoadingState();

    // ---- Playback display ----------------------------------------------------------------------
    bool playbackVisible() const { return playbackVisible_; }
    double measuredRate() const { return measuredRate_; }
    double playheadX() const { return shownPlayheadX_; }       // on screen now
    WaveformSpan playedSpan() const { return shownSpan_; }     // on screen now
    double targetPlayheadX() const { return modelPlayheadX_; } // where it will settle
    WaveformSpan targetPlayedSpan() const { return modelSpan_; }
    bool isAnimatingAhead() const;
    void updatePlayedRegion(bool continuing);

    // ---- Region editing --------------------------------------------------------------------------
    Handle handle() const { return handle_; }
    Handle pointerHandle() const { return pointerHandle_; }
    void clearRegion();
    void selectEntireSound();
    void copyRegionTimes() const;
    // The context menu: none in compact form or without region selection.
    std::unique_ptr<QMenu> makeContextMenu();

    // ---- Position controls and keys ---------------------------------------------------------------
    bool isPartAvailable(Part part) const;
    std::optional<WaveformRange> partRange(Part part) const;
    std::optional<double> partValue(Part part) const;
    bool setPartValue(Part part, double value);
    // True when the key was consumed.
    bool handleKeyDown(const QKeyEvent& event);
    void updatePositionControls();
    const std::vector<QPointer<NativeWaveformPositionControl>>& positionControls() const { return controls_; }
    std::vector<NativeWaveformPositionControl*> availablePositionControls() const;
    std::optional<Part> keyboardFocusPart() const { return keyboardFocusPart_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    friend class NativeWaveformPositionControl;

    double duration() const { return peak_ ? peak_->d : 0; }
    QColor inkColour() const; // the accent, else waveformInk
    void layoutWaveform();    // the view's layout pass: playback display, controls, loading cover
    void layoutPlayback();
    void dropBars();
    void regionChanged(); // redraw, controls, played region without continuing
    void showPlayback(double playheadX, WaveformSpan span);
    void repaintPlaybackStrip(double oldX, WaveformSpan oldSpan, double newX, WaveformSpan newSpan);
    void stopAheadAnimation();
    void paintPlayback(QPainter& painter, const QRectF& rect);
    void drawKeyboardFocusRing(QPainter& painter, const QRectF& rect) const;

    void pointerDown(QMouseEvent& event, int clickCount);
    void dragTo(const QMouseEvent& event);
    void resetPointerState();
    void playRegionHaptic(double seconds, double eventTime);
    double pointerTime(double x, double duration) const;
    NativeWaveformPositionControl* firstControl(Part part) const;
    bool isControlUsable(const NativeWaveformPositionControl& control) const;
    void focusControlAfterClick(Handle handle);

    MainQueue& queue_;
    QPointer<NativeLoadingView> loadingView_;
    bool isPreparing_ = false;
    std::shared_ptr<const PeakSnapshot> peak_;
    std::optional<QString> emptyMessage_;
    bool allowsRegionSelection_ = true;
    bool playsBackward_ = false;
    bool animatesPlayback_ = false;
    double position_ = 0;
    std::optional<WaveformRegion> region_;
    std::function<void(double)> onSeek_;
    std::function<void(std::optional<WaveformRegion>)> onRegion_;
    std::function<void()> onRegionEditingBegan_;
    std::function<void()> onRegionCommitted_;
    std::optional<DynamicColour> accent_;
    bool compact_ = false;

    std::optional<QPainterPath> cachedBars_;
    struct BarsPicture {
        QRgba64 ink;
        QSizeF size;
        PixelPicture picture;
    };
    std::vector<BarsPicture> barsPictures_;
    // The flat line of a sound without peaks, kept per drawing rectangle and ink: an antialiased line
    // through the whole width cost more than a row's other cells together.
    struct FlatLinePicture {
        QRgba64 ink;
        QRectF rect;
        PixelPicture picture;
    };
    std::optional<FlatLinePicture> flatLine_;
    QSizeF cachedSize_;
    double cachedLineWidth_ = 0;
    int barsBuilt_ = 0;

    bool playbackVisible_ = false;
    int playbackRevision_ = 0;
    int appliedPlaybackRevision_ = -1;
    QSizeF playbackSize_;
    std::optional<std::pair<MainQueue::Clock::time_point, double>> lastSample_;
    double measuredRate_ = 0;
    double modelPlayheadX_ = kWaveformMargin;
    WaveformSpan modelSpan_;
    double shownPlayheadX_ = kWaveformMargin;
    WaveformSpan shownSpan_;
    QPointer<QVariantAnimation> ahead_;

    std::vector<QPointer<NativeWaveformPositionControl>> controls_;
    std::optional<Part> keyboardFocusPart_;

    double anchor_ = 0;
    bool dragged_ = false;
    Handle handle_ = Handle::newRegion;
    Handle pointerHandle_ = Handle::newRegion;
    double pointerDuration_ = 0;
    std::optional<WaveformRegion> pointerRegion_;
    bool clearsOnDoubleClick_ = false;
    bool inPointerEvent_ = false; // focus moved now follows a click: no ring
    std::unique_ptr<QMenu> contextMenu_;
    std::function<void(WaveformHapticPattern)> regionHaptic_ = [](WaveformHapticPattern) {};
    int hapticBoundary_ = 0;
    std::shared_ptr<const PeakSnapshot> pointerHapticPeak_; // the gesture's own copy
    double hapticLastX_ = 0;
    std::optional<double> hapticLastTime_;
};

// The part a handle stands for, and back.
NativeWaveformPart waveformPartOf(NativeWaveformView::Handle handle);
NativeWaveformView::Handle waveformHandleOf(NativeWaveformPart part);

} // namespace zav
