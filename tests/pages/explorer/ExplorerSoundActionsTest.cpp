// The Explorer's sound actions on a page over a private model: the details inspector, the "Sound
// actions" menu and what its items do, the status overlay and badge tooltip, and drags out of and drops
// onto the table.
#include "ExplorerPageFixture.h"
#include "TestSounds.h"

#include "controls/buttons/NativeButton.h"
#include "controls/buttons/NativeInformationBadge.h"
#include "controls/dialogs/NativeAlert.h"
#include "controls/menus/NativeCommandMenu.h"
#include "controls/motion/NativeLoadingView.h"
#include "controls/text/NativeLabel.h"
#include "delivery/views/SoundDragData.h"
#include "model/ProjectServices.h"
#include "pages/explorer/ExplorerInspector.h"
#include "platform/FolderBookmark.h"
#include "platform/ThreadPool.h"
#include "storage/library/LibraryStore.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

#include <sndfile.h>

#include <gtest/gtest.h>

namespace zav::testing {
namespace {

// Swaps the page's prompts for recorders, so no dialog or real drag runs. A test sets the answer
// fields first, calls the page, then reads what was recorded; records build up over a whole test,
// so sizes and last entries are what tests compare.
class ExplorerActions : public ExplorerPageFixture {
protected:
    void SetUp() override {
        // The base must run first, because the prompts built here are handed to the page at the
        // end.
        ExplorerPageFixture::SetUp();
        NativeExplorerController::Prompts prompts;
        prompts.presentAlert = [this](const NativeAlert& alert) {
            alerts.push_back(alert.messageText);
            informative.push_back(alert.informativeText);
            return alertResponse(alertAnswer);
        };
        prompts.promptForText = [this](const QString& message, const QString& value) {
            asked.emplace_back(message, value);
            return textAnswer;
        };
        prompts.presentError = [this](const Failure& failure) { errors.push_back(failure.message()); };
        prompts.addToProject = [this](const std::vector<LibrarySnapshot::Item>& items) {
            for (const auto& item : items) {
                addedToProject.push_back(item.id);
            }
        };
        // Takes over the mime data and keeps it, so a test can look at it after startDrag returns.
        // The open count is read at this moment because it is the only point inside the drag.
        prompts.runDrag = [this](std::unique_ptr<QMimeData> data) {
            dragged = std::move(data);
            openWhileDragging = FolderAccess::system().openCount();
            return dragAnswer;
        };
        page->setPrompts(prompts);
    }
    void TearDown() override {
        // An open menu is closed while the page and the model still exist; the base tears them
        // down last.
        NativeCommandMenu::dismissCurrent(false);
        queue.advance(11); // delayed folder releases end while the model lives
        ExplorerPageFixture::TearDown();
    }

