#pragma once

#include "composition/model/StudioSound.h"
#include "studio/viewcore/StudioTileRules.h"
#include "studio/views/NativeStudioKeyControl.h"
#include "studio/views/StudioDrag.h"

#include <QImage>
#include <QPoint>
#include <QPainterPath>
#include <QRectF>
#include <QStaticText>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMenu;

// The card that stands for one Studio sound wherever Studio offers sounds: its picture (the loudness
// bars, or an instrument's drawing), its name and its length. It lifts under the pointer, shows a round
// preview button while hovered (when it can preview), opens on a click or the accessibility press, and,
// with a drag kind, drags into the editor as a block. The picture is built once per key (inner
// rectangle, peak count, instrument, pixel ratio, appearance) and kept; the texts are kept until the
// owner releases a tile that scrolled out of sight, and come back at its next layout on screen, so a
// page of a few hundred tiles redraws cheaply. Main thread only.
namespace zav {

class NativeStudioTile final : public NativeStudioKeyControl {
    Q_OBJECT

public:
    using HoverCallback = std::function<void(bool)>;
    using MenuSupplier = std::function<std::unique_ptr<QMenu>()>;

    NativeStudioTile(StudioSound sound, const QString& title, QWidget* parent = nullptr);
    ~NativeStudioTile() override;

    const StudioSound& sound() const { return sound_; }
    const QString& title() const { return title_; }

    void setOnOpen(Callback onOpen) { onOpen_ = std::move(onOpen); }
    // Without a preview callback there is no preview button.
    void setOnPreview(Callback onPreview);
    bool previewable() const { return bool(onPreview_); }
    void setOnHover(HoverCallback onHover) { onHover_ = std::move(onHover); }
    // The context menu; when it gives none, the event goes on to the parent.
    void setOnMenu(MenuSupplier onMenu) { onMenu_ = std::move(onMenu); }

    // The small tile of the blocks strip: smaller text and margins, no length, no hit-time tool tip.
    bool compact() const { return compact_; }
    void setCompact(bool compact);
    // The catalogue id a drag carries; none: the tile is not dragged.
    const std::optional<QString>& dragKind() const { return dragKind_; }
    void setDragKind(std::optional<QString> dragKind) { dragKind_ = std::move(dragKind); }
    // The bars, each 0…1; empty: the bars come from the sound's loudness curve. Replacing them rebuilds
    // the picture.
    const std::vector<float>& peaks() const { return peaks_; }
    void setPeaks(std::vector<float> peaks);
    bool previewing() const { return previewing_; }
    void setPreviewing(bool previewing);
    // An instrument id whose drawing replaces the bars.
    const std::optional<QString>& instrumentArt() const { return instrumentArt_; }
    void setInstrumentArt(std::optional<QString> instrumentArt);
    // Set by the owner for a tile out of sight: its texts are dropped until it is laid out on screen.
    bool released() const { return released_; }
    void setReleased(bool released);

    bool pressed() const { return pressed_; }
    bool dragged() const { return dragged_; }

    // The loudest peak's place in the list, none with fewer than 2 peaks.
    std::optional<double> hitFraction() const;
    // The tool tip with the hit time (not for compact tiles, nor without a hit); owners call it after
    // setting peaks.
    void refreshToolTip();

    void setDragStarter(StudioDragStarter starter) { dragStarter_ = std::move(starter); }

    // The update step of painting: brings the cached picture and texts up to date for the present size,
    // pixel ratio and appearance, rebuilding only what changed. Paint calls it first.
    void updateLook();
    void updateLook(double pixelRatio);
    // How often the picture (bars path or art image) was built, and whether the texts are kept now.
    std::uint64_t pictureBuilds() const { return pictureBuilds_; }
    bool hasTextCache() const { return texts_.has_value(); }

    void performPress() override;
    // "Playing" while the tile previews.
    QString accessibleValueText() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct PictureKey {
        QRectF inner;
        std::size_t peakCount = 0;
        QString instrument;
        double pixelRatio = 1;
        bool dark = false;
        bool contrast = false;
        bool operator==(const PictureKey&) const = default;
    };
    struct Texts {
        QStaticText name;
        QStaticText length;
        double nameX = 6;
        double lengthX = 0;
        double top = 0;       // of the name line
        double lengthTop = 0; // of the length text: the baselines meet
    };

    void playFeel();
    void startDrag(QPoint at);
    void restoreIfShown();
    void dropTexts();
    const StudioTileGeometry& tileGeometry();

    StudioSound sound_;
    QString title_;
    Callback onOpen_;
    Callback onPreview_;
    HoverCallback onHover_;
    bool compact_ = false;
    std::optional<QString> dragKind_;
    MenuSupplier onMenu_;
    bool dragged_ = false;
    std::vector<float> peaks_;
    bool previewing_ = false;
    std::optional<QString> instrumentArt_;
    bool pressed_ = false;
    bool released_ = false;

    std::optional<StudioTileGeometry> geometry_; // for `geometrySize_` and the present form
    QSize geometrySize_;
    std::optional<PictureKey> barsKey_;
    QPainterPath barsPath_;
    double barsLineWidth_ = 1;
    QImage pictureImage_; // the bars or the art over the whole well, at the key's pixel ratio
    std::uint64_t pictureBuilds_ = 0;
    std::optional<Texts> texts_;

    std::unique_ptr<QMenu> menu_;
    StudioDragStarter dragStarter_;
};

} // namespace zav
