// The Explorer page's sound actions: the search options dialog and the sort pop-up, the "Sound actions"
// menu and what each of its items does, and drags out of and drops onto the table.
#include "controls/dialogs/ErrorPresentation.h"
#include "controls/dialogs/NativeAlert.h"
#include "controls/menus/NameTitle.h"
#include "delivery/views/EditorDestinationIcons.h"
#include "delivery/views/SoundDragData.h"
#include "design/MenuSymbolIcon.h"
#include "design/NativeIcons.h"
#include "design/TypeScale.h"
#include "model/NativeLibraryModel.h"
#include "model/ProjectServices.h"
#include "pages/explorer/ExplorerActions.h"
#include "pages/explorer/ExplorerSearchOptions.h"
#include "pages/explorer/NativeExplorerController.h"
#include "platform/MainQueue.h"
#include "platform/StoredCallback.h"
#include "projects/views/ProjectAddPrompt.h"
#include "storage/library/LibraryStore.h"

#include <QClipboard>
#include <QCursor>
#include <QDrag>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

#include <chrono>
#include <map>

namespace zav {

namespace {

// Applied to the menu itself and to each submenu, so that all levels look alike.
void styleMenu(QMenu& menu) {
    menu.setFont(systemFont(13));
    menu.setMinimumWidth(240);
}

} // namespace

// A first, coarse test: a "folder:" view turns down each drop. In the other views `acceptDrop`
// decides by what the drop contains and may still refuse.
bool NativeExplorerController::validateDrop() const {
    return !model_.filter().starts_with("folder:");
}

// Replaces the whole set at once. A function left empty makes the method that would call it use
// the real dialog, error box or drag instead.
void NativeExplorerController::setPrompts(Prompts prompts) {
    prompts_ = std::move(prompts);
}

// Callers compare the answer with `alertResponse(n)`, where n counts the buttons in the order they
// were added. In the search options 0 is Apply, 1 is Cancel and 2 is Reset.
int NativeExplorerController::askAlert(const NativeAlert& alert) {
    return prompts_.presentAlert ? prompts_.presentAlert(alert) : presentAlert(alert);
}

// No value means that the user gave no answer, and callers then change nothing; an empty text is
// an answer and is tested separately. The page can be destroyed while the dialog is open, so
// callers hold a QPointer to it and test that before they touch a member again.
std::optional<QString> NativeExplorerController::askText(const QString& message, const QString& value) {
    return prompts_.promptForText ? prompts_.promptForText(message, value) : promptForText(message, value);
}

// ---- Search options -------------------------------------------------------------------------------------

void NativeExplorerController::sortPopupChanged(int index) {
    // The pop-up's sort replaces a column sort. Without this line both would be set when the page
    // refreshes.
    setColumnSort(std::nullopt);
    const int last = static_cast<int>(kExplorerSortValues.size()) - 1;
    // The position is clamped before it indexes the table: -1 stores "relevance" and 5 stores
    // "za".
    model_.setStateValue(
        "native:search-sort",
        std::string(kExplorerSortValues[static_cast<std::size_t>(std::clamp(index, 0, last))]));
    refresh();
}

// Shows the stored options in a dialog and writes back what was chosen. The order after the dialog
// matters: the form is read first, then freed if no dialog took it, and after that the page is
// tested. In this way an unused form is freed even when the page itself is gone.
void NativeExplorerController::showSearchOptions() {
    NativeAlert alert;
    alert.messageText = QStringLiteral("Search options");
    alert.anchored = true;
    const ExplorerSearchOptions stored =
        readExplorerSearchOptions([this](const std::string& key) { return model_.stateValue(key); });
    auto form = std::make_unique<NativeExplorerSearchOptionsForm>(stored);
    alert.accessory = form.get();
    alert.addButton(QStringLiteral("Apply"));
    alert.addButton(QStringLiteral("Cancel"));
    alert.addButton(QStringLiteral("Reset"));
    QPointer<NativeExplorerController> weak(this);
    QPointer<NativeExplorerSearchOptionsForm> formView(form.get());
    // The dialog takes the form as its own; the pointer above tells when it is gone.
    NativeExplorerSearchOptionsForm* released = form.release();
    const int response = askAlert(alert);
    std::optional<ExplorerSearchOptions> chosen;
    // Apply needs a living form to read from; Reset needs just the defaults and works without it.
    // If the form is gone, Apply changes nothing.
    if (response == alertResponse(0) && formView) {
        chosen = formView->values();
    } else if (response == alertResponse(2)) {
        chosen = ExplorerSearchOptions{};
    }
    if (formView && formView->parent() == nullptr) {
        delete released; // never shown: nobody else owns it
    }
    if (!weak || !chosen) {
        return; // Cancel changes nothing
    }
    // All six keys are written before the one refresh, so the search does not run with half of the
    // new options.
    for (auto& [key, value] : explorerSearchOptionWrites(*chosen)) {
        model_.setStateValue(key, std::move(value));
    }
    refresh();
}

// ---- The menu ---------------------------------------------------------------------------------------------

void NativeExplorerController::buildSoundMenu() {
    soundMenu_ = new QMenu(QStringLiteral("Sound actions"), table_);
    styleMenu(*soundMenu_);
    table_->setContextMenu(soundMenu_);
    // The menu object is made once and its items are rebuilt each time it is about to show,
    // because they depend on the selection, the filter and the pools at that moment.
    connect(soundMenu_, &QMenu::aboutToShow, this, [this] { rebuildSoundMenu(); });
}

// Corrects the selection first, then drops the old items, gathers what the menu depends on from
// the model, and lets `explorerMenuItems` decide on the entries, which `fill` turns into actions.
// The selection has to come first because the rest is read from it.
void NativeExplorerController::rebuildSoundMenu() {
    if (soundMenu_ == nullptr) {
        return;
    }
    // 1. A sound row under the pointer that is not selected becomes the selection alone.
    int row = -1;
    // The table's own context row wins over the last clicked row. With neither, `row` stays -1,
    // which is why `isSoundRow` is asked before `displayed_` is indexed.
    if (const std::optional<int> context = table_->contextRow()) {
        row = *context;
    } else if (clickedRow_) {
        row = *clickedRow_;
    }
    if (isSoundRow(row) && !model_.selectedIDs().contains(displayed_[static_cast<std::size_t>(row)].id)) {
        // This happens just for a row outside the selection. A right click on one of five selected
        // sounds keeps all five, and the menu then acts on all of them.
        table_->selectionModel()->select(tableModel_->index(row, 0),
                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // 2–3. The submenus of the last build go with its items.
    for (QMenu* submenu : soundMenu_->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly)) {
        // `clear` below removes the items but does not delete submenus that are children of the
        // menu, so without this each opening would leave another set behind. Direct children are
        // enough: deeper submenus are deleted with their parents.
        submenu->deleteLater();
    }
    soundMenu_->clear();
    styleMenu(*soundMenu_);
    const std::set<std::string>& selected = model_.selectedIDs();
    ExplorerMenuInput input;
    input.n = explorerSelectedInLibrary(model_.items(), selected);
    input.studioBeta = model_.studioBetaEnabled();
    input.mutatingSounds = model_.mutatingSounds();
    const std::vector<LibrarySnapshot::Item> selectedItems = model_.selectedItems();
    if (!selected.empty()) {
        const auto tags = model_.tagsBySound();
        for (const auto& [id, list] : tags) {
            // One tagged sound is enough, so the search stops there. An empty tag list does not
            // count, nor does a selected id that the library no longer holds.
            if (!list.empty() && selected.contains(id) && model_.byID().find(id) != nullptr) {
                input.anySelectedTagged = true;
                break;
            }
        }
        std::vector<std::string> pools;
        pools.reserve(selectedItems.size());
        for (const LibrarySnapshot::Item& item : selectedItems) {
            pools.push_back(model_.poolID(item));
        }
        input.sharedPool = explorerSharedPool(pools);
    }
    if (model_.filter().starts_with("project:")) {
        // 8 is the length of "project:", so the filter "project:ab12" asks for the name of project
        // "ab12".
        input.projectName = model_.projects().projectName(model_.filter().substr(8));
    }
    const nlohmann::json poolList = model_.poolList();
    for (const nlohmann::json& entry : poolList) {
        // Entries of another shape are skipped. Emptiness is tested before `entry[0]`, which may
        // not be read on an empty array.
        if (entry.is_array() && !entry.empty() && entry[0].is_string()) {
            const std::string id = entry[0].get<std::string>();
            input.pools.emplace_back(id, model_.poolName(id));
        }
    }

    // 4.
    QPointer<NativeExplorerController> weak(this);
    // Maps a menu entry to the page's method. Each item's connection gets its own copy, and the
    // copy holds a weak pointer, so an item triggered after the page is gone does nothing. The
    // object matters to just two actions, `movePool` and `sendEditor`.
    const auto run = [weak](ExplorerAction action, const QVariant& object) {
        if (!weak) {
            return;
        }
        NativeExplorerController& page = *weak;
        switch (action) {
        case ExplorerAction::preview:
            page.previewSelected();
            break;
        case ExplorerAction::similar:
            page.findSimilar();
            break;
        case ExplorerAction::editInStudio:
            page.editInStudio();
            break;
        case ExplorerAction::rename:
            page.rename();
            break;
        case ExplorerAction::duplicate:
            page.duplicate();
            break;
        case ExplorerAction::tag:
            page.tag();
            break;
        case ExplorerAction::removeTag:
            page.removeTag();
            break;
        case ExplorerAction::addProject:
            page.addProject();
            break;
        case ExplorerAction::removeFromProject:
            page.removeFromProject();
            break;
        case ExplorerAction::movePool:
            page.movePool(object);
            break;
        case ExplorerAction::newPool:
            page.moveToNewPool();
            break;
        case ExplorerAction::sendAE:
            page.sendAE();
            break;
        case ExplorerAction::sendPremiere:
            page.sendPremiere();
            break;
        case ExplorerAction::sendEditor:
            page.sendEditor(object);
            break;
        case ExplorerAction::reveal:
            page.reveal();
            break;
        case ExplorerAction::copyPath:
            page.copyPath();
            break;
        case ExplorerAction::clearSelection:
            page.clearSelection();
            break;
        case ExplorerAction::trash:
            page.trash();
            break;
        case ExplorerAction::none:
            break;
        }
    };
    // A `std::function`, because it calls itself for submenus. It captures by reference, which is
    // fine as it runs during this call and is not kept. The connections made inside must copy what
    // they need, since the list of entries is gone when the user clicks.
    const std::function<void(QMenu&, const std::vector<ExplorerMenuItem>&)> fill =
        [&](QMenu& menu, const std::vector<ExplorerMenuItem>& items) {
            for (const ExplorerMenuItem& entry : items) {
                if (entry.separator) {
                    menu.addSeparator();
                    continue;
                }
                // Pool and editor names among the titles show as written.
                const QString title = titleForName(entry.title);
                QAction* action = nullptr;
                if (!entry.submenu.empty()) {
                    // The parent is the menu being filled, so the next rebuild finds the first
                    // level among its direct children. An entry with a submenu gets no `triggered`
                    // connection of its own.
                    auto* submenu = new QMenu(title, &menu);
                    styleMenu(*submenu);
                    fill(*submenu, entry.submenu);
                    action = menu.addMenu(submenu);
                } else {
                    action = menu.addAction(title);
                    // An entry without an object carries an invalid QVariant, which `movePool` and
                    // `sendEditor` turn away by its type.
                    const QVariant object =
                        entry.object.empty() ? QVariant() : QVariant(QString::fromStdString(entry.object));
                    action->setData(object);
                    connect(action, &QAction::triggered, this,
                            [run, kind = entry.action, object] { run(kind, object); });
                }
                // An editor's icon goes before a symbol when an entry has both.
                if (entry.destination) {
                    action->setIcon(QIcon(QPixmap::fromImage(editorDestinationIcon(*entry.destination))));
                } else if (!entry.symbol.empty()) {
                    action->setIcon(menuSymbolIcon(QString::fromStdString(entry.symbol), title));
                }
                action->setEnabled(entry.enabled);
                if (entry.checked) {
                    action->setCheckable(true);
                    action->setChecked(true);
                }
            }
        };
    fill(*soundMenu_, explorerMenuItems(input));
}

// ---- Actions on the selection -----------------------------------------------------------------------------

void NativeExplorerController::tableDoubleClicked(int row) {
    // The row decides whether something plays, not what: the preview takes the first selected
    // sound.
    if (isSoundRow(row)) {
        previewSelected();
    }
}

void NativeExplorerController::previewSelected() {
    const auto selected = model_.selectedItems();
    if (!selected.empty()) {
        playRow(selected.front(), std::nullopt);
    }
}

void NativeExplorerController::findSimilar() {
    const auto selected = model_.selectedItems();
    if (selected.empty()) {
        return;
    }
    model_.showSimilarSounds(selected.front(), true);
    refresh();
}

// Opens one sound, even with several selected: the first in the library's order, not in the order
// of selection.
void NativeExplorerController::editInStudio() {
    for (const LibrarySnapshot::Item& item : model_.items()) {
        if (model_.selectedIDs().contains(item.id)) {
            callStored(model_.onEditInStudio, item);
            return;
        }
    }
}

void NativeExplorerController::rename() {
    const auto selected = model_.selectedItems();
    if (selected.empty()) {
        return;
    }
    // The sound is fixed before the dialog opens, so a selection that changes meanwhile cannot
    // give the name to another sound.
    const LibrarySnapshot::Item sound = selected.front();
    QPointer<NativeExplorerController> weak(this);
    const std::optional<QString> answer =
        askText(QStringLiteral("Rename sound"), QString::fromStdString(model_.displayName(sound)));
    if (!weak || !answer) {
        return;
    }
    const std::string name = answer->trimmed().toStdString();
    if (name.empty()) {
        return; // an empty name changes nothing
    }
    // The new name is stored as a state value under the sound's id; the file keeps its own name
    // here.
    model_.setStateValue("zavlib:name:" + sound.id, name);
    callStored(model_.onChange);
}

// Unlike in `rename`, the selection is read after the dialog has closed, so the tag goes to the
// sounds selected at that moment. The text is trimmed first, and one made of spaces adds nothing.
void NativeExplorerController::tag() {
    QPointer<NativeExplorerController> weak(this);
    const std::optional<QString> answer = askText(QStringLiteral("Add a tag"), QString());
    if (!weak || !answer) {
        return;
    }
    const std::string text = answer->trimmed().toStdString();
    if (!text.empty()) {
        model_.addTag(text, model_.selectedIDs());
    }
}

void NativeExplorerController::removeTag() {
    QPointer<NativeExplorerController> weak(this);
    const std::optional<QString> answer = askText(QStringLiteral("Remove tag"), QString());
    if (!weak || !answer) {
        return;
    }
    const std::string text = answer->trimmed().toStdString();
    if (!text.empty()) {
        model_.removeTag(text, model_.selectedIDs());
    }
}

void NativeExplorerController::addProject() {
    const auto selected = model_.selectedItems();
    if (selected.empty()) {
        return;
    }
    // An injected prompt takes over completely, so the real dialog below is not opened as well.
    // Both get a selection that is not empty.
    if (prompts_.addToProject) {
        prompts_.addToProject(selected);
        return;
    }
    NativeAddToProjectPrompts prompts;
    promptAddToProject(model_, selected, prompts);
}

// The project is taken from the filter, so this works in a project's own view and does nothing
// elsewhere.
void NativeExplorerController::removeFromProject() {
    if (!model_.filter().starts_with("project:")) {
        return;
    }
    const std::string projectID = model_.filter().substr(8);
    const auto selected = model_.selectedItems();
    if (selected.empty()) {
        return;
    }
    std::set<std::string> ids;
    std::set<std::string> rels;
    for (const LibrarySnapshot::Item& item : selected) {
        ids.insert(item.id);
        rels.insert(item.rel);
    }
    NativeProjectStore& store = model_.projects();
    store.removeCues(projectID, std::string("Remove Project Sounds"), ids, rels);
    // The status counts the selected sounds, not the cues that the store removed.
    model_.postStatus(explorerRemovedFromProjectStatus(selected.size(), store.projectName(projectID)));
}

void NativeExplorerController::movePool(const QVariant& object) {
    if (object.typeId() != QMetaType::QString) {
        return; // only a pool id given as text names a pool
    }
    const std::string poolID = object.toString().toStdString();
    if (poolID.empty()) {
        return;
    }
    model_.moveSoundsToPool(model_.selectedIDs(), poolID);
}

void NativeExplorerController::moveToNewPool() {
    QPointer<NativeExplorerController> weak(this);
    const std::optional<QString> answer = askText(QStringLiteral("New pool"), QString());
    if (!weak || !answer) {
        return;
    }
    // The pool is created whether or not sounds are selected; without a selection there is just
    // nothing to move. The trimmed name goes on even when empty, and no id in return means no
    // move.
    const std::optional<std::string> poolID = model_.createCustomPool(answer->trimmed().toStdString());
    if (poolID && !model_.selectedIDs().empty()) {
        model_.moveSoundsToPool(model_.selectedIDs(), *poolID);
    }
}

void NativeExplorerController::sendAE() {
    model_.sendToEditor(NativeEditorDestination::afterEffects);
}

void NativeExplorerController::sendPremiere() {
    model_.sendToEditor(NativeEditorDestination::premiere);
}

void NativeExplorerController::sendEditor(const QVariant& object) {
    if (object.typeId() != QMetaType::QString) {
        return;
    }
    const auto destination = editorDestinationFromString(object.toString().toStdString());
    // The test for a value must stand first, since the two comparisons read it. A text that names
    // no editor stops here too.
    if (!destination || *destination == NativeEditorDestination::afterEffects ||
        *destination == NativeEditorDestination::premiere) {
        return; // those two have their own items
    }
    model_.sendToEditor(*destination);
}

void NativeExplorerController::sendSelectedToDefaultEditor() {
    model_.sendToEditor(model_.defaultEditor(), model_.selectedItems());
}

void NativeExplorerController::sendSelectedToDestination(NativeEditorDestination destination) {
    model_.sendToEditor(destination, model_.selectedItems());
}

void NativeExplorerController::reveal() {
    const auto selected = model_.selectedItems();
    if (!selected.empty()) {
        model_.library().revealInFinder(selected.front().rel);
    }
}

void NativeExplorerController::copyPath() {
    // The folder is asked for before the clipboard is touched, so without a source folder the
    // clipboard keeps its content.
    const std::optional<std::filesystem::path> root = model_.library().sourceRootURL();
    if (!root) {
        return;
    }
    QStringList paths;
    for (const LibrarySnapshot::Item& item : model_.selectedItems()) {
        paths.push_back(QString::fromStdString((*root / item.rel).string()));
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    // Two selected sounds give two paths on two lines, with no line break after the last.
    clipboard->setText(paths.join(QLatin1Char('\n')));
}

void NativeExplorerController::duplicate() {
    runFileAction(false);
}

// Asks before it moves anything, unless "zavlib:confirmdelete" is stored as off; without a stored
// value it asks. The tests up front keep the question from appearing when there is nothing to do.
void NativeExplorerController::trash() {
    if (model_.mutatingSounds()) {
        return;
    }
    const auto selected = model_.selectedItems();
    if (selected.empty()) {
        return;
    }
    if (model_.boolStateValue("zavlib:confirmdelete", true)) {
        NativeAlert alert;
        alert.messageText = QString::fromStdString(explorerTrashQuestion(selected.size()));
        alert.informativeText = QStringLiteral("You can restore them from the Trash in Files.");
        alert.addButton(QStringLiteral("Move to Trash"));
        alert.addButton(QStringLiteral("Cancel"));
        QPointer<NativeExplorerController> weak(this);
        // The alert runs before `weak` is tested, and that order is needed: the page may go away
        // while the question is open.
        if (askAlert(alert) != alertResponse(0) || !weak) {
            return;
        }
    }
    runFileAction(true);
}

// The common end of `duplicate` and `trash`. It tests the selection and the running state again
// even though `trash` has done so, because both can change while its question is open.
void NativeExplorerController::runFileAction(bool trash) {
    const auto selected = model_.selectedItems();
    if (selected.empty() || model_.mutatingSounds()) {
        return;
    }
    QPointer<NativeExplorerController> weak(this);
    (void)model_.duplicateOrTrashSounds(trash ? LibraryFileAction::trash : LibraryFileAction::duplicate,
                                        selected, [weak](const LibraryFileActionResult& result) {
                                            // The result can arrive after the page has gone, so
                                            // nothing of the page is used before this test.
                                            // Success needs no step here; a failure is shown.
                                            if (!weak) {
                                                return;
                                            }
                                            if (const auto failure = result.failureError()) {
                                                if (weak->prompts_.presentError) {
                                                    weak->prompts_.presentError(*failure);
                                                } else {
                                                    presentError(*failure);
                                                }
                                            }
                                        });
}

// ---- Drag and drop
// ------------------------------------------------------------------------------------------

std::unique_ptr<QMimeData> NativeExplorerController::dragData(const std::vector<int>& rows) {
    // Emptied before the early returns, so that after a null result no sounds of an earlier drag
    // remain in it. `startDrag` copies the list once it has the data.
    dragPayloadItems_.clear();
    std::vector<LibrarySnapshot::Item> sounds;
    sounds.reserve(rows.size());
    for (const int row : rows) {
        if (isSoundRow(row)) {
            sounds.push_back(displayed_[static_cast<std::size_t>(row)]);
        }
    }
    if (sounds.empty()) {
        return nullptr;
    }
    // The files of the whole drag, asked once.
    const std::optional<LibrarySending::Paths> files = model_.dragFileURLs(sounds);
    // Without an answer for the files the whole drag is given up, unlike a single sound that lacks
    // a file.
    if (!files) {
        return nullptr;
    }
    std::vector<NativeFileDragItem> items;
    items.reserve(sounds.size());
    for (LibrarySnapshot::Item& sound : sounds) {
        const auto found = files->find(sound.id);
        if (found == files->end()) {
            continue; // a sound without a file stays behind; the others go
        }
        // The id is read here before the next line moves the sound away; the two lines cannot be
        // swapped. Both lists grow together, so the remembered sounds are exactly those whose
        // files are in the drag.
        items.emplace_back(found->second, sound.id);
        dragPayloadItems_.push_back(std::move(sound));
    }
    if (items.empty()) {
        return nullptr;
    }
    return makeSoundDragData(items);
}

// Runs a drag from start to end: picks the rows, gets their data, opens access to the source
// folder, waits for the drop and hands the outcome to `endDrag`.
void NativeExplorerController::startDrag(int row) {
    if (table_ == nullptr) {
        return;
    }
    const std::vector<int> rows =
        explorerDragRows(row, tableSelectedRows(), [this](int index) { return isSoundRow(index); });
    QModelIndexList indexes;
    for (const int index : rows) {
        indexes.push_back(tableModel_->index(index, 0));
    }
    std::unique_ptr<QMimeData> data(tableModel_->mimeData(indexes));
    // Without data the drag ends here, before any folder access is opened that `endDrag` would
    // have to close.
    if (!data) {
        return;
    }
    // The drag begins: the source folder stays readable and the dragged sounds are remembered.
    try {
        dragRoot_.emplace(model_.library().accessSourceRoot());
    } catch (const Failure&) {
        dragRoot_.reset(); // no folder or no access: the files are read as they are
    }
    // A copy, because the payload list is emptied whenever drag data is made again, while
    // `endDrag` still has to report these sounds.
    draggedItems_ = dragPayloadItems_;
    Qt::DropAction action = Qt::IgnoreAction;
    QPointer<NativeExplorerController> weak(this);
    if (prompts_.runDrag) {
        action = prompts_.runDrag(std::move(data));
    } else {
        auto* drag = new QDrag(table_);
        drag->setMimeData(data.release());
        // `exec` returns when the drag is over and handles events until then, so the page can
        // disappear in between; hence the weak pointer. Copy and link are offered but not move, so
        // a target is not invited to take the files away from the library.
        action = drag->exec(Qt::CopyAction | Qt::LinkAction, Qt::CopyAction);
    }
    if (weak) {
        endDrag(action);
    }
}

void NativeExplorerController::endDrag(Qt::DropAction action) {
    // 1. The access ends 10 s from now, whether or not the page is still there then; the closure owns
    // it, so it ends exactly once (also when the queue drops the closure unrun).
    if (dragRoot_) {
        auto access = std::make_shared<FolderAccessScope>(std::move(*dragRoot_));
        // The access has been moved into the closure's pointer and the member is free at once. A
        // new drag within the 10 s can open its own access without ending this one.
        dragRoot_.reset();
        mainQueue_.after(std::chrono::seconds(10), [access] { access->end(); });
    }
    // 2–3.
    std::vector<std::string> ids;
    ids.reserve(draggedItems_.size());
    for (const LibrarySnapshot::Item& item : draggedItems_) {
        ids.push_back(item.id);
    }
    // Read right after the drag has ended, so it is close to the place where the sounds were let
    // go.
    const QPoint point = QCursor::pos();
    // A cancelled drag is recorded as well; the operation passed along tells the two apart.
    model_.recordDraggedSounds(ids, dragOperation(action), {double(point.x()), double(point.y())});
    draggedItems_.clear();
}

// Collects what the drop offers, sound ids from a sound drag and local files, lets
// `explorerDropDecision` weigh them against the current view, and carries out the answer. The
// result tells whether the drop was taken.
bool NativeExplorerController::acceptDrop(const QMimeData& data) {
    std::vector<std::filesystem::path> files;
    if (data.hasUrls()) {
        for (const QUrl& url : data.urls()) {
            // Web addresses and empty paths are left out, so a drop made of nothing else reaches
            // the decision with no files.
            if (url.isLocalFile() && !url.toLocalFile().isEmpty()) {
                files.emplace_back(url.toLocalFile().toStdString());
            }
        }
    }
    const ExplorerDrop drop =
        explorerDropDecision(model_.filter(), soundIDsFromDragData(data), files,
                             [this](const std::string& id) { return model_.byID().find(id) != nullptr; });
    switch (drop.kind) {
    case ExplorerDrop::Kind::refuse:
        return false;
    case ExplorerDrop::Kind::moveToPool:
        model_.moveSoundsToPool(drop.ids, drop.poolID);
        return true;
    case ExplorerDrop::Kind::select:
        model_.setSelection(model_.selectedOrder(), drop.ids);
        callStored(model_.onChange);
        return true;
    case ExplorerDrop::Kind::import:
        model_.importSounds(drop.files);
        return true;
    }
    return false;
}

} // namespace zav
