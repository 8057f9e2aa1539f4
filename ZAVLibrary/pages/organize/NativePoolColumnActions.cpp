// A pool column's actions beyond showing its sounds: the pool menu and its dialogs, the "Sound actions"
// context menu over the model's selection, and drag and drop of sounds out of and into the column.
#include "pages/organize/NativePoolColumn.h"

#include "controls/menus/NativeCommandMenu.h"
#include "controls/tables/NativeTableScrollView.h"
#include "delivery/views/EditorDestinationIcons.h"
#include "delivery/views/SoundDragData.h"
#include "design/MenuSymbolIcon.h"
#include "design/NativePalette.h"
#include "model/NativeEditorDestination.h"
#include "model/NativeLibraryModel.h"
#include "pages/organize/NativePoolSoundCell.h"
#include "pages/organize/NativePoolTableCoordinator.h"
#include "pages/organize/PoolEditing.h"
#include "platform/StoredCallback.h"
#include "projects/views/ProjectAddPrompt.h"
#include "storage/library/LibraryStore.h"

#include <QDrag>
#include <QEvent>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>

#include <set>
#include <unordered_set>

namespace zav {

namespace {

// Follows the scroll view it covers and paints the target look over the cards.
class PoolDropHighlight final : public QWidget {
public:
    PoolDropHighlight(QWidget& over, QWidget* parent)
        : QWidget(parent)
        , over_(&over) {
        // Object name by which this otherwise file-local class can be found among a widget's
        // children.
        setObjectName(QStringLiteral("poolColumnDropTarget"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // The filter is how the highlight hears of the scroll view's moves and resizes. Qt drops
        // it by itself when either object is destroyed.
        over.installEventFilter(this);
        // An explicit hide keeps Qt from showing the highlight along with its parent; from here on
        // it appears when setDropTargeted(true) shows it.
        hide();
    }

    void follow() {
        // The pointer turns null when the covered view is destroyed, and the highlight then keeps
        // its last place. The geometry is copied as it is, in the coordinates of the view's
        // parent, so both widgets must have the same parent. Raising puts the highlight above
        // siblings that were added or raised later.
        if (over_) {
            setGeometry(over_->geometry());
            raise();
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Qt delivers both events after the change, so geometry() already holds the new values
        // when follow() reads them.
        if (watched == over_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
            follow();
        }
        // The base class answers false, which lets the event go on to the scroll view; answering
        // true would swallow its resize.
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Appearance appearance = NativePalette::currentAppearance();
        QPainterPath path;
        // The inset keeps the 2 pixel outline inside the widget, as a pen is centred on its path.
        // At a width of 200 the path runs from 1 to 199 and the stroke covers 0 to 2 and 198 to
        // 200; without the inset its outer half would be cut off.
        path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
        painter.fillPath(path, NativePalette::accentWash().resolve(appearance));
        // The painter has no brush set, so drawPath adds just the outline and the wash filled
        // before it stays as it is.
        painter.setPen(QPen(NativePalette::accent().resolve(appearance), 2));
        painter.drawPath(path);
    }

private:
    QPointer<QWidget> over_;
};

// One row of the table in rebuildSoundMenu. The action is a member function pointer, so the static
// table serves every column and the column is supplied when the entry is triggered.
struct PoolSoundAction {
    const char* title;
    const char* symbol;
    void (NativePoolColumn::*action)();
};

} // namespace

QWidget* makePoolDropHighlight(QWidget& over, QWidget* parent) {
    return new PoolDropHighlight(over, parent);
}

const PoolBoardPrompts& NativePoolColumn::boardPrompts() const {
    // One default object shared by the columns that have no prompts of their own. Being static, it
    // stays valid behind the returned reference; prompts set on a column must live as long as the
    // column uses them.
    static const PoolBoardPrompts application;
    return prompts != nullptr ? *prompts : application;
}

// ---- The pool menu --------------------------------------------------------------------------------------

QMenu& NativePoolColumn::poolMenu() {
    if (!poolMenu_) {
        // The callbacks hold a weak pointer, so one that runs after the column is gone does
        // nothing.
        QPointer<NativePoolColumn> self(this);
        PoolMenuActions actions;
        actions.edit = [self] {
            if (self) {
                self->editPoolFromMenu();
            }
        };
        actions.newPool = [self] {
            if (self) {
                self->newPoolFromMenu();
            }
        };
        actions.remove = [self] {
            if (self) {
                self->deletePoolFromMenu();
            }
        };
        poolMenu_ = makePoolMenu(QString::fromStdString(model_.poolName(pool_)), pool_, std::move(actions));
    }
    return *poolMenu_;
}

void NativePoolColumn::editPoolFromMenu() {
    editPool();
}

void NativePoolColumn::newPoolFromMenu() {
    newPoolFromPrompt(model_, boardPrompts());
}

void NativePoolColumn::deletePoolFromMenu() {
    (void)confirmDeletePool(model_, pool_, boardPrompts());
}

void NativePoolColumn::editPool() {
    // The qualifier is needed: inside the class a plain editPool names this member, which hides
    // the namespace function.
    zav::editPool(model_, pool_, boardPrompts());
}

// ---- Sound actions --------------------------------------------------------------------------------------

void NativePoolColumn::rebuildSoundMenu(QMenu& menu) {
    // 1. A row under the pointer that is not selected becomes the selection alone.
    if (presentation_) {
        NativePoolTableView& table = *presentation_->table;
        int row = -1;
        // The context row has precedence over the clicked row. With neither, row stays -1, fails
        // the range check below and the selection is left alone.
        if (const std::optional<int> context = table.contextRow()) {
            row = *context;
        } else if (const std::optional<int> clicked = table.clickedRow()) {
            row = *clicked;
        }
        // The test asks the model, not the table, because the menu acts on the model's selection.
        // With three sounds selected, opening the menu on one of them keeps all three; opening it
        // on a fourth row selects that one alone.
        if (row >= 0 && row < rowCount() && !model_.selectedIDs().contains(rows_[static_cast<std::size_t>(row)].id)) {
            table.selectionModel()->select(table.model()->index(row, 0),
                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
    }
    // 2.
    for (QMenu* submenu : menu.findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly)) {
        // QMenu::clear() deletes the actions the menu owns but not a submenu, which is a child
        // widget with its own action. Without this step each rebuild would leave one more Direct
        // Drop menu behind. Deferred deletion lets a signal of the old submenu that is still
        // running finish first.
        submenu->deleteLater();
    }
    menu.clear();
    stylePoolBoardMenu(menu);
    // Read after step 1, which may change the selection. Every entry below is enabled or disabled
    // by this one value.
    const bool any = !model_.selectedIDs().empty();
    QPointer<NativePoolColumn> self(this);
    // 3.
    static const PoolSoundAction kActions[] = {
        {"Preview", "play.fill", &NativePoolColumn::preview},
        {"Add tag\u2026", "tag", &NativePoolColumn::tagSelection},
        {"Add to project\u2026", "folder.badge.plus", &NativePoolColumn::addSelection},
        {"Copy paths", "link", &NativePoolColumn::copySelection},
        {"Remove tag\u2026", "minus.circle", &NativePoolColumn::removeSelectionTag},
    };
    for (const PoolSoundAction& entry : kActions) {
        const QString title = QString::fromUtf8(entry.title);
        QAction* action = menu.addAction(menuSymbolIcon(QString::fromUtf8(entry.symbol), title), title);
        action->setEnabled(any);
        // With the menu as context and the action as sender, the connection goes away as soon as
        // clear() deletes the action, so rebuilding does not stack up handlers. The member pointer
        // is copied into the lambda.
        QObject::connect(action, &QAction::triggered, &menu, [self, run = entry.action] {
            if (self) {
                ((*self).*run)();
            }
        });
    }
    // 4. Direct Drop lists every editor, installed or not.
    const QString dropTitle = QStringLiteral("Direct Drop");
    // The parent given here owns the submenu; addMenu below does not take ownership. It also makes
    // the submenu a direct child, which is what the cleanup in step 2 searches for.
    auto* editors = new QMenu(dropTitle, &menu);
    stylePoolBoardMenu(*editors);
    for (const NativeEditorDestination destination : kEditorDestinations) {
        // The length is passed with the pointer so that the conversion does not depend on a
        // terminating null.
        const QString title = QString::fromUtf8(displayName(destination).data(),
                                                static_cast<qsizetype>(displayName(destination).size()));
        QAction* action = editors->addAction(QIcon(QPixmap::fromImage(editorDestinationIcon(destination))), title);
        // The stored text of the destination, not its display name: sendSelection turns it back
        // with editorDestinationFromString.
        const QVariant object = QString::fromUtf8(toString(destination).data(),
                                                  static_cast<qsizetype>(toString(destination).size()));
        action->setData(object);
        action->setEnabled(any);
        QObject::connect(action, &QAction::triggered, editors, [self, object] {
            if (self) {
                self->sendSelection(object);
            }
        });
    }
    QAction* drop = menu.addMenu(editors);
    drop->setIcon(menuSymbolIcon(QStringLiteral("arrow.up.forward.app"), dropTitle));
    drop->setEnabled(any);
    const QString clearTitle = QStringLiteral("Clear selection");
    QAction* clear = menu.addAction(menuSymbolIcon(QStringLiteral("xmark"), clearTitle), clearTitle);
    clear->setEnabled(any);
    QObject::connect(clear, &QAction::triggered, &menu, [self] {
        if (self) {
            self->clearSelection();
        }
    });
}

void NativePoolColumn::tagSelection() {
    // Without an answer nothing is tagged. The selection is read after the prompt returns, so the
    // tag goes to what is selected at that moment.
    if (const std::optional<QString> tag = boardPrompts().askText(QStringLiteral("Add a tag"))) {
        model_.addTag(tag->toStdString(), model_.selectedIDs());
    }
}

void NativePoolColumn::removeSelectionTag() {
    if (const std::optional<QString> tag = boardPrompts().askText(QStringLiteral("Remove a tag"))) {
        model_.removeTag(tag->toStdString(), model_.selectedIDs());
    }
}

void NativePoolColumn::addSelection() {
    // A copy taken before the prompt opens, so the sounds offered to the project stay the same
    // even if the selection changes meanwhile. An empty selection opens no prompt.
    const std::vector<LibrarySnapshot::Item> selected = model_.selectedItems();
    if (!selected.empty()) {
        (void)promptAddToProject(model_, selected, boardPrompts().projectPrompts());
    }
}

void NativePoolColumn::copySelection() {
    model_.copySelectedPaths();
}

void NativePoolColumn::sendSelection(const QVariant& object) {
    // The type is checked first because toString() would also convert other values, for example
    // the number 3 to "3". Text that names no destination is dropped by the next test.
    if (object.typeId() != QMetaType::QString) {
        return;
    }
    if (const std::optional<NativeEditorDestination> destination =
            editorDestinationFromString(object.toString().toStdString())) {
        model_.sendToEditor(*destination);
    }
}

void NativePoolColumn::clearSelection() {
    // The selection belongs to the model and is shared by the columns, so this clears the sounds
    // selected in other columns too.
    publishSelection({}, {});
}

// ---- Drag and drop --------------------------------------------------------------------------------------

std::vector<LibrarySnapshot::Item> NativePoolColumn::dragSounds(int row) const {
    std::vector<LibrarySnapshot::Item> sounds;
    // The selection is read from the table, so callers run ensurePresentation first; without a
    // table the result is empty.
    if (!presentation_) {
        return sounds;
    }
    // The set puts the rows in column order whatever order they were selected in: rows 5, 2 and 3
    // are dragged as 2, 3, 5.
    std::set<int> selected;
    for (const QModelIndex& index : presentation_->table->selectionModel()->selectedRows()) {
        selected.insert(index.row());
    }
    if (!selected.contains(row)) {
        // This index is not checked here; dragWriter and startSoundDrag both reject a row out of
        // range before they call.
        sounds.push_back(rows_[static_cast<std::size_t>(row)]);
        return sounds;
    }
    for (const int index : selected) {
        if (index >= 0 && index < static_cast<int>(rows_.size())) {
            sounds.push_back(rows_[static_cast<std::size_t>(index)]);
        }
    }
    return sounds;
}

std::optional<NativeFileDragItem> NativePoolColumn::dragWriter(int row) {
    // 1.
    if (row < 0 || row >= static_cast<int>(rows_.size())) {
        return std::nullopt;
    }
    // 2.–4.
    ensurePresentation();
    const std::optional<LibrarySending::Paths> files = model_.dragFileURLs(dragSounds(row));
    if (!files) {
        return std::nullopt;
    }
    // 5.
    const std::string& id = rows_[static_cast<std::size_t>(row)].id;
    // The files cover everything dragSounds returned, keyed by sound id. Only this row's file is
    // handed out, so a selection of three rows gives one item per call.
    const auto found = files->find(id);
    if (found == files->end()) {
        return std::nullopt;
    }
    return NativeFileDragItem(found->second, id);
}

void NativePoolColumn::startSoundDrag(int row) {
    if (row < 0 || row >= static_cast<int>(rows_.size())) {
        return;
    }
    ensurePresentation();
    // Every dragged row gives its own item; the files are prepared once for all of them.
    const std::vector<LibrarySnapshot::Item> sounds = dragSounds(row);
    const std::optional<LibrarySending::Paths> files = model_.dragFileURLs(sounds);
    if (!files) {
        return;
    }
    std::vector<NativeFileDragItem> items;
    items.reserve(sounds.size());
    for (const LibrarySnapshot::Item& sound : sounds) {
        // A sound without a prepared file is left out and the others still go: three sounds with
        // two files make a drag of two items.
        if (const auto found = files->find(sound.id); found != files->end()) {
            items.emplace_back(found->second, sound.id);
        }
    }
    // This return, like those above, comes before beginSoundDrag, so no endSoundDrag is owed.
    if (items.empty()) {
        return;
    }
    // Inside the application a folder's sounds are copied and a pool's moved; other applications may
    // copy or link the files.
    const bool folder = isFolderColumn();
    const Qt::DropActions actions = folder ? (Qt::CopyAction | Qt::LinkAction)
                                           : (Qt::MoveAction | Qt::CopyAction | Qt::LinkAction);
    const Qt::DropAction preferred = folder ? Qt::CopyAction : Qt::MoveAction;
    std::unique_ptr<QMimeData> data = makeSoundDragData(items);
    QPointer<NativePoolColumn> self(this);
    beginSoundDrag();
    if (runDrag) {
        // A copy: the board, and this column with it, may go away while the drag runs.
        const auto run = runDrag;
        (void)run(std::move(data), actions, preferred);
    } else {
        auto* drag = new QDrag(presentation_->table);
        // QDrag takes ownership of the data, hence release(); keeping it in the unique_ptr as well
        // would delete it twice.
        drag->setMimeData(data.release());
        (void)drag->exec(actions, preferred);
    }
    // The drag runs its own event loop, in which the column may be destroyed. After that no member
    // may be touched, so the column is checked before the drag is closed.
    if (self) {
        endSoundDrag();
    }
}

void NativePoolColumn::beginSoundDrag() {
    // 1.
    draggingSource = true;
    // 2.–3. The source folder stays open for the drag; without it the drag goes on all the same.
    dragRoot_.end();
    // The flag set above stays set on this early return, so each begin needs its endSoundDrag even
    // when no folder was opened.
    if (!model_.library().sourceRootURL()) {
        return;
    }
    try {
        dragRoot_ = model_.library().accessSourceRoot();
    } catch (const std::exception&) {
        dragRoot_ = FolderAccessScope();
    }
}

void NativePoolColumn::endSoundDrag() {
    // 1.–2.
    dragRoot_.end();
    // Cleared before the callback below, so a listener already finds the drag finished and the
    // folder released.
    draggingSource = false;
    // 3.
    callStored(onInteractionEnded);
}

bool NativePoolColumn::validateSoundDrop() {
    // 1.
    if (isFolderColumn()) {
        return false;
    }
    // 2. The whole column is the target wherever the pointer is.
    ensurePresentation();
    return true;
}

bool NativePoolColumn::acceptSoundDrop(const QMimeData& data) {
    // 1.–2. Distinct ids, and only those of sounds the library holds: any application can offer ids.
    std::set<std::string> ids;
    for (std::string& id : soundIDsFromDragData(data)) {
        // The lookup has to come before the move, which empties the string. Offered a, a, b and an
        // unknown x, the set ends up holding a and b.
        if (model_.byID().find(id) != nullptr) {
            ids.insert(std::move(id));
        }
    }
    // 3.
    if (isFolderColumn() || ids.empty()) {
        return false;
    }
    // 4.
    model_.moveSoundsToPool(ids, pool_);
    return true;
}

void NativePoolColumn::setDropTargeted(bool targeted) {
    if (!presentation_ || presentation_->dropHighlight == nullptr) {
        return;
    }
    // The cast is valid for a widget made by makePoolDropHighlight, so dropHighlight must hold no
    // other kind.
    auto* highlight = static_cast<PoolDropHighlight*>(presentation_->dropHighlight);
    if (targeted) {
        // Placed before it is shown, so it appears over the scroll view's present geometry and on
        // top of its siblings.
        highlight->follow();
        highlight->show();
    } else {
        highlight->hide();
    }
}

bool NativePoolColumn::isDropTargeted() const {
    // isHidden() tells whether the highlight itself was hidden, so the answer stays true for a
    // targeted column whose parent widgets are not on screen; isVisible() would say false there.
    return presentation_ && presentation_->dropHighlight != nullptr && !presentation_->dropHighlight->isHidden();
}

} // namespace zav
