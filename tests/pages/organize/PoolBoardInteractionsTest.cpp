/*
 * Drives the columns of the organise page with real Qt events and checks what reaches the model,
 * the undo stack, the menus and the drag data. The fixture rebuilds the page with hooks that
 * answer prompts and take over the blocking drag call, so a drag runs start to finish inside one
 * function call and leaves its details in the fixture's fields. Library sounds are real files
 * below a temporary folder, which drags need to produce file URLs. Tests fill the library first,
 * show the page or build a column of their own, then act on it and read the recorded fields. Menu
 * tests depend on fixed item positions, which one check pins down before the items are triggered
 * by index.
 */
#include "OrganizePageFixture.h"

#include "controls/menus/NativeCommandMenu.h"
#include "delivery/views/SoundDragData.h"
#include "pages/organize/NativePoolTableCoordinator.h"
#include "platform/FolderBookmark.h"
#include "projects/views/ProjectAddPrompt.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMimeData>

#include <gtest/gtest.h>

#include <fstream>

namespace zav::testing {
namespace {

// Both questions get no answer, as if the user had closed them, while the message of the project
// choice is kept. A test can then check what was asked without a project being picked.
class RecordingProjectPrompts final : public AddToProjectPrompts {
public:
    std::optional<int> chooseProject(const std::string& message, const std::vector<std::string>&) override {
        messages.push_back(message);
        return std::nullopt;
    }
    std::optional<std::string> askProjectName() override { return std::nullopt; }
    std::vector<std::string> messages;
};

// The board's columns in folders mode over sound files that exist, so drags can carry them.
class PoolBoardInteractions : public OrganizePageFixture {
protected:
    void SetUp() override {
        // The base set-up has to run first, since the model and queue used below come from it.
        // Hooks are handed over in the page's constructor, so a page that is already there is
        // dropped and a new one built.
        OrganizePageFixture::SetUp();
        page.reset();
        NativeOrganizeController::Hooks hooks;
        // `answer` without a value plays the cancelled prompt. The prompt's text is recorded
        // either way, so a test can tell a cancelled prompt from one that never opened.
        hooks.promptForText = [this](const QString& message) {
            prompts.push_back(message);
            return answer;
        };
        hooks.addToProject = projectPrompts;
        // Takes the place of the platform's drag loop, which would block until the mouse is
        // released. The payload is owned by this call and destroyed when it returns, so ids and
        // URLs are copied out here.
        hooks.runDrag = [this](std::unique_ptr<QMimeData> data, Qt::DropActions actions, Qt::DropAction preferred) {
            dragged = soundIDsFromDragData(*data);
            draggedFiles = data->urls();
            offered = actions;
            preferredAction = preferred;
            // These two flags have meaning only during the drag, so they are sampled here and
            // compared later with the column's state after the call. They stay false in a test
            // that sets no `dragSource`.
            sourceDuringDrag = dragSource != nullptr && dragSource->draggingSource;
            heldRoot = dragSource != nullptr && dragSource->holdsDragRoot();
            return Qt::MoveAction;
        };
        page = std::make_unique<NativeOrganizeController>(*model, queue, std::move(hooks));
        model->library().rootURLOverride = root;
        // A test may destroy the page while the model lives on, so the callback checks the pointer
        // each time instead of assuming there is a page to refresh.
        model->onChange = [this] {
            if (page) {
                page->refresh();
            }
        };
    }

    // Writes a small file for each path and then gives the same relative paths to the library.
    // Four bytes are enough here because the tests need the files to exist, not to hold sound.
    // Parent folders come first, as an output stream does not create them.
    std::vector<LibrarySnapshot::Item> library(const std::vector<std::string>& paths) {
        for (const std::string& path : paths) {
            std::filesystem::create_directories((root / path).parent_path());
            std::ofstream(root / path) << "RIFF";
        }
        return setLibrary(paths);
    }

    // `at()` throws for an id without a column, so a wrong id or a board not yet shown stops the
    // test here.
    NativePoolColumn& column(const std::string& id) { return *board().byID.at(id); }
    // The presentation is dereferenced unchecked. A column that was not shown needs
    // `ensurePresentation()` before this or any helper built on it.
    NativePoolTableView& table(NativePoolColumn& column) { return *column.presentation()->table; }

