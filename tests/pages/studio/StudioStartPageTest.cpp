/*
 * Works the start page through clicks, typing and direct calls on the controller, then checks
 * three things together: which page and section show, what the session holds, and what the model
 * has stored. State that the page reads while it is being built, such as the section, the expanded
 * groups or the waveform cache, has to be written beforehand. Tests that need a second page drop
 * the first one, while the model stays and carries the stored values over. Queues and animations
 * are advanced by hand, so a result that arrives later is checked after the matching step.
 */
#include "StudioPageFixture.h"
#include "TestSounds.h"

#include "composition/model/StudioEffect.h"
#include "controls/text/NativeLabel.h"
#include "controls/text/NativeSearchField.h"
#include "platform/BundleInfo.h"
#include "storage/analysis/PropertyList.h"
#include "studio/session/StudioTilePeaks.h"
#include "studio/views/NativeStudioChip.h"
#include "studio/views/NativeStudioFlow.h"
#include "studio/views/NativeStudioPill.h"
#include "studio/views/NativeStudioSuggestionCard.h"
#include "studio/views/NativeStudioTile.h"
#include "studio/views/NativeStudioWrap.h"
#include "studio/views/StudioTileDrawing.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QFontMetrics>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>

// The start page driven as a person would: its sections, Home's cards, the Templates groups' folding,
// a tile's preview, new sounds, and the tiles' waveforms from the card cache.
namespace zav::testing {
namespace {

using StartSection = StudioChoices::StartSection;

// Answers the library picker with a file of the test's library folder.
class StartPagePickerHost final : public StudioLayerHost {
public:
    // No value is the answer of a person who cancels the prompt.
    std::optional<std::string> promptForText(const std::string&, const std::string&, const std::string&) override {
        return std::nullopt;
    }
    std::optional<LibraryPick> pickLibrarySound(const std::string&, const std::string&) override { return pick; }
    // Until a test sets root, the scope is an empty one; afterwards each call opens a scope on
    // that folder.
    FolderAccessScope accessSourceRoot() override {
        return root ? FolderAccessScope(access, *root) : FolderAccessScope();
    }
    // Empty means the picker was cancelled. A test can fill it between two clicks, because the
    // session shares this host.
    std::optional<LibraryPick> pick;
    // The folder the picked path is relative to.
    std::optional<std::filesystem::path> root;
    FolderAccess access;
};

class StudioStartPage : public StudioPageFixture {
protected:
    // The widget has to be visible, which in Qt includes all its parents, so this needs a page
    // that is really shown. A failed assertion leaves only this helper, and the test goes on.
    void clickWidget(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        ASSERT_TRUE(widget->isVisible()) << widget->objectName().toStdString();
        test::clickAt(*widget, widget->rect().center());
    }
    // Searches the page's view and gives null when nothing has that name. Widgets outside the
    // view, such as the back button, are looked up from the window instead.
    QWidget* named(const QString& name) const { return page->view().findChild<QWidget*>(name); }
    // A widget without an accessible interface gives an empty text, the same as one whose value is
    // empty.
    static QString accessibleValue(QWidget& widget) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&widget);
        return face != nullptr ? face->text(QAccessible::Value) : QString();
    }
};

TEST_F(StudioStartPage, theStoredSectionOpensYourSoundsOrElseHome) {
    struct Case {
        const char* name;
        std::optional<nlohmann::json> stored;
        StartSection shown;
    };
    // The stored text must equal a section's raw value exactly: "sounds" opens that section,
    // "Sounds" falls back to Home. So do a value of another type, no value, and "recovery" while
    // nothing is kept there.
    const Case cases[] = {
        {"sounds", nlohmann::json("sounds"), StartSection::sounds},
        {"templates", nlohmann::json("templates"), StartSection::templates},
        {"a text naming no section", nlohmann::json("Sounds"), StartSection::home},
        {"a number", nlohmann::json(2), StartSection::home},
        {"nothing", std::nullopt, StartSection::home},
        {"recovery with nothing kept", nlohmann::json("recovery"), StartSection::home},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The page reads the section when it is built, so each case drops the old page before it
        // writes the new value.
        page.reset();
        if (c.stored) {
            model->setStateValue("native:studio-start-section", *c.stored);
        } else {
            // The model is shared by the cases, so the value of the case before would still be
            // there if it were not overwritten.
            model->setStateValue("native:studio-start-section", nullptr);
        }
        NativeStudioController& studio = built();
        EXPECT_EQ(studio.startSection(), c.shown);
        // isHidden() reads the widget's own flag, so it tells the chosen page even if no window
        // shows it; isVisible() would depend on the parents too.
        EXPECT_FALSE(studio.pageOf(c.shown)->isHidden());
        EXPECT_TRUE(studio.navButton(c.shown)->isOn());
    }
}

