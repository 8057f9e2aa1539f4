#pragma once

#include "design/DynamicColour.h"

#include <QPainterPath>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <set>
#include <unordered_map>
#include <unordered_set>

class QPainter;
class QVariantAnimation;
class QWidget;

namespace zav {

// The look of one row of a list: the application's own background, selection and hover in three
// styles (plain list row, sidebar row, tile card). Qt has no row views, so a row is a painter with the
// state of one visible row: the table that shows it keeps one per visible row, tells it whether it is
// selected and hovered, and asks it to paint before its cells. Cells keep their normal look when the
// row is selected; a row draws no separators between cells. Main thread only.
class NativeSoundRow final {
public:
    struct Style {
        bool sidebar = false; // a row of a sidebar-style list
        bool group = false;   // a group heading: no hover, no background, no selection
        bool tile = false;    // a card (the pool board's rows)
        bool noRule = false;  // a plain row that draws no hairline along its bottom edge
        friend bool operator==(const Style&, const Style&) = default;
    };

    static inline const QString kHoverKey = QStringLiteral("nativeRowHover");

    // A row of `view` (the list widget whose motion policy applies); `repaint` redraws the row.
    NativeSoundRow(QWidget& view, Style style, std::function<void()> repaint);
    ~NativeSoundRow();
    NativeSoundRow(const NativeSoundRow&) = delete;
    NativeSoundRow& operator=(const NativeSoundRow&) = delete;

    const Style& style() const { return style_; }
    void setStyle(const Style& style);

    bool isSelected() const { return selected_; }
    // The selection refresh: a selected row loses its hover highlight, a deselected hovered one regains it.
    void setSelected(bool selected);

    // Hover as the list decided it. Leaving clears it (and does nothing when it was not hovered).
    bool isHovered() const { return hovered_; }
    void setHovered(bool hovered);

    // The hover highlight's opacity: the value it ends at, and the one shown now.
    double hoverOpacity() const { return hoverModel_; }
    double presentedHoverOpacity() const { return hoverPresented_; }
    // The running hover fade ("nativeRowHover"), if any: its duration in seconds.
    bool hasHoverAnimation() const;
    double hoverAnimationDuration() const;

    // Background, selection and hover highlight of a row with `bounds` (in the painter's coordinates).
    void paint(QPainter& painter, const QRectF& bounds) const;

private:
    void updateHover();

    QPointer<QWidget> view_;
    Style style_;
    std::function<void()> repaint_;
    bool selected_ = false;
    bool hovered_ = false;
    double hoverModel_ = 0;
    double hoverPresented_ = 0;
    std::unique_ptr<QVariantAnimation> hoverAnimation_;
};

// ---- Geometry, as plain functions of a row's bounds -------------------------------------------------

// The hover highlight: sidebar rows inset by 1 (radius 10), tiles inset 0.5 × 6 (radius 22), plain
// rows the whole bounds (radius 0).
QRectF rowHighlightRect(const NativeSoundRow::Style& style, const QRectF& bounds);
double rowHighlightRadius(const NativeSoundRow::Style& style);
QPainterPath rowHighlightPath(const NativeSoundRow::Style& style, const QRectF& bounds);

// The tile card: the bounds inset by 0.5 horizontally and 6 vertically.
QRectF tileCardRect(const QRectF& bounds);
// The plain row's selection bar: 3 wide at x 0, 6 free above and below (height at least 0).
QRectF selectionBarRect(const QRectF& bounds);
// The 1-high hairline along the bottom edge.
QRectF rowHairlineRect(const QRectF& bounds);
// The disclosure chevron of a sidebar row: 14 × 14, its trailing edge 8 inside the row's, centred.
QRectF sidebarDisclosureFrame(const QRectF& bounds);

// Row indexes for a set of item identifiers given the row of every identifier; walks the smaller of
// the two. Identifiers without a row are skipped.
std::set<int> rowIndexesForIDs(const std::unordered_set<QString>& ids,
                               const std::unordered_map<QString, int>& rowByID);

} // namespace zav
