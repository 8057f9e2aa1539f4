#pragma once

#include <QIcon>
#include <QString>

namespace zav {

// The icon of a menu item: the template image of `symbol` (`symbolImage`) described by `title`, drawn
// in the menu's text colour. Made once per symbol and kept: a long menu repeats one symbol many times.
// Main thread only.
QIcon menuSymbolIcon(const QString& symbol, const QString& title);

} // namespace zav