TEST_F(StudioStartPage, theSidebarAndHomeCarryTheirIdentifiersTitlesAndTips) {
    NativeStudioController& studio = built();
    EXPECT_NE(named(QStringLiteral("studioStart")), nullptr);
    EXPECT_NE(named(QStringLiteral("studioStartSidebar")), nullptr);
    const std::pair<StartSection, QString> items[] = {{StartSection::home, "Home"},
                                                      {StartSection::templates, "Templates"},
                                                      {StartSection::sounds, "Your sounds"},
                                                      {StartSection::recovery, "Recovery"}};
    for (const auto& [section, title] : items) {
        NativeStudioPill* item = studio.navButton(section);
        ASSERT_NE(item, nullptr);
        // The identifier is built from the section's raw value, the same text that is stored, and
        // not from the title a person sees.
        EXPECT_EQ(item->objectName(),
                  "studioStart-" + QString::fromStdString(std::string(StudioChoices::rawValue(section))));
        EXPECT_EQ(item->title(), title);
        EXPECT_EQ(item->style(), NativeStudioPill::Style::plain);
    }
    EXPECT_EQ(studio.navButton(StartSection::recovery)->toolTip(),
              QStringLiteral("Sounds closed without saving, or removed. Each is kept for 15 days."));
    auto* newSound = qobject_cast<NativeStudioPill*>(named(QStringLiteral("studioNewSound")));
    ASSERT_NE(newSound, nullptr);
    EXPECT_EQ(newSound->style(), NativeStudioPill::Style::prominent);
    EXPECT_EQ(newSound->toolTip(), QStringLiteral("Start from nothing and build a sound from blocks"));

    const QString titles[] = {"Start from scratch", "Record a sound", "Clean up a recording", "Sound for my comp"};
    // The cards are numbered in the order they stand, and other tests click them by that number:
    // studioSuggestion-2 is "Clean up a recording".
    for (int i = 0; i < 4; ++i) {
        auto* card = qobject_cast<NativeStudioSuggestionCard*>(named(QStringLiteral("studioSuggestion-%1").arg(i)));
        ASSERT_NE(card, nullptr) << i;
        EXPECT_EQ(card->title(), titles[i]);
        EXPECT_EQ(card->accessibleName(), titles[i]);
        // The tip may say more than the card, but it has to begin with the card's own detail line.
        EXPECT_TRUE(card->toolTip().startsWith(card->detail()));
        EXPECT_TRUE(card->isEnabled()) << i;
    }
    EXPECT_FALSE(named(QStringLiteral("studioLibrary"))->isHidden());
    EXPECT_TRUE(named(QStringLiteral("studioLibrary"))->isEnabled());
    EXPECT_TRUE(named(QStringLiteral("studioBlank"))->isHidden()) << "not placed on the start page";
}

TEST_F(StudioStartPage, homeSaysSoundsAreKeptWhenThereAreNoneAndCountsThemOtherwise) {
    {
        // The block ends the life of this reference before the page it refers to is destroyed.
        NativeStudioController& studio = shown();
        EXPECT_EQ(studio.navButton(StartSection::sounds)->title(), QStringLiteral("Your sounds"));
        QWidget* band = named(QStringLiteral("studioHomeEmptyBand"));
        ASSERT_NE(band, nullptr);
        EXPECT_TRUE(band->isVisible());
        auto* empty = dynamic_cast<NativeLabel*>(named(QStringLiteral("studioHomeEmpty")));
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(empty->text(), QStringLiteral("Sounds you make in Studio are kept here automatically."));
        EXPECT_EQ(band->height(), 200);
    }
    page.reset();
    window.reset();
    make();
    std::vector<StudioMix> stored;
    for (int i = 0; i < 12; ++i) {
        StudioMix mix = StudioDocument::newSoundMix();
        mix.name = "Sound " + std::to_string(i);
        stored.push_back(mix);
    }
    // Written before the page is shown, so that the count in the sidebar and the missing band come
    // from stored sounds, not from a later update.
    page->session().writeDrafts(stored);
    NativeStudioController& studio = shown();
    // The count joins the title only when there is something to count; with no sounds the title
    // was plain.
    EXPECT_EQ(studio.navButton(StartSection::sounds)->title(), QStringLiteral("Your sounds · 12"));
    EXPECT_FALSE(named(QStringLiteral("studioHomeEmptyBand"))->isVisible());
}

