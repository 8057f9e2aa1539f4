/*
 * Builds the menu bar once, in the constructor, and turns a triggered item into a call on the
 * AppDelegate. Each item is recorded twice as it is made: in a map by title, for lookup, and in a
 * list with its menu, title, shortcut and availability. An event filter on the application looks
 * pressed keys up in that list and has the delegate validate the menu before the shortcut is
 * matched; opening a menu validates it as well. The connections and the filter keep using this
 * object and its delegate, so both must outlive the bar's use, even after takeMenuBar() has given
 * the bar to another owner.
 */
#include "shell/NativeMainMenu.h"

#include "shell/AppDelegate.h"
#include "shell/ShellLaunch.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

#include <functional>

namespace zav {

namespace {

// The menu's screen items: the screen table of the menu without "voice", each with Ctrl and its
// position among them.
const std::vector<std::pair<QString, QString>>& menuScreens() {
    // The order of the rows is the order of the shortcuts: "explorer" in the first row gets Ctrl+1
    // and "howto" in the seventh Ctrl+7, so a row put in between shifts the keys of those after
    // it. The digits last for nine rows; a tenth would run past Qt::Key_9 to a key that is no
    // digit.
    static const std::vector<std::pair<QString, QString>> screens = {
        {QStringLiteral("explorer"), QStringLiteral("Explorer")},
        {QStringLiteral("organize"), QStringLiteral("Organize")},
        {QStringLiteral("projects"), QStringLiteral("Projects")},
        {QStringLiteral("studio"), QStringLiteral("Studio")},
        {QStringLiteral("repos"), QStringLiteral("Repos")},
        {QStringLiteral("guide"), QStringLiteral("Guide")},
        {QStringLiteral("howto"), QStringLiteral("How to Use")},
    };
    return screens;
}

QKeySequence keys(QKeyCombination combination) {
    return QKeySequence(combination);
}

// A disabled item's shortcut does not fire, and items are validated only when their menu opens or the
// workspace reports a change; a key that an item answers validates first, so Ctrl+Z and Ctrl+Shift+Z act
// exactly when Edit would show their items enabled (the Studio history changes without telling the menu).
class MenuKeyValidation final : public QObject {
public:
    // `answers` tells whether an item has the key, `validate` brings the items up to date. The
    // cheap table search comes first, so ordinary typing does not validate the menu.
    MenuKeyValidation(std::function<void()> validate, std::function<bool(const QKeySequence&)> answers)
        : validate_(std::move(validate))
        , answers_(std::move(answers)) {}

protected:
    // Installed on the application, so it sees the events of every object. Qt sends
    // ShortcutOverride before it matches the key against the shortcuts, so an action enabled or
    // disabled here already counts for the same key press. The event is not consumed: the base
    // class returns false and it travels on.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ShortcutOverride) {
            const auto* key = static_cast<const QKeyEvent*>(event);
            // One validation per key, however far the event travels up the focus chain.
            if (key->timestamp() != validatedAt_ || key->timestamp() == 0) {
                // The time is recorded only when an item answers: such a key validates once, while
                // a key without an item is merely looked up again at the next widget. A timestamp
                // of 0 identifies no key, so those are looked up at each delivery.
                if (answers_(QKeySequence(key->keyCombination()))) {
                    validatedAt_ = key->timestamp();
                    validate_();
                }
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> validate_;
    std::function<bool(const QKeySequence&)> answers_;
    // The time of the last key that led to a validation.
    quint64 validatedAt_ = 0;
};

} // namespace

// Menus and items appear in the order they are added here. The titles are also the keys of
// actions_, so a title used twice, even in two menus, would leave only the later item to be found
// by action().
NativeMainMenu::NativeMainMenu(AppDelegate& delegate)
    : delegate_(delegate)
    , owned_(std::make_unique<QMenuBar>()) {
    // The plain pointer keeps menuBar() working after takeMenuBar() has emptied owned_; from then
    // on it is valid only as long as the new owner keeps the bar.
    bar_ = owned_.get();
    // Keeps the bar a widget inside the window instead of passing it to the desktop's global menu.
    bar_->setNativeMenuBar(false);
    const QString name = QString::fromStdString(applicationName());

    QMenu* app = bar_->addMenu(name);
    add(*app, QStringLiteral("About ") + name, {}, &AppDelegate::showAbout);
    addUnavailable(*app, QStringLiteral("Check for Updates…"));
    app->addSeparator();
    add(*app, QStringLiteral("Settings…"), keys(Qt::CTRL | Qt::Key_Comma), &AppDelegate::showSettings);
    app->addSeparator();
    // Kept apart because its title changes later, while the map still holds it under the title
    // given here.
    quit_ = add(*app, QStringLiteral("Quit ") + name, keys(Qt::CTRL | Qt::Key_Q), &AppDelegate::terminate);
    add(*app, QStringLiteral("Quit Completely"), {}, &AppDelegate::quitCompletely);

    QMenu* file = bar_->addMenu(QStringLiteral("File"));
    add(*file, QStringLiteral("New Project…"), keys(Qt::CTRL | Qt::Key_N), &AppDelegate::newProject);
    add(*file, QStringLiteral("Add Sounds…"), keys(Qt::CTRL | Qt::Key_O), &AppDelegate::addSounds);
    // A menu title's lone "&" marks a mnemonic; doubled it shows.
    add(*file, QStringLiteral("Discover && Centralize Sounds…"), {}, &AppDelegate::discoverSounds);
    add(*file, QStringLiteral("Import Folder…"), keys(Qt::SHIFT | Qt::CTRL | Qt::Key_O), &AppDelegate::importFolder);
    file->addSeparator();
    add(*file, QStringLiteral("Import Project…"), keys(Qt::SHIFT | Qt::CTRL | Qt::Key_I), &AppDelegate::importProject);
    add(*file, QStringLiteral("Share Project…"), keys(Qt::SHIFT | Qt::CTRL | Qt::Key_S), &AppDelegate::shareProject);
    add(*file, QStringLiteral("Save Playlist…"), keys(Qt::CTRL | Qt::Key_S), &AppDelegate::savePlaylist);
    file->addSeparator();
    add(*file, QStringLiteral("Close Tab"), keys(Qt::CTRL | Qt::Key_W), &AppDelegate::closeTabOrWindow);
    add(*file, QStringLiteral("Close Window"), keys(Qt::SHIFT | Qt::CTRL | Qt::Key_W),
        &AppDelegate::closeWindow);

    QMenu* edit = bar_->addMenu(QStringLiteral("Edit"));
    add(*edit, QStringLiteral("Undo"), keys(Qt::CTRL | Qt::Key_Z), &AppDelegate::undo);
    add(*edit, QStringLiteral("Redo"), keys(Qt::SHIFT | Qt::CTRL | Qt::Key_Z), &AppDelegate::redo);
    edit->addSeparator();
    for (const auto& [title, key, slot] :
         {std::tuple{QStringLiteral("Cut"), Qt::Key_X, "cut"},
          std::tuple{QStringLiteral("Copy"), Qt::Key_C, "copy"},
          std::tuple{QStringLiteral("Paste"), Qt::Key_V, "paste"},
          std::tuple{QStringLiteral("Select All"), Qt::Key_A, "selectAll"}}) {
        // The steps of add() written out, because editCommand() takes the name of a command where
        // add() takes a member function. A change to how add() registers an item belongs here and
        // in the screen loop below too.
        QAction* action = edit->addAction(title);
        action->setShortcut(keys(Qt::CTRL | key));
        action->setShortcutContext(Qt::ApplicationShortcut);
        // Points to a string literal, so the pointer captured below stays valid after the loop.
        const char* command = slot;
        QObject::connect(action, &QAction::triggered, action,
                         [this, command] { delegate_.editCommand(command); });
        actions_[title] = action;
        items_.push_back({edit->title(), title, action->shortcut(), true});
    }
    edit->addSeparator();
    add(*edit, QStringLiteral("Find…"), keys(Qt::CTRL | Qt::Key_F), &AppDelegate::findInPage);

    QMenu* view = bar_->addMenu(QStringLiteral("View"));
    add(*view, QStringLiteral("Toggle Sidebar"), keys(Qt::CTRL | Qt::ALT | Qt::Key_S),
        &AppDelegate::toggleSidebar);
    view->addSeparator();
    int position = 1;
    for (const auto& [id, title] : menuScreens()) {
        QAction* action = view->addAction(title);
        // The digit key is counted up from Qt::Key_0: the third screen gets Key_0 + 3, which is
        // Ctrl+3.
        action->setShortcut(keys(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_0 + position)));
        action->setShortcutContext(Qt::ApplicationShortcut);
        // Lets a reader of screenActions() tell the screen from the action without going by its
        // title.
        action->setData(id);
        const QString screen = id;
        QObject::connect(action, &QAction::triggered, action,
                         [this, screen] { delegate_.showScreen(screen); });
        actions_[title] = action;
        items_.push_back({view->title(), title, action->shortcut(), true});
        screens_.push_back(action);
        ++position;
    }
    view->addSeparator();
    add(*view, QStringLiteral("Background Activity"), keys(Qt::ALT | Qt::CTRL | Qt::Key_L),
        &AppDelegate::showActivityLog);
    view->addSeparator();
    add(*view, QStringLiteral("New Tab"), keys(Qt::CTRL | Qt::Key_T), &AppDelegate::newTab);
    add(*view, QStringLiteral("Reload Library"), keys(Qt::CTRL | Qt::Key_R), &AppDelegate::reload);
    add(*view, QStringLiteral("Rebuild Waveforms"), {}, &AppDelegate::rebuildWaveforms);
    add(*view, QStringLiteral("Auto-organize Sounds…"), {}, &AppDelegate::autoOrganize);
    add(*view, QStringLiteral("Copy Sounds into the Library Folder…"), {}, &AppDelegate::consolidate);

