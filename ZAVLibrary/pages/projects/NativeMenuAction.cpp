/*
 * Builds menu items that carry their closure in a child object, which a trigger looks up through
 * the item. Ownership runs from menu to item to handler, so deleting the menu frees the closures.
 */
#include "pages/projects/NativeMenuAction.h"

#include "design/NativeIcons.h"

#include <QAction>
#include <QMenu>

namespace zav {

NativeMenuAction& NativeMenuAction::shared() {
    static NativeMenuAction target;
    return target;
}

void NativeMenuAction::run(const QAction* item) const {
    if (item == nullptr) {
        return;
    }
    // The closure is tested as well, because calling an empty std::function throws.
    if (const auto* handler = item->findChild<Handler*>(QString(), Qt::FindDirectChildrenOnly);
        handler != nullptr && handler->run) {
        handler->run();
    }
}

QAction* addMenuAction(const QString& title, const QString& symbolName, std::function<void()> closure, QMenu& menu) {
    auto* item = new QAction(QIcon(QPixmap::fromImage(symbolImage(symbolName, title))), title, &menu);
    item->setEnabled(true);
    new NativeMenuAction::Handler(std::move(closure), item);
    QObject::connect(item, &QAction::triggered, item, [item] { NativeMenuAction::shared().run(item); });
    menu.addAction(item);
    return item;
}

} // namespace zav