    // Collects the rows into one selection and applies it in a single call, so the table sees one
    // change instead of one per row. ClearAndSelect drops what was selected before, and Rows
    // widens the index in column 0 to the full row.
    void select(NativePoolColumn& column, std::initializer_list<int> rows) {
        QItemSelection selection;
        for (const int row : rows) {
            selection.select(table(column).model()->index(row, 0), table(column).model()->index(row, 0));
        }
        table(column).selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        settle();
    }

    // A right click at `row` (below the last card for -1): the menu rebuilds before it shows.
    std::vector<QAction*> openSoundMenu(NativePoolColumn& column, int row) {
        NativePoolTableView& view = table(column);
        // A row's centre is certain to hit its card. For -1 the point lies 4 pixels above the
        // lower edge, so a viewport 600 high gives y = 596; this works as long as the cards do not
        // fill the column.
        const QPoint at = row >= 0 ? view.visualRect(view.model()->index(row, 0)).center()
                                   : QPoint(20, view.viewport()->height() - 4);
        // The viewport receives the mouse events of a Qt item view, so the event goes there and
        // its position is in viewport coordinates.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, view.viewport()->mapToGlobal(at));
        QApplication::sendEvent(view.viewport(), &event);
        settle();
        // The menu is closed so that it does not stay open into the next step. Its actions remain
        // usable, but they belong to the column's menu, so callers take a fresh list after each
        // opening.
        NativeCommandMenu::dismissCurrent(false);
        const QList<QAction*> actions = column.presentation()->soundMenu->actions();
        return {actions.begin(), actions.end()};
    }

    // Takes raw bytes instead of a list of ids, so a test can send repeated, empty or unknown
    // lines just as they would arrive.
    std::unique_ptr<QMimeData> idsPayload(const QByteArray& ids) {
        auto data = std::make_unique<QMimeData>();
        data->setData(QString::fromLatin1(kSoundIDsMimeType), ids);
        return data;
    }

    // Offers a drag from another application to the column's table; true when it takes it.
    bool offerDrag(NativePoolColumn& column, const QMimeData& data, Qt::DropActions actions) {
        QWidget& viewport = *table(column).viewport();
        // A Qt drop event starts out ignored, so `isAccepted()` turns true only if the table
        // accepts it. No drag is running in this process, so the event has no source widget and
        // looks like one from outside.
        QDragEnterEvent enter(QPoint(20, 20), actions, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&viewport, &enter);
        return enter.isAccepted();
    }

