#pragma once

#include <QRect>
#include <QString>

#include <utility>
#include <vector>

class QPainter;

// The lists' part of the interface sheet: a list with its header and sort chevron (one row selected,
// one hovered), a tile list with a selected tile, an empty list with artwork, caption and action, a
// sidebar outline (group headings, pool dots in the three colour intensities, counts, a selected row,
// nested folders) and the source button with and without a folder, drawn in the present appearance
// into `area` (listSheetHeight() high). The cells it drew go to `cells` for the emptiness check.
namespace zav::test {

int listSheetHeight();
void drawListSheet(QPainter& painter, const QRect& area, std::vector<std::pair<QString, QRect>>& cells);

} // namespace zav::test