    // The vector keeps the order of selection and the set is built from it, so the two agree. The
    // refresh is needed because the page only catches up with the model's selection there.
    void select(const std::vector<std::string>& ids) {
        model->setSelection(ids, std::set<std::string>(ids.begin(), ids.end()));
        page->refresh();
    }
    // Matches the whole title, ellipsis character included, and returns null when no item has it.
    QAction* menuItem(QMenu& menu, const QString& title) {
        for (QAction* action : menu.actions()) {
            if (action->text() == title) {
                return action;
            }
        }
        return nullptr;
    }
    // A right click on `row`, as a person makes it; the menu opens and is rebuilt for that row.
    void rightClick(int row) {
        // The event goes to the viewport, so the point is in viewport coordinates; the name
        // column's cell supplies one that lies on the row.
        const QRect rect = page->table()->visualRect(page->tableModel()->index(row, kNameColumn));
        QContextMenuEvent event(QContextMenuEvent::Mouse, rect.center(),
                                page->table()->viewport()->mapToGlobal(rect.center()));
        QCoreApplication::sendEvent(page->table()->viewport(), &event);
        // sendEvent returns once the handler has run; whatever was posted to the event loop
        // meanwhile runs here, before the caller checks anything.
        test::runPostedEvents();
    }
    // Sounds at `paths` whose files exist (short sines) in a source folder of their own.
    std::vector<LibrarySnapshot::Item> libraryWithFiles(const std::vector<std::string>& paths) {
        // A new folder on each call, kept in `root` so tests can build expected full paths or
        // delete a file after the library is set.
        root = makeTemporaryFolder("source");
        for (const std::string& rel : paths) {
            EXPECT_TRUE(test_sounds::writeSound(root / rel, test_sounds::sine(1, 2205, 44100, 440, 0.3f),
                                                44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
        }
        // Makes the relative paths resolve below `root`: "Foley/a.wav" becomes root /
        // "Foley/a.wav". Without it the items would be listed but their files not found.
        model->library().rootURLOverride = root;
        return setLibrary(paths);
    }

    // Lets the page's download listing (which holds the folder while it reads) come back.
    void settle() {
        // Finished workers hand results to the main queue, and a queued job may start another
        // worker, so one pass may not be enough. The loop ends after a pass in which the queue had
        // nothing to run. Tests that compare folder counts call this before taking their baseline.
        do {
            ThreadPool::shared().waitUntilIdle();
        } while (queue.runPending() > 0);
    }

    std::vector<QString> alerts;
    std::vector<QString> informative;
    // Goes through alertResponse to become the alert's answer; the trash test uses 1 for Cancel.
    int alertAnswer = 0;
    // Message and prefilled text of each prompt, in the order asked.
    std::vector<std::pair<QString, QString>> asked;
    // Empty means the prompt gave no answer at all, which differs from an answer made of blanks;
    // the rename test tries both.
    std::optional<QString> textAnswer;
    std::vector<std::string> errors;
    std::vector<std::string> addedToProject;
    std::unique_ptr<QMimeData> dragged;
    // Stays at -1 until a drag runs, a value no real count has.
    std::int64_t openWhileDragging = -1;
    // What the drag reports as its outcome. IgnoreAction plays a drag that nobody accepted.
    Qt::DropAction dragAnswer = Qt::CopyAction;
    std::filesystem::path root;
};

// ---- Inspector ----------------------------------------------------------------------------------------

TEST_F(ExplorerActions, aCollapsedInspectorKeepsOnlyTheBadgeAndDetailsButtonUpToDate) {
    // Three sounds, selected below as c, a, b, so that the first in selection order differs from
    // the first row.
    const auto items = setLibrary({"Foley/a.wav", "Foley/b.wav", "Foley/c.wav"});
    show();
    ASSERT_TRUE(page->inspectorIsCollapsed());
    EXPECT_TRUE(page->selectionCount()->isHidden());
    select({items[2].id, items[0].id, items[1].id});
    EXPECT_EQ(page->selectionCount()->text(), QStringLiteral("3 selected"));
    EXPECT_FALSE(page->selectionCount()->isHidden());
    EXPECT_EQ(page->detailsButton()->toolTip(), QStringLiteral("Show sound details"));
    // While collapsed the pane is not filled: the count stays at 0 and the title keeps its
    // placeholder although three sounds are selected. Only the badge and the button have moved on.
    EXPECT_EQ(page->inspectorUpdates(), 0);
    EXPECT_EQ(page->inspector()->title().text(), QStringLiteral("Select a sound"));

    // Opening it catches up with the first sound in selection order.
    page->toggleInspector();
    // Runs the opening animation to its end before the pane's state is read.
    test::advanceAnimations(400);
    EXPECT_FALSE(page->inspectorIsCollapsed());
    EXPECT_EQ(page->detailsButton()->toolTip(), QStringLiteral("Hide sound details"));
    EXPECT_EQ(page->inspector()->title().text(), QStringLiteral("c"));
    EXPECT_EQ(page->inspectorUpdates(), 1);
    page->refresh(); // nothing the pane shows changed
    // A refresh with the same content must not refill the pane, so the count stays at 1 from the
    // opening.
    EXPECT_EQ(page->inspectorUpdates(), 1);

    // With nothing selected the open pane goes back to its placeholder: populated views hidden,
    // tags and path set to a dash.
    select({});
    EXPECT_TRUE(page->selectionCount()->isHidden());
    EXPECT_EQ(page->inspector()->title().text(), QStringLiteral("Select a sound"));
    for (QWidget* view : page->inspector()->populatedViews()) {
        EXPECT_TRUE(view->isHidden());
    }
    EXPECT_EQ(page->inspector()->tags().text(), QString::fromUtf8("\u2014"));
    EXPECT_EQ(page->inspector()->path().text(), QString::fromUtf8("\u2014"));
}

TEST_F(ExplorerActions, theInspectorShowsFactsTagsPathLicenceAndTheDefaultDestination) {
    const auto items = setLibrary({"Foley/Door.wav", "Foley/Wind.aiff"});
    // The values behind the expected facts: d 1.5 reads "1.50 seconds", r 48000 reads "48.0 kHz"
    // and c 2 reads "Stereo".
    PeakSnapshot peak;
    peak.d = 1.5;
    peak.r = 48000;
    peak.c = 2;
    peak.p = std::vector<std::uint8_t>(40, 50);
    // Only the first sound gets a waveform; the second stays without one for the dash case below.
    model->setPeaks({{items[0].id, peak}});
    model->addTag("door", {items[0].id});
    model->addTag("wood", {items[0].id});
    show();
    page->toggleInspector();
    select({items[0].id});
    NativeExplorerInspector& inspector = *page->inspector();
    EXPECT_EQ(inspector.title().text(), QStringLiteral("Door"));
    const auto facts = inspector.factTexts();
    ASSERT_EQ(facts.size(), 5u);
    EXPECT_EQ(facts[0], std::make_pair(QStringLiteral("Duration"), QStringLiteral("1.50 seconds")));
    EXPECT_EQ(facts[1], std::make_pair(QStringLiteral("Format"), QStringLiteral("WAV")));
    EXPECT_EQ(facts[2], std::make_pair(QStringLiteral("Channels"), QStringLiteral("Stereo")));
    EXPECT_EQ(facts[3], std::make_pair(QStringLiteral("Sample rate"), QStringLiteral("48.0 kHz")));
    EXPECT_EQ(inspector.tags().text(), QString::fromUtf8("door \u00B7 wood"));
    EXPECT_EQ(inspector.path().text(), QStringLiteral("Foley/Door.wav"));
    // This sound has no download record, so there is no licence to show. The loop below therefore
    // leaves that view out and expects the others to be visible.
    EXPECT_TRUE(inspector.licence().isHidden());
    for (QWidget* view : inspector.populatedViews()) {
        if (view != &inspector.licence()) {
            EXPECT_FALSE(view->isHidden());
        }
    }
    // The expected title is worked out from the model's own default, so the check does not depend
    // on which editor that is.
    EXPECT_EQ(inspector.send().title(), QString::fromStdString(actionTitle(model->defaultEditor())));

    // A sound without a waveform: the three facts that need one read a dash.
    select({items[1].id});
    // The format still reads AIFF, since it needs only the file name; duration, channels and
    // sample rate come from the waveform.
    const auto bare = inspector.factTexts();
    EXPECT_EQ(bare[0].second, QString::fromUtf8("\u2014"));
    EXPECT_EQ(bare[1].second, QStringLiteral("AIFF"));
    EXPECT_EQ(bare[2].second, QString::fromUtf8("\u2014"));
    EXPECT_EQ(bare[3].second, QString::fromUtf8("\u2014"));
    EXPECT_EQ(inspector.tags().text(), QStringLiteral("No tags"));

    // Another default destination renames the send button at the next refresh.
    model->setStateValue("native:default-editor", "capcut");
    page->refresh();
    EXPECT_EQ(inspector.send().title(), QStringLiteral("Send to CapCut"));
    EXPECT_EQ(inspector.send().toolTip(),
              QString::fromUtf8("Send to CapCut (S). Settings \u25B8 Direct Drop chooses the app."));
}

// These text functions take plain values, so the test needs neither page nor model.
TEST(ExplorerInspectorTexts, factsSignatureAndLicence) {
    LibrarySnapshot::Item item;
    item.file = "Surround.flac";
    item.sizeKb = 1200;
    PeakSnapshot six;
    six.d = 2;
    six.r = 44100;
    // Six channels are shown as the bare number, where two were shown as "Stereo" in the test
    // above.
    six.c = 6;
    const auto facts = explorerInspectorFacts(item, &six);
    EXPECT_EQ(facts[2].second, "6");
    EXPECT_EQ(facts[3].second, "44.1 kHz");
    EXPECT_EQ(facts[0].second, "2.00 seconds");

    ExplorerInspectorSignatureFields fields;
    fields.destination = "premiere";
    fields.libraryRevision = 4;
    fields.listRevision = 9;
    fields.id = "id1";
    fields.name = "Door";
    fields.duration = 1.5;
    fields.tags = {"a", "b"};
    // Fields are joined by colons and tags by the control character 0x1F. The literal is split
    // before "b" because a hex escape takes in every hex digit that follows: written in one piece
    // it would be read as \x1Fb.
    EXPECT_EQ(explorerInspectorSignature(fields), "premiere:4:9:id1:Door:1.5:a\x1F"
                                                  "b");
    // Empty fields keep their places: seven fields give six colons, with 0 for the two revisions
    // and the duration and nothing for destination, id, name and tags.
    EXPECT_EQ(explorerInspectorSignature({}), ":0:0:::0:");

    // "(root)" is left out of the subtitle, and an empty first part is dropped together with the
    // separator; only two real parts are joined by the dot.
    EXPECT_EQ(explorerInspectorSubtitle("Doors", "(root)"), "Doors");
    EXPECT_EQ(explorerInspectorSubtitle("", "Foley"), "Foley");
    EXPECT_EQ(explorerInspectorSubtitle("Doors", "Foley"), "Doors \u00B7 Foley");

    std::map<std::string, DownloadRecord> records;
    // A record without provenance gives the same empty text as a path that has no record.
    DownloadRecord bare;
    records["Downloads/a.wav"] = bare;
    DownloadRecord credited;
    // The optional must hold a value before its fields are written through the arrow.
    credited.provenance = Provenance{};
    credited.provenance->licenseName = "CC0";
    credited.provenance->author = "Ana";
    credited.provenance->sourcePage = "https://example.org/s/1";
    records["Downloads/b.wav"] = credited;
    EXPECT_EQ(explorerInspectorLicence(records, "Downloads/a.wav"), "");
    EXPECT_EQ(explorerInspectorLicence(records, "Downloads/b.wav"), "CC0\nAna\nhttps://example.org/s/1");
    EXPECT_EQ(explorerInspectorLicence(records, "Foley/c.wav"), "");
}

// ---- Status --------------------------------------------------------------------------------------------

TEST_F(ExplorerActions, thePageSetsItsOverlayAndBadgeTooltipOnRefresh) {
    const auto items = setLibrary({"Foley/a.wav", "Impacts/b.wav"});
    show();
    EXPECT_EQ(page->listScroll()->loadingView().state(), NativeLoadingView::State::ready("Sounds ready"));
    model->setQuery("door");
    // Published with true as the second argument, the rows put the overlay into its loading state
    // at the next refresh instead of "Sounds ready".
    publish(searchRows(items, 1, std::nullopt), true);
    page->refresh();
    EXPECT_EQ(page->listScroll()->loadingView().state(),
              NativeLoadingView::State::loading("Searching sounds", true));
    NativeSearchRows rows = searchRows(items, 1, std::nullopt);
    // Feeds the start of the badge tooltip: 2 reads "2 packs". Only the beginning is compared, so
    // the text after "Keywords" may vary.
    rows.packCount = 2;
    publish(rows);
    page->refresh();
    EXPECT_TRUE(page->resultCount()->toolTip().startsWith(QString::fromUtf8("2 packs \u00B7 Keywords")));
    // Screen readers get the same text as the tooltip, so the two must be set together.
    EXPECT_EQ(page->resultCount()->accessibleDescription(), page->resultCount()->toolTip());
}

// ---- Menu ----------------------------------------------------------------------------------------------

TEST_F(ExplorerActions, aRightClickOnAnUnselectedRowSelectsItAloneAndPlaysIt) {
    const auto items = setLibrary({"Pack/a.wav", "Pack/b.wav", "Pack/c.wav"});
    show();
    // Ids come from displayed(), not from `items`, because the click is made by row and rows
    // follow the page's own order.
    select({page->displayed()[0].id, page->displayed()[1].id});
    rightClick(2);
    EXPECT_EQ(model->selectedOrder(), (std::vector<std::string>{page->displayed()[2].id}));
    // The optional is checked first because the next line reads through it.
    ASSERT_TRUE(model->transport().playingID().has_value());
    EXPECT_EQ(*model->transport().playingID(), page->displayed()[2].id);
    QMenu& menu = *page->soundMenu();
    EXPECT_EQ(menu.title(), QStringLiteral("Sound actions"));
    EXPECT_TRUE(menuItem(menu, QStringLiteral("Rename\u2026"))->isEnabled());
    // Closes the first menu so that the second right click starts without one open.
    NativeCommandMenu::dismissCurrent(false);

    // Inside a selection of two the selection stays; single-sound items go off.
    select({page->displayed()[0].id, page->displayed()[1].id});
    // Row 1 belongs to the selection of rows 0 and 1, so the click must keep both sounds and not
    // narrow the selection to one.
    rightClick(1);
    EXPECT_EQ(model->selectedIDs().size(), 2u);
    for (const char* title : {"Similar sounds", "Edit in Studio", "Rename\u2026", "Remove tag\u2026"}) {
        ASSERT_NE(menuItem(menu, QString::fromUtf8(title)), nullptr) << title;
        EXPECT_FALSE(menuItem(menu, QString::fromUtf8(title))->isEnabled()) << title;
    }
    for (const char* title : {"Preview", "Add tag\u2026", "Copy path", "Show in Files"}) {
        EXPECT_TRUE(menuItem(menu, QString::fromUtf8(title))->isEnabled()) << title;
    }
}

TEST_F(ExplorerActions, thePoolSubmenuChecksTheSharedPoolAndMovesThroughIt) {
    const auto items = setLibrary({"Pack/a.wav", "Pack/b.wav"});
    show();
    const auto pool = model->createCustomPool("Door takes");
    ASSERT_TRUE(pool);
    model->moveSoundsToPool({items[0].id, items[1].id}, *pool);
    select({items[0].id, items[1].id});
    // No click is made here, so the menu has to be rebuilt by hand to take in the new pool and
    // selection.
    page->rebuildSoundMenu();
    QAction* moveTo = menuItem(*page->soundMenu(), QStringLiteral("Move to pool"));
    ASSERT_NE(moveTo, nullptr);
    ASSERT_NE(moveTo->menu(), nullptr);
    QAction* doors = menuItem(*moveTo->menu(), QStringLiteral("Door takes"));

    ASSERT_NE(doors, nullptr);
    // Both selected sounds sit in this pool, which is why it carries the check mark. The count
    // below proves that no other entry carries one too.
    EXPECT_TRUE(doors->isChecked());
    // The action's data holds the pool id, the same kind of value movePool takes further down.
    EXPECT_EQ(doors->data().toString().toStdString(), *pool);
    int checked = 0;
    for (QAction* action : moveTo->menu()->actions()) {
        checked += action->isChecked() ? 1 : 0;
    }
    EXPECT_EQ(checked, 1);

    // A represented object that is not text moves nothing; a pool id moves the selection.
    const std::string before = model->poolID(items[0]);
    // QVariant could turn the number 7 into the text "7", so the type itself has to be tested;
    // being convertible to text is not enough.
    page->movePool(QVariant(7));
    page->movePool(QVariant());
    EXPECT_EQ(model->poolID(items[0]), before);
    const auto other = model->createCustomPool("Wind");
    page->movePool(QVariant(QString::fromStdString(*other)));
    EXPECT_EQ(model->poolID(items[0]), *other);
    EXPECT_EQ(model->poolID(items[1]), *other);
}

TEST_F(ExplorerActions, promptsRenameTagAndMakePoolsAndBlankAnswersChangeNothing) {
    const auto items = setLibrary({"Pack/a.wav", "Pack/b.wav"});
    show();
    // Selected as b, then a. Rename works on the first in this order, hence the prefilled "b",
    // while tagging and pools below apply to both.
    select({items[1].id, items[0].id});
    const int changesBefore = changes;
    // Blanks around the answer are cut off: "  Slam  " is stored as "Slam".
    textAnswer = QStringLiteral("  Slam  ");
    page->rename();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], std::make_pair(QStringLiteral("Rename sound"), QStringLiteral("b")));
    EXPECT_EQ(model->displayName(items[1]), "Slam");
    EXPECT_GT(changes, changesBefore);
    for (const std::optional<QString>& answer :
         {std::optional<QString>(QStringLiteral("   ")), std::optional<QString>()}) {
        textAnswer = answer;
        page->rename();
        EXPECT_EQ(model->displayName(items[1]), "Slam");
    }

