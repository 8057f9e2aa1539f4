/*
 * Drives the editor's sources column and reads the outcome from three places: the widgets, the
 * session's mix and the model's stored state. A test shows an editor with an empty mix, then
 * presses tiles, headings, pills or menu entries, drops a block, types a search or writes
 * recordings. Queued work has to settle through drain() or posted events before a check that
 * depends on it. The recordings folder outlives a single test, so the fixture compares its
 * contents before and after and deletes what was added.
 */
#include "StudioPageFixture.h"

#include "TestSounds.h"
#include "composition/model/StudioInstrumentInfo.h"
#include "composition/store/StudioFolders.h"
#include "controls/layout/NativeStackView.h"
#include "controls/menus/NativeCommandMenu.h"
#include "controls/text/NativeLabel.h"
#include "controls/text/NativeSearchField.h"
#include "pages/studio/NativeStudioSourcesColumn.h"
#include "pages/studio/StudioEditorWidgets.h"
#include "pages/studio/StudioTimelineWidgets.h"
#include "studio/viewcore/StudioBlockDrop.h"
#include "studio/views/NativeStudioFlow.h"
#include "studio/views/NativeStudioFoldHeading.h"
#include "studio/views/NativeStudioPill.h"
#include "studio/views/NativeStudioSegmented.h"
#include "studio/views/NativeStudioSplitView.h"
#include "studio/views/NativeStudioTile.h"
#include "studio/views/StudioFlyAnimation.h"
#include "studio/views/timeline/NativeStudioLanesBackground.h"

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMenu>
#include <gtest/gtest.h>
#include <sndfile.h>

namespace zav::testing {
namespace {

class StudioSourcesColumnTest : public StudioPageFixture {
protected:
    void SetUp() override {
        StudioPageFixture::SetUp();
        std::error_code error;
        // With the error code passed in, a folder that does not exist yet gives an empty range
        // instead of an exception, and before_ simply stays empty.
        for (const auto& entry : std::filesystem::directory_iterator(studioRecordingsFolder(), error)) {
            before_.insert(entry.path());
        }
    }
    // The recordings the test wrote, and the copies adding them made, go.
    void TearDown() override {
        // The base goes first, so the listing below also catches files that appear while the page
        // is being torn down.
        StudioPageFixture::TearDown();
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(studioRecordingsFolder(), error)) {
            if (!before_.contains(entry.path())) {
                std::filesystem::remove(entry.path(), error);
            }
        }
    }
    // The reference belongs to the current page, so a test that replaces page, as the export test
    // does, has to fetch the column again afterwards.
    NativeStudioSourcesColumn& column() {
        NativeStudioSourcesColumn* sources = page->sourcesColumn();
        EXPECT_NE(sources, nullptr);
        return *sources;
    }
    // An editor with an empty sound, shown.
    NativeStudioSourcesColumn& editorShown() {
        // The page is shown first, then given a blank sound and an explicitly empty mix. Tests
        // lean on that emptiness: after one added block they expect exactly one layer and read it
        // with layers.front().
        shown(1400, 900);
        page->startBlankSound();
        page->session().openMix(StudioMix{}, false);
        drain();
        test::runPostedEvents();
        return column();
    }
    // Sets the whole text at once rather than key by key, then runs posted events so that a filter
    // the column defers has been applied when the caller checks.
    void type(const QString& text) {
        column().search()->setText(text);
        test::runPostedEvents();
    }
    // Writes half a second of tone, 24000 samples at 48000 a second, and backdates the file. The
    // explicit age gives two files a definite order even when they are written within the same
    // clock tick.
    std::filesystem::path recording(const std::string& name, int secondsAgo) {
        const std::filesystem::path folder = studioRecordingsFolder();
        std::filesystem::create_directories(folder);
        const std::filesystem::path file = folder / name;
        EXPECT_TRUE(test_sounds::writeSound(file, test_sounds::sine(1, 24000, 48000, 330, 0.5F), 48000,
                                            SF_FORMAT_WAV | SF_FORMAT_PCM_16));
        std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() -
                                                   std::chrono::seconds(secondsAgo));
        return file;
    }
    // Hidden views are part of this list too: the instruments' heading is found at index 1
    // although it is hidden. It therefore checks the order of the column, not what is visible.
    std::vector<QWidget*> arranged() {
        const QList<QWidget*> views = column().body()->arrangedViews();
        return {views.begin(), views.end()};
    }

