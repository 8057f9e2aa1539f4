/*
 * Doubles each "&", so "Drum & Bass" becomes "Drum && Bass"; the `std::string` overload reads
 * UTF-8 and uses the other.
 */
#include "controls/menus/NameTitle.h"

namespace zav {

QString titleForName(const QString& name) {
    QString title = name;
    title.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return title;
}

QString titleForName(const std::string& name) {
    return titleForName(QString::fromStdString(name));
}

} // namespace zav