    textAnswer = QStringLiteral("door");
    page->tag();
    EXPECT_EQ(asked.back().first, QStringLiteral("Add a tag"));
    EXPECT_EQ(model->tagsBySound()[items[0].id], (std::vector<std::string>{"door"}));
    EXPECT_EQ(model->tagsBySound()[items[1].id], (std::vector<std::string>{"door"}));
    page->rebuildSoundMenu();
    // Two sounds are selected and the item is on, because they have a tag. In the right click test
    // the pair had none and the item was off.
    EXPECT_TRUE(menuItem(*page->soundMenu(), QStringLiteral("Remove tag\u2026"))->isEnabled());
    // `textAnswer` still holds "door" from the tagging step, so that is the tag removed.
    page->removeTag();
    EXPECT_EQ(asked.back().first, QStringLiteral("Remove tag"));
    EXPECT_TRUE(model->tagsBySound()[items[0].id].empty());

    const std::size_t pools = model->poolList().size();
    // A blank name must not create a pool; the list's size shows it.
    textAnswer = QStringLiteral(" ");
    page->moveToNewPool();
    EXPECT_EQ(model->poolList().size(), pools);
    textAnswer = QStringLiteral("Hits");
    page->moveToNewPool();
    EXPECT_EQ(model->poolList().size(), pools + 1);
    // Making the pool also moves the selection into it.
    EXPECT_EQ(model->poolName(model->poolID(items[0])), "Hits");