    // Paths are compared as they are spelled, so both listings have to start from
    // studioRecordingsFolder().
    std::set<std::filesystem::path> before_;
};

TEST_F(StudioSourcesColumnTest, theStripStandsLeftInTheEditorWithItsViewsInOrder) {
    // Stored before the editor is shown, because the rewriting checked below has to happen on the
    // way there. Of the two folded titles, "Instruments" must go and "Drums" must stay.
    model->setStateValue("native:studio-folded-blocks", nlohmann::json{"Drums", "Instruments"});
    NativeStudioSourcesColumn& sources = editorShown();
    EXPECT_EQ(sources.objectName(), "studioBlocks");
    EXPECT_EQ(page->editor().blocksStrip.data(), &sources);
    EXPECT_EQ(page->editor().columnsSplit->widget(0), &sources);
    EXPECT_NE(sources.findChild<QWidget*>("studioBlocksScroll"), nullptr);
    EXPECT_EQ(sources.tabs()->objectName(), "studioBlockTabs");
    EXPECT_EQ(sources.tabs()->items(), (QStringList{"Blocks", "Recorded & added"}));
    EXPECT_EQ(sources.search()->placeholder(), "Search blocks");
    // The instruments are unfolded and the stored list rewritten without them.
    EXPECT_EQ(*model->stateValue("native:studio-folded-blocks"), nlohmann::json{"Drums"});

    const std::vector<QWidget*> views = arranged();
    // Guards the fixed indices 0 to 5. Further groups may follow them, which is why the two
    // recordings views are looked up from the end.
    ASSERT_GE(views.size(), 6u);
    EXPECT_EQ(views[0], sources.instrumentSectionTitle());
    EXPECT_EQ(views[1], sources.heading(0));
    EXPECT_EQ(views[2], sources.flow(0));
    EXPECT_EQ(views[3], sources.showAllPill("Instruments"));
    EXPECT_EQ(views[4], sources.presetSectionTitle());
    EXPECT_EQ(views[5], sources.heading(1));
    EXPECT_EQ(sources.heading(1)->objectName().toStdString(), "studioBlockGroup-" + sources.groups()[1].title);
    EXPECT_EQ(views[views.size() - 2], sources.recordingsHolder());
    EXPECT_EQ(views.back(), sources.recordingsEmpty());
    EXPECT_TRUE(sources.heading(0)->isHidden()); // the instruments show no heading of their own
    // The pill names the number of all instruments, not the number still hidden behind the row
    // limit.
    EXPECT_EQ(sources.showAllPill("Instruments")->title().toStdString(),
              "Show all " + std::to_string(StudioInstrumentInfo::all().size()));

    // Tiles 88 × 64 in three rows; a block tile says what a click does.
    NativeStudioFlow* tones = sources.flow(1);
    EXPECT_EQ(tones->maxRows(), 3);
    EXPECT_EQ(tones->tileWidth(), 88);
    EXPECT_EQ(tones->tileHeight(), 64);
    const StudioKind& block = StudioKind::blocks().front();
    NativeStudioTile* tile = sources.tile(block.id);
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->objectName().toStdString(), "studioBlock-" + block.id);
    EXPECT_EQ(tile->toolTip().toStdString(), "Add " + block.name + " (or drag it onto a layer)");
    EXPECT_EQ(tile->dragKind(), QString::fromStdString(block.id));
    EXPECT_TRUE(tile->compact());
    // Blocks, presets and instruments have tiles in the same column and are told apart by the
    // prefix of the object name: studioBlock-, studioPreset- and studioInstrument-.
    const StudioKind& preset = StudioKind::all().front();
    ASSERT_NE(sources.tile(preset.id), nullptr);
    EXPECT_EQ(sources.tile(preset.id)->objectName().toStdString(), "studioPreset-" + preset.id);
    EXPECT_NE(sources.findChild<NativeStudioTile*>("studioInstrument-" + QString::fromStdString(
                                                                              StudioInstrumentInfo::all().front().id)),
              nullptr);
}

