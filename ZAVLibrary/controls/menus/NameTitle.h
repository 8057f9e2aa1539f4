#pragma once

#include <QString>

#include <string>

namespace zav {

// A name the user gave (a pool, project, sound, tag or folder) as the text of a menu item, button or tab.
// Qt reads a lone "&" there as a shortcut mark; doubled, the name shows and is announced as written.
QString titleForName(const QString& name);
QString titleForName(const std::string& name);

} // namespace zav
