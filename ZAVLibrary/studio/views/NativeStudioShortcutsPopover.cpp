/*
 * Builds a frameless popup listing key and description pairs, and works out where it goes on the
 * screen. The constructor nests a title and a grid in a content widget, pins that inside a rounded
 * surface and pins the surface to the window. `showBelow` then measures the finished popup, turns
 * the anchor and its window into global rectangles and hands them to `studioPopoverFrame`, which
 * is plain arithmetic on rectangles and touches no widget.
 */
#include "studio/views/NativeStudioShortcutsPopover.h"

#include "controls/layout/LayoutKit.h"
#include "controls/text/NativeLabel.h"
#include "design/DynamicColour.h"
#include "design/NativePalette.h"
#include "design/NativeSurface.h"
#include "design/TypeScale.h"

#include <QFontMetricsF>
#include <QGridLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace zav {
namespace {

constexpr int kInset = 16;
constexpr int kWindowMargin = 8;

const DynamicColour& keyColour() {
    static const DynamicColour colour(
        [](const Appearance& appearance) { return QColor(QRgb(appearance.dark ? 0xF2F2F5 : 0x1D1D1F)); });
    return colour;
}

NativeLabel* rowLabel(const std::string& text, const QFont& font, const DynamicColour& colour) {
    // Created without a parent; the layout it is added to gives it one.
    auto* label = new NativeLabel(QString::fromStdString(text));
    label->setFont(font);
    label->setTextColour(colour);
    makeSingleLine(*label);
    // The whole text shows: the grid's columns are as wide as their widest row.
    label->setMinimumWidth(static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(label->text()))) + 4);
    return label;
}

} // namespace

NativeStudioShortcutsPopover::NativeStudioShortcutsPopover(const std::vector<std::pair<std::string, std::string>>& rows)
    : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint) {
    setObjectName(QStringLiteral("studioShortcutsPopover"));
    setAttribute(Qt::WA_TranslucentBackground);
    // Closing deletes the object, so it must be created with `new` and not be used after it
    // closes.
    setAttribute(Qt::WA_DeleteOnClose);
    setAccessibleName(QStringLiteral("Keyboard shortcuts"));

    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);
    auto* title = rowLabel("Keyboard shortcuts", systemFont(13, QFont::DemiBold), keyColour());
    title->setObjectName(QStringLiteral("studioShortcutsTitle"));
    stack->addWidget(title, 0, Qt::AlignLeft);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(6);
    QFont keyFont = systemFont(11, QFont::DemiBold);
    keyFont.setStyleHint(QFont::TypeWriter, QFont::PreferDefault);
    const QFont descriptionFont = systemFont(12);
    int row = 0;
    for (const auto& [keys, meaning] : rows) {
        auto* key = rowLabel(keys, keyFont, keyColour());
        key->setObjectName(QStringLiteral("studioShortcutKey-%1").arg(row));
        auto* description = rowLabel(meaning, descriptionFont, NativePalette::textSecondary());
        description->setObjectName(QStringLiteral("studioShortcutText-%1").arg(row));
        grid->addWidget(key, row, 0, Qt::AlignLeft | Qt::AlignVCenter);
        grid->addWidget(description, row, 1, Qt::AlignLeft | Qt::AlignVCenter);
        ++row;
    }
    // Joining the grid to the stack also makes the row labels children of `content`, which owns
    // them from here on.
    stack->addLayout(grid);

    auto* surface =
        new NativeSurface(NativeSurface::PaletteRole::fixed, NativePalette::elevatedFill(), 12, true, false);
    surface->setBorderColour(NativePalette::cardBorder());
    pinToEdges(*content, *surface, kInset);
    pinToEdges(*surface, *this, 0);
    resize(sizeHint());
}

void NativeStudioShortcutsPopover::showBelow(QWidget& anchor) {
    // The size has to be settled first, because the placement below reads `size()`.
    adjustSize();
    const QWidget& window = *anchor.window();
    const QRect area = QRect(window.mapToGlobal(QPoint(0, 0)), window.size())
                           .adjusted(kWindowMargin, kWindowMargin, -kWindowMargin, -kWindowMargin);
    const QRect frame =
        studioPopoverFrame(size(), QRect(anchor.mapToGlobal(QPoint(0, 0)), anchor.size()), area);
    move(frame.topLeft());
    show();
}

QRect studioPopoverFrame(QSize size, const QRect& anchor, const QRect& area) {
    constexpr int kGap = 4;
    QRect frame(QPoint(anchor.left(), anchor.top() + anchor.height() + kGap), size);
    // `bottom()` is the last row inside a QRect, hence the + 1 in the clamps below. With an area
    // from 8 to 291, an anchor at top 240 of height 24 and a popover 150 high, below would end at
    // 417; above starts at 240 - 4 - 150 = 86, which fits, so it flips.
    if (frame.bottom() > area.bottom() && anchor.top() - kGap - size.height() >= area.top()) {
        frame.moveTop(anchor.top() - kGap - size.height());
    }
    // The inner max keeps the upper bound from falling under the lower one, which `std::clamp`
    // does not allow. For an area from 8 to 191 and a width of 200 the bound would be -8; it
    // becomes 8 and the popover starts at the left edge.
    frame.moveLeft(std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() + 1 - frame.width())));
    frame.moveTop(std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() + 1 - frame.height())));
    return frame;
}

} // namespace zav
