#include "design/NativeSurface.h"

#include "design/KeptOutline.h"
#include "design/NativeAccessibleMaterial.h"
#include "design/NativePalette.h"
#include "design/ShapeGeometry.h"
#include "design/SurfaceShadowEffect.h"
#include "design/TypeScale.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QBoxLayout>
#include <QEvent>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QResizeEvent>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace zav {

namespace {

constexpr qreal maximumGap = 32;
// Surfaces at least this wide and high keep their outline's edges as pictures (a page's card, not the
// cards and controls on it).
constexpr qreal kKeptOutlineSide = 360;
constexpr int deepestLevel = 5;

// Surfaces up to this many pixels are drawn from kept pictures of their shape.
constexpr qreal kSurfacePictureArea = 256 * 256;

// What a surface's picture shows: its size, where its corner falls inside its device pixel, its corners
// and colours.
struct SurfacePictureKey {
    QSizeF size;
    QPointF offset;
    qreal radius = 0;
    int corners = 0;
    QRgb fill = 0;
    QRgb edge = 0;
    qreal border = 0;
    friend bool operator==(const SurfacePictureKey&, const SurfacePictureKey&) = default;
};

// The picture of a surface's fill and border, drawn once and kept with the few last used: a board shows
// dozens of cards with a rounded well of one size, and filling each antialiased outline on every frame
// cost more than the rest of the card.
const QImage& surfacePicture(const SurfacePictureKey& key) {
    static std::vector<std::pair<SurfacePictureKey, QImage>> pictures; // the most recently used last
    constexpr std::size_t kKept = 16;
    for (auto picture = pictures.begin(); picture != pictures.end(); ++picture) {
        if (picture->first == key) {
            std::rotate(picture, picture + 1, pictures.end());
            return pictures.back().second;
        }
    }
    if (pictures.size() >= kKept) {
        pictures.erase(pictures.begin());
    }
    QImage image(int(std::ceil(key.offset.x() + key.size.width())),
                 int(std::ceil(key.offset.y() + key.size.height())), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        KeptOutline::paintDirectly(
            painter, {surfaceOutline(QRectF(key.offset, key.size), key.radius, key.corners),
                      QColor::fromRgba(key.fill), QColor::fromRgba(key.edge), key.border, true, key.radius});
    }
    pictures.emplace_back(key, std::move(image));
    return pictures.back().second;
}

// The one-line text of a badge: as wide as its text; squeezed, it truncates at the tail but keeps its
// first three characters, so a short count or word never turns into a lone ellipsis.
class BadgeLabel final : public QLabel {
public:
    explicit BadgeLabel(QWidget* parent)
        : QLabel(parent) {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override {
        const QFontMetricsF metrics(font());
        return {int(std::ceil(metrics.horizontalAdvance(text()))), int(std::ceil(metrics.height()))};
    }

    QSize minimumSizeHint() const override {
        const QFontMetricsF metrics(font());
        const qreal kept = metrics.horizontalAdvance(text().left(3) + QChar(0x2026));
        return {std::min(sizeHint().width(), int(std::ceil(kept))), sizeHint().height()};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(NativePalette::textSecondary().resolve(NativePalette::currentAppearance()));
        const QString shown = QFontMetricsF(font()).elidedText(text(), Qt::ElideRight, width());
        painter.drawText(QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    }
};

void collectCandidates(const QWidget& surface, const QWidget& parent, int depth,
                       std::vector<ConcentricCandidate>& found) {
    if (depth > deepestLevel)
        return;
    for (QObject* object : parent.children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (child == nullptr || child->isWindow() || child->isHidden() ||
            qobject_cast<QAbstractScrollArea*>(child))
            continue;
        std::optional<qreal> radius;
        if (const auto* rounded = dynamic_cast<const RoundedElement*>(child))
            radius = rounded->roundedElementRadius();
        if (radius && child->width() >= 4) {
            const QPoint topLeft = child->mapTo(&surface, QPoint(0, 0));
            found.push_back({QRectF(topLeft, QSizeF(child->size())), *radius});
            continue;
        }
        collectCandidates(surface, *child, depth + 1, found);
    }
}

// What assistive technology sees of a surface: while an overlay is set, the overlay first and then the
// visible dropdown surfaces inside; otherwise the plain widget's children.
class SurfaceAccessible final : public QAccessibleWidget {
public:
    explicit SurfaceAccessible(NativeSurface& surface)
        : QAccessibleWidget(&surface, QAccessible::Client) {}

    int childCount() const override {
        if (surface().accessibilityOverlay() == nullptr)
            return QAccessibleWidget::childCount();
        return static_cast<int>(surface().accessibilityOverlayChildren().size());
    }

    QAccessibleInterface* child(int index) const override {
        if (surface().accessibilityOverlay() == nullptr)
            return QAccessibleWidget::child(index);
        const std::vector<QWidget*> children = surface().accessibilityOverlayChildren();
        if (index < 0 || index >= static_cast<int>(children.size()))
            return nullptr;
        return QAccessible::queryAccessibleInterface(children[static_cast<std::size_t>(index)]);
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        if (surface().accessibilityOverlay() == nullptr)
            return QAccessibleWidget::indexOfChild(child);
        if (child == nullptr)
            return -1;
        const std::vector<QWidget*> children = surface().accessibilityOverlayChildren();
        for (std::size_t index = 0; index < children.size(); ++index) {
            if (children[index] == child->object())
                return static_cast<int>(index);
        }
        return -1;
    }

private:
    NativeSurface& surface() const { return *static_cast<NativeSurface*>(widget()); }
};

// Subclasses that bring an accessible form of their own are asked first, since Qt walks from the most
// derived class up.
QAccessibleInterface* surfaceAccessibleFactory(const QString& className, QObject* object) {
    if (className != QLatin1String("zav::NativeSurface"))
        return nullptr;
    auto* surface = qobject_cast<NativeSurface*>(object);
    return surface != nullptr ? new SurfaceAccessible(*surface) : nullptr;
}

// The rectangle a surface's outline is drawn in now: its bounds, or the presented size from the top-left
// corner while a layout morph changes the drawn size.
QRectF drawnRect(const QWidget& surface) {
    QRectF drawn(surface.rect());
    const QVariant presented = surface.property(kSurfacePresentedSizeProperty);
    if (presented.isValid())
        drawn.setSize(presented.toSizeF().boundedTo(drawn.size()));
    return drawn;
}

} // namespace

qreal surfaceBorderWidth(bool hasBorder, bool castsShadow) {
    if (!hasBorder)
        return 0;
    return castsShadow ? 0.5 : 1;
}

SurfaceShadow surfaceShadow(bool castsShadow) {
    SurfaceShadow shadow;
    shadow.opacity = castsShadow ? 0.07 : 0;
    return shadow;
}

QPainterPath surfaceOutline(const QRectF& rect, qreal radius, int corners) {
    if (corners == allSurfaceCorners || radius <= 0)
        return continuousCornerPath(rect, radius);
    // Round the whole rectangle, then square off the corners that stay sharp.
    QPainterPath path = continuousCornerPath(rect, radius);
    const qreal reach = std::min(radius * 1.5, std::min(rect.width(), rect.height()) / 2);
    const auto square = [&](SurfaceCorner corner, QPointF origin) {
        if ((corners & static_cast<int>(corner)) == 0) {
            QPainterPath block;
            block.addRect(QRectF(origin, QSizeF(reach, reach)));
            path = path.united(block);
        }
    };
    square(SurfaceCorner::topLeft, rect.topLeft());
    square(SurfaceCorner::topRight, QPointF(rect.right() - reach, rect.top()));
    square(SurfaceCorner::bottomLeft, QPointF(rect.left(), rect.bottom() - reach));
    square(SurfaceCorner::bottomRight, QPointF(rect.right() - reach, rect.bottom() - reach));
    return path.simplified();
}

std::optional<qreal> concentricRadius(qreal surfaceWidth, const std::vector<ConcentricCandidate>& elements) {
    std::optional<qreal> best;
    qreal bestSum = std::numeric_limits<qreal>::infinity();
    for (const ConcentricCandidate& element : elements) {
        if (element.frame.width() < 4)
            continue;
        const qreal top = element.frame.top();
        const qreal side = std::min(element.frame.left(), surfaceWidth - element.frame.right());
        if (top < 0 || top > maximumGap || side < 0 || side > maximumGap)
            continue;
        if (top + side < bestSum) {
            bestSum = top + side;
            best = roundToHalf(element.radius + std::min(top, side));
        }
    }
    return best;
}

std::vector<ConcentricCandidate> concentricCandidates(const QWidget& surface) {
    std::vector<ConcentricCandidate> found;
    collectCandidates(surface, surface, 0, found);
    return found;
}

NativeSurface::NativeSurface(PaletteRole role, DynamicColour fill, qreal radius, bool castsShadow,
                             bool concentric, QWidget* parent)
    : QWidget(parent)
    , role_(role)
    , fill_(std::move(fill))
    , radius_(radius)
    , castsShadow_(castsShadow)
    , concentric_(concentric) {
    static const bool accessibleFormInstalled = [] {
        QAccessible::installFactory(&surfaceAccessibleFactory);
        return true;
    }();
    (void)accessibleFormInstalled;
    setAttribute(Qt::WA_NoSystemBackground);
    applyPaletteRole();
}

void NativeSurface::applyPaletteRole() {
    if (role_ == PaletteRole::toolbar)
        fill_ = NativePalette::toolbarFill();
    else if (role_ == PaletteRole::prompt)
        fill_ = NativePalette::surfaceFill();
    const SurfaceShadow shadow = surfaceShadow(castsShadow_);
    if (castsShadow_) {
        auto* effect = qobject_cast<SurfaceShadowEffect*>(graphicsEffect());
        if (effect == nullptr) {
            effect = new SurfaceShadowEffect(*this, [this] {
                return SurfaceShadowEffect::Caster{drawnOutline(),
                                                   fill_.resolve(NativePalette::currentAppearance())};
            }); // owned by the widget once set
            setGraphicsEffect(effect);
        }
        effect->setBlurRadius(shadow.blurRadius);
        effect->setOffset(0, shadow.offsetY);
        effect->setColor(withAlpha(NativePalette::shadow().resolve(), shadow.opacity));
    } else if (graphicsEffect() != nullptr) {
        setGraphicsEffect(nullptr);
    }
    update();
}

QPainterPath NativeSurface::outline() const {
    return surfaceOutline(QRectF(rect()), radius_, roundedCorners_.value_or(allSurfaceCorners));
}

QPainterPath NativeSurface::drawnOutline() const {
    return surfaceOutline(drawnRect(*this), radius_, roundedCorners_.value_or(allSurfaceCorners));
}

std::vector<QWidget*> NativeSurface::accessibilityOverlayChildren() const {
    std::vector<QWidget*> children;
    QWidget* overlay = overlay_.data();
    if (overlay == nullptr)
        return children;
    children.push_back(overlay);
    for (QObject* object : this->children()) {
        auto* surface = qobject_cast<NativeSurface*>(object);
        if (surface != nullptr && surface != overlay && !surface->isHidden() && surface->isDropdownSurface())
            children.push_back(surface);
    }
    return children;
}

bool NativeSurface::isWindowContent() const {
    if (isWindow())
        return true;
    const auto* main = qobject_cast<const QMainWindow*>(parentWidget());
    return main != nullptr && main->centralWidget() == this;
}

bool NativeSurface::slideWindowMaterialUnder() {
    // (A file dialog never has a surface as its content, so it never gets a material.)
    if (!isWindowContent() || hasWindowMaterial(*this))
        return false;
    std::unique_ptr<NativeAccessibleMaterial> material = makeWindowMaterial();
    material->setParent(this);
    material->setGeometry(rect());
    material->lower();
    material->show();
    material_ = material.release(); // owned by the surface
    return true;
}

bool NativeSurface::updateConcentricRadius() {
    if (!concentric_)
        return false;
    const std::optional<qreal> found = concentricRadius(width(), concentricCandidates(*this));
    if (!found || std::abs(*found - radius_) < 0.25)
        return false;
    radius_ = *found;
    update();
    return true;
}

std::optional<qreal> NativeSurface::roundedElementRadius() const {
    if (radius_ > 0 && roundedCorners_.value_or(allSurfaceCorners) == allSurfaceCorners)
        return radius_;
    return std::nullopt;
}

void NativeSurface::paintEvent(QPaintEvent*) {
    if (castsShadow_ && graphicsEffect() == nullptr) {
        // An animation that drew the surface through an effect of its own has ended and taken the
        // shadow with it: put the shadow back (not while painting).
        QTimer::singleShot(0, this, [this] {
            if (castsShadow_ && graphicsEffect() == nullptr)
                applyPaletteRole();
        });
    }
    const Appearance appearance = NativePalette::currentAppearance();
    QPainter painter(this);
    const qreal border = borderWidth();
    if (radius_ <= 0 && border <= 0) {
        // A square surface without a border (a window's veil, a band): its outline is its drawn
        // rectangle, filled as one. On whole pixels this is the antialiased outline's fill exactly,
        // without building a path on every paint of what may be the whole window.
        const QRectF drawn = drawnRect(*this);
        if (drawn == QRectF(drawn.toRect())) {
            painter.fillRect(drawn.toRect(), fill_.resolve(appearance));
            return;
        }
    }
    const QColor fill = fill_.resolve(appearance);
    const QColor edge = border > 0 ? border_->resolve(appearance) : QColor(Qt::transparent);
    const QRectF drawn = drawnRect(*this);
    if (drawn == QRectF(rect()) && drawn.width() * drawn.height() <= kSurfacePictureArea) {
        // A small surface at rest (many cards show a well of one size) is drawn from a kept picture.
        const QTransform device = painter.deviceTransform();
        if (device.type() <= QTransform::TxTranslate) {
            const QPointF corner = device.map(QPointF(0, 0));
            const QPointF offset = corner - QPointF(std::floor(corner.x()), std::floor(corner.y()));
            const int corners = roundedCorners_.value_or(allSurfaceCorners);
            painter.drawImage(-offset, surfacePicture({drawn.size(), offset, radius_, corners, fill.rgba(),
                                                       edge.rgba(), border}));
            return;
        }
    }
    // The border lies inside the outline, as a layer border does.
    const KeptOutline::Look look{drawnOutline(), fill, edge, border, true, radius_};
    // A large surface (a page's card) paints its edges from kept pictures: rasterising its outline
    // three times over every row of its height was most of a page's frame.
    const QRectF bounds = look.outline.controlPointRect();
    if (bounds.width() >= kKeptOutlineSide && bounds.height() >= kKeptOutlineSide) {
        if (!keptOutline_) {
            keptOutline_ = std::make_shared<KeptOutline>();
        }
        if (keptOutline_->paint(painter, look)) {
            return;
        }
    } else {
        keptOutline_.reset();
    }
    KeptOutline::paintDirectly(painter, look);
}

void NativeSurface::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (material_)
        material_->setGeometry(rect());
    updateConcentricRadius();
}

void NativeSurface::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    slideWindowMaterialUnder();
}