    std::filesystem::path root = makeTemporaryFolder("pool-board");
    // Shared with the page's hooks, so the test can still read the messages after the hooks were
    // moved away.
    std::shared_ptr<RecordingProjectPrompts> projectPrompts = std::make_shared<RecordingProjectPrompts>();
    NativePoolColumn* dragSource = nullptr;
    std::vector<std::string> dragged;
    QList<QUrl> draggedFiles;
    Qt::DropActions offered;
    Qt::DropAction preferredAction = Qt::IgnoreAction;
    bool sourceDuringDrag = false;
    bool heldRoot = false;
};

TEST_F(PoolBoardInteractions, aDragCarriesTheSelectionOrTheOneRowAndHoldsTheFolderUntilItEnds) {
    const auto items = library({"Doors/a.wav", "Doors/b.wav", "Doors/c.wav", "Rain/d.wav"});
    model->setPoolBrowsingMode(PoolBrowsingMode::folders);
    show();
    NativePoolColumn& doors = column("folder:Doors");
    // Must be set before the drag starts, because the drag hook reads the column's state through
    // this pointer.
    dragSource = &doors;
    int ended = 0;
    doors.onInteractionEnded = [&] { ++ended; };
    select(doors, {0, 2});

    // A selected row drags every selected row, each with its own file.
    doors.startSoundDrag(2);
    EXPECT_EQ(dragged, (std::vector<std::string>{doors.rows()[0].id, doors.rows()[2].id}));
    // A fatal check, since the next lines read index 1 of the list.
    ASSERT_EQ(draggedFiles.size(), 2);
    // The expected path is made canonical because the temporary folder itself may be reached
    // through a symbolic link, which would make two spellings of one file differ.
    EXPECT_EQ(draggedFiles[1].toLocalFile().toStdString(),
              std::filesystem::canonical(root / doors.rows()[2].rel).string());
    EXPECT_TRUE(sourceDuringDrag);
    EXPECT_TRUE(heldRoot);
    EXPECT_FALSE(doors.draggingSource);
    EXPECT_FALSE(doors.holdsDragRoot());
    // One drag of two rows ends the interaction once, not once per row.
    EXPECT_EQ(ended, 1);
    // A folder's sounds are copied, never moved.
    EXPECT_FALSE(offered.testFlag(Qt::MoveAction));
    EXPECT_EQ(preferredAction, Qt::CopyAction);

    // A row outside the selection drags alone; rows out of range give nothing.
    doors.startSoundDrag(1);
    EXPECT_EQ(dragged, std::vector<std::string>{doors.rows()[1].id});
    // `dragWriter()` gives the item for a single row. The column has three rows, so 0 to 2 are
    // valid, and -1 and 3 are the nearest values outside.
    EXPECT_EQ(doors.dragWriter(1)->id, doors.rows()[1].id);
    EXPECT_FALSE(doors.dragWriter(-1));
    EXPECT_FALSE(doors.dragWriter(3));
    // A file gone from the disk: no item, and the status line says why.
    std::filesystem::remove(root / doors.rows()[1].rel);
    EXPECT_FALSE(doors.dragWriter(1));
    EXPECT_EQ(model->status(), "A selected sound is unavailable. Scan the library before dragging.");
    (void)items;
}

TEST_F(PoolBoardInteractions, aDragWhoseBoardGoesAwayMeanwhileStillGivesTheFolderBack) {
    library({"Doors/a.wav"});
    model->setPoolBrowsingMode(PoolBrowsingMode::folders);
    show();
    // The count covers the whole process, so the test compares with this starting value and does
    // not expect zero.
    const std::int64_t open = FolderAccess::system().openCount();
    NativePoolColumn& doors = column("folder:Doors");
    // Replaces the hook on the column itself, so the board can be torn down from within the
    // running drag.
    doors.runDrag = [this, open](std::unique_ptr<QMimeData>, Qt::DropActions, Qt::DropAction) {
        EXPECT_GT(FolderAccess::system().openCount(), open);
        // The board and its columns go away here while `startSoundDrag()` is still on the stack.
        // `doors` must not be used after that call, which is why the last check asks the system's
        // folder count and not the column.
        page.reset(); // the window closed while the drag ran
        window.reset();
        return Qt::IgnoreAction;
    };
    doors.startSoundDrag(0);
    EXPECT_EQ(FolderAccess::system().openCount(), open);
}

TEST_F(PoolBoardInteractions, aDropMovesKnownDistinctIdsAsOneUndoableStepAndFoldersRefuse) {
    const auto items = library({"A/one.wav", "A/two.wav", "B/three.wav"});
    const std::string pool = *model->createCustomPool("Drones");
    // Gives the third sound a stored placement while the first has none. The undo below thus meets
    // both cases: a value to restore and a value to remove.
    model->moveSoundsToPool({items[2].id}, "misc");
    NativePoolColumn target(*model, pool, queue);
    // Read after the set-up, whose own edits may be undoable too, so the difference counts the
    // drop alone.
    const std::size_t steps = model->editUndoManager().undoCount();

    // The same id twice, an id the library does not hold, an empty line and a CR LF line end.
    const QByteArray ids = QByteArray::fromStdString(items[0].id + "\n" + items[0].id + "\r\nunknown-id\n\n" +
                                                     items[2].id + "\n");
    // Of the five lines, the second repeats the first once its CR is cut, the third is unknown and
    // the fourth is empty. Two ids remain, the first and the third sound, and both move in one
    // step.
    ASSERT_TRUE(target.acceptSoundDrop(*idsPayload(ids)));
    EXPECT_EQ(model->editUndoManager().undoCount(), steps + 1);
    EXPECT_EQ(model->editUndoManager().undoActionName(), "Move Sounds to Pool");
    EXPECT_EQ(model->poolID(items[0]), pool);
    EXPECT_EQ(model->poolID(items[2]), pool);
    EXPECT_EQ(model->stateValue("zavlib:pool:unknown-id"), nullptr);

    // Undo removes the placement that was absent and gives back the one that was there.
    model->editUndoManager().undo();
    EXPECT_EQ(model->stateValue("zavlib:pool:" + items[0].id), nullptr);
    EXPECT_EQ(*model->stateValue("zavlib:pool:" + items[2].id), "misc");

    // Refused, with no step: a folder column, no ids, only unknown ids, no ids type at all.
    NativePoolColumn folder(*model, "folder:A", queue);
    const std::size_t before = model->editUndoManager().undoCount();
    // The id is a known one, so the refusal comes from the kind of column and not from the
    // payload.
    EXPECT_FALSE(folder.acceptSoundDrop(*idsPayload(QByteArray::fromStdString(items[1].id))));
    EXPECT_FALSE(target.acceptSoundDrop(*idsPayload("\n\n")));
    // The second line is 1 << 20 = 1,048,576 characters long, which shows that a huge unknown id
    // is turned down like a short one.
    EXPECT_FALSE(target.acceptSoundDrop(*idsPayload("gone\n" + QByteArray(1 << 20, 'x'))));
    QMimeData files;
    // The URL names a file that is in the library, yet a drop is not matched by path: without the
    // ids type there is nothing to move.
    files.setUrls({QUrl::fromLocalFile(QString::fromStdString((root / items[1].rel).string()))});
    EXPECT_FALSE(target.acceptSoundDrop(files));
    EXPECT_EQ(model->editUndoManager().undoCount(), before);
}

TEST_F(PoolBoardInteractions, dropsOnTheTableHighlightTheWholeColumnOnlyForMovableSoundIDs) {
    const auto items = library({"A/one.wav", "B/two.wav"});
    const std::string pool = *model->createCustomPool("Drones");
    model->moveSoundsToPool({items[0].id}, pool);
    show();
    settle();
    NativePoolColumn& drones = column(pool);
    drones.ensurePresentation();
    const auto payload = idsPayload(QByteArray::fromStdString(items[1].id));

    // Another application's drag that allows moving sound ids: the whole column is the target.
    EXPECT_TRUE(offerDrag(drones, *payload, Qt::MoveAction | Qt::CopyAction));
    EXPECT_TRUE(drones.isDropTargeted());
    // Sent after an accepted enter event, as in a real drag. The drop has to clear the highlight
    // as well as move the sound, since no leave event follows it.
    QDropEvent drop(QPointF(20, 20), Qt::MoveAction | Qt::CopyAction, payload.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(table(drones).viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_FALSE(drones.isDropTargeted());
    EXPECT_EQ(model->poolID(items[1]), pool);

    // Files without sound ids, and a copy-only drag, are refused without a highlight.
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/x.wav"))});
    EXPECT_FALSE(offerDrag(drones, files, Qt::MoveAction | Qt::CopyAction));
    // Same payload as the accepted drag above with only the actions changed, so the missing move
    // action is what decides.
    EXPECT_FALSE(offerDrag(drones, *payload, Qt::CopyAction));
    EXPECT_FALSE(drones.isDropTargeted());

    // Inside the application: a folder column's drag only copies, a pool's and other views' move.
    NativePoolColumn folder(*model, "folder:A", queue);
    folder.ensurePresentation();
    // Inside the application the source widget counts, not just the offered actions: copy and link
    // from a folder's table give false, while the same two from a plain widget below give true.
    EXPECT_FALSE(NativePoolTableView::dragAllowsMove(folder.presentation()->table, Qt::CopyAction | Qt::LinkAction));
    EXPECT_TRUE(NativePoolTableView::dragAllowsMove(&table(drones), Qt::MoveAction));
    QWidget explorer;
    EXPECT_TRUE(NativePoolTableView::dragAllowsMove(&explorer, Qt::CopyAction | Qt::LinkAction));
    EXPECT_FALSE(folder.validateSoundDrop());
    EXPECT_TRUE(drones.validateSoundDrop());
}

TEST_F(PoolBoardInteractions, theSoundMenuSelectsTheRowUnderThePointerAndActsOnTheWholeSelection) {
    const auto items = library({"Doors/a.wav", "Doors/b.wav", "Doors/c.wav", "Rain/d.wav"});
    model->setPoolBrowsingMode(PoolBrowsingMode::folders);
    show();
    NativePoolColumn& doors = column("folder:Doors");
    NativePoolColumn& rain = column("folder:Rain");

    // Nothing selected, pointer below the cards: every item off, all five editors listed.
    std::vector<QAction*> actions = openSoundMenu(doors, -1);
    QStringList titles;
    // The order checked here is what the rest of the test relies on: 1 adds a tag, 2 adds to a
    // project, 4 removes a tag, 5 holds the editors and 6 clears the selection.
    for (QAction* action : actions) {
        titles << action->text();
        EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
    }
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Preview"), QStringLiteral("Add tag\u2026"),
                                   QStringLiteral("Add to project\u2026"), QStringLiteral("Copy paths"),
                                   QStringLiteral("Remove tag\u2026"), QStringLiteral("Direct Drop"),
                                   QStringLiteral("Clear selection")}));
    ASSERT_NE(actions[5]->menu(), nullptr);
    QStringList editors;
    QStringList stored;
    // The visible title and the stored key are separate. The key in the action's data is the form
    // that `sendSelection()` accepts.
    for (QAction* editor : actions[5]->menu()->actions()) {
        editors << editor->text();
        stored << editor->data().toString();
    }
    EXPECT_EQ(editors, (QStringList{QStringLiteral("After Effects"), QStringLiteral("Premiere Pro"),
                                    QStringLiteral("Final Cut Pro"), QStringLiteral("CapCut"),
                                    QStringLiteral("DaVinci Resolve")}));
    EXPECT_EQ(stored, (QStringList{QStringLiteral("after-effects"), QStringLiteral("premiere"),
                                   QStringLiteral("final-cut"), QStringLiteral("capcut"), QStringLiteral("resolve")}));

