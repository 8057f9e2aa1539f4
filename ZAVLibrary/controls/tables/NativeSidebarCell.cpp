/*
 * Measures, lays out, colours and paints one sidebar cell. The free functions turn content and
 * text sizes into rectangles, fonts and colours without touching a widget; the widget's methods
 * measure its own texts and pass them in. Each paint first asks the enclosing item view whether
 * the row is selected, keeps the answer in `selected_`, and only then reads the colours that
 * depend on it. Measuring and painting share the two font functions, so a font changed there stays
 * in step with the layout.
 */
#include "controls/tables/NativeSidebarCell.h"

#include "design/NativeIcons.h"
#include "design/TypeScale.h"
#include "platform/NumberFormat.h"

#include <QAbstractItemView>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace zav {

namespace {

const QString kDotSymbol = QStringLiteral("zav.dot");

} // namespace

// Level 3 gives 42 and level 5 reaches the cap, so level 6 (84 before the clamp) is drawn no
// deeper. A negative level gives 0.
double sidebarIndentation(int level) {
    return std::clamp(14.0 * level, 0.0, 70.0);
}

// Example for a row without `reservesTrailing`: width 200, indentation 14 and a count 20 wide put
// the icon at 24 to 40, the title at 48 and the count at 169 to 189. The title may then run to
// 161, which is 8 before the count, so it gets at most 113.
SidebarCellLayout sidebarCellLayout(const SidebarCellContent& content, const QSizeF& size, double titleWidth,
                                    double titleHeight, double countWidth, double countHeight) {
    SidebarCellLayout layout;
    const double midY = size.height() / 2;
    const double x0 = content.indentation + 10;
    double titleX = x0;
    if (!content.group) {
        layout.icon = QRectF(x0, midY - 8, 16, 16);
        titleX = x0 + 16 + 8;
    }
    // A group heading keeps 35 free even without `reservesTrailing`, while its count moves inwards
    // only when that flag is set.
    const double reserve = content.reservesTrailing || content.group ? 35 : 6;
    double titleRight = size.width() - reserve;
    if (content.count) {
        const double countRight = size.width() - (content.reservesTrailing ? 35 : 11);
        layout.count = QRectF(countRight - countWidth, midY - countHeight / 2, countWidth, countHeight);
        titleRight = std::min(titleRight, layout.count->left() - 8);
    }
    // The clamp needs a `titleWidth` of at least 0. A cell with no room left gives a title of
    // width 0 instead of a negative rectangle.
    layout.title =
        QRectF(titleX, midY - titleHeight / 2, std::clamp(titleRight - titleX, 0.0, titleWidth), titleHeight);
    return layout;
}

QColor sidebarDotColour(const std::optional<DynamicColour>& tint, const Appearance& appearance,
                        NativePalette::Colours colours) {
    return tint ? NativePalette::applyColourIntensity(*tint, colours).resolve(appearance)
                : NativePalette::textSecondary().resolve(appearance);
}

SidebarCellColours sidebarCellColours(const SidebarCellContent& content, bool selected,
                                      const Appearance& appearance, NativePalette::Colours colours) {
    if (selected) {
        return {Qt::white, Qt::white, Qt::white};
    }
    SidebarCellColours result;
    result.title = content.group ? NativePalette::sidebarIcon().resolve(appearance)
                                 : withAlpha(NativePalette::textPrimary().resolve(appearance), 0.8);
    // An icon's tint is used as it stands; only the accent fallback follows the colour intensity.
    // The dot differs, as its tint is adjusted too.
    result.icon =
        content.tint
            ? content.tint->resolve(appearance)
            : NativePalette::applyColourIntensity(NativePalette::accent(), colours).resolve(appearance);
    result.count = NativePalette::sidebarIcon().resolve(appearance);
    return result;
}

QFont sidebarTitleFont(bool group) {
    if (group) {
        return systemFont(12, QFont::DemiBold);
    }
    QFont font = systemFont(12);
    font.setPointSizeF(12.5 * 72.0 / 96.0); // 12.5 logical pixels at the 96-dpi logical density
    return font;
}

