/*
 * Drives the real Studio page through clicks, key strokes and session calls, then checks the
 * stored sounds lists, their menus, Recovery and the release of tiles. Tests put mixes into the
 * session and call refreshHome, which rebuilds the rows and tiles they read back by object name.
 * Time comes from the fixture's queue and the session's clock, so delays and ages are exact. Work
 * for the utility queue runs when a test calls runPending. A row or tile pointer should be fetched
 * again after a change, since a refresh replaces the widgets.
 */
#include "StudioPageFixture.h"

#include "controls/dialogs/NativeAlert.h"
#include "controls/menus/NativeCommandMenu.h"
#include "controls/text/NativeLabel.h"
#include "controls/text/NativeSearchField.h"
#include "studio/views/NativeStudioHeaderHost.h"
#include "studio/views/NativeStudioPill.h"
#include "studio/views/NativeStudioSegmented.h"
#include "studio/views/NativeStudioStatusChip.h"
#include "studio/views/NativeStudioTile.h"

#include <QScrollArea>
#include <QAction>
#include <QContextMenuEvent>
#include <QLayout>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace zav::testing {
namespace {

using StartSection = StudioChoices::StartSection;

// `modified` is an absolute time here, so a larger number means a newer sound: 300 lists above
// 200. The layers are named after the mix with an index, "Hum 0" and "Hum 1" for the default two,
// and zero layers gives a mix with nothing to draw.
StudioMix pageMix(const std::string& name, double modified, std::size_t layers = 2) {
    StudioMix mix;
    mix.name = name;
    mix.modified = {modified};
    for (std::size_t i = 0; i < layers; ++i) {
        StudioLayer layer;
        layer.sound.kind = "recording";
        layer.sound.name = name + " " + std::to_string(i);
        mix.layers.push_back(layer);
    }
    return mix;
}

// Adds scripted alert answers and menu helpers to the page fixture. The helpers work on `page`, so
// built(), shown() or makeAnswering() has to run before any of them.
class StudioStoredSoundsPage : public StudioPageFixture {
protected:
    // The page whose alerts are answered with `answer` (1000 + the button's index), each one kept.
    NativeStudioController& makeAnswering() {
        // The services are moved into the page when it is built, so `present` must be replaced
        // before that. The lambda holds `this` and reads `answer` at the moment an alert appears,
        // which lets a test change the reply between two alerts on the same page.
        NativeStudioController::Services services = pageServices();
        services.present = [this](const NativeAlert& alert) {
            alerts.push_back(alert.messageText.toStdString() + " | " + alert.informativeText.toStdString());
            return answer;
        };
        page = std::make_unique<NativeStudioController>(*model, std::move(services));
        return *page;
    }
    // Writing the drafts does not go through the page, so refreshHome is called to bring its lists
    // and counts up to date. The posted events then settle before a test reads the rows.
    void store(const std::vector<StudioMix>& mixes) {
        page->session().writeDrafts(mixes);
        page->session().refreshHome();
        test::runPostedEvents();
    }
    // The names on the rows of `holder`, top to bottom.
    static QStringList rowNames(QWidget* holder) {
        // Reads the layout rather than the child widgets, because replaced rows remain children
        // until they are deleted. A null holder gives an empty list, and a row without a name
        // label gives "?", so the result still has one entry for each layout item.
        QStringList names;
        for (int i = 0; holder != nullptr && i < holder->layout()->count(); ++i) {
            QWidget* row = holder->layout()->itemAt(i)->widget();
            auto* name = row ? row->findChild<NativeLabel*>(QStringLiteral("studioDraftName")) : nullptr;
            names << (name ? name->text() : QStringLiteral("?"));
        }
        return names;
    }
    static QWidget* rowAt(QWidget* holder, int index) {
        return holder->layout()->itemAt(index)->widget();
    }
    // Matches the whole title, including the "…" of "Rename…". Null means either that there is no
    // menu or that it has no such entry, so callers check the result before using it.
    QAction* menuItem(const QString& title) {
        QMenu* menu = page->lastStoredSoundMenu();
        if (menu == nullptr) {
            return nullptr;
        }
        for (QAction* action : menu->actions()) {
            if (action->text() == title) {
                return action;
            }
        }
        return nullptr;
    }
    // Opens the More menu of the row at `index` of the Your sounds list with a click.
    void openMenuOfRow(int index) {
        // An ASSERT in a helper returns from the helper alone, so the test goes on after a failure
        // here. The index counts rows as currently listed, and shifts when a sound is added or
        // removed above.
        auto* more = rowAt(page->soundsList(), index)->findChild<NativeStudioPill*>(QStringLiteral("studioDraftMore"));
        ASSERT_NE(more, nullptr);
        QTest::mouseClick(more, Qt::LeftButton, {}, more->rect().center());
        test::runPostedEvents();
        ASSERT_NE(page->lastStoredSoundMenu(), nullptr);
    }
    // The tile's menu, as a right click opens it.
    static void openTileMenu(NativeStudioTile& tile) {
        // sendEvent delivers at once and leaves ownership with the caller, which is why the event
        // can live on the stack. The global position goes along as a context menu event carries
        // both.
        const QPoint at = tile.rect().center();
        QContextMenuEvent press(QContextMenuEvent::Mouse, at, tile.mapToGlobal(at));
        QCoreApplication::sendEvent(&tile, &press);
        test::runPostedEvents();
    }
    // Triggers the action directly instead of clicking it. Triggering a disabled action does
    // nothing, so the enabled check turns a silent miss into a failure. The menu is dismissed
    // afterwards so that the next one opens on a clear page.
    void choose(const QString& title) {
        QAction* action = menuItem(title);
        ASSERT_NE(action, nullptr) << title.toStdString();
        ASSERT_TRUE(action->isEnabled()) << title.toStdString();
        action->trigger();
        NativeCommandMenu::dismissCurrent(false);
        test::runPostedEvents();
    }

