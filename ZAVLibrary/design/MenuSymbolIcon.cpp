/*
 * Keeps icons in a map by symbol alone, so the title is read just when a symbol's icon is first
 * made.
 */
#include "design/MenuSymbolIcon.h"

#include "design/NativeIcons.h"

#include <QPixmap>

#include <map>

namespace zav {

QIcon menuSymbolIcon(const QString& symbol, const QString& title) {
    static std::map<QString, QIcon> icons;
    auto found = icons.find(symbol);
    if (found == icons.end()) {
        QIcon icon(QPixmap::fromImage(symbolImage(symbol, title)));
        // A mask icon is drawn from its alpha in the colour of its surroundings.
        icon.setIsMask(true);
        found = icons.emplace(symbol, std::move(icon)).first;
    }
    return found->second;
}

} // namespace zav