QFont sidebarCountFont() {
    return systemFont(12); // the system font's digits are of one width already
}

QString sidebarCountText(qint64 count) {
    return QString::fromStdString(formatDecimal(count));
}

// `content` has been moved from when `dot_` is set, so the dot reads `content_`, which is declared
// earlier and therefore already filled.
NativeSidebarCell::NativeSidebarCell(SidebarCellContent content, QWidget* parent)
    : QWidget(parent)
    , content_(std::move(content))
    , dot_(content_.tint ? NativePalette::applyColourIntensity(*content_.tint)
                         : NativePalette::textSecondary()) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    setToolTip(content_.title);
    setAccessibleName(content_.title);
    // Clicks go to the row beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void NativeSidebarCell::applySelectionColours(bool selected) {
    if (selected_ != selected) {
        selected_ = selected;
        update();
    }
}

// Advances are rounded up so that a fractional text width does not cost the title its last
// letters. Without a count, the width passed for it is ignored by the layout.
SidebarCellLayout NativeSidebarCell::cellLayout() const {
    const QFontMetricsF title(sidebarTitleFont(content_.group));
    const QFontMetricsF count(sidebarCountFont());
    const QString countText = content_.count ? sidebarCountText(*content_.count) : QString();
    return sidebarCellLayout(content_, size(), std::ceil(title.horizontalAdvance(content_.title)),
                             title.height(), std::ceil(count.horizontalAdvance(countText)), count.height());
}

SidebarCellColours NativeSidebarCell::colours() const {
    return sidebarCellColours(content_, selected_, NativePalette::currentAppearance(),
                              NativePalette::colours());
}

// The nearest item view above the cell decides. Outside such a view there is no row to ask, so the
// look last set through `applySelectionColours` stays.
bool NativeSidebarCell::rowIsSelected() const {
    // The cell is an index widget: the row is the item under its middle.
    for (QWidget* ancestor = parentWidget(); ancestor != nullptr; ancestor = ancestor->parentWidget()) {
        if (auto* view = qobject_cast<QAbstractItemView*>(ancestor)) {
            if (view->selectionModel() == nullptr || !view->viewport()->isAncestorOf(this)) {
                return false;
            }
            const QModelIndex index = view->indexAt(mapTo(view->viewport(), rect().center()));
            return index.isValid() && view->selectionModel()->isSelected(index);
        }
    }
    return selected_;
}

void NativeSidebarCell::paintEvent(QPaintEvent*) {
    // Has to come before `colours()`, which reads `selected_`. A change found here also queues
    // another paint, which queues nothing further once the state matches.
    applySelectionColours(rowIsSelected());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = NativePalette::currentAppearance();
    const SidebarCellLayout layout = cellLayout();
    const SidebarCellColours ink = colours();
    if (layout.icon) {
        if (content_.symbol == kDotSymbol) {
            // The dot is centred in the 16-wide icon box. It uses `dot_` and not `ink.icon`, so it
            // keeps its colour in a selected row where an icon turns white.
            const QRectF dot(layout.icon->x() + 4, layout.icon->y() + 4, 8, 8);
            painter.setPen(Qt::NoPen);
            painter.setBrush(dot_.resolve(appearance));
            painter.drawEllipse(dot);
        } else {
            drawIcon(painter, *layout.icon,
                     drawTintedImage(symbolImage(content_.symbol, content_.title), ink.icon));
        }
    }
    painter.setFont(sidebarTitleFont(content_.group));
    painter.setPen(ink.title);
    const QFontMetricsF titleMetrics(painter.font());
    // The spare unit of drawing width and the 0.5 in the elision width absorb rounding, so a title
    // that just fits is not shortened.
    painter.drawText(layout.title.adjusted(0, 0, 1, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(content_.title, Qt::ElideRight, layout.title.width() + 0.5));
    if (layout.count) {
        painter.setFont(sidebarCountFont());
        painter.setPen(ink.count);
        painter.drawText(layout.count->adjusted(0, 0, 1, 0), Qt::AlignRight | Qt::AlignVCenter,
                         sidebarCountText(*content_.count));
    }
}

} // namespace zav