bool NativeSurface::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) {
        const bool handled = QWidget::event(event);
        updateConcentricRadius();
        return handled;
    }
    if (event->type() == NativePalette::appearanceChangeEvent()) {
        applyPaletteRole();
        if (isWindowContent())
            NativePalette::paintWindowBackground(*window());
        return true;
    }
    if (event->type() == QEvent::ParentChange) {
        // A main window names its central widget only after taking it in: look once it has.
        QTimer::singleShot(0, this, [this] { slideWindowMaterialUnder(); });
    }
    return QWidget::event(event);
}

qreal cardOpticalTopInset(const QFont& font, qreal padding) {
    const FontLineMetrics metrics = fontLineMetrics(font);
    return roundToHalf(padding - (std::ceil(metrics.ascender) - metrics.capHeight));
}

std::unique_ptr<NativeSurface> makeCard(std::unique_ptr<QWidget> content, std::optional<DynamicColour> fill,
                                        qreal padding) {
    auto card = std::make_unique<NativeSurface>(NativeSurface::PaletteRole::fixed,
                                                fill.value_or(NativePalette::surfaceFill()), 16, true, true);
    card->setRequestedSpotlight(true);
    card->setBorderColour(NativePalette::cardBorder());
    card->applyPaletteRole();

    qreal top = padding;
    if (auto* stack = qobject_cast<QVBoxLayout*>(content->layout()); stack != nullptr && stack->count() > 0) {
        if (auto* label = qobject_cast<QLabel*>(stack->itemAt(0)->widget()))
            top = cardOpticalTopInset(label->font(), padding);
    }
    auto* layout = new QVBoxLayout(card.get()); // owned by the card
    const int side = static_cast<int>(std::lround(padding));
    layout->setContentsMargins(side, static_cast<int>(std::lround(top)), side, side);
    layout->addWidget(content.release());
    return card;
}

std::unique_ptr<NativeSurface> makeBadge(const QString& text, std::optional<DynamicColour> fill) {
    auto badge = std::make_unique<NativeSurface>(
        NativeSurface::PaletteRole::fixed, fill.value_or(NativePalette::controlFill()), 10, false, false);
    auto* label = new BadgeLabel(badge.get()); // owned by the badge
    label->setFont(systemFont(11, QFont::Medium));
    label->setText(text);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, NativePalette::textSecondary().resolve());
    label->setPalette(palette);
    auto* layout = new QHBoxLayout(badge.get()); // owned by the badge
    layout->setContentsMargins(5, 0, 5, 0);
    layout->addWidget(label, 0, Qt::AlignVCenter);
    badge->setFixedHeight(20);
    // As wide as the text and its padding; narrower only when squeezed, never wider.
    badge->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return badge;
}

QLabel* badgeLabel(const NativeSurface& badge) {
    return badge.findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace zav