    // Replies count from 1000 for the first button. In the tests below 1001 cancels and 1000
    // confirms, so the starting value changes nothing by accident.
    int answer = 1001;
    // One "message | informative text" entry for each alert, oldest first; back() is the latest.
    std::vector<std::string> alerts;
};

TEST_F(StudioStoredSoundsPage, homeCountsTheStoredSoundsAndListsTheEightNewestOnce) {
    NativeStudioController& studio = built();
    NativeStudioPill* item = studio.navButton(StartSection::sounds);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->title(), QStringLiteral("Your sounds"));
    QWidget* band = studio.startPage()->findChild<QWidget*>(QStringLiteral("studioHomeEmptyBand"));
    ASSERT_NE(band, nullptr);
    EXPECT_FALSE(band->isHidden());
    EXPECT_EQ(studio.recentHolder()->layout()->count(), 0);

    std::vector<StudioMix> nine;
    for (int i = 0; i < 9; ++i) {
        // 7 and 9 share no factor, so the nine times are all different and out of step with the
        // names. S5 gets 35 % 9 = 8 and is newest, S1 gets 7, S6 gets 6, and S0 gets 0, which
        // makes it the ninth and leaves it off Home.
        nine.push_back(pageMix("S" + std::to_string(i), 1000.0 + (i * 7) % 9));
    }
    store(nine);
    EXPECT_EQ(item->title(), QStringLiteral("Your sounds · 9"));
    EXPECT_TRUE(band->isHidden());
    const QStringList newest = QStringList{"S5", "S1", "S6", "S2", "S7", "S3", "S8", "S4"};
    EXPECT_EQ(rowNames(studio.recentHolder()), newest);
    studio.session().refreshHome();
    studio.session().refreshHome();
    EXPECT_EQ(rowNames(studio.recentHolder()), newest) << "refreshes replace the rows";
    // Eight rows from store() and eight from each of the two refreshes: 24 children, though the
    // layout holds just the last eight.
    EXPECT_EQ(studio.recentHolder()->findChildren<QWidget*>(QStringLiteral("studioDraftRow")).size(), 8 * 3)
        << "the replaced rows go on the next turn";
    test::runPostedEvents();
    // Qt holds deferred deletions back from an ordinary flush of posted events at this level, so
    // they are asked for by type.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(studio.recentHolder()->findChildren<QWidget*>(QStringLiteral("studioDraftRow")).size(), 8);
}

