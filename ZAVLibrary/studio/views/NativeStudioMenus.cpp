#include "studio/views/NativeStudioMenus.h"

#include "controls/menus/NameTitle.h"
#include "controls/menus/NativeCommandMenu.h"

#include <QIcon>
#include <QKeySequence>
#include <QMenu>

namespace zav {

void appendStudioMenu(QMenu& menu, const StudioMenuModel& entries,
                      const std::function<QIcon(const StudioMenuEntry&)>& icon) {
    for (const StudioMenuEntry& entry : entries) {
        if (entry.separator) {
            menu.addSeparator();
            continue;
        }
        // Titles carry sound, project and layer names: shown as written.
        const QString title = titleForName(entry.title);
        QAction* action = nullptr;
        if (!entry.submenu.empty()) {
            QMenu* child = menu.addMenu(title); // owned by `menu`
            appendStudioMenu(*child, entry.submenu, icon);
            action = child->menuAction();
        } else {
            action = new NativeStudioMenuItem(title, entry.section ? nullptr : entry.run, &menu);
            menu.addAction(action);
        }
        action->setEnabled(entry.enabled && !entry.section);
        if (icon) {
            if (const QIcon image = icon(entry); !image.isNull()) {
                action->setIcon(image);
                // A swatch shows its colour.
                action->setProperty(kMenuImageKeepsColours, entry.swatch.has_value());
            }
        }
        if (entry.state != StudioMenuEntry::State::off) {
            action->setCheckable(true);
            action->setChecked(entry.state == StudioMenuEntry::State::on);
        }
        if (!entry.tip.empty()) {
            action->setToolTip(QString::fromStdString(entry.tip));
        }
        if (!entry.key.empty()) {
            // Shown beside the title; the menu is data only, so the key never becomes a live shortcut.
            action->setShortcut(QKeySequence(QString::fromStdString(entry.key)));
            action->setShortcutContext(Qt::WidgetShortcut);
        }
    }
}

} // namespace zav
