/*
 * Words, lays out and paints a two-line sidebar button that names a source folder and counts its
 * sounds. Two free functions do the deciding without needing a widget: one turns a path and a
 * count into texts, the other turns a size into rectangles. The button keeps the current texts in
 * `texts_`, which feed the painting, the tool tip and the accessible description. The layout is
 * not stored; each paint works it out from the widget's size at that moment.
 */
#include "controls/buttons/NativeSourceButton.h"

#include "controls/buttons/NativeActionIcon.h"
#include "design/NativeIcons.h"
#include "design/NativePalette.h"
#include "design/ShapeGeometry.h"
#include "design/TypeScale.h"
#include "platform/NumberFormat.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace zav {

SourceButtonTexts sourceButtonTexts(const std::optional<QString>& path, qint64 count) {
    if (!path) {
        return {QStringLiteral("Choose source folder"), QStringLiteral("No library yet"),
                QStringLiteral("Choose a source folder")};
    }
    // The last component, as a file location names it: "/" for the root, trailing slashes ignored.
    QString trimmed = *path;
    // The length test stops at one character, so "/" and "///" both end as "/", while
    // "/Music/Kits//" becomes "/Music/Kits". An empty path skips the loop.
    while (trimmed.size() > 1 && trimmed.endsWith('/')) {
        trimmed.chop(1);
    }
    const qsizetype slash = trimmed.lastIndexOf('/');
    // A path without a slash is its own name, and the root is kept whole because nothing follows
    // its only slash. In "/Music/Kits" the last slash is at 6, which gives "Kits".
    QString name = slash < 0 || trimmed == QStringLiteral("/") ? trimmed : trimmed.mid(slash + 1);
    const QString detail = QString::fromStdString(formatDecimal(count)) +
                           (count == 1 ? QStringLiteral(" sound") : QStringLiteral(" sounds"));
    // The tool tip takes the path as it came in, trailing slashes included.
    return {std::move(name), detail, *path};
}

// A size of 160 × 48 gives midY 24, the tile at (8, 8), a text width of 82, the name line from y 7
// to 24, the count line from 25 to 40 and the chevrons around (144, 24).
SourceButtonLayout sourceButtonLayout(const QSizeF& size) {
    SourceButtonLayout layout;
    const double midY = size.height() / 2;
    layout.bounds = QRectF(QPointF(0, 0), size).adjusted(1, 1, -1, -1);
    layout.tile = QRectF(8, (size.height() - 32) / 2, 32, 32);
    layout.icon = layout.tile.adjusted(8, 8, -8, -8);
    // Text starts at 50, which is 10 past the tile, and stops 28 short of the right edge to clear
    // the chevrons, whose left ends lie 19.5 from it. A width of 60 would give -18, so the result
    // is held at 0.
    const double width = std::max(size.width() - 50 - 20 - 8, 0.0);
    layout.folder = QRectF(50, midY - 17, width, 17);
    layout.detail = QRectF(50, midY + 1, width, 15);
    layout.chooser = QPointF(size.width() - 16, midY);
    layout.showsText = width > 0;
    return layout;
}

NativeSourceButton::NativeSourceButton(Handler handler, QWidget* parent)
    : NativeButton(QString(), std::optional<QImage>(), std::move(handler), parent)
    , texts_(sourceButtonTexts(std::nullopt, 0)) {
    setTreatment(ButtonTreatment::quiet);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setToolTip(texts_.toolTip);
    // The name stays fixed; the folder and count go into the description, which `setSource`
    // renews.
    setAccessibleName(QStringLiteral("Source folder"));
    setAccessibleDescription(accessibilityValue());
}

void NativeSourceButton::setSource(const std::optional<QString>& path, qint64 count) {
    SourceButtonTexts texts = sourceButtonTexts(path, count);
    if (texts.folder == texts_.folder && texts.detail == texts_.detail) {
        return;
    }
    texts_ = std::move(texts);
    setToolTip(texts_.toolTip);
    setAccessibleDescription(accessibilityValue());
    update();
}

QSize NativeSourceButton::sizeHint() const {
    return {160, 48};
}

// A zero width lets a layout squeeze the button below its hint of 160; the texts then shorten and
// finally drop out.
QSize NativeSourceButton::minimumSizeHint() const {
    return {0, 48};
}

void NativeSourceButton::paintEvent(QPaintEvent*) {
    // The folder symbol is painted below, so the icon widget is hidden to keep it from showing as
    // well.
    actionIcon().hide();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = NativePalette::currentAppearance();
    const SourceButtonLayout layout = sourceButtonLayout(size());
    if (isHovered()) {
        painter.fillPath(continuousCornerPath(layout.bounds, 10),
                         NativePalette::rowHoverFill().resolve(appearance));
    }
    const QPainterPath tile = continuousCornerPath(layout.tile, 8);
    painter.fillPath(tile, NativePalette::surfaceFill().resolve(appearance));
    painter.strokePath(tile, QPen(NativePalette::separator().resolve(appearance), 0.5));
    drawIcon(painter, layout.icon,
             drawTintedImage(symbolImage(QStringLiteral("folder"), QStringLiteral("Source folder")),
                             NativePalette::textPrimary().resolve(appearance)));
    if (layout.showsText) {
        const QFont folderFont = systemFont(13, QFont::Medium);
        painter.setFont(folderFont);
        painter.setPen(NativePalette::textPrimary().resolve(appearance));
        // The text is measured with the same font it is drawn in; otherwise the ellipsis could
        // come too early or too late.
        painter.drawText(
            layout.folder, Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetricsF(folderFont).elidedText(texts_.folder, Qt::ElideRight, layout.folder.width()));
        const QFont detailFont = systemFont(12);
        painter.setFont(detailFont);
        painter.setPen(NativePalette::sidebarIcon().resolve(appearance));
        painter.drawText(
            layout.detail, Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetricsF(detailFont).elidedText(texts_.detail, Qt::ElideRight, layout.detail.width()));
    }
    const QPointF c = layout.chooser;
    QPainterPath chevrons;
    // The second `moveTo` starts a separate stroke, so no line joins the two chevrons. Around
    // (144, 24) the upper one peaks at y 18.5 and the lower one at 29.5.
    chevrons.moveTo(c.x() - 3.5, c.y() - 2);
    chevrons.lineTo(c.x(), c.y() - 5.5);
    chevrons.lineTo(c.x() + 3.5, c.y() - 2);
    chevrons.moveTo(c.x() - 3.5, c.y() + 2);
    chevrons.lineTo(c.x(), c.y() + 5.5);
    chevrons.lineTo(c.x() + 3.5, c.y() + 2);
    painter.strokePath(chevrons, QPen(NativePalette::textSecondary().resolve(appearance), 1.4, Qt::SolidLine,
                                      Qt::RoundCap, Qt::RoundJoin));
    // The ring comes last so that nothing covers it. Its pen is 2 wide on an outline inset by 1,
    // so it just reaches the widget's edge.
    if (showsKeyboardFocus()) {
        painter.strokePath(continuousCornerPath(layout.bounds, 10),
                           QPen(NativePalette::focusRing().resolve(appearance), 2));
    }
}

} // namespace zav