// The test never calls refreshHome itself: leaving the editor has to store the mix and update both
// Home's rows and the count.
TEST_F(StudioStoredSoundsPage, aSoundLeftInTheEditorIsListedOnHomeAtOnce) {
    NativeStudioController& studio = shown();
    StudioMix mix = pageMix("Hum", 100);
    studio.session().openMix(mix, false);
    studio.showEditorPage(nullptr);
    drain();
    studio.backToAllSounds();
    test::runPostedEvents();
    EXPECT_EQ(rowNames(studio.recentHolder()), QStringList{"Hum"});
    EXPECT_EQ(studio.navButton(StartSection::sounds)->title(), QStringLiteral("Your sounds · 1"));
}

TEST_F(StudioStoredSoundsPage, yourSoundsFiltersSearchesAndSaysWhyItIsEmpty) {
    NativeStudioController& studio = shown();
    studio.showStartSection(StartSection::sounds);
    EXPECT_EQ(studio.headerHost()->current()->objectName(), QStringLiteral("studioSoundsHeader"));
    auto* empty = qobject_cast<QLabel*>(studio.soundsEmpty());
    ASSERT_NE(empty, nullptr);
    const QString noDrafts = QStringLiteral("Sounds you make in Studio are kept here automatically. Start one from "
                                            "a group, a blank canvas or a recording.");
    EXPECT_EQ(empty->text(), noDrafts);
    // The filter and the search are set while nothing is stored, and both stay in force when
    // store() adds sounds further down.
    studio.soundsFilter()->select(2);
    QTest::keyClicks(studio.soundsSearch(), QStringLiteral("Rain"));
    EXPECT_EQ(empty->text(), noDrafts) << "whatever the filter and the search";

    StudioMix bell = pageMix("Door bell", 300);
    bell.complete = true;
    StudioMix ambient = pageMix("Untitled 2", 200, 1);
    // Takes the first ambient kind that is not a recipe, so the test depends on no particular id.
    // The mix is named "Untitled 2", so a search for the section can match through the kind alone.
    for (const StudioKind& kind : StudioKind::all()) {
        if (kind.section == StudioKind::Section::ambient && !kind.recipe) {
            ambient.layers[0].sound.kind = kind.id;
            break;
        }
    }
    store({bell, ambient, pageMix("Swoosh", 100)});
    EXPECT_FALSE(empty->isHidden());
    // The text quotes the search in lower case, although "Rain" was typed.
    EXPECT_EQ(empty->text(), QStringLiteral("Nothing matches “rain”."));
    studio.soundsSearch()->clear();
    // Clearing the search leaves filter 2, complete sounds, still chosen, so only the bell shows.
    // Filter 1 lists those in progress and filter 0 lists all.
    EXPECT_EQ(rowNames(studio.soundsList()), QStringList{"Door bell"});
    EXPECT_TRUE(empty->isHidden());
    studio.soundsFilter()->select(1);
    EXPECT_EQ(rowNames(studio.soundsList()), (QStringList{"Untitled 2", "Swoosh"}));
    // The spaces and capitals check that the search is trimmed and ignores case.
    QTest::keyClicks(studio.soundsSearch(), QStringLiteral(" AMBIENT "));
    EXPECT_EQ(rowNames(studio.soundsList()), QStringList{"Untitled 2"}) << "the section's title matches";
    studio.soundsSearch()->clear();
    studio.soundsFilter()->select(0);
    EXPECT_EQ(rowNames(studio.soundsList()), (QStringList{"Door bell", "Untitled 2", "Swoosh"}));
    // With the bell no longer complete, filter 2 has nothing to show. Sounds do exist and the
    // search is empty, so this text differs from the two checked above.
    studio.session().toggleDraftComplete(bell.id);
    studio.soundsFilter()->select(2);
    EXPECT_EQ(empty->text(), QStringLiteral("Nothing here yet in this view."));
}