    page->addProject();
    EXPECT_EQ(addedToProject, (std::vector<std::string>{items[1].id, items[0].id}));
}

TEST_F(ExplorerActions, removingFromTheBrowsedProjectDropsCuesByIdOrPathAndSaysHowMany) {
    const auto items = setLibrary({"Pack/a.wav", "Pack/b.wav", "Pack/c.wav"});
    NativeProjectStore& store = model->projects();
    auto* fake = fakes.projects->opened;
    ASSERT_NE(fake, nullptr);
    // Four cues, one per case: a match by id, one whose id differs but whose rel is the path of b,
    // one for c, and one with neither id nor rel. Removing a and b takes the first two and leaves
    // 4 - 2 = 2, with c now at the front.
    fake->documentValue["projects"] = nlohmann::json::array({{{"id", "P1"},
                                                              {"name", "Trailer"},
                                                              {"cues",
                                                               {{{"id", items[0].id}},
                                                                {{"id", "moved"}, {"rel", items[1].rel}},
                                                                {{"id", items[2].id}},
                                                                {{"x", 1}}}}}});
    show();
    model->setFilter("project:P1");
    select({items[0].id, items[1].id});
    page->rebuildSoundMenu();
    // The item is named after the project in the filter, so the menu is rebuilt after the filter
    // is set.
    ASSERT_NE(menuItem(*page->soundMenu(), QStringLiteral("Remove from Trailer")), nullptr);
    page->removeFromProject();
    const nlohmann::json& cues = (*store.project("P1"))["cues"];
    ASSERT_EQ(cues.size(), 2u);
    EXPECT_EQ(cues[0]["id"], items[2].id);
    EXPECT_EQ(model->status(), "Removed 2 sounds from Trailer");
    select({items[2].id});
    // Takes the cue for c. The one without id or rel matches no sound and stays, which is why one
    // cue is left at the end.
    page->removeFromProject();
    EXPECT_EQ(model->status(), "Removed 1 sound from Trailer");
    // An unknown project changes nothing and is named "Project".
    model->setFilter("project:nope");
    page->removeFromProject();
    EXPECT_EQ(model->status(), "Removed 1 sound from Project");
    EXPECT_EQ((*store.project("P1"))["cues"].size(), 1u);
}

TEST_F(ExplorerActions, copyPathPutsTheFullPathsInSelectionOrderOnTheClipboard) {
    const auto items = libraryWithFiles({"Foley/a.wav", "Foley/b.wav"});
    show();
    // Selected against the list order, so the expected text shows b first. Paths are joined by one
    // line break, with none after the last.
    select({items[1].id, items[0].id});
    page->copyPath();
    EXPECT_EQ(
        QGuiApplication::clipboard()->text(),
        QString::fromStdString((root / "Foley/b.wav").string() + "\n" + (root / "Foley/a.wav").string()));
}

TEST_F(ExplorerActions, trashAsksFirstUnlessTurnedOffAndDirectDropItemsSendByDestination) {
    const auto items = setLibrary({"Pack/a.wav", "Pack/b.wav"});
    show();
    select({items[0].id, items[1].id});
    alertAnswer = 1; // Cancel
    page->trash();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], QStringLiteral("Move 2 sounds to Trash?"));
    // Cancel must leave everything as it was: no batch started and both sounds still listed.
    EXPECT_FALSE(model->mutatingSounds());
    EXPECT_EQ(model->items().size(), 2u);

