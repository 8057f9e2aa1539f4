#pragma once

#include <QRect>
#include <QString>

#include <utility>
#include <vector>

class QPainter;

// The menus' part of the interface sheet: an open choice menu (checked, disabled, keyboard-focused and
// hovered rows), a command menu with its header, a divider, a destructive row and an open submenu, and
// the menu button, drawn in the present appearance into `area` (menuSheetHeight() high). The cells it
// drew go to `cells` for the sheet's emptiness check.
namespace zav::test {

int menuSheetHeight();
void drawMenuSheet(QPainter& painter, const QRect& area, std::vector<std::pair<QString, QRect>>& cells);

} // namespace zav::test