TEST_F(StudioStoredSoundsPage, rowsShowTheirStateAndOnlySavedOrCompleteSoundsOfferADrag) {
    NativeStudioController& studio = built();
    StudioMix saved = pageMix("Gong", 300, 3);
    saved.complete = true;
    saved.savedPath = (folder / "library" / "Imports" / "Made in Studio" / "Gong.wav").string();
    const StudioMix plain = pageMix("Click", 200, 1);
    // These rows are made outside any list and have no layout to own them, so the test holds them
    // and deletes them when it ends.
    std::unique_ptr<QWidget> savedRow(studio.makeDraftRow(saved));
    std::unique_ptr<QWidget> plainRow(studio.makeDraftRow(plain));

    const auto detail = [](QWidget& row) {
        return row.findChild<NativeLabel*>(QStringLiteral("studioDraftDetail"))->text();
    };
    // Only the middle of the text is compared, as the kind before it and the age after it are not
    // what is tested. Three layers and one layer cover the plural and the singular.
    EXPECT_TRUE(detail(*savedRow).contains(QStringLiteral(" · 3 layers · edited ")));
    EXPECT_TRUE(detail(*plainRow).contains(QStringLiteral(" · 1 layer · edited ")));
    auto* inLibrary = savedRow->findChild<NativeLabel*>(QStringLiteral("studioDraftInLibrary"));
    ASSERT_NE(inLibrary, nullptr);
    EXPECT_EQ(inLibrary->toolTip(), QStringLiteral("Saved to your library under Made in Studio"));
    EXPECT_TRUE(savedRow->findChild<NativeStudioStatusChip*>()->complete());
    EXPECT_EQ(savedRow->toolTip(), QStringLiteral("Drag into your timeline or file manager · double-click to open"));

    EXPECT_EQ(plainRow->findChild<NativeLabel*>(QStringLiteral("studioDraftInLibrary")), nullptr);
    EXPECT_FALSE(plainRow->findChild<NativeStudioStatusChip*>()->complete());
    EXPECT_TRUE(plainRow->toolTip().isEmpty());
    auto* open = plainRow->findChild<NativeStudioPill*>(QStringLiteral("studioDraftOpen"));
    EXPECT_EQ(open->toolTip(), QStringLiteral("Keep editing Click"));
    auto* more = plainRow->findChild<NativeStudioPill*>(QStringLiteral("studioDraftMore"));
    EXPECT_EQ(more->accessibleName(), QStringLiteral("More for Click"));
}

