#pragma once

#include <QRect>
#include <QString>

#include <utility>
#include <vector>

class QPainter;

// The control kit's part of the interface sheet: a three-group cluster with a primary button, sliding
// segments with the second chosen, pop-ups (normal, compact, embedded, with the keyboard ring,
// disabled), sliders (plain, from an origin, disabled), check boxes (off, on, mixed, disabled), badges,
// the search field empty and filled, and an input surface idle and focused, drawn in the present
// appearance into `area` (controlsSheetHeight() high). The cells it drew go to `cells`.
namespace zav::test {

int controlsSheetHeight();
void drawControlsSheet(QPainter& painter, const QRect& area, std::vector<std::pair<QString, QRect>>& cells);

} // namespace zav::test
