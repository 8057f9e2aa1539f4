/*
 * Holds a clickable heading that shows an open or closed state, and a background panel for a
 * section. A click only runs the handler through performPress(); the chevron turns when the owner
 * answers with setOpen(), which also announces the change to assistive technology. The two widgets
 * do not refer to each other, so the owner keeps them in step.
 */
#include "studio/views/NativeStudioDisclosure.h"

#include "design/NativePalette.h"
#include "platform/StoredCallback.h"
#include "studio/views/StudioAccessible.h"
#include "studio/views/StudioControlDrawing.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <utility>

namespace zav {

NativeStudioDisclosure::NativeStudioDisclosure(const QString& title, bool isOpen, QWidget* parent)
    : NativeStudioKeyControl(QAccessible::Button, parent)
    , title_(title)
    , isOpen_(isOpen) {
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QFont NativeStudioDisclosure::titleFont() const {
    return headingFont_.value_or(studioFont(11, QFont::DemiBold));
}

void NativeStudioDisclosure::setOpen(bool isOpen) {
    // An unchanged state returns early, so the owner can set it repeatedly without false
    // announcements.
    if (isOpen_ == isOpen) {
        return;
    }
    // Stored before the announcement, so anyone who asks back through accessibleExpanded() gets
    // the new state.
    isOpen_ = isOpen;
    update();
    announceExpandedChange(this);
}

void NativeStudioDisclosure::setHeadingFont(std::optional<QFont> font) {
    headingFont_ = std::move(font);
    // The title's width depends on the font, so the layout has to ask for sizeHint() again.
    updateGeometry();
    update();
}

void NativeStudioDisclosure::performPress() {
    callStored(handler_);
}

QSize NativeStudioDisclosure::sizeHint() const {
    // 16 is where the title starts in paintEvent(): the 10-point chevron box and 6 points of
    // space.
    return {int(std::ceil(studioTextWidth(titleFont(), title_))) + 16, 22};
}

void NativeStudioDisclosure::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        performPress();
    }
}

void NativeStudioDisclosure::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = NativePalette::currentAppearance();
    const QColor primary = NativePalette::textPrimary().resolve(appearance);
    const QColor ink = hovering() ? primary : NativePalette::textSecondary().resolve(appearance);
    const double middle = height() / 2.0;
    const QRectF r(0, middle - 5, 10, 10);
    QPainterPath arrow;
    // At height 22 the box runs from y 6 to 16 with its centre at (5, 11). Open, the stroke goes
    // (1.5, 9), (5, 13.5), (8.5, 9); closed, it goes (3, 7.5), (7.5, 11), (3, 14.5).
    if (isOpen_) {
        arrow.moveTo(r.left() + 1.5, r.center().y() - 2);
        arrow.lineTo(r.center().x(), r.center().y() + 2.5);
        arrow.lineTo(r.right() - 1.5, r.center().y() - 2);
    } else {
        arrow.moveTo(r.center().x() - 2, r.top() + 1.5);
        arrow.lineTo(r.center().x() + 2.5, r.center().y());
        arrow.lineTo(r.center().x() - 2, r.bottom() - 1.5);
    }
    painter.strokePath(arrow, QPen(ink, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QFont font = titleFont();
    // With a heading font set the title stays in the primary colour, and hovering shows in the
    // chevron alone.
    drawStudioText(painter, title_, font, headingFont_ ? primary : ink, 16, textTopForMiddle(font, middle),
                   std::max(1.0, width() - 16.0));
    drawFocusRing(painter);
}

NativeStudioSectionPanel::NativeStudioSectionPanel(const QColor& colour, bool tray, QWidget* parent)
    : QWidget(parent)
    , colour_(colour)
    , tray_(tray) {}

void NativeStudioSectionPanel::setTray(bool tray) {
    tray_ = tray;
    update();
}

void NativeStudioSectionPanel::paintEvent(QPaintEvent*) {
    // Returning before a painter is made leaves the panel see-through, while its children still
    // show.
    if (!tray_) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 24, 24);
    painter.fillPath(shape, withAlpha(NativePalette::controlFill().resolve(), 0.7));
}

} // namespace zav