TEST_F(StudioStartPage, seeAllShowsYourSoundsWhateverSectionIsCurrent) {
    NativeStudioController& studio = shown();
    auto* seeAll = qobject_cast<NativeStudioPill*>(named(QStringLiteral("studioSeeAll")));
    ASSERT_NE(seeAll, nullptr);
    clickWidget(seeAll);
    EXPECT_EQ(studio.startSection(), StartSection::sounds);
    studio.showStartSection(StartSection::templates);
    // Pressed directly instead of clicked: the pill sits on Home, which is out of sight while
    // Templates shows, and clickWidget insists on a visible widget.
    seeAll->performPress();
    EXPECT_EQ(studio.startSection(), StartSection::sounds);
    EXPECT_EQ(*model->stateValue("native:studio-start-section"), "sounds");
}

TEST_F(StudioStartPage, typingOnHomeSwitchesToTemplatesOnceAndClearingDoesNotSwitch) {
    NativeStudioController& studio = shown();
    auto* search = studio.startHeader()->findChild<NativeSearchField*>(QStringLiteral("studioKindSearch"));
    ASSERT_NE(search, nullptr);
    ASSERT_EQ(studio.startSection(), StartSection::home);
    // Keys are sent one by one, so the section already changes at the first letter, and the two
    // that follow must leave it at Templates.
    QTest::keyClicks(search, QStringLiteral("zzz"));
    EXPECT_EQ(studio.startSection(), StartSection::templates);
    auto* empty = dynamic_cast<NativeLabel*>(studio.emptySearch());
    ASSERT_NE(empty, nullptr);
    EXPECT_FALSE(empty->isHidden());
    EXPECT_EQ(empty->text(), QStringLiteral("Nothing matches “zzz”. Try a word like whoosh, click or wind."));
    for (const StudioKind::Section section : allSections()) {
        EXPECT_TRUE(named("studioPanel-" + QString::fromUtf8(std::string(title(section))))->isHidden());
    }

    // Going back to Home while the query still stands lets the next step show that a change to an
    // empty text does not switch the section, though a change to "whoosh" does.
    studio.showStartSection(StartSection::home);
    search->clear();
    EXPECT_EQ(studio.startSection(), StartSection::home) << "an empty search leaves the section alone";
    EXPECT_TRUE(empty->isHidden());
    QTest::keyClicks(search, QStringLiteral("whoosh"));
    EXPECT_EQ(studio.startSection(), StartSection::templates);
    EXPECT_TRUE(empty->isHidden());
    for (const StudioKind::Section section : allSections()) {
        EXPECT_EQ(studio.grid(section)->maxRows(), std::nullopt) << "a query lifts the row limit";
    }
    // Lifting the row limit for a query is not the same as expanding a group. Nothing is recorded,
    // so clearing the search brings the limit of one row back.
    EXPECT_TRUE(studio.expandedGroups().empty());
    search->clear();
    EXPECT_EQ(studio.grid(StudioKind::Section::interface)->maxRows(), 1);
}

