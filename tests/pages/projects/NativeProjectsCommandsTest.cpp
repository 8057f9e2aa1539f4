// The open project's cue table and commands as a person uses them: the rows' texts, the selection bar,
// creating, emptying and deleting projects, paths and playlists, drags out and drops in, and the
// details dialog.
#include "ProjectsPageFixture.h"
#include "TestPaths.h"

#include "controls/buttons/NativeButton.h"
#include "controls/buttons/NativeMenuButton.h"
#include "controls/buttons/NativePopup.h"
#include "controls/dialogs/NativeAlert.h"
#include "controls/text/NativeLabel.h"
#include "controls/waveform/NativeWaveformView.h"
#include "delivery/views/SoundDragData.h"
#include "model/UndoStack.h"
#include "pages/projects/NativeProjectCueCells.h"
#include "pages/projects/NativeProjectDetailsForm.h"
#include "platform/AtomicFile.h"
#include "platform/Failure.h"
#include "platform/FolderBookmark.h"

#include <QDateEdit>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QUrl>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace zav::testing {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Runs the projects page against a small library on disk and checks the stored project, the table
// and the messages after each command. SetUp fills the model with five sounds, a helper writes the
// projects, and openA builds the page and opens project "A", so the projects must be set before it
// is called. The page's dialogs, clipboard and drags go through prompts answered from this
// fixture's fields. A test sets alertAnswer, typed or saveTo before a command and reads alerts,
// errors, copied or dragged after it.
class ProjectCommands : public ProjectsPageFixture {
protected:
    void SetUp() override {
        setFormattingLocale("en_US");
        json catalog = smallCatalog();
        // The colours come from the real catalog.json because the details dialog offers them in a
        // popup. The test that picks entry 3 and expects #FFCC00 depends on their order in that
        // file.
        catalog["projectColors"] =
            json::parse(readFile(test::sourceResourcesFolder() / "catalog.json"))["projectColors"];
        openModel(catalog);
        model->library().rootURLOverride = library;
        items = sounds("Door", 4, "Foley");
        // The tests use fixed positions: items 0 to 3 are Door 0 to Door 3 in Foley, and item 4 is
        // this Studio sound.
        items.push_back(sound("Imports/Made in Studio/Riser.wav"));
        LibraryScanResult scan;
        scan.library.root = library.string();
        for (const auto& item : items) {
            // The sounds must exist as files as well as in the scan, since one test drops a file
            // from this folder on the page.
            writeFileAtomically(library / item.rel, "sound");
            scan.library.items.push_back(item);
        }
        model->applyLibrarySnapshot(std::move(scan));
    }

    // Project "A": four cues linked by id, then a guess by name, then a missing one without name or length.
    void fourCuesAndTwoUnresolved() {
        json cues = json::array();
        for (std::size_t index = 0; index < 4; ++index) {
            cues.push_back({{"id", items[index].id}, {"rel", items[index].rel}, {"name", items[index].name}});
        }
        // This cue has no id and its path is not in the library, so only the name leads to
        // Foley/Door 1.wav. Cues 1 and 4 therefore stand for the same sound, which is why its path
        // appears twice in the copied paths.
        cues.push_back({{"rel", "Old/Door 1.wav"}, {"name", "Door 1"}, {"sizeKb", 0}});
        // With only a path that matches nothing, this cue stays unresolved. It is row 5, used
        // wherever a test needs a row without a sound.
        cues.push_back({{"rel", "Gone/Whoosh.wav"}});
        setProjects(json::array({projectRecord("A", "Harbour", cues), projectRecord("B", "Other")}), std::string("A"));
    }

    // Prompts are set before the project opens, so no command can reach a real dialog. Posted
    // events run before placeCueCells so that the cells are placed on a table that has been laid
    // out.
    NativeProjectsController& openA() {
        makePage();
        page->setPrompts(prompts());
        show();
        page->selectProject("A");
        test::runPostedEvents();
        page->placeCueCells();
        return *page;
    }