    // A right click on an unselected card selects it alone; on a card of a larger selection it keeps it.
    actions = openSoundMenu(doors, 1);
    EXPECT_EQ(model->selectedIDs(), std::set<std::string>{doors.rows()[1].id});
    EXPECT_TRUE(actions.front()->isEnabled());
    // Selects one sound in each of two columns. The model holds the selection for the whole board,
    // and the refresh carries it into the tables before the next right click.
    model->setSelection({doors.rows()[0].id, rain.rows()[0].id}, {doors.rows()[0].id, rain.rows()[0].id});
    page->refresh();
    settle();
    actions = openSoundMenu(doors, 0);
    EXPECT_EQ(model->selectedIDs(), (std::set<std::string>{doors.rows()[0].id, rain.rows()[0].id}));

    // Tags for the whole selection; a cancelled prompt changes nothing.
    answer = QStringLiteral("creaky");
    actions[1]->trigger();
    EXPECT_EQ(prompts.back(), QStringLiteral("Add a tag"));
    // The menu was opened on the other column, so the tag on this sound shows that the command
    // covers the selection across columns.
    EXPECT_EQ(model->tagsBySound()[rain.rows()[0].id], std::vector<std::string>{"creaky"});
    answer.reset();
    actions[4]->trigger();
    EXPECT_EQ(prompts.back(), QStringLiteral("Remove a tag"));
    EXPECT_EQ(model->tagsBySound()[doors.rows()[0].id], std::vector<std::string>{"creaky"});
    answer = QStringLiteral("creaky");
    actions[4]->trigger();
    EXPECT_TRUE(model->tagsBySound()[doors.rows()[0].id].empty());