TEST_F(StudioStartPage, foldedGroupsOfferShowAllOnlyWhenTheyOverflowAndExpandedTitlesAreStoredSorted) {
    model->setStateValue("native:studio-start-section", "templates");
    // The width decides how many columns a row has, and so which groups overflow. This one leaves
    // at least one group of each sort.
    NativeStudioController& studio = shown(1600, 900);
    test::runPostedEvents();
    // The widest group overflows its row, a group no wider than its columns does not.
    std::optional<StudioKind::Section> fits;
    std::optional<StudioKind::Section> overflows;
    for (const StudioKind::Section section : allSections()) {
        NativeStudioFlow* flow = studio.grid(section);
        const auto count = static_cast<int>(flow->tiles().size());
        // A group with exactly as many tiles as columns still fits; one tile more and it
        // overflows. The first group of each sort is taken.
        if (count <= flow->columnCount() && !fits) {
            fits = section;
        }
        if (count > flow->columnCount() && !overflows) {
            overflows = section;
        }
    }
    ASSERT_TRUE(fits && overflows);
    // Nothing is hidden in a group that fits, so there is no pill to show.
    EXPECT_FALSE(studio.showAllButton(*fits)->isVisible());
    NativeStudioPill* showAll = studio.showAllButton(*overflows);
    ASSERT_TRUE(showAll->isVisible());
    EXPECT_EQ(showAll->title(), QStringLiteral("Show all"));
    // The tip counts all tiles of the group, those already visible in the first row included.
    EXPECT_EQ(showAll->toolTip(), QStringLiteral("Show all %1 sounds").arg(studio.grid(*overflows)->tiles().size()));

    clickWidget(showAll);
    EXPECT_EQ(showAll->title(), QStringLiteral("Show fewer"));
    EXPECT_TRUE(showAll->toolTip().isEmpty());
    test::runPostedEvents();
    EXPECT_TRUE(showAll->isVisible()) << "Show fewer stays reachable";
    EXPECT_EQ(studio.grid(*overflows)->shownTiles().size(), studio.grid(*overflows)->tiles().size());

    studio.toggleTemplateGroup(StudioKind::Section::sweep);
    studio.toggleTemplateGroup(StudioKind::Section::error);
    nlohmann::json expected = nlohmann::json::array();
    // The set puts the titles in order, so the expectation does not depend on the order of the
    // presses: Sweep was opened before Error but is stored after it.
    std::set<std::string> titles{std::string(title(*overflows)), "Sweep", "Error"};
    for (const std::string& each : titles) {
        expected.push_back(each);
    }
    EXPECT_EQ(*model->stateValue("native:studio-expanded-groups"), expected);
}