TEST_F(StudioStoredSoundsPage, theRowMenuRenamesDuplicatesMarksAndRemovesThroughRecovery) {
    // Has to come before shown(), so that the page being shown is the one whose alerts are
    // answered here.
    makeAnswering();
    NativeStudioController& studio = shown();
    const StudioMix rain = pageMix("Rain", 300);
    const StudioMix gone = pageMix("Gone", 200);
    StudioMix savedGone = gone;
    // The path is set but this test writes no file there, which is the case the first menu checks:
    // saved once, yet nothing to add or show.
    savedGone.savedPath = (folder / "library" / "Imports" / "Made in Studio" / "Gone.wav").string();
    store({rain, savedGone});
    studio.showStartSection(StartSection::sounds);
    ASSERT_EQ(rowNames(studio.soundsList()), (QStringList{"Rain", "Gone"}));

    // A saved sound whose file is gone offers neither projects nor the file.
    openMenuOfRow(1);
    ASSERT_NE(menuItem(QStringLiteral("Add to Project")), nullptr);
    EXPECT_FALSE(menuItem(QStringLiteral("Add to Project"))->isEnabled());
    EXPECT_EQ(menuItem(QStringLiteral("Add to Project"))->toolTip(),
              QStringLiteral("Open it and choose Save to library first"));
    EXPECT_FALSE(menuItem(QStringLiteral("Show in Files"))->isEnabled());
    NativeCommandMenu::dismissCurrent(false);

    openMenuOfRow(0);
    choose(QStringLiteral("Duplicate"));
    // The copy goes directly below its original, ahead of the older "Gone", so index 1 now means
    // the copy in the steps that follow.
    EXPECT_EQ(rowNames(studio.soundsList()), (QStringList{"Rain", "Rain copy", "Gone"}));
    openMenuOfRow(1);
    choose(QStringLiteral("Mark as Complete"));
    EXPECT_TRUE(studio.session().loadDrafts()[1].complete);
    EXPECT_EQ(rowNames(studio.soundsList()), (QStringList{"Rain", "Rain copy", "Gone"})) << "its place stays";
    openMenuOfRow(1);
    ASSERT_NE(menuItem(QStringLiteral("Mark as In Progress")), nullptr);
    NativeCommandMenu::dismissCurrent(false);

    // Rename: the prompt asks, "Cancel" changes nothing.
    answer = 1001;
    openMenuOfRow(0);
    choose(QStringLiteral("Rename…"));
    ASSERT_FALSE(alerts.empty());
    // Nine characters cover "Rename | ", so the title is checked and the wording after it is left
    // free.
    EXPECT_EQ(alerts.back().substr(0, 9), "Rename | ");
    EXPECT_EQ(rowNames(studio.soundsList()), (QStringList{"Rain", "Rain copy", "Gone"}));

    // Remove: cancelled, then confirmed; the sound waits in Recovery.
    openMenuOfRow(2);
    choose(QStringLiteral("Remove…"));
    // `answer` is still 1001, so this removal is cancelled and all three drafts remain. The set
    // savedPath selects the text about the library copy, even with its file gone.
    EXPECT_EQ(alerts.back(), "Remove “Gone” from Your sounds? | The copy saved in your library stays there. Its "
                             "layers can be brought back from Recovery for 15 days.");
    EXPECT_EQ(studio.session().loadDrafts().size(), 3u);
    // From here alerts are confirmed. "Rain" has no saved path, so its prompt uses the other
    // wording.
    answer = 1000;
    openMenuOfRow(0);
    choose(QStringLiteral("Remove…"));
    EXPECT_EQ(alerts.back(),
              "Remove “Rain” from Your sounds? | You can bring it back from Recovery on Studio's first screen for 15 days.");
    EXPECT_EQ(rowNames(studio.soundsList()), (QStringList{"Rain copy", "Gone"}));
    NativeStudioPill* recovery = studio.navButton(StartSection::recovery);
    EXPECT_FALSE(recovery->isHidden());
    EXPECT_EQ(recovery->title(), QStringLiteral("Recovery · 1"));
    ASSERT_EQ(studio.recoveryTiles().size(), 1u);
    EXPECT_EQ(studio.recoveryTiles()[0]->toolTip(), QStringLiteral("Open Rain again (kept 15 more days)"));
}

