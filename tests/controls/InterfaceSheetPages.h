#pragma once

#include <QRect>
#include <QString>

#include <utility>
#include <vector>

class QPainter;

// The page blocks' part of the interface sheet: a section card with its step number and info button,
// step numbers in the three colour intensities, the tip as it opens (with its lamp) and the lamp tile,
// text cells with detail, icon and accessory, the script view empty and filled, and the split view's
// grip, drawn in the present appearance into `area` (pagesSheetHeight() high).
namespace zav::test {

int pagesSheetHeight();
void drawPagesSheet(QPainter& painter, const QRect& area, std::vector<std::pair<QString, QRect>>& cells);

} // namespace zav::test