    QMenu* window = bar_->addMenu(QStringLiteral("Window"));
    add(*window, QStringLiteral("Minimize"), keys(Qt::CTRL | Qt::Key_M), &AppDelegate::minimize);
    add(*window, QStringLiteral("Zoom"), {}, &AppDelegate::zoom);
    add(*window, QStringLiteral("Enter Full Screen"), keys(Qt::CTRL | Qt::ALT | Qt::Key_F),
        &AppDelegate::toggleFullScreen);

    QMenu* help = bar_->addMenu(QStringLiteral("Help"));
    add(*help, name + QStringLiteral(" Help"), QKeySequence(Qt::Key_F1), &AppDelegate::showHelp);
    add(*help, QStringLiteral("What’s New"), {}, &AppDelegate::showWhatsNew);
    help->addSeparator();
    QMenu* troubleshooting = help->addMenu(QStringLiteral("Troubleshooting"));
    add(*troubleshooting, QStringLiteral("Check Audio Preview"), {}, &AppDelegate::auditPreview);
    add(*troubleshooting, QStringLiteral("Run Self-check"), {}, &AppDelegate::runSelfCheck);

    // Enabling follows the workspace; it is also brought up to date whenever a menu opens.
    for (QMenu* menu : bar_->findChildren<QMenu*>()) {
        // findChildren() searches all levels, so the Troubleshooting submenu inside Help is
        // connected too. The loop must come after the last menu is made, as a later one would be
        // left out.
        QObject::connect(menu, &QMenu::aboutToShow, menu, [this] { delegate_.validateMenu(); });
    }
    // ... and before a key that one of the items answers.
    keyValidation_ = std::make_unique<MenuKeyValidation>([this] { delegate_.validateMenu(); },
                                                         [this](const QKeySequence& pressed) {
                                                             for (const Item& item : items_) {
                                                                 // Disabled-for-good items and items without a key
                                                                 // are passed over, and the beginning of a longer key
                                                                 // sequence is no match. Ctrl+Z finds Undo and
                                                                 // returns true; a plain Z walks the whole list and
                                                                 // returns false.
                                                                 if (item.available && !item.shortcut.isEmpty() &&
                                                                     item.shortcut.matches(pressed) ==
                                                                         QKeySequence::ExactMatch) {
                                                                     return true;
                                                                 }
                                                             }
                                                             return false;
                                                         });
    // Without an application object there is nothing to filter, and the items are then validated
    // only when a menu opens or the delegate does it.
    if (qApp != nullptr) {
        qApp->installEventFilter(keyValidation_.get());
    }
}

// Defaulted here, where QMenuBar is a complete type, because the header only declares it. Qt
// forgets an event filter that is destroyed, so the filter need not be removed by hand; the bar is
// deleted here only if nobody took it.
NativeMainMenu::~NativeMainMenu() = default;

// Gives up ownership, so the caller must delete the bar or give it a parent. A second call returns
// null, while menuBar() still returns the bar.
QMenuBar* NativeMainMenu::takeMenuBar() {
    return owned_.release();
}

// The action is sender and context of its own connection, so the connection ends with it. The menu
// owns the action; the pointers kept here do not.
QAction* NativeMainMenu::add(QMenu& menu, const QString& title, const QKeySequence& shortcut,
                             void (AppDelegate::*command)()) {
    QAction* action = menu.addAction(title);
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::ApplicationShortcut);
    QObject::connect(action, &QAction::triggered, action, [this, command] { (delegate_.*command)(); });
    actions_[title] = action;
    items_.push_back({menu.title(), title, shortcut, true});
    return action;
}

// Registers like add() but connects nothing and records the item as not available, so the key
// filter passes over it even if it has a shortcut.
QAction* NativeMainMenu::addUnavailable(QMenu& menu, const QString& title, const QKeySequence& shortcut) {
    QAction* action = menu.addAction(title);
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::ApplicationShortcut);
    action->setEnabled(false);
    actions_[title] = action;
    items_.push_back({menu.title(), title, shortcut, false});
    return action;
}

// The title must be the exact one the item was added with, including the "…" and a doubled "&", as
// in "Discover && Centralize Sounds…". An item retitled since is still found under its first
// title.
QAction* NativeMainMenu::action(const QString& title) const {
    const auto found = actions_.find(title);
    return found == actions_.end() ? nullptr : found->second;
}

} // namespace zav