TEST_F(StudioStoredSoundsPage, recoveryShowsEightTilesAndPutsBackOpensOrDeletesOneEntry) {
    NativeStudioController& studio = shown();
    EXPECT_TRUE(studio.navButton(StartSection::recovery)->isHidden());
    EXPECT_EQ(studio.navButton(StartSection::recovery)->title(), QStringLiteral("Recovery"));
    EXPECT_TRUE(studio.recoveryHolder()->isHidden());

    const double now = studio.session().currentDate().secondsSinceReferenceDate;
    std::vector<StudioSession::Recovered> entries;
    for (int i = 0; i < 10; ++i) {
        // R0 has no layers, and each later entry was closed an hour earlier than the one before.
        // Times are taken from the session's clock, the one the remaining days are measured
        // against.
        entries.push_back({pageMix("R" + std::to_string(i), now - 100, i == 0 ? 0 : 1), {now - i * 3600.0}});
    }
    // Moves R1 from second newest to oldest, half a day short of the 15 days. The order becomes
    // R0, R2 to R9, R1, so the eight tiles end at R8 while the count still says 10.
    entries[1].closed = {now - 14.5 * 86400};
    studio.session().writeRecovery(entries);
    studio.session().refreshHome();
    EXPECT_EQ(studio.navButton(StartSection::recovery)->title(), QStringLiteral("Recovery · 10"));
    const auto& tiles = studio.recoveryTiles();
    ASSERT_EQ(tiles.size(), 8u);
    EXPECT_EQ(tiles[0]->title(), QStringLiteral("R0"));
    EXPECT_EQ(tiles[0]->sound(), StudioSound::makeDefault()) << "a mix without layers draws the default sound";
    EXPECT_EQ(tiles.back()->title(), QStringLiteral("R8"));
    // R8 was closed eight hours ago, which leaves about 14.7 days; the text rounds up to 15.
    EXPECT_EQ(tiles.back()->toolTip(), QStringLiteral("Open R8 again (kept 15 more days)"));
    EXPECT_EQ(studio.session().loadRecovery().back().mix.name, "R1") << "the oldest stays listed, unshown";

    studio.showStartSection(StartSection::recovery);
    test::runPostedEvents();
    openTileMenu(*tiles[1]);
    choose(QStringLiteral("Put Back in In Progress"));
    EXPECT_EQ(studio.session().loadDrafts().front().name, "R2");
    EXPECT_TRUE(studio.editPage()->isHidden()) << "putting back stays on the start page";
    EXPECT_EQ(studio.navButton(StartSection::recovery)->title(), QStringLiteral("Recovery · 9"));

    // R2 has left, so the first tile is R0. Deleting it leaves eight entries and makes R3 the
    // first, which is the one opened below.
    openTileMenu(*studio.recoveryTiles()[0]);
    choose(QStringLiteral("Delete Now"));
    EXPECT_EQ(studio.session().loadRecovery().size(), 8u);
    EXPECT_EQ(studio.session().loadDrafts().size(), 1u) << "deleting touches nothing else";

    openTileMenu(*studio.recoveryTiles()[0]);
    choose(QStringLiteral("Open"));
    drain();
    test::runPostedEvents();
    EXPECT_EQ(studio.session().mix().name, "R3");
    EXPECT_FALSE(studio.editPage()->isHidden()) << "Open shows the sound in the editor";
}