TEST_F(StudioSourcesColumnTest, theSearchShowsAndHidesTheTilesMadeOnceAndLeavesTheRecordingsTab) {
    NativeStudioSourcesColumn& sources = editorShown();
    // Kept to compare with a second lookup after the search. Equal lists of pointers mean the same
    // widgets in the same order, so filtering did not rebuild them.
    const auto tiles = sources.findChildren<NativeStudioTile*>();
    int changes = 0;
    // Assigning onChange replaces the handler that was there, so this one has to apply the filter
    // itself; counting alone would leave the views as they were.
    sources.tabs()->onChange = [&changes, &sources](int index) {
        ++changes;
        sources.applyBlockFilter(index);
    };
    sources.tabs()->select(1);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(sources.recordingsHolder()->isHidden());
    EXPECT_TRUE(sources.flow(1)->isHidden());

    // The spaces around the word are deliberate: the tiles shown are compared below with
    // matches("rise"), so the column has to trim the text before it filters.
    type(QStringLiteral("  rise "));
    EXPECT_EQ(sources.tabs()->selectedIndex(), 0); // moved without a change call
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(sources.recordingsHolder()->isHidden());
    EXPECT_EQ(sources.findChildren<NativeStudioTile*>(), tiles); // nothing made again
    int shown = 0;
    for (std::size_t g = 0; g < sources.groups().size(); ++g) {
        const int count = static_cast<int>(sources.flow(g)->visibleTiles().size());
        shown += count;
        // Group 0 is the instruments, whose heading stays hidden whatever the search finds, so the
        // rule that a heading is hidden exactly when its count is 0 is checked from group 1 on.
        if (g > 0) {
            EXPECT_EQ(sources.heading(g)->isHidden(), count == 0) << g;
            if (count > 0) {
                EXPECT_EQ(sources.heading(g)->count(), count);
                // No value means no row limit: during a search a group shows each match instead of
                // stopping at three rows.
                EXPECT_EQ(sources.flow(g)->maxRows(), std::nullopt);
            }
        }
    }
    EXPECT_GT(shown, 0);
    for (const StudioKind& kind : StudioKind::all()) {
        // A kind without a tile in this column is skipped; those with one must agree with
        // matches() both ways, shown and hidden.
        if (NativeStudioTile* tile = sources.tile(kind.id)) {
            EXPECT_EQ(tile->isHidden(), !kind.matches("rise")) << kind.id;
        }
    }

    type(QString());
    EXPECT_EQ(sources.tabs()->selectedIndex(), 0); // clearing leaves "Blocks"
    EXPECT_FALSE(sources.flow(1)->isHidden());
}

TEST_F(StudioSourcesColumnTest, foldingAndShowAllAreTheHeadingsAndPillsClicks) {
    NativeStudioSourcesColumn& sources = editorShown();
    const std::string title = sources.groups()[1].title;
    NativeStudioFoldHeading* heading = sources.heading(1);
    heading->performPress();
    test::runPostedEvents();
    EXPECT_TRUE(heading->folded());
    EXPECT_TRUE(sources.flow(1)->isHidden());
    // The braces build an array with one string in it, not a bare string, which is the form the
    // folded list is stored in.
    EXPECT_EQ(*model->stateValue("native:studio-folded-blocks"), nlohmann::json{title});
    heading->performPress();
    test::runPostedEvents();
    EXPECT_FALSE(sources.flow(1)->isHidden());
    // Unfolding the last group leaves an empty array under the key; the key itself stays.
    EXPECT_EQ(*model->stateValue("native:studio-folded-blocks"), nlohmann::json::array());

    NativeStudioPill* more = sources.showAllPill(title);
    ASSERT_NE(more, nullptr);
    more->performPress();
    EXPECT_EQ(more->title(), "Show fewer");
    EXPECT_EQ(sources.flow(1)->maxRows(), std::nullopt);
    more->performPress();
    // The number counts the whole group, so it is the same after expanding and folding back.
    EXPECT_EQ(more->title().toStdString(), "Show all " + std::to_string(sources.groups()[1].tiles.size()));
}