    // Turns the question off; the count of alerts then stays at 1 from the first attempt.
    model->setStateValue("zavlib:confirmdelete", false);
    page->trash();
    EXPECT_EQ(alerts.size(), 1u);        // no question
    EXPECT_TRUE(model->items().empty()); // trashed sounds leave the list at once
    // The list is empty before the file work is done, so the batch has to be waited for before the
    // model is used again.
    EXPECT_TRUE(queue.runUntil([&] { return !model->mutatingSounds(); }));

    // Direct Drop items: After Effects and Premiere Pro have their own methods; the others send by raw
    // value; anything else sends nothing.
    std::vector<NativeEditorDestination> sent;
    // Records the destination in place of a real send, so no editor is needed.
    model->setEditorSendOverride(
        [&](NativeEditorDestination destination, const std::vector<LibrarySnapshot::Item>&) {
            sent.push_back(destination);
        });
    // The trash step emptied the library, so a new sound is needed to have something to send.
    setLibrary({"Pack/c.wav"});
    select({model->items()[0].id});
    page->sendEditor(QVariant(QStringLiteral("after-effects")));
    page->sendEditor(QVariant(QStringLiteral("premiere")));
    page->sendEditor(QVariant(QStringLiteral("unknown")));
    page->sendEditor(QVariant(3));
    // "after-effects" and "premiere" are real destinations, yet sendEditor ignores them; they are
    // sent only through sendAE and sendPremiere.
    EXPECT_TRUE(sent.empty());
    page->sendEditor(QVariant(QStringLiteral("final-cut")));
    page->sendEditor(QVariant(QStringLiteral("capcut")));
    page->sendAE();
    page->sendPremiere();
    EXPECT_EQ(sent, (std::vector<NativeEditorDestination>{
                        NativeEditorDestination::finalCut, NativeEditorDestination::capCut,
                        NativeEditorDestination::afterEffects, NativeEditorDestination::premiere}));
}

