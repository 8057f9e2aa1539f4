#pragma once

#include <QRect>
#include <QString>

#include <utility>
#include <vector>

class QPainter;

// The dialogs' part of the interface sheet: a full dialog over its backdrop with its hold button half
// way through a hold, a text prompt at the button that asked for it, and the modal panel with an
// accessory card, drawn in the present appearance into `area` (dialogSheetHeight() high).
namespace zav::test {

int dialogSheetHeight();
void drawDialogSheet(QPainter& painter, const QRect& area, std::vector<std::pair<QString, QRect>>& cells);

} // namespace zav::test