TEST_F(StudioStartPage, tenThousandStoredTitlesExpandOnlyTheGroupsTheyName) {
    nlohmann::json titles = nlohmann::json::array();
    for (int i = 0; i < 10'000; ++i) {
        titles.push_back("Group " + std::to_string(i));
    }
    // The one title among the 10,001 that names a real group, placed last so that the whole list
    // has to be looked through.
    titles.push_back("Interface");
    model->setStateValue("native:studio-expanded-groups", titles);
    NativeStudioController& studio = built();
    EXPECT_EQ(studio.grid(StudioKind::Section::interface)->maxRows(), std::nullopt);
    EXPECT_EQ(studio.grid(StudioKind::Section::music)->maxRows(), 1);
    studio.toggleTemplateGroup(StudioKind::Section::music);
    const nlohmann::json* stored = model->stateValue("native:studio-expanded-groups");
    ASSERT_NE(stored, nullptr);
    // The 10,000 unknown titles are kept, and with "Interface" and the newly opened Music that
    // makes 10,002.
    ASSERT_EQ(stored->size(), 10'002u);
    // Sorted as text, so "Group 10" comes before "Group 2". The list was stored in counting order,
    // so the toggle must have sorted it.
    EXPECT_TRUE(std::is_sorted(stored->begin(), stored->end()));
}

TEST_F(StudioStartPage, twoChipsShowOnlyTheirGroupsAndTheLastOneBringsAllBack) {
    model->setStateValue("native:studio-start-section", "templates");
    NativeStudioController& studio = shown();
    studio.toggleKindChip(StudioKind::Section::interface);
    studio.toggleKindChip(StudioKind::Section::games);
    // Chip 0 stands for all groups: it is selected exactly while no single group is chosen.
    EXPECT_FALSE(studio.chips()[0]->selected());
    for (const StudioKind::Section section : allSections()) {
        const bool chosen = section == StudioKind::Section::interface || section == StudioKind::Section::games;
        EXPECT_EQ(named("studioPanel-" + QString::fromUtf8(std::string(title(section))))->isHidden(), !chosen);
    }
    // Taking the chips away one after the other ends with no choice, which means every group again
    // rather than none.
    studio.toggleKindChip(StudioKind::Section::interface);
    studio.toggleKindChip(StudioKind::Section::games);
    EXPECT_TRUE(studio.chips()[0]->selected());
    EXPECT_EQ(studio.chips()[0]->accessibleDescription(), QStringLiteral("Selected"));
    EXPECT_FALSE(named(QStringLiteral("studioPanel-Music"))->isHidden());
}

TEST_F(StudioStartPage, aTilesPreviewButtonPlaysItAndAPressOnAnotherTileTakesOver) {
    model->setStateValue("native:studio-start-section", "templates");
    NativeStudioController& studio = shown();
    const auto& kinds = StudioKind::all();
    NativeStudioTile* a = studio.tile(kinds[0].id);
    NativeStudioTile* b = studio.tile(kinds[1].id);
    ASSERT_TRUE(a && b && a->isVisible() && b->isVisible());
    // The button is drawn within the tile and is not a widget of its own, so the click is aimed at
    // the middle of the target that the tile's geometry gives for its current size.
    const auto pressPreview = [](NativeStudioTile& tile) {
        const StudioRect target = studioTileGeometryFor(tile.size(), false).previewTarget;
        test::clickAt(tile, QPoint(int(target.midX()), int(target.midY())));
    };
    pressPreview(*a);
    EXPECT_TRUE(a->previewing());
    EXPECT_EQ(accessibleValue(*a), QStringLiteral("Playing"));
    EXPECT_TRUE(studio.editPage()->isHidden()) << "the preview button does not open the tile";
    // B is pressed while A still plays, with nothing run in between, so the marks have to change
    // within the click itself.
    pressPreview(*b);
    EXPECT_FALSE(a->previewing()) << "A's mark goes at once";
    EXPECT_TRUE(b->previewing());
    // The mark comes at once, but the sound has to pass through the queues before the player has a
    // position.
    drain();
    EXPECT_TRUE(studio.session().transport().previewPlayer->position()) << "B plays";
    pressPreview(*b);
    EXPECT_FALSE(b->previewing());
    EXPECT_TRUE(accessibleValue(*b).isEmpty());
}

TEST_F(StudioStartPage, newSoundStartsBlankWithTheSourcesAndYourSoundsLeavesTheEditorFirst) {
    // Stored as closed first, so that the true found below can only come from starting the blank
    // sound.
    model->setStateValue("native:studio-sources-open", false);
    NativeStudioController& studio = shown();
    clickWidget(named(QStringLiteral("studioNewSound")));
    EXPECT_FALSE(studio.editPage()->isHidden());
    EXPECT_TRUE(studio.session().mix().layers.empty());
    EXPECT_EQ(*model->stateValue("native:studio-sources-open"), true) << "a blank sound shows the sources";

    studio.showYourSounds();
    // Leaving the editor is animated, so which page is hidden is checked once the animation has
    // had its time.
    test::advanceAnimations(400);
    EXPECT_TRUE(studio.editPage()->isHidden());
    EXPECT_FALSE(studio.startPage()->isHidden());
    EXPECT_EQ(studio.startSection(), StartSection::sounds);
}

// Two seconds of a tone from the (fake) microphone.
std::vector<std::vector<float>> spokenTone() {
    std::vector<float> samples(96'000);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // At 300 cycles a second and 48,000 samples a second, one cycle takes 160 samples. The
        // factor keeps the peaks at half of full scale.
        samples[i] = 0.5f * static_cast<float>(std::sin(2 * 3.14159265 * 300 * static_cast<double>(i) / 48'000));
    }
    // Two channels with the same samples.
    return {samples, samples};
}

TEST_F(StudioStartPage, eachTakeFromTheStartPageOpensInTheEditorAndIsStoredOnce) {
    reduceMotion = true; // the pages switch at once
    NativeStudioController& studio = shown();
    std::vector<std::string> takes;
    // The takes' files go again at the end: the recordings folder is shared by the tests of this program.
    std::vector<std::filesystem::path> recorded;
    // The destructor also runs when an ASSERT leaves the test early, so takes recorded up to then
    // are removed. It is declared after the list it refers to and is therefore destroyed before
    // it.
    struct RemoveFiles {
        std::vector<std::filesystem::path>& files;
        ~RemoveFiles() {
            for (const auto& file : files) {
                std::error_code ignored;
                std::filesystem::remove(file, ignored);
            }
        }
    } removeFiles{recorded};
    // The second take shows that a recording started from the start page makes a new sound instead
    // of adding to the one opened before.
    for (int take = 1; take <= 2; ++take) {
        SCOPED_TRACE(take);
        ASSERT_FALSE(studio.startPage()->isHidden());
        clickWidget(named(QStringLiteral("studioRecord")));
        queue.runPending(); // the microphone's answer
        ASSERT_TRUE(studio.session().transport().recorder->isRecording());
        test::runPostedEvents();
        auto* clock = qobject_cast<QLabel*>(named(QStringLiteral("studioRecordClock")));
        ASSERT_NE(clock, nullptr);
        EXPECT_TRUE(clock->isVisible());
        EXPECT_EQ(clock->text(), QStringLiteral("0:00 · click Record to stop"));
        EXPECT_LE(QFontMetrics(clock->font()).horizontalAdvance(clock->text()), clock->contentsRect().width())
            << "the clock line shows whole";
        // A label may fit its own text and still be cut off by the window, so its place is checked
        // in window coordinates as well.
        const QRect clockInWindow(clock->mapTo(window.get(), QPoint(0, 0)), clock->size());
        EXPECT_TRUE(window->rect().contains(clockInWindow));
        // The sound has to arrive between the two clicks, while the recorder runs: the second
        // click ends the take, and one without input is not kept.
        audio.captureInputs(spokenTone());
        clickWidget(named(QStringLiteral("studioRecord")));
        drain();
        test::runPostedEvents();

        EXPECT_FALSE(studio.session().transport().recorder->isRecording());
        EXPECT_FALSE(studio.editPage()->isHidden()) << "the editor shows the new sound";
        const StudioMix& open = studio.session().mix();
        ASSERT_EQ(open.layers.size(), 1u);
        EXPECT_EQ(open.layers[0].sound.kind, "recording");
        EXPECT_TRUE(std::find(takes.begin(), takes.end(), open.id) == takes.end()) << "a sound of its own";
        takes.push_back(open.id);
        // Collected at once, so the file is removed at the end even if a later check stops the
        // test.
        if (open.layers[0].sourcePath) {
            recorded.emplace_back(*open.layers[0].sourcePath);
        }

        const auto stored = studio.session().storedDrafts();
        // The total and the count per id together rule out a take stored twice as well as one that
        // replaced another.
        ASSERT_EQ(stored.size(), takes.size()) << "each take is one stored sound";
        for (const std::string& id : takes) {
            EXPECT_EQ(std::count_if(stored.begin(), stored.end(), [&](const auto& mix) { return mix->id == id; }), 1);
        }
        EXPECT_EQ(studio.navButton(StartSection::sounds)->title(),
                  QStringLiteral("Your sounds · %1").arg(take));

        // The back button is not part of the page's view, so it is looked up from the window.
        QWidget* back = window->findChild<QWidget*>(QStringLiteral("studioBack"));
        ASSERT_NE(back, nullptr);
        clickWidget(back);
        test::runPostedEvents();
    }
    EXPECT_EQ(studio.session().storedDrafts().size(), 2u) << "leaving the editor stores nothing twice";
}

TEST_F(StudioStartPage, aMicrophoneThatCannotStartSaysSoAndTheStartPageStays) {
    // Taken away before the page is shown, so the click on Record already finds no input.
    audio.setDevices({}); // a machine without an input
    NativeStudioController& studio = shown();
    // The log may already hold entries, so its length is kept and the notices are compared from
    // there on.
    const std::size_t before = model->activity().log().size();
    clickWidget(named(QStringLiteral("studioRecord")));
    queue.runPending();
    EXPECT_FALSE(studio.session().transport().recorder->isRecording());
    EXPECT_EQ(studio_session_test::postedNotices(model->activity(), before),
              (std::vector<std::pair<std::string, bool>>{
                  {"The microphone couldn't start. Check that one is connected in Settings › Sound › Input.", true}}));
    EXPECT_FALSE(studio.startPage()->isHidden());
    // The pill must not stay in its recording state after the failed start.
    EXPECT_EQ(qobject_cast<NativeStudioPill*>(named(QStringLiteral("studioRecord")))->title(), QStringLiteral("Record"));
    EXPECT_TRUE(studio.session().storedDrafts().empty());
}

TEST_F(StudioStartPage, cleaningUpARecordingOpensThePickedSoundWithRemoveNoiseFirst) {
    NativeStudioController& studio = shown();
    auto host = std::make_shared<StartPagePickerHost>();
    studio.session().setLayerHost(host);
    // The host has no pick yet, so the picker answers as if cancelled, and no editor may open for
    // that.
    clickWidget(named(QStringLiteral("studioSuggestion-2")));
    EXPECT_TRUE(studio.editPage()->isHidden()) << "a cancelled picker changes nothing";

    const auto root = folder / "library";
    ASSERT_TRUE(test_sounds::writeSound(root / "hiss.wav", test_sounds::noise(1, 48000, 0.2f), 48000,
                                        SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    // Root and pick belong together: "hiss.wav" is relative to the library folder, and "Hiss" is
    // the title that goes with it.
    host->root = root;
    host->pick = StudioLayerHost::LibraryPick{"hiss.wav", "Hiss"};
    clickWidget(named(QStringLiteral("studioSuggestion-2")));
    EXPECT_FALSE(studio.editPage()->isHidden());
    ASSERT_EQ(studio.session().mix().layers.size(), 1u);
    const auto& effects = studio.session().mix().layers[0].effects;
    // The noise removal is already there and switched on when the editor opens, without a further
    // click.
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(effects[0].kind, StudioEffect::Kind::denoise);
    EXPECT_FALSE(effects[0].bypassed);
}

TEST_F(StudioStartPage, tilesTakeTheirWaveformsFromTheCacheAndAReleasedTileIsNotRedrawn) {
    // A cache of this build holding every tile but the last kind's.
    ManualMainQueue spareMain;
    // The spare queues serve just to obtain the catalogue's lists and are not run, so the page's
    // own rendering stays on the fixture's queues.
    ManualMainQueue spareUtility;
    const StudioTilePeaks::Services catalogue = StudioTilePeaks::catalogueServices(spareMain, spareUtility);
    // The path depends on the catalogue's size among other things, so it is asked for in the same
    // way as in the program instead of being written out here.
    const auto file = StudioTilePeaks::cardWaveformsPath(mainBundleInfo(), cachesFolder(), catalogue.catalogueSize);
    ASSERT_TRUE(file.has_value());
    // The last kind is left out because its tile stands far down, out of sight in a window 500
    // high, where it will be released.
    const std::string missing = StudioKind::all().back().id;
    StudioTilePeaks::PeaksByKey cached;
    for (const std::string& id : catalogue.instruments) {
        // Instruments carry a prefix in the cache and kinds use their plain id, so the two sorts
        // share one map without clashing.
        cached["instrument:" + id] = {0.2f, 0.9f};
    }
    for (const std::string& id : catalogue.kinds) {
        if (id != missing) {
            cached[id] = {0.2f, 0.9f, 0.4f};
        }
    }
    StudioTilePeaks::saveCardWaveforms(*file, cached);

    model->setStateValue("native:studio-start-section", "templates");
    NativeStudioController& studio = shown(1000, 500);
    const std::string first = StudioKind::all().front().id;
    EXPECT_EQ(studio.tile(first)->peaks(), (std::vector<float>{0.2f, 0.9f, 0.4f})) << "before any render";
    EXPECT_EQ(studio.tile(first)->toolTip().left(5), QStringLiteral("Open "));
    // One missing entry is enough to start rendering, even though the other tiles already have
    // their waveforms.
    EXPECT_TRUE(studio.tilePeaks().rendering());

    queue.advance(1); // the culls release the tiles out of sight
    NativeStudioTile* last = studio.tile(missing);
    ASSERT_TRUE(last->released());
    // Counted after the release and before the queues run, so any picture made for the arriving
    // waveform would show as a difference.
    const auto builds = last->pictureBuilds();
    while (utility.runPending() + queue.runPending() > 0) {
    }
    // The released tile still takes its new peaks, so they are there when it is next drawn; just
    // the picture is put off.
    EXPECT_EQ(last->peaks().size(), StudioTilePeaks::kColumns);
    EXPECT_EQ(last->pictureBuilds(), builds) << "a released tile is not redrawn";
    EXPECT_FALSE(studio.tilePeaks().rendering());
    // The cache would otherwise be found by later tests, which would then start with these made-up
    // waveforms.
    std::filesystem::remove_all(file->parent_path());
}

} // namespace
} // namespace zav::testing
