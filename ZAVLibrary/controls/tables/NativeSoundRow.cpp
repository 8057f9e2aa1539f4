/*
 * Keeps the selection and hover state of one row and paints its background, selection and hover
 * beneath the cells. State setters go through `updateHover`, which either jumps to the new hover
 * strength or fades to it, asking for repaints through the stored callback; `paint` only reads the
 * result. Tile cards are drawn from a small picture cache shared by all rows. The rectangle
 * helpers at the end hold the measures that painting and highlight shapes have in common.
 */
#include "controls/tables/NativeSoundRow.h"

#include "controls/motion/NativeMotionPolicy.h"
#include "design/NativePalette.h"
#include "design/ShapeGeometry.h"
#include "platform/StoredCallback.h"

#include <QImage>
#include <QPainter>
#include <QVariantAnimation>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <vector>

namespace zav {

NativeSoundRow::NativeSoundRow(QWidget& view, Style style, std::function<void()> repaint)
    : view_(&view)
    , style_(style)
    , repaint_(std::move(repaint)) {}

// The animation's lambda holds `this`, so its signals are cut before it is stopped and nothing can
// reach a row being destroyed.
NativeSoundRow::~NativeSoundRow() {
    if (hoverAnimation_) {
        hoverAnimation_->disconnect();
        hoverAnimation_->stop();
    }
}

void NativeSoundRow::setStyle(const Style& style) {
    if (style_ == style) {
        return;
    }
    style_ = style;
    updateHover();
}

void NativeSoundRow::setSelected(bool selected) {
    if (selected_ == selected) {
        return;
    }
    selected_ = selected;
    updateHover();
    // `updateHover` returns early for a group row, so this is the only repaint request there.
    callStored(repaint_);
}

void NativeSoundRow::setHovered(bool hovered) {
    if (hovered_ == hovered) {
        return;
    }
    hovered_ = hovered;
    updateHover();
}

bool NativeSoundRow::hasHoverAnimation() const {
    return hoverAnimation_ && hoverAnimation_->state() == QAbstractAnimation::Running;
}

double NativeSoundRow::hoverAnimationDuration() const {
    return hasHoverAnimation() ? hoverAnimation_->duration() / 1000.0 : 0;
}

// `hoverModel_` is the end value and `hoverPresented_` the strength painted now. A fade starts
// from the presented value, so a pointer leaving at 0.4 fades from 0.4 to 0 without a jump.
// Selecting a hovered row makes the target 0, and deselecting it while still hovered brings the
// hover back.
void NativeSoundRow::updateHover() {
    if (style_.group) {
        return; // group rows never show hover
    }
    const double target = hovered_ && !selected_ ? 1 : 0;
    const NativeMotionPolicy policy = NativeMotionPolicy::resolve(view_.data(), NativeMotionKind::feedback);
    const double from = hoverPresented_;
    hoverModel_ = target;
    if (hoverAnimation_) {
        hoverAnimation_->stop();
    }
    if (policy.mode == NativeMotionPolicy::Mode::immediate || from == target) {
        hoverPresented_ = target;
    } else {
        // Made on the first fade and reused, so the signal is connected only once.
        if (!hoverAnimation_) {
            hoverAnimation_ = std::make_unique<QVariantAnimation>();
            QObject::connect(hoverAnimation_.get(), &QVariantAnimation::valueChanged,
                             [this](const QVariant& value) {
                                 hoverPresented_ = value.toDouble();
                                 callStored(repaint_);
                             });
        }
        hoverAnimation_->setStartValue(from);
        hoverAnimation_->setEndValue(target);
        // Seconds become whole milliseconds, rounded to the nearest: 0.15 gives 150.
        hoverAnimation_->setDuration(int(policy.duration * 1000 + 0.5));
        hoverAnimation_->setEasingCurve(motionCurve(policy.exiting));
        hoverAnimation_->start();
    }
    callStored(repaint_);
}

namespace {

void drawHairline(QPainter& painter, const QRectF& bounds, const Appearance& appearance) {
    painter.fillRect(rowHairlineRect(bounds), withAlpha(NativePalette::separator().resolve(appearance), 0.8));
}

void fillAndStroke(QPainter& painter, const QPainterPath& path, const QColor& fill, const QColor& stroke) {
    painter.fillPath(path, fill);
    painter.strokePath(path, QPen(stroke, 1));
}

// A tile card drawn once for its size, colours and place on the pixel grid. A board shows dozens of
// cards of one size, and filling and stroking each one's antialiased outline was most of its frame.
struct TilePicture {
    QSizeF size;
    QPointF offset; // where the bounds' top-left corner falls inside its device pixel
    QRgb fill = 0;
    QRgb stroke = 0;
    QImage image;
};

// Finds or draws the card for exactly this size, offset and colour pair. The returned reference
// points into the static vector, which the next call may reorder or shrink, so use it before
// calling again. The cache has no lock and relies on painting from one thread. A change of
// appearance needs no flush, since other colours make another entry.
const QImage& tilePicture(const QSizeF& size, const QPointF& offset, const QColor& fill,
                          const QColor& stroke) {
    static std::vector<TilePicture> pictures; // the most recently used last
    constexpr std::size_t kKept = 8;
    const QRgb fillRgba = fill.rgba();
    const QRgb strokeRgba = stroke.rgba();
    for (auto picture = pictures.begin(); picture != pictures.end(); ++picture) {
        if (picture->size == size && picture->offset == offset && picture->fill == fillRgba &&
            picture->stroke == strokeRgba) {
            // Moves the hit to the back, which keeps the front as the least recently used entry,
            // the one dropped when the cache is full.
            std::rotate(picture, picture + 1, pictures.end());
            return pictures.back().image;
        }
    }
    if (pictures.size() >= kKept) {
        pictures.erase(pictures.begin());
    }
    // The outline's stroke reaches half a pixel past the card, which lies half a pixel inside the bounds.
    QImage image(int(std::ceil(offset.x() + size.width())) + 1,
                 int(std::ceil(offset.y() + size.height())) + 1, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        fillAndStroke(painter, continuousCornerPath(tileCardRect(QRectF(offset, size)), 22), fill, stroke);
    }
    pictures.push_back({size, offset, fillRgba, strokeRgba, std::move(image)});
    return pictures.back().image;
}

// The tile card of `bounds`: its picture when the painter only moves by device pixels, else drawn.
void paintTileCard(QPainter& painter, const QRectF& bounds, const QColor& fill, const QColor& stroke) {
    const QTransform device = painter.deviceTransform();
    // Under a scale or rotation a cached picture would be resampled, so the card is drawn
    // directly. Empty bounds take the same path, as do very large ones: a picture of 4096 by 4096
    // already needs about 64 MB.
    if (device.type() > QTransform::TxTranslate || bounds.width() <= 0 || bounds.height() <= 0 ||
        bounds.width() > 4096 || bounds.height() > 4096) {
        fillAndStroke(painter, continuousCornerPath(tileCardRect(bounds), 22), fill, stroke);
        return;
    }
    // A corner at 10.25 gives pixel 10 and offset 0.25. Drawing the picture back by that offset
    // lands it on a whole device pixel, with the fraction already in its antialiasing. `floor`
    // keeps the offset from 0 up to 1 for negative corners too.
    const QPointF corner = device.map(bounds.topLeft());
    const QPointF pixel(std::floor(corner.x()), std::floor(corner.y()));
    const QPointF offset = corner - pixel;
    const QImage& picture = tilePicture(bounds.size(), offset, fill, stroke);
    painter.drawImage(bounds.topLeft() - offset, picture);
}

} // namespace

void NativeSoundRow::paint(QPainter& painter, const QRectF& bounds) const {
    if (style_.group) {
        return;
    }
    const Appearance appearance = NativePalette::currentAppearance();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Background: the tile card comes before the sidebar's nothing.
    if (style_.tile) {
        paintTileCard(painter, bounds, NativePalette::surfaceFill().resolve(appearance),
                      NativePalette::separator().resolve(appearance));
    } else if (!style_.sidebar && !style_.noRule) {
        drawHairline(painter, bounds, appearance);
    }
    // Selection: the sidebar's accent pill comes before the tile card.
    if (selected_) {
        if (style_.sidebar) {
            painter.fillPath(continuousCornerPath(bounds.adjusted(1, 1, -1, -1), 10),
                             NativePalette::accent().resolve(appearance));
        } else if (style_.tile) {
            // Painted over the surface card drawn above, so a selected tile uses two cache
            // entries.
            paintTileCard(painter, bounds, NativePalette::selectionFill().resolve(appearance),
                          NativePalette::borderEmphasis().resolve(appearance));
        } else {
            painter.fillRect(bounds, NativePalette::selectionFill().resolve(appearance));
            painter.fillPath(continuousCornerPath(selectionBarRect(bounds), 1.5),
                             NativePalette::primaryFill().resolve(appearance));
            // The selection fill has just covered the first hairline, so it is drawn again on top.
            if (!style_.noRule) {
                drawHairline(painter, bounds, appearance);
            }
        }
    }
    // Tests the presented strength, not `hovered_`, so a fade-out stays visible after the pointer
    // has left or the row was selected.
    if (hoverPresented_ > 0) {
        const DynamicColour& fill =
            style_.sidebar ? NativePalette::sidebarHoverFill() : NativePalette::rowHoverFill();
        // Multiplies the painter's own opacity instead of replacing it, and `restore` below undoes
        // it.
        painter.setOpacity(painter.opacity() * std::clamp(hoverPresented_, 0.0, 1.0));
        painter.fillPath(rowHighlightPath(style_, bounds), fill.resolve(appearance));
    }
    painter.restore();
}

QRectF rowHighlightRect(const NativeSoundRow::Style& style, const QRectF& bounds) {
    if (style.sidebar) {
        return bounds.adjusted(1, 1, -1, -1);
    }
    if (style.tile) {
        return tileCardRect(bounds);
    }
    return bounds;
}

// The 10 and 22 must match the radii `paint` uses for the pill and the card, or the hover would
// not cover their shape.
double rowHighlightRadius(const NativeSoundRow::Style& style) {
    return style.sidebar ? 10 : style.tile ? 22 : 0;
}

QPainterPath rowHighlightPath(const NativeSoundRow::Style& style, const QRectF& bounds) {
    const double radius = rowHighlightRadius(style);
    const QRectF rect = rowHighlightRect(style, bounds);
    if (radius == 0) {
        QPainterPath path;
        path.addRect(rect);
        return path;
    }
    return continuousCornerPath(rect, radius);
}

// With whole-number bounds 200 wide, the sides lie at 0.5 and 199.5, so a stroke of 1 fills whole
// pixel columns. The 6 above and below leave 12 between the cards of adjoining rows.
QRectF tileCardRect(const QRectF& bounds) {
    return bounds.adjusted(0.5, 6, -0.5, -6);
}

// A row 32 high gets a bar of 20; at 12 or less the height is 0, never negative.
QRectF selectionBarRect(const QRectF& bounds) {
    return {bounds.x(), bounds.y() + 6, 3, std::max(bounds.height() - 12, 0.0)};
}

QRectF rowHairlineRect(const QRectF& bounds) {
    return {bounds.x(), bounds.bottom() - 1, bounds.width(), 1};
}

// For bounds 200 wide the frame spans 178 to 192. A sidebar cell of that width with
// `reservesTrailing` ends its texts at 165, clear of it.
QRectF sidebarDisclosureFrame(const QRectF& bounds) {
    return {bounds.right() - 22, bounds.center().y() - 7, 14, 14};
}

// Walks the smaller side and looks up in the other, so 2 ids against 5000 rows cost 2 lookups. Ids
// without a row are skipped, and the set returns the rows in ascending order without duplicates.
std::set<int> rowIndexesForIDs(const std::unordered_set<QString>& ids,
                               const std::unordered_map<QString, int>& rowByID) {
    std::set<int> rows;
    if (ids.size() < rowByID.size()) {
        for (const QString& id : ids) {
            if (const auto found = rowByID.find(id); found != rowByID.end()) {
                rows.insert(found->second);
            }
        }
    } else {
        for (const auto& [id, row] : rowByID) {
            if (ids.contains(id)) {
                rows.insert(row);
            }
        }
    }
    return rows;
}

} // namespace zav