TEST_F(ExplorerActions, aDuplicateThatPartlyFailsShowsWhatFailed) {
    const auto items = libraryWithFiles({"Foley/a.wav", "Foley/b.wav"});
    // Removed after the library was set, so b is still listed and selected but its copy must fail
    // while that of a can go ahead.
    std::filesystem::remove(root / "Foley/b.wav");
    show();
    select({items[0].id, items[1].id});
    page->rebuildSoundMenu();
    EXPECT_TRUE(menuItem(*page->soundMenu(), QStringLiteral("Duplicate"))->isEnabled());
    page->duplicate();
    // The model counts as busy as soon as duplicate returns, before the queue has run. The rebuilt
    // menu depends on this to switch off its file items.
    ASSERT_TRUE(model->mutatingSounds());
    page->rebuildSoundMenu();
    EXPECT_FALSE(menuItem(*page->soundMenu(), QStringLiteral("Duplicate"))->isEnabled());
    EXPECT_FALSE(menuItem(*page->soundMenu(), QStringLiteral("Move to Trash\u2026"))->isEnabled());
    page->trash(); // refused while the batch runs
    // The refusal comes before the question, so not even an alert is recorded.
    EXPECT_TRUE(alerts.empty());
    ASSERT_TRUE(queue.runUntil([&] { return !model->mutatingSounds(); }, MainQueue::Seconds(30)));
    // Runs what is still queued after the batch has ended, so the error is in before it is
    // counted.
    queue.runPending();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Foley/b.wav"), std::string::npos) << errors[0];
}