TEST_F(StudioStoredSoundsPage, cullingKeepsRecoveryTilesOnlyWhileTheirPageShowsAndReliefFollowsARelease) {
    NativeStudioController& studio = shown(1000, 600);
    const double now = studio.session().currentDate().secondsSinceReferenceDate;
    studio.session().writeRecovery({{pageMix("R", now, 1), {now}}});
    studio.session().refreshHome();
    // Lets culls and reliefs left over from showing the page finish first, so that the counters
    // compared below start from a settled state.
    queue.advance(1);
    utility.runPending();
    ASSERT_EQ(studio.recoveryTiles().size(), 1u);
    EXPECT_TRUE(studio.recoveryTiles()[0]->released()) << "Home shows, not Recovery";

    studio.showStartSection(StartSection::recovery);
    test::runPostedEvents();
    // A relief is counted when a cull releases something. This cull only brings the Recovery tile
    // back, so the number must not move; the cull after switching to Templates releases that tile
    // and adds one.
    const int reliefs = studio.cullReliefs();
    studio.cullTiles();
    EXPECT_FALSE(studio.recoveryTiles()[0]->released());
    EXPECT_EQ(studio.cullReliefs(), reliefs) << "the Templates tiles were released already: nothing to give back";

    studio.showStartSection(StartSection::templates);
    test::runPostedEvents();
    studio.cullTiles();
    EXPECT_TRUE(studio.recoveryTiles()[0]->released());
    EXPECT_EQ(studio.cullReliefs(), reliefs + 1);
    // The count of reliefs rises with the cull itself, but memory is returned only once the
    // utility queue runs, so the two are checked separately.
    const int returned = memoryReturned;
    utility.runPending();
    EXPECT_EQ(memoryReturned, returned + 1) << "the relief runs on the utility queue";

    // Near tiles keep their text, far ones lose it, and a group hidden by the chips loses all.
    auto* scroll = qobject_cast<QScrollArea*>(studio.templatesPage());
    const int visible = scroll->viewport()->height();
    NativeStudioTile* near = nullptr;
    NativeStudioTile* far = nullptr;
    for (const StudioKind& kind : StudioKind::all()) {
        NativeStudioTile* tile = studio.tile(kind.id);
        // Tiles without a width have not been laid out, so their position would mean nothing.
        if (tile == nullptr || tile->isHidden() || tile->width() == 0) {
            continue;
        }
        // Positions are measured in the scrolled content, which match the visible area while the
        // page is at its top. For a viewport 450 high, `near` starts between 451 and 597 and `far`
        // at 603 or lower; the two pixels on either side keep both clear of the limit at 600.
        const int top = tile->mapTo(scroll->widget(), QPoint(0, 0)).y();
        if (near == nullptr && top > visible && top < visible + visible / 3 - 2) {
            near = tile;
        }
        if (far == nullptr && top > visible + visible / 3 + 2) {
            far = tile;
        }
    }
    ASSERT_NE(near, nullptr);
    ASSERT_NE(far, nullptr);
    EXPECT_FALSE(near->released()) << "within a third of the visible height below";
    EXPECT_TRUE(far->released());

    // Choosing music hides the other groups. No cull is called here, so the toggle itself has to
    // lead to one by the time the posted events have run.
    studio.toggleKindChip(StudioKind::Section::music);
    test::runPostedEvents();
    for (const StudioKind& kind : StudioKind::all()) {
        if (kind.section == StudioKind::Section::interface && studio.tile(kind.id)) {
            EXPECT_TRUE(studio.tile(kind.id)->released()) << kind.id;
        }
    }
}

TEST_F(StudioStoredSoundsPage, cullRequestsInQuickSuccessionRunOnceAfterTheLast) {
    NativeStudioController& studio = shown();
    // Runs out any cull that showing the page scheduled, so `culls` is a steady starting count.
    queue.advance(2);
    const int culls = studio.tileCulls();
    studio.scheduleTileCull(400);
    queue.advance(0.01);
    studio.scheduleTileCull(120);
    queue.advance(0.01);
    studio.scheduleTileCull(250);
    // Requests fall due at 0.40, 0.13 and 0.27 seconds. The clock now reads 0.269: the second
    // would have run by now had it not been cancelled. At 0.271 the last one runs, and a further
    // second passes 0.40 to show that the first is gone too.
    queue.advance(0.249);
    EXPECT_EQ(studio.tileCulls(), culls);
    queue.advance(0.002);
    EXPECT_EQ(studio.tileCulls(), culls + 1);
    queue.advance(1);
    EXPECT_EQ(studio.tileCulls(), culls + 1) << "the earlier requests were cancelled";
}

TEST_F(StudioStoredSoundsPage, underReduceMotionTheSkeletonGoesAtOnceWithoutACullAndTheVideoCleanUpRunsOnce) {
    // Set before the page is shown, since the reveal starts with showing it.
    reduceMotion = true;
    NativeStudioController& studio = shown();
    queue.advance(0.2);
    EXPECT_EQ(studio.skeleton(), nullptr);
    // Counted after the skeleton has gone, so a cull delayed by the reveal would show up within
    // the following second.
    const int culls = studio.tileCulls();
    queue.advance(1);
    EXPECT_EQ(studio.tileCulls(), culls) << "the reveal scheduled no cull";
    EXPECT_TRUE(studio.session().drafts().videoCopiesCleaned);
}

} // namespace
} // namespace zav::testing
