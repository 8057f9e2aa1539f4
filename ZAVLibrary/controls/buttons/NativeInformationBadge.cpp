/*
 * Shows a short caption through a child label and works out from font metrics where its line must
 * sit. The free functions hold the measures; the badge turns them into a size hint for layouts and
 * into a label frame that follows its current size. Text changes and resizes both end in
 * layoutLabel, which hands the label a fractional frame. Measuring and drawing use the label's one
 * font, so hint and painted text agree.
 */
#include "controls/buttons/NativeInformationBadge.h"

#include "design/NativePalette.h"
#include "design/ShapeGeometry.h"
#include "design/TypeScale.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace zav {

// The badge's one line of text: drawn at a fractional frame inside the whole pixels it covers, centred,
// cut at the tail. Not an element of its own for assistive technology.
class NativeBadgeText final : public QWidget {
public:
    explicit NativeBadgeText(QWidget* parent)
        : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFont(fontForTextStyle(TextStyle::caption1));
    }

    const QString& text() const { return text_; }
    void setText(const QString& text) {
        text_ = text;
        update();
    }

    QRectF frame() const { return frame_; }
    void setFrame(const QRectF& frame) {
        frame_ = frame;
        // A QRect made from two points includes both corners, hence the minus 1 at the right and
        // bottom. A frame from 6.5 to 22.5 covers rows 6 to 22, so the widget does not clip it.
        const QRect covered(QPoint(int(std::floor(frame.left())), int(std::floor(frame.top()))),
                            QPoint(int(std::ceil(frame.right())) - 1, int(std::ceil(frame.bottom())) - 1));
        setGeometry(covered);
        update();
    }

    QString displayed() const {
        return QFontMetricsF(font()).elidedText(text_, Qt::ElideRight, frame_.width());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(NativePalette::textSecondary().resolve());
        // The frame is in the badge's coordinates; the shift brings it into the label's own and
        // keeps the fraction: a top of 6.5 in a label placed at 6 is drawn at 0.5.
        const QRectF inside = frame_.translated(-QPointF(geometry().topLeft()));
        painter.drawText(inside, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, displayed());
    }

private:
    QString text_;
    QRectF frame_;
};

namespace {

// A badge for assistive technology: one static text, nothing inside.
class BadgeAccessible final : public QAccessibleWidget {
public:
    explicit BadgeAccessible(NativeInformationBadge& badge)
        : QAccessibleWidget(&badge, QAccessible::StaticText) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name)
            return static_cast<NativeInformationBadge*>(widget())->text();
        return QAccessibleWidget::text(kind);
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
};

QAccessibleInterface* badgeAccessibleFactory(const QString& className, QObject* object) {
    // Null leaves the object to other factories. The string must follow the class and its
    // namespace if either is renamed.
    if (className != QLatin1String("zav::NativeInformationBadge"))
        return nullptr;
    auto* badge = qobject_cast<NativeInformationBadge*>(object);
    return badge != nullptr ? new BadgeAccessible(*badge) : nullptr;
}

qreal badgeHeight(bool compact) {
    return compact ? 24 : 28;
}

qreal roundedToHalf(qreal value) {
    return std::round(value * 2) / 2;
}

DynamicColour tintedFill() {
    // The alpha is applied inside the function, so the fill is worked out for the appearance asked
    // for and not fixed when the badge is made.
    return DynamicColour([](const Appearance& appearance) {
        return withAlpha(NativePalette::controlFill().resolve(appearance), 0.45);
    });
}

} // namespace

qreal badgeHorizontalInset(const QFont& font, bool compact) {
    return (badgeHeight(compact) - QFontMetricsF(font).capHeight()) / 2;
}

QSizeF badgeIntrinsicSize(qreal textWidth, const QFont& font, bool compact) {
    // With a cap height of 8 and a text 40.2 wide, the compact size is 41 + 2 × 8 = 57 by 24, the
    // regular one 41 + 2 × 10 = 61 by 28.
    return {std::ceil(textWidth) + 2 * badgeHorizontalInset(font, compact), badgeHeight(compact)};
}

qreal badgeTextTop(const QFont& font, qreal height) {
    const QFontMetricsF metrics(font);
    const qreal lineHeight = std::ceil(metrics.height());
    const qreal top = (height - lineHeight) / 2;
    // Move the line so that its cap line lies where centred capitals begin.
    const std::optional<qreal> capTop = capTopOffset(top, metrics.ascent(), font);
    if (!capTop)
        return top;
    const qreal target = (height - metrics.capHeight()) / 2;
    return roundedToHalf(top + (target - *capTop));
}

NativeInformationBadge::NativeInformationBadge(const QString& text, bool tinted, QWidget* parent)
    : NativeSurface(PaletteRole::fixed, tinted ? tintedFill() : NativePalette::clear(), tinted ? 8 : 0, false,
                    false, parent)
    , label_(new NativeBadgeText(this))
    , tinted_(tinted) {
    static const bool accessibleFormInstalled = [] {
        QAccessible::installFactory(&badgeAccessibleFactory);
        return true;
    }();
    (void)accessibleFormInstalled;
    label_->setText(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    layoutLabel();
}

NativeInformationBadge::~NativeInformationBadge() = default;

QString NativeInformationBadge::text() const {
    return label_->text();
}

void NativeInformationBadge::setText(const QString& text) {
    label_->setText(text);
    updateGeometry();
    layoutLabel();
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void NativeInformationBadge::setCompact(bool on) {
    // The label's top depends on the badge's height, so it moves in resizeEvent once a layout
    // applies the new hint, not here.
    compact_ = on;
    updateGeometry();
}

const QFont& NativeInformationBadge::textFont() const {
    return label_->font();
}

qreal NativeInformationBadge::measuredTextWidth() const {
    return std::ceil(QFontMetricsF(textFont()).horizontalAdvance(text()));
}

QSize NativeInformationBadge::sizeHint() const {
    const QSizeF size = intrinsicSize();
    return {static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))};
}

QRectF NativeInformationBadge::labelFrame() const {
    const qreal lineHeight = std::ceil(QFontMetricsF(textFont()).height());
    // The frame takes the full width without the side insets; those come from the size hint and
    // the centring. A badge forced narrower thus gives up its margins first, and the text is cut
    // only when the width falls below its own.
    return {0, badgeTextTop(textFont(), height()), qreal(width()), lineHeight};
}

QString NativeInformationBadge::displayedText() const {
    return QFontMetricsF(textFont()).elidedText(text(), Qt::ElideRight, width());
}

void NativeInformationBadge::resizeEvent(QResizeEvent* event) {
    NativeSurface::resizeEvent(event);
    layoutLabel();
}

void NativeInformationBadge::layoutLabel() {
    label_->setFrame(labelFrame());
}

} // namespace zav
