#pragma once

#include "design/DynamicColour.h"
#include "design/NativePalette.h"

#include <QColor>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <optional>

namespace zav {

// The indentation of a sidebar row nested `level` deep: 14 per level, at most 70.
double sidebarIndentation(int level);

// What a sidebar cell shows. The symbol "zav.dot" shows a coloured dot instead of an icon.
struct SidebarCellContent {
    QString title{};
    QString symbol{};
    bool group = false;
    std::optional<qint64> count{};
    std::optional<DynamicColour> tint{}; // the icon's or dot's colour while idle; none: the accent
    double indentation = 0;
    bool reservesTrailing = false; // room for the row's trailing control (folder rows)
};

// Where the parts of a cell go, for a cell of `size` whose title and count measure `titleWidth` and
// `countWidth`. The count never shrinks; the title gives way.
struct SidebarCellLayout {
    std::optional<QRectF> icon; // 16 × 16, none for group headings
    QRectF title;
    std::optional<QRectF> count;
};
SidebarCellLayout sidebarCellLayout(const SidebarCellContent& content, const QSizeF& size, double titleWidth,
                                    double titleHeight, double countWidth, double countHeight);

// The colours a cell draws with: white when selected; else the heading's or row's title colour, the
// idle tint (or the accent by colour intensity) and the count in `sidebarIcon`.
struct SidebarCellColours {
    QColor title;
    QColor icon;
    QColor count;
};
SidebarCellColours sidebarCellColours(const SidebarCellContent& content, bool selected,
                                      const Appearance& appearance, NativePalette::Colours colours);

// The colour of a pool's dot: the tint by colour intensity, `textSecondary` without one.
QColor sidebarDotColour(const std::optional<DynamicColour>& tint, const Appearance& appearance,
                        NativePalette::Colours colours);

// The title and count text of a cell, in its own fonts.
QFont sidebarTitleFont(bool group);
QFont sidebarCountFont();
// A count in the locale's decimal style.
QString sidebarCountText(qint64 count);

// One row of the sidebar (or of the About window's section list): an icon or pool dot, a single-line
// title truncated at its tail, a trailing count, or a small semibold group heading. It colours itself:
// white in a selected row. The dot's colour intensity is the one at construction. Used as an index
// widget of the outline. Main thread only.
class NativeSidebarCell final : public QWidget {
    Q_OBJECT

public:
    explicit NativeSidebarCell(SidebarCellContent content, QWidget* parent = nullptr);

    const SidebarCellContent& content() const { return content_; }
    bool isSelectedLook() const { return selected_; }
    void applySelectionColours(bool selected);

    SidebarCellLayout cellLayout() const;
    SidebarCellColours colours() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool rowIsSelected() const;

    SidebarCellContent content_;
    DynamicColour dot_; // fixed when the cell is built: a change of colour intensity rebuilds the sidebar
    bool selected_ = false;
};

} // namespace zav