    // The handlers read the fixture's fields when they are called, so a test can change its
    // answers after the page is open. Without an alertAnswer, alerts get response 1, which
    // cancels; response 0 confirms.
    NativeProjectsController::Prompts prompts() {
        NativeProjectsController::Prompts answers;
        answers.presentAlert = [this](const NativeAlert& alert) {
            alerts.push_back(alert.messageText);
            return alertAnswer ? alertAnswer(alert) : alertResponse(1);
        };
        answers.promptForText = [this](const QString& message, const QString&) {
            alerts.push_back(message);
            return typed;
        };
        answers.presentError = [this](const Failure& failure) { errors.push_back(failure.message()); };
        answers.copyText = [this](const QString& text) { copied = text; };
        answers.chooseSaveFile = [this](const QString& name) -> std::optional<fs::path> {
            proposedName = name;
            return saveTo;
        };
        // The payload is read here because it is destroyed when this handler returns. Whether the
        // root is held must also be noted now, as the page has let go of it by the time
        // startCueDrag is back.
        answers.runDrag = [this](std::unique_ptr<QMimeData> data) {
            dragged = soundIDsFromDragData(*data);
            rootHeldDuringDrag = page->holdsDragRoot();
            return Qt::CopyAction;
        };
        return answers;
    }

    // Select without a clearing flag adds each row to those before it, and Rows widens column 0 to
    // the whole row. The last row listed ends up as the current one: {0, 2, 3} leaves row 3
    // current.
    void selectRows(const std::vector<int>& rows) {
        QItemSelectionModel& selection = *page->cuesTable()->selectionModel();
        selection.clearSelection();
        for (const int row : rows) {
            selection.setCurrentIndex(page->cuesTable()->model()->index(row, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }

    // Finds the section by the column's identifier, so these checks hold even if the columns are
    // reordered.
    QString cell(int row, const char* column, int role = Qt::DisplayRole) const {
        const auto& columns = NativeProjectCuesModel::columnIdentifiers();
        const int section = int(std::find(columns.begin(), columns.end(), column) - columns.begin());
        return page->cuesTable()->model()->index(row, section).data(role).toString();
    }

    // Reads the stored record, not the table. A cue without a name gives an empty string, so the
    // result has one entry for each cue. Project "A" must exist.
    std::vector<std::string> cueNames() {
        std::vector<std::string> names;
        for (const json& cue : (*store().project("A"))["cues"]) {
            names.push_back(cue.value("name", ""));
        }
        return names;
    }

    fs::path library = makeTemporaryFolder("library");
    std::vector<LibrarySnapshot::Item> items;
    std::vector<QString> alerts;
    std::function<int(const NativeAlert&)> alertAnswer;
    // No value means the text prompt was cancelled, which differs from typing nothing.
    std::optional<QString> typed;
    std::vector<std::string> errors;
    // Starts with a text no command would copy, so an empty copy can be told from no copy.
    QString copied = QStringLiteral("untouched");
    QString proposedName;
    // No value means the save dialog was cancelled.
    std::optional<fs::path> saveTo;
    std::vector<std::string> dragged;
    bool rootHeldDuringDrag = false;
};

TEST_F(ProjectCommands, rowsShowNamesLengthsAndStatusesWithTheirHelp) {
    fourCuesAndTwoUnresolved();
    openA();
    ASSERT_EQ(page->cuesTable()->model()->rowCount(), 6);
    EXPECT_EQ(cell(0, "name"), "Door 0");
    EXPECT_EQ(cell(0, "status"), "");
    EXPECT_EQ(cell(0, "status", Qt::ToolTipRole), "Linked to your library");
    EXPECT_EQ(cell(0, "name", Qt::ToolTipRole), "Door 0\nFoley/Door 0.wav");
    EXPECT_EQ(cell(4, "status"), "Confirm match");
    EXPECT_EQ(cell(4, "status", Qt::ToolTipRole), "A likely match; confirm it is the right sound");
    EXPECT_EQ(cell(4, "status", Qt::AccessibleTextRole), "A likely match; confirm it is the right sound");
    const QModelIndex guess = page->cuesTable()->model()->index(4, 3);
    // Column 3 is the status: only a guess that needs confirming is set in a heavier weight than a
    // linked row.
    EXPECT_EQ(guess.data(Qt::FontRole).value<QFont>().weight(), QFont::DemiBold);
    EXPECT_EQ(page->cuesTable()->model()->index(0, 3).data(Qt::FontRole).value<QFont>().weight(), QFont::Normal);
    EXPECT_EQ(cell(5, "name"), "Missing sound");
    EXPECT_EQ(cell(5, "duration"), "—");
    EXPECT_EQ(cell(5, "status"), "Missing");
    EXPECT_EQ(cell(5, "path"), "Gone/Whoosh.wav");

    // The preview buttons: enabled only for resolved rows, named after the sound.
    ASSERT_TRUE(page->previewCells().contains(0));
    EXPECT_TRUE(page->previewCells().at(0)->button().isEnabled());
    EXPECT_EQ(page->previewCells().at(0)->button().toolTip(), "Preview Door 0");
    // Cells are placed for the rows in view, so the table is scrolled and the cells placed again
    // before row 5 is asked for its button.
    page->cuesTable()->scrollToBottom();
    page->placeCueCells();
    ASSERT_TRUE(page->previewCells().contains(5));
    EXPECT_FALSE(page->previewCells().at(5)->button().isEnabled());
    EXPECT_EQ(page->previewCells().at(5)->button().toolTip(), "Preview sound");
}

TEST_F(ProjectCommands, selectingRowsShowsTheBarAndAccentsTheirWaveformsWithoutMakingCells) {
    fourCuesAndTwoUnresolved();
    openA();
    // Asks whether the bar is hidden within its parent, so the answer does not depend on the
    // window being on screen.
    EXPECT_FALSE(page->selectionBar()->isVisibleTo(page->selectionBar()->parentWidget()));
    // Taken before selecting, to prove that the accents are changed on existing cells and no
    // waveform cell is made again.
    const int made = page->waveCellsMade();
    selectRows({0, 2, 3});
    EXPECT_TRUE(page->selectionBar()->isVisibleTo(page->selectionBar()->parentWidget()));
    EXPECT_EQ(page->selectionCount()->text(), "3 selected");
    for (const auto& [row, cell] : page->waveCells()) {
        EXPECT_EQ(cell->waveform().accent().has_value(), row == 0 || row == 2 || row == 3) << row;
    }
    EXPECT_EQ(page->waveCellsMade(), made);
    EXPECT_TRUE(page->playSelection()->isEnabled());
    // One row without a sound is enough to turn off playing for the whole selection, although row
    // 1 could be played.
    selectRows({1, 5}); // the last one has no sound
    EXPECT_FALSE(page->playSelection()->isEnabled());

    page->clearCueSelection();
    EXPECT_FALSE(page->selectionBar()->isVisibleTo(page->selectionBar()->parentWidget()));
    for (const auto& [row, cell] : page->waveCells()) {
        EXPECT_FALSE(cell->waveform().accent().has_value()) << row;
    }
}

TEST_F(ProjectCommands, removingSelectedRowsKeepsTheOthersInOrderAndCanBeUndone) {
    fourCuesAndTwoUnresolved();
    openA();
    selectRows({0, 2, 5});
    page->removeSelectedCues();
    // Rows 1, 3 and 4 remain. The second "Door 1" is the guess in row 4, not a copy of row 1.
    EXPECT_EQ(cueNames(), (std::vector<std::string>{"Door 1", "Door 3", "Door 1"}));
    // Removing three rows is a single undo step: one undo brings back all six cues.
    model->editUndoManager().undo();
    EXPECT_EQ(cueNames().size(), 6u);
}

TEST_F(ProjectCommands, aNewProjectIsCreatedFromTheTrimmedNameAndOpened) {
    setProjects(json::array());
    makePage();
    page->setPrompts(prompts());
    show();
    // A name of spaces only is empty once trimmed, so it creates nothing, the same as cancelling
    // below.
    typed = QStringLiteral("   ");
    page->newProject();
    EXPECT_TRUE(store().projects().empty());
    typed = std::nullopt;
    page->newProject();
    EXPECT_TRUE(store().projects().empty());
    typed = QStringLiteral("  Trailer mix ");
    page->newProject();
    ASSERT_EQ(store().projects().size(), 1u);
    EXPECT_EQ(store().projects()[0]["name"], "Trailer mix");
    EXPECT_EQ(page->selectedID(), QString::fromStdString(store().projects()[0]["id"].get<std::string>()));
    EXPECT_TRUE(page->workspace()->isVisible());
    // The prompt appeared all three times, including the two that created nothing.
    EXPECT_EQ(alerts, (std::vector<QString>(3, QStringLiteral("New project"))));
}

TEST_F(ProjectCommands, emptyingCanBeUndoneAndDeletingCannot) {
    fourCuesAndTwoUnresolved();
    openA();
    page->runMoreAction(4); // cancelled
    EXPECT_EQ(cueNames().size(), 6u);
    // This answer stays in place for the rest of the test, so it also confirms the deletion
    // further down.
    alertAnswer = [](const NativeAlert&) { return alertResponse(0); };
    page->runMoreAction(4);
    EXPECT_TRUE(cueNames().empty());
    EXPECT_EQ(page->selectedID(), QStringLiteral("A"));
    model->editUndoManager().undo();
    EXPECT_EQ(cueNames().size(), 6u);

    // The earlier undo leaves the undo manager in some state; comparing with that state, not with
    // a fixed value, shows that deleting adds or clears nothing that changes it.
    const bool couldUndo = model->editUndoManager().canUndo();
    page->runMoreAction(5);
    EXPECT_EQ(store().project("A"), nullptr);
    EXPECT_NE(store().project("B"), nullptr);
    // The deleted project was the active one, so the entry becomes null instead of moving on to
    // project B.
    EXPECT_TRUE(std::as_const(store()).document()["active"].is_null());
    EXPECT_FALSE(store().workingProjectID());
    EXPECT_FALSE(page->selectedID());
    EXPECT_TRUE(page->overview()->isVisible());
    EXPECT_EQ(model->editUndoManager().canUndo(), couldUndo); // no undo step of its own
    EXPECT_EQ(alerts, (std::vector<QString>{"Empty this project?", "Empty this project?", "Delete this project?"}));
    page->runMoreAction(6); // outside the menu: nothing
    page->runMoreAction(-1);
}

TEST_F(ProjectCommands, copiedPathsAndThePlaylistListTheAvailableSounds) {
    fourCuesAndTwoUnresolved();
    openA();
    page->copyProjectPaths();
    const std::string root = library.string();
    const std::string door1 = root + "/Foley/Door 1.wav";
    // Six cues give five paths: the guess in row 4 counts with the path of the sound it matched,
    // and the missing row 5 is left out. The clipboard text has no final newline, while the
    // playlist adds one after the last path.
    const std::string expected = root + "/Foley/Door 0.wav\n" + door1 + "\n" + root + "/Foley/Door 2.wav\n" + root +
                                 "/Foley/Door 3.wav\n" + door1;
    EXPECT_EQ(copied.toStdString(), expected);

    saveTo = folder / "out" / "list.m3u";
    page->runMoreAction(3);
    EXPECT_EQ(proposedName, "Harbour.m3u");
    EXPECT_EQ(readFile(*saveTo), "#EXTM3U\n" + expected + "\n");

    // A folder that cannot be written: the system's error is shown and nothing else changes.
    const fs::path locked = makeTemporaryFolder("locked");
    ::chmod(locked.c_str(), 0500);
    // The folder's mode 0500 lets its owner read and enter it but not create files, so the export
    // must fail.
    saveTo = locked / "list.m3u";
    page->exportPlaylist();
    ::chmod(locked.c_str(), 0700);
    // Root is not held back by permission bits, so the failure can be checked only for other
    // users.
    if (::geteuid() != 0) {
        EXPECT_EQ(errors.size(), 1u);
        EXPECT_FALSE(fs::exists(*saveTo));
    }
    saveTo.reset();
    page->exportPlaylist(); // cancelled
}

TEST_F(ProjectCommands, soundPathsGoToTheAddTask) {
    fourCuesAndTwoUnresolved();
    openA();
    // No row has been selected, so this leaves the cues alone. Door 0 has to remain a cue for the
    // count of 0 added sounds below.
    page->removeSelectedCues();
    alertAnswer = [](const NativeAlert& alert) {
        // The text mixes a padded library path, an empty line, a path climbing out of the folder
        // and one in an unknown user's home. All of them go to a single add task.
        if (auto* field = qobject_cast<QPlainTextEdit*>(alert.accessory.data())) {
            field->setPlainText("  Foley/Door 0.wav \n\n../../etc/passwd\n~nobody/x\n");
        }
        return alertResponse(0);
    };
    page->addFromChoice(1);
    EXPECT_EQ(alerts.back(), "Add sound paths");
    ASSERT_EQ(page->addTasks().size(), 1u);
    // The task finishes through the queue, so the queue must be run before the log is read.
    ASSERT_TRUE(queue.runUntil([&] { return page->addTasks().back().isDone(); }));
    EXPECT_EQ(model->activity().log().back().message, "Added 0 sounds to the project"); // Door 0 is a cue already
    // The path that climbs out of the library leaves no copy among the added sounds.
    EXPECT_FALSE(fs::exists(library / "Imports" / "Added" / "passwd"));

    alertAnswer = [](const NativeAlert&) { return alertResponse(1); };
    page->addFromChoice(1);
    // A choice outside the menu starts no task, like the cancelled dialog before it, so the count
    // stays at 1.
    page->addFromChoice(7);
    EXPECT_EQ(page->addTasks().size(), 1u);
}

TEST_F(ProjectCommands, dragsTakeTheSelectionOrTheOneRowAndNothingWithAnUnresolvedRow) {
    fourCuesAndTwoUnresolved();
    openA();
    // Compared after the drag to show that each folder access opened for it is closed again.
    const std::int64_t openBefore = FolderAccess::system().openCount();
    selectRows({1, 2});
    // Row 2 belongs to the selection {1, 2}, so both rows are dragged, in table order.
    page->startCueDrag(2);
    EXPECT_EQ(dragged, (std::vector<std::string>{items[1].id, items[2].id}));
    EXPECT_TRUE(rootHeldDuringDrag);
    EXPECT_FALSE(page->holdsDragRoot());
    EXPECT_EQ(FolderAccess::system().openCount(), openBefore);

    dragged.clear();
    page->startCueDrag(3); // not selected: only that row
    EXPECT_EQ(dragged, (std::vector<std::string>{items[3].id}));

    dragged.clear();
    selectRows({0, 5});
    // Row 0 has a sound, but row 5 in the same selection does not, and that stops the whole drag
    // instead of dragging row 0 alone.
    page->startCueDrag(0);
    EXPECT_TRUE(dragged.empty());
    EXPECT_EQ(page->cueDragData(5), nullptr);
}

TEST_F(ProjectCommands, dropsAddLibrarySoundsByIdOrHandFilesToTheAddTask) {
    setProjects(json::array({projectRecord("A", "Harbour")}));
    openA();
    // Builds a drag payload as the page reads it: one sound id per line under the sound ids' MIME
    // type.
    const auto idsPayload = [](const std::vector<std::string>& ids) {
        std::string text;
        for (const auto& id : ids) {
            text += id + "\n";
        }
        auto data = std::make_unique<QMimeData>();
        data->setData(QString::fromLatin1(kSoundIDsMimeType), QByteArray::fromStdString(text));
        return data;
    };
    auto unknownOnly = idsPayload({"nope"});
    // Validation looks at the kind of data and not at the ids, so a payload of unknown ids passes
    // here and is refused only when it is dropped.
    EXPECT_TRUE(page->validateCueDrop(*unknownOnly));
    EXPECT_FALSE(page->acceptCueDrop(*unknownOnly));

    auto mixed = idsPayload({"nope", items[2].id, items[0].id});
    EXPECT_TRUE(page->acceptCueDrop(*mixed));
    // Cues are added in the payload's order, Door 2 before Door 0, and the unknown id is skipped.
    EXPECT_EQ(cueNames(), (std::vector<std::string>{"Door 2", "Door 0"}));
    EXPECT_TRUE(page->acceptCueDrop(*mixed)); // already there: nothing new
    EXPECT_EQ(cueNames().size(), 2u);

    // The one known id comes after 10000 unknown ones, so a reader that stopped early would miss
    // it.
    std::vector<std::string> many(10000, "unknown");
    many.push_back(items[3].id);
    EXPECT_TRUE(page->acceptCueDrop(*idsPayload(many)));
    EXPECT_EQ(cueNames().size(), 3u);

    QMimeData web;
    web.setUrls({QUrl(QStringLiteral("https://example.com/a.wav"))});
    EXPECT_FALSE(page->acceptCueDrop(web));
    EXPECT_TRUE(page->addTasks().empty());
    QMimeData files;
    // A local file goes through an add task even when it already lies in the library, so the cue
    // appears only once the task is done.
    files.setUrls({QUrl::fromLocalFile(QString::fromStdString((library / "Foley/Door 1.wav").string()))});
    EXPECT_TRUE(page->acceptCueDrop(files));
    ASSERT_EQ(page->addTasks().size(), 1u);
    ASSERT_TRUE(queue.runUntil([&] { return page->addTasks().back().isDone(); }));
    EXPECT_EQ(cueNames().back(), "Door 1");

    QMimeData plain;
    plain.setText(QStringLiteral("text"));
    EXPECT_FALSE(page->validateCueDrop(plain));
    page->closeProject();
    // With no project open there is nothing to add to, so the same files that were accepted before
    // are now refused.
    EXPECT_FALSE(page->validateCueDrop(files));
    EXPECT_FALSE(page->acceptCueDrop(files));
}

TEST_F(ProjectCommands, previewOpensStudioSoundsInStudioAndPlaysTheRest) {
    // The Studio sound is row 0 here and Door 0 is row 1, the reverse of their order in items.
    json cues = json::array({{{"id", items[4].id}, {"rel", items[4].rel}}, {{"id", items[0].id}, {"rel", items[0].rel}}});
    setProjects(json::array({projectRecord("A", "Harbour", cues)}));
    openA();
    std::vector<std::string> studio;
    model->onEditInStudio = [&studio](const LibrarySnapshot::Item& item) { studio.push_back(item.rel); };
    selectRows({0});
    page->previewSelectedCue();
    EXPECT_EQ(studio, (std::vector<std::string>{"Imports/Made in Studio/Riser.wav"}));
    selectRows({1});
    page->previewSelectedCue();
    EXPECT_EQ(studio.size(), 1u);
    // The callback refers to the local studio list, so it is removed before that list goes out of
    // scope; the model belongs to the fixture and lives longer.
    model->onEditInStudio = nullptr;
}

TEST_F(ProjectCommands, theDetailsDialogSavesEveryRowAndRefusesBadLinks) {
    fourCuesAndTwoUnresolved();
    openA();
    // The whole dialog must count as one save, however many rows it changes.
    const std::int64_t saves = store().saveRevision();
    alertAnswer = [](const NativeAlert& alert) {
        // The handler answers whatever alert comes up, so it checks that the accessory is the form
        // before filling it in.
        auto* form = dynamic_cast<NativeProjectDetailsForm*>(alert.accessory.data());
        if (form == nullptr) {
            return alertResponse(0);
        }
        form->fields().at("name")->setText(QStringLiteral("Harbour, final"));
        // Tags are split at commas and trimmed, and repeats are dropped regardless of case with
        // the first spelling kept: "Sound, sound , FOLEY" becomes Sound and FOLEY.
        form->fields().at("tags")->setText(QStringLiteral("Sound, sound , FOLEY"));
        form->textBoxes().at("urls")->text().setPlainText(QStringLiteral("Brief | https://example.com/brief"));
        form->findChild<NativePopup*>(QStringLiteral("project-detail-color"))->selectItem(3);
        form->findChild<NativePopup*>(QStringLiteral("project-detail-status"))->selectItem(1);
        return alertResponse(0);
    };
    page->editDetails();
    const json& record = *store().project("A");
    EXPECT_EQ(record["name"], "Harbour, final");
    EXPECT_EQ(record["tags"], json::array({"Sound", "FOLEY"}));
    EXPECT_EQ(record["urls"], json::array({{{"label", "Brief"}, {"url", "https://example.com/brief"}}}));
    EXPECT_EQ(record["color"], "#FFCC00");
    EXPECT_EQ(record["status"], "review");
    EXPECT_TRUE(record["deadline"].is_null());
    EXPECT_EQ(store().saveRevision(), saves + 1);

    alertAnswer = [](const NativeAlert& alert) {
        if (auto* form = dynamic_cast<NativeProjectDetailsForm*>(alert.accessory.data())) {
            form->fields().at("name")->setText(QStringLiteral("Changed"));
            // The 2000 separators followed by a link that is neither HTTP nor HTTPS make a long
            // line that must be refused.
            form->textBoxes().at("urls")->text().setPlainText(QString(2000, QLatin1Char('|')) + QStringLiteral("ftp://x"));
        }
        return alertResponse(0);
    };
    page->editDetails();
    EXPECT_EQ(alerts.back(), "Check your project links");
    // One bad link stops the whole save: the new name typed in the same dialog is dropped too, and
    // the save revision does not move.
    EXPECT_EQ((*store().project("A"))["name"], "Harbour, final");
    EXPECT_EQ(store().saveRevision(), saves + 1);
}

} // namespace
} // namespace zav::testing
