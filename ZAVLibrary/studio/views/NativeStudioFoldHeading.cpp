/*
 * Draws a clickable heading and forwards presses to a stored callback without changing its own
 * fold state. A mouse release or a key press handled by the base class reaches performPress(),
 * which runs the callback; the owner then calls setFolded(), which redraws the chevron and
 * announces the new state. Painting works inwards from both ends, with the icon at the left, the
 * chevron at the right and the title and count sharing the space between.
 */
#include "studio/views/NativeStudioFoldHeading.h"

#include "design/NativeIcons.h"
#include "design/NativePalette.h"
#include "platform/StoredCallback.h"
#include "studio/views/StudioAccessible.h"
#include "studio/views/StudioControlDrawing.h"
#include "studio/views/StudioGlyphs.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace zav {

NativeStudioFoldHeading::NativeStudioFoldHeading(const QString& title, const QString& icon, QWidget* parent)
    : NativeStudioKeyControl(QAccessible::Button, parent)
    , title_(title)
    , icon_(icon) {
    setFixedHeight(22);
    setAccessibleName(title);
    setToolTip("Click to hide or show " + title.toLower());
}

void NativeStudioFoldHeading::setCount(int count) {
    count_ = count;
    update();
}

void NativeStudioFoldHeading::setShowsCount(bool showsCount) {
    showsCount_ = showsCount;
    update();
}

void NativeStudioFoldHeading::setFolded(bool folded) {
    // Setting the same state again returns early, so assistive technology hears only real changes.
    if (folded_ == folded) {
        return;
    }
    folded_ = folded;
    update();
    announceExpandedChange(this);
}

void NativeStudioFoldHeading::performPress() {
    callStored(onToggle_);
}

void NativeStudioFoldHeading::mousePressEvent(QMouseEvent* event) {
    // Accepting also keeps the press from travelling on to the parent widget.
    event->accept(); // no tracking: the release decides
}

// Bypasses beginClick() and finishClick(), so clickPressed() stays false here. A drag that ends
// outside the heading does nothing.
void NativeStudioFoldHeading::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        performPress();
    }
}

void NativeStudioFoldHeading::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = NativePalette::currentAppearance();
    const QColor secondary = NativePalette::textSecondary().resolve(appearance);
    const QColor ink = hovering() ? NativePalette::textPrimary().resolve(appearance) : secondary;
    const double middle = height() / 2.0;
    const QRectF iconRect(0, halfPoint(middle - 7), 14, 14);
    // Names that lucideIconName() knows are drawn as symbols; the rest go to the section glyphs.
    if (lucideIconName(icon_)) {
        drawTintedSymbol(painter, icon_, ink, iconRect);
    } else {
        drawSectionGlyph(painter, icon_, ink, iconRect);
    }
    const QFont titleFont = studioFont(11, QFont::DemiBold);
    const double chevronLeft = width() - 12;
    // At width 200 the chevron starts at 188, leaving the title 138 points with a count and 164
    // without. The floor of 1 keeps the width positive in a very narrow heading.
    drawStudioText(painter, title_, titleFont, ink, 20, textTopForMiddle(titleFont, middle),
                   std::max(1.0, chevronLeft - 20 - (showsCount_ ? 30 : 4)));
    if (showsCount_) {
        const QFont countFont = studioDigitsFont(11, QFont::Normal);
        // The cap equals the title's drawing width, so the count follows a shortened title too. At
        // width 200 a 60-point title puts the count at 85, and a long one puts it at 163, 25
        // points before the chevron.
        const double titleWidth = std::min(std::ceil(studioTextWidth(titleFont, title_)), chevronLeft - 50);
        drawStudioText(painter, QString::number(count_), countFont, secondary, titleWidth + 25,
                       textTopForMiddle(countFont, middle));
    }
    drawTintedSymbol(painter, folded_ ? "chevron.right" : "chevron.down", ink,
                     QRectF(chevronLeft, halfPoint(middle - 6), 12, 12));
    drawFocusRing(painter);
}

} // namespace zav