TEST_F(StudioSourcesColumnTest, aTileClickAddsItsKindAtTheCueAndFliesIntoTheNewLane) {
    NativeStudioSourcesColumn& sources = editorShown();
    // The third decimal is there to be lost: a cue of 1.234 must give a layer offset of 1.23.
    page->session().setCue(1.234);
    const StudioKind& block = StudioKind::blocks().front();
    NativeStudioTile* tile = sources.tile(block.id);
    tile->performPress();
    test::runPostedEvents();
    ASSERT_EQ(page->session().mix().layers.size(), 1u);
    EXPECT_DOUBLE_EQ(page->session().mix().layers.front().offset, 1.23);
    // Looked up before drain(), while the flight is still under way.
    EXPECT_NE(window->findChild<QObject*>(kStudioFlyKey), nullptr); // the tile's picture flies
    drain();
}

TEST_F(StudioSourcesColumnTest, aBlockDroppedOnTheTimelineAddsItsKindWhereItFalls) {
    editorShown();
    NativeStudioLanesBackground* background = page->timeline().background;
    ASSERT_NE(background, nullptr);
    // The third block rather than the first, so that falling back to the first kind would be
    // noticed.
    const StudioKind& block = StudioKind::blocks()[2];
    // QDropEvent keeps just a pointer to the mime data, so the data is declared before the event
    // and outlives it.
    QMimeData data;
    data.setData(kStudioBlockMimeType, QByteArray::fromStdString(block.id));
    const QPointF at(background->width() / 2.0, 10);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // event() is protected in QWidget but public in QObject. The cast makes the call compile, and
    // virtual dispatch still reaches the background's own handler.
    static_cast<QObject*>(background)->event(&drop); // as the window system delivers a drop
    ASSERT_EQ(page->session().mix().layers.size(), 1u);
    EXPECT_EQ(page->session().mix().layers.front().sound.kind, block.id);
    // The expected offset takes the same route from pixels to seconds: the x position becomes a
    // timeline time, which studioDropTime then adjusts. A position without a time counts as 0.
    const double time = studioDropTime(page->timelineTime(at.x()).value_or(0));
    EXPECT_NEAR(page->session().mix().layers.front().offset, time, 1e-9);
    drain();
}