// ---- Drag and drop -----------------------------------------------------------------------------------

TEST_F(ExplorerActions, anUnselectedRowIsDraggedAloneAndTheFolderStaysReadableTenSecondsMore) {
    const auto items = libraryWithFiles({"Foley/a.wav", "Foley/b.wav", "Foley/c.wav"});
    show();
    select({page->displayed()[0].id, page->displayed()[1].id});
    // The page's listing must let go of the folder first, or the baseline below would count its
    // access too.
    settle();
    const std::int64_t open = FolderAccess::system().openCount();
    // Row 2 lies outside the selection of rows 0 and 1, so it travels alone. The selection itself
    // is kept, as the later drag of row 1 shows.
    page->startDrag(2);
    ASSERT_NE(dragged, nullptr);
    EXPECT_EQ(soundIDsFromDragData(*dragged), (std::vector<std::string>{page->displayed()[2].id}));
    ASSERT_EQ(dragged->urls().size(), 1);
    EXPECT_EQ(dragged->urls()[0].toLocalFile().toStdString(), (root / page->displayed()[2].rel).string());
    EXPECT_EQ(openWhileDragging, open + 1);
    // The drag is over but its access is still held, so that the receiver can go on reading the
    // file.
    EXPECT_EQ(FolderAccess::system().openCount(), open + 1);
    queue.advance(9.5);
    EXPECT_EQ(FolderAccess::system().openCount(), open + 1);
    // 9.5 + 0.6 = 10.1 seconds, just past the ten; the step before ended just short of it.
    queue.advance(0.6);
    EXPECT_EQ(FolderAccess::system().openCount(), open);
    // The model recorded the drag, which ended outside the windows.
    ASSERT_NE(fakes.projects->opened, nullptr);
    ASSERT_EQ(fakes.projects->opened->collected.size(), 1u);
    EXPECT_EQ(fakes.projects->opened->collected[0].first,
              (std::vector<std::string>{page->displayed()[2].id}));

    // A selected row takes the whole selection, in row order.
    page->startDrag(1);
    EXPECT_EQ(soundIDsFromDragData(*dragged),
              (std::vector<std::string>{page->displayed()[0].id, page->displayed()[1].id}));
    EXPECT_EQ(dragged->urls().size(), 2);
    // A drag that ended with no operation records nothing.
    dragAnswer = Qt::IgnoreAction;
    page->startDrag(0);
    // Two records, from the drags of rows 2 and 1; the ignored drag of row 0 added none.
    EXPECT_EQ(fakes.projects->opened->collected.size(), 2u);
    // Both later drags are let go here, the ignored one included: the release does not depend on
    // how a drag ended.
    queue.advance(11);
    EXPECT_EQ(FolderAccess::system().openCount(), open);
}

TEST_F(ExplorerActions, theFolderIsReleasedOnceAlsoWhenThePageGoesFirst) {
    libraryWithFiles({"Foley/a.wav"});
    show();
    settle();
    const std::int64_t open = FolderAccess::system().openCount();
    page->startDrag(0);
    ASSERT_NE(dragged, nullptr);
    const std::int64_t stopped = FolderAccess::system().stoppedCount(); // the file lookup's own access ended
    // Destroys the page while the release is still waiting. The access must outlive it and end on
    // time, so the release cannot depend on the page.
    page.reset();
    EXPECT_EQ(FolderAccess::system().openCount(), open + 1);
    queue.advance(10.5);
    EXPECT_EQ(FolderAccess::system().openCount(), open);
    EXPECT_EQ(FolderAccess::system().stoppedCount(), stopped + 1);
    // More time shows that nothing ends the access a second time: the stopped count stays one
    // above the earlier reading.
    queue.advance(30);
    EXPECT_EQ(FolderAccess::system().stoppedCount(), stopped + 1);
}