    // Add to project hands over both sounds; Direct Drop sends the selection to the chosen editor.
    actions[2]->trigger();
    EXPECT_EQ(projectPrompts->messages, std::vector<std::string>{"Add 2 sounds to a project"});
    std::vector<std::pair<NativeEditorDestination, std::size_t>> sends;
    // Catches the send before it reaches an editor, and keeps the destination and the number of
    // sounds.
    model->setEditorSendOverride([&](NativeEditorDestination destination, const std::vector<LibrarySnapshot::Item>& sounds) {
        sends.emplace_back(destination, sounds.size());
    });
    // Index 3 is CapCut in the list checked above. The two direct calls after it pass an unknown
    // key and a number; neither sends, so one entry is expected in total.
    actions[5]->menu()->actions()[3]->trigger();
    doors.sendSelection(QStringLiteral("photoshop"));
    doors.sendSelection(QVariant(3));
    ASSERT_EQ(sends.size(), 1U);
    EXPECT_EQ(sends.front(), std::pair(NativeEditorDestination::capCut, std::size_t(2)));

    // Clear selection empties every column, not only this one.
    actions[6]->trigger();
    settle();
    EXPECT_TRUE(model->selectedIDs().empty());
    EXPECT_TRUE(table(doors).selectionModel()->selectedRows().isEmpty());
    EXPECT_TRUE(table(rain).selectionModel()->selectedRows().isEmpty());
    (void)items;
}

} // namespace
} // namespace zav::testing