TEST_F(StudioSourcesColumnTest, theTileMenuAddsOpensPreviewsAndExports) {
    NativeStudioSourcesColumn& sources = editorShown();
    const StudioKind& block = StudioKind::blocks().front();
    NativeStudioTile* tile = sources.tile(block.id);
    std::unique_ptr<QMenu> menu = sources.makeTileMenu(block, tile);
    // Separators are written as "-" so that they keep their place. The indices used further down
    // count them: 3 is the separator, 4 is Preview and 5 the export.
    QStringList titles;
    for (QAction* action : menu->actions()) {
        titles << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    EXPECT_EQ(titles, (QStringList{"Add at Playhead", "Add at the Start", "Open as a New Sound", "-", "Preview",
                                   "Export as WAV…"}));
    // Without a save panel the export is offered disabled, with its reason.
    EXPECT_FALSE(menu->actions().back()->isEnabled());

    page->session().setCue(2);
    // The start entry is triggered first, so layers[0] is the one at 0 and layers[1] the one at
    // the cue of 2. Layers are in the order they were added.
    menu->actions()[1]->trigger();
    menu->actions()[0]->trigger();
    ASSERT_EQ(page->session().mix().layers.size(), 2u);
    EXPECT_DOUBLE_EQ(page->session().mix().layers[0].offset, 0);
    EXPECT_DOUBLE_EQ(page->session().mix().layers[1].offset, 2);

    // Preview marks one tile at a time; a second press stops it.
    NativeStudioTile* other = sources.tile(StudioKind::blocks()[1].id);
    menu->actions()[4]->trigger();
    EXPECT_TRUE(tile->previewing());
    // This menu is a temporary that is gone at the end of the statement, so the marks must have
    // moved to the other tile by the time trigger() returns.
    sources.makeTileMenu(StudioKind::blocks()[1], other)->actions()[4]->trigger();
    EXPECT_FALSE(tile->previewing());
    EXPECT_TRUE(other->previewing());
    drain();
    sources.makeTileMenu(StudioKind::blocks()[1], other)->actions()[4]->trigger();
    EXPECT_FALSE(other->previewing());

    // Opening as a new sound replaces the mix: the two layers added above give way to a single one
    // of this kind.
    menu->actions()[2]->trigger();
    drain();
    ASSERT_EQ(page->session().mix().layers.size(), 1u);
    EXPECT_EQ(page->session().mix().layers.front().sound.kind, block.id);
}

TEST_F(StudioSourcesColumnTest, exportingAsksForAFileProposingTheKindsName) {
    std::vector<QString> proposed;
    // Empty stands for a cancelled panel. The lambda captures it by reference, so setting it later
    // changes the answer of the service already handed to the page.
    std::optional<std::filesystem::path> answer;
    // A page whose services carry a save panel answered by the test.
    NativeStudioController::Services services = pageServices();
    services.chooseWavFile = [&](QWidget*, const QString& name) {
        proposed.push_back(name);
        return answer;
    };
    // Replaces the fixture's page before the editor is shown, since the services are handed over
    // at construction.
    page = std::make_unique<NativeStudioController>(*model, std::move(services));
    NativeStudioSourcesColumn& sources = editorShown();
    const StudioKind& block = StudioKind::blocks().front();
    sources.makeTileMenu(block, sources.tile(block.id))->actions().back()->trigger(); // cancelled
    drain();
    // The cancelled export has asked once, with the extension already added to the name. The check
    // stands before the second export, which would add another entry.
    EXPECT_EQ(proposed, (std::vector<QString>{QString::fromStdString(block.name) + ".wav"}));

    answer = folder / "export.wav";
    sources.exportKindAsWav(block);
    drain();
    EXPECT_TRUE(std::filesystem::is_regular_file(*answer));
    EXPECT_EQ(model->activity().log().back().message, "Exported " + block.name + ".");
}

TEST_F(StudioSourcesColumnTest, theRecordingsTabListsTheFolderNewestFirstAndPreviewsOneAtATime) {
    NativeStudioSourcesColumn& sources = editorShown();
    sources.tabs()->select(1);
    // Holds only while the recordings folder starts out empty, as does the count of two below;
    // that is why each test removes the files it wrote.
    EXPECT_FALSE(sources.recordingsEmpty()->isHidden()); // nothing recorded yet
    EXPECT_EQ(sources.recordingsEmpty()->text(),
              "Your recordings and the files you add from your computer show up here.");

    const auto older = recording("Older take.wav", 60);
    // The capital extension is deliberate: the file must be listed like the other one and lose its
    // extension in the title.
    const auto newer = recording("Newer take.WAV", 5);
    // The tab was already open when the files were written, so the filter is applied again to have
    // the folder read anew.
    sources.applyBlockFilter(1);
    EXPECT_TRUE(sources.recordingsEmpty()->isHidden());
    std::vector<NativeStudioTile*> tiles = sources.recordingTiles();
    ASSERT_EQ(tiles.size(), 2u);
    EXPECT_EQ(tiles[0]->title(), "Newer take");
    EXPECT_EQ(tiles[1]->title(), "Older take");
    EXPECT_EQ(tiles[1]->toolTip(), "Add Older take");
    // Work on one queue may post to the other, so rounds go on until one runs nothing. The plus
    // sign matters: unlike ||, it runs both queues in each round.
    while (utility.runPending() + queue.runPending() > 0) {
    }
    EXPECT_EQ(tiles[0]->peaks().size(), 72u);

    // The preview of each: one marked at a time.
    page->session().toggleRecordingPreview(older);
    EXPECT_TRUE(tiles[1]->previewing());
    // Nothing stops the older preview explicitly; starting the newer one has to take the mark
    // away.
    page->session().toggleRecordingPreview(newer);
    EXPECT_FALSE(tiles[1]->previewing());
    EXPECT_TRUE(tiles[0]->previewing());

    // Clicking a recording adds it at the cue.
    tiles[1]->performPress();
    drain();
    ASSERT_EQ(page->session().mix().layers.size(), 1u);
    EXPECT_EQ(page->session().mix().layers.front().sound.name, "Older take");

    sources.tabs()->select(0);
    EXPECT_TRUE(sources.recordingTiles().empty()); // the list holds nothing while hidden
}

} // namespace
} // namespace zav::testing