TEST_F(ExplorerActions, aMissingFileStartsNoDragAndGroupRowsAreNeverDragged) {
    const auto items = libraryWithFiles({"Foley/a.wav", "Foley/b.wav"});
    // The sound stays in the library, so the drag fails at looking up the file and not at finding
    // the row.
    std::filesystem::remove(root / "Foley/b.wav");
    show();
    settle();
    const std::int64_t open = FolderAccess::system().openCount();
    page->startDrag(1);
    EXPECT_EQ(dragged, nullptr);
    EXPECT_EQ(model->status(), "A selected sound is unavailable. Scan the library before dragging.");
    // The queue was not advanced, so a refused drag holds no access, not even for the ten seconds.
    EXPECT_EQ(FolderAccess::system().openCount(), open);
    // No sounds give no mime data at all, not an empty object.
    EXPECT_EQ(page->dragData({}), nullptr);

    model->setQuery("a");
    publish(searchRows(items, 0, std::nullopt)); // row 0 is the group row
    page->refresh();
    // Without this check the next lines could pass for another reason, such as the rows not having
    // arrived.
    ASSERT_TRUE(page->isGroupRow(0));
    page->startDrag(0);
    EXPECT_EQ(dragged, nullptr);
}

TEST_F(ExplorerActions, dropsMoveIntoTheShownPoolSelectOrImportAndIgnoreForeignIDs) {
    const auto items = setLibrary({"Pack/a.wav", "Pack/b.wav"});
    show();
    const auto pool = model->createCustomPool("Doors");
    // Builds a drop with only the formats given. A null byte array leaves the id format out, which
    // is not the same as an id format with empty content.
    const auto payload = [](const QByteArray& ids, const QList<QUrl>& urls) {
        auto data = std::make_unique<QMimeData>();
        if (!ids.isNull()) {
            data->setData(QString::fromLatin1(kSoundIDsMimeType), ids);
        }
        if (!urls.isEmpty()) {
            data->setUrls(urls);
        }
        return data;
    };
    // The first id appears twice and the text ends in a line break, so the reader must cope with
    // repeats and empty lines.
    const QByteArray both =
        QByteArray::fromStdString(items[0].id + "\n" + items[1].id + "\n" + items[0].id + "\n");

    model->setFilter("pool:" + *pool);
    EXPECT_TRUE(page->validateDrop());
    // Row and column -1 with no parent is Qt's form for a drop on the view as a whole. The payload
    // is a temporary that lives until the call returns, so passing its raw pointer is fine.
    EXPECT_TRUE(page->tableModel()->dropMimeData(payload(both, {}).get(), Qt::CopyAction, -1, -1, {}));
    EXPECT_EQ(model->poolID(items[0]), *pool);
    EXPECT_EQ(model->poolID(items[1]), *pool);

    // Another program's ids name no pool and select nothing; a remote address is not a file.
    EXPECT_FALSE(page->acceptDrop(*payload("ghost\n\n  \n", {QUrl("https://example.org/a.wav")})));
    EXPECT_EQ(model->stateValue("zavlib:pool:ghost"), nullptr);

    model->setFilter("all");
    model->setSelection({items[0].id}, {items[0].id});
    // One known id is enough to accept the drop: "ghost" is skipped and b replaces a as the
    // selected sound.
    EXPECT_TRUE(page->acceptDrop(*payload(QByteArray::fromStdString("ghost\n" + items[1].id), {})));
    EXPECT_EQ(model->selectedIDs(), (std::set<std::string>{items[1].id}));
    EXPECT_EQ(model->selectedOrder(), (std::vector<std::string>{items[0].id})); // the order stays

    // A folder view takes no drops. Ids and a local file are both refused here, although each is
    // accepted under another filter.
    model->setFilter("folder:Pack");
    EXPECT_FALSE(page->validateDrop());
    EXPECT_FALSE(page->tableModel()->canDropMimeData(payload(both, {}).get(), Qt::CopyAction, -1, -1, {}));
    EXPECT_FALSE(page->acceptDrop(*payload(both, {QUrl::fromLocalFile("/tmp/x.wav")})));

    model->setFilter("favorites");
    // Favorites does take drops, as the file below shows, but a payload with neither ids nor files
    // has nothing to act on.
    EXPECT_FALSE(page->acceptDrop(*payload({}, {})));
    // Lies in a folder of its own outside the library, so accepting it means an import and not a
    // selection.
    const std::filesystem::path outside = makeTemporaryFolder("drop") / "boom.wav";
    ASSERT_TRUE(test_sounds::writeSound(outside, test_sounds::sine(1, 2205, 44100, 220, 0.3f), 44100,
                                        SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    EXPECT_TRUE(
        page->acceptDrop(*payload({}, {QUrl::fromLocalFile(QString::fromStdString(outside.string()))})));
    // Shows that an import was started; its result is not waited for.
    EXPECT_TRUE(model->importTask().isValid());
}

} // namespace
} // namespace zav::testing
