#pragma once

#include "controls/text/NativeLabel.h"

#include <QSize>
#include <QString>

class QFont;
class QVBoxLayout;
class QWidget;

// What the two maintenance windows share: the window itself (title, size, the common look) with a
// content surface in the window colour and a vertical stack 24 in from its edges, 16 between rows; and
// their labels. Main thread only.
namespace zav {

class DynamicColour;

// Styles `window` and fills it; answers the stack its rows go into.
QVBoxLayout& makeMaintenanceWindowStack(QWidget& window, const QString& title, const QString& objectName,
                                        QSize size, QSize minimum);

// A label in `font` and `colour`, at most `lines` lines (0: any), that takes the width its layout gives
// it and grows in height with that width.
NativeLabel* makeMaintenanceLabel(const QString& text, const QFont& font, const DynamicColour& colour, int lines,
                                  LineBreakMode mode);

} // namespace zav
