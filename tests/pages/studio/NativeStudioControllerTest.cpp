/*
 * Drives the Studio page through its controller: the delayed build behind a placeholder, the start
 * sections and their stored choices, the switch into the editor, hiding, closing and opening
 * library sounds. The controller composes its pages on a turn of the manual main queue, so tests
 * choose between looking before the build and after it. Timers follow that queue, the page switch
 * follows the animation helper, and widgets given up with deleteLater go only when deferred
 * deletes are sent. Stored choices must be in the model before the page is built. The last test
 * checks the geometry of the growing picture by itself.
 */
#include "StudioPageFixture.h"
#include "TestSounds.h"

#include "controls/dialogs/NativeInlineDialog.h"
#include "controls/text/NativeSearchField.h"
#include "pages/studio/StudioPageViews.h"
#include "studio/views/NativeStudioChip.h"
#include "studio/views/NativeStudioFlow.h"
#include "studio/views/NativeStudioHeaderHost.h"
#include "studio/views/NativeStudioPill.h"
#include "studio/views/NativeStudioTile.h"
#include "studio/views/NativeStudioWrap.h"
#include "studio/views/canvas/NativeStudioCanvas.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>
#include <sndfile.h>

namespace zav::testing {
namespace {

using StartSection = StudioChoices::StartSection;

// Group widgets carry this title in their object names, so renaming a group also changes what the
// tests look up.
QString sectionName(StudioKind::Section section) {
    return QString::fromUtf8(std::string(title(section)));
}

// The plain pieces, with the build made to take `seconds` of the main queue's time.
class SlowPieces final : public StudioStartPieces {
public:
    // The queue is kept by reference and must outlive the pieces.
    SlowPieces(ManualMainQueue& queue, double seconds)
        : queue_(queue)
        , seconds_(seconds) {}
    Assembled assemble(const Parts& parts) override {
        // Time passes while the build is still under way, so the page sees a build that took this
        // long; the real pieces are then put together as usual.
        queue_.advance(seconds_);
        return plain_->assemble(parts);
    }
    void refreshRecents() override {}

private:
    ManualMainQueue& queue_;
    double seconds_;
    std::unique_ptr<StudioStartPieces> plain_ = makePlainStartPieces();
};

class StudioPage : public StudioPageFixture {};

TEST_F(StudioPage, theViewIsThePlaceholderUntilTheBuildRunsOnceOnTheNextTurn) {
    NativeStudioController& studio = make();
    QWidget& root = studio.view();
    EXPECT_EQ(root.objectName(), QStringLiteral("studioPage"));
    const auto children = root.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // Before the build the placeholder is the root's only direct child, so neither page exists
    // under it yet.
    ASSERT_EQ(children.size(), 1);
    EXPECT_EQ(children.front(), studio.skeleton());
    EXPECT_FALSE(studio.composed());

    std::vector<std::string> order;
    // An action given before the build is kept until the pages are composed and the section is
    // chosen; one given afterwards runs inside the call, without a turn of the queue.
    studio.whenReady([&] {
        order.push_back("waiting");
        EXPECT_TRUE(studio.composed());
        EXPECT_FALSE(studio.pageOf(StartSection::home)->isHidden()) << "the section shows first";
    });
    queue.runPending();
    ASSERT_TRUE(studio.composed());
    EXPECT_EQ(order, std::vector<std::string>{"waiting"});
    studio.whenReady([&] { order.push_back("later"); });
    EXPECT_EQ(order, (std::vector<std::string>{"waiting", "later"})) << "later actions run at once";

    // isHidden reads the widget's own flag, so it also holds while the window is not on screen.
    EXPECT_TRUE(studio.editPage()->isHidden());
    EXPECT_FALSE(studio.startPage()->isHidden());
    EXPECT_EQ(studio.headerHost()->current(), studio.startHeader());
    // The placeholder lies above both pages.
    const auto stacked = root.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // Qt keeps child widgets in stacking order with the topmost last.
    EXPECT_EQ(stacked.back(), studio.skeleton());

    QWidget* startPage = studio.startPage();
    // A second call must leave the built pages alone, since others hold plain pointers to them.
    studio.composePages();
    EXPECT_EQ(studio.startPage(), startPage) << "the build runs once";
}

TEST_F(StudioPage, thePlaceholderStaysAtLeastAFifthOfASecondFromTheStartOfTheBuild) {
    struct Case {
        double build;
        double stays; // after the build ends
    };
    // The time the build took is taken off the stay: 0.18 - 0.05 = 0.13 s, and a build of 0.3 s
    // leaves nothing to wait for.
    for (const Case c : {Case{0.0, 0.18}, Case{0.05, 0.13}, Case{0.3, 0.0}}) {
        page.reset();
        make(std::make_unique<SlowPieces>(queue, c.build));
        built();
        if (c.stays > 0) {
            // The check runs 5 ms before the end of the stay and again 5 ms after it, so an error
            // of more than that on either side fails.
            queue.advance(c.stays - 0.005);
            EXPECT_NE(page->skeleton(), nullptr) << c.build;
            queue.advance(0.01);
        }
        EXPECT_EQ(page->skeleton(), nullptr) << c.build;
    }
}

TEST_F(StudioPage, theStartPageTakesTheStoredChoicesWithTheirDefaults) {
    struct Case {
        const char* name;
        nlohmann::json state;
        bool collapsed;
        std::set<std::string> expanded;
        StartSection section;
    };
    // A value of the wrong JSON type or an unknown section name gives the default, and the section
    // is matched with its case, so "Templates" leads to Home.
    const Case cases[] = {
        {"nothing stored", nlohmann::json::object(), true, {}, StartSection::home},
        {"more groups", {{"native:studio-more-groups", true}}, false, {}, StartSection::home},
        {"more groups as text", {{"native:studio-more-groups", "true"}}, true, {}, StartSection::home},
        {"one group by title",
         {{"native:studio-expanded-groups", {"Motion presets"}}},
         true,
         {"Motion presets"},
         StartSection::home},
        {"a group by raw name",
         {{"native:studio-expanded-groups", {"presets"}}},
         true,
         {"presets"},
         StartSection::home},
        {"groups stored as text",
         {{"native:studio-expanded-groups", "Motion presets"}},
         true,
         {},
         StartSection::home},
        {"templates", {{"native:studio-start-section", "templates"}}, true, {}, StartSection::templates},
        {"a capitalised section",
         {{"native:studio-start-section", "Templates"}},
         true,
         {},
         StartSection::home},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the page is dropped between cases; the model keeps the keys that earlier cases
        // stored. The order of the cases therefore matters, and a new case must set each key on
        // which its result depends.
        page.reset();
        for (const auto& [key, value] : c.state.items()) {
            model->setStateValue(key, value);
        }
        NativeStudioController& studio = built();
        EXPECT_EQ(studio.startSection(), c.section);
        EXPECT_FALSE(studio.pageOf(c.section)->isHidden());
        EXPECT_TRUE(studio.editPage()->isHidden());

        ASSERT_EQ(studio.chips().size(), 15u);
        EXPECT_EQ(studio.chips()[0]->objectName(), QStringLiteral("studioChip-all"));
        EXPECT_EQ(studio.chips()[0]->toolTip(), QStringLiteral("Show every kind of sound"));
        EXPECT_TRUE(studio.chips()[0]->selected());
        // Index 0 is the chip for all kinds and the groups begin at 1. The selection is not
        // stored, so each build starts with "all".
        for (std::size_t i = 1; i < studio.chips().size(); ++i) {
            EXPECT_FALSE(studio.chips()[i]->selected());
        }
        EXPECT_EQ(studio.chips()[1]->objectName(), QStringLiteral("studioChip-Motion presets"));
        EXPECT_EQ(studio.chips()[1]->toolTip(),
                  QStringLiteral("Show only Motion presets (click others to add them)"));

        EXPECT_EQ(studio.chipBar()->collapsed(), c.collapsed);
        auto* toggle = qobject_cast<NativeStudioPill*>(studio.chipBar()->toggle());
        ASSERT_NE(toggle, nullptr);
        EXPECT_EQ(toggle->objectName(), QStringLiteral("studioChipsMore"));
        EXPECT_EQ(toggle->title(), c.collapsed ? QStringLiteral("More") : QStringLiteral("Less"));
        // The chevron belongs to the collapsed state only; the open state has no symbol at all.
        EXPECT_EQ(toggle->symbol(),
                  c.collapsed ? std::optional<QString>(QStringLiteral("chevron.down")) : std::nullopt);
        EXPECT_EQ(toggle->toolTip(), c.collapsed ? QStringLiteral("Show every group")
                                                 : QStringLiteral("Show one row of groups"));

        EXPECT_EQ(studio.expandedGroups(), c.expanded);
        for (const StudioKind::Section section : allSections()) {
            // Groups open by title. The stored name "presets" stays in the set but equals no
            // title, so each grid keeps its single row.
            const bool expanded = c.expanded.contains(std::string(title(section)));
            // No value means no limit on the rows.
            EXPECT_EQ(studio.grid(section)->maxRows(), expanded ? std::nullopt : std::optional<int>(1));
            EXPECT_EQ(studio.grid(section)->maxColumns(), 8);
            EXPECT_EQ(studio.showAllButton(section)->title(),
                      expanded ? QStringLiteral("Show fewer") : QStringLiteral("Show all"));
            EXPECT_EQ(studio.showAllButton(section)->objectName(), "studioShowAll-" + sectionName(section));
        }
    }
}

TEST_F(StudioPage, everyGroupHasItsPanelCountAndTip) {
    NativeStudioController& studio = built();
    auto* search = studio.startHeader()->findChild<NativeSearchField*>(QStringLiteral("studioKindSearch"));
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->width(), 260);
    EXPECT_EQ(search->placeholder(), QStringLiteral("Search sounds"));
    EXPECT_EQ(search->accessibleName(), QStringLiteral("Search sounds to make"));
    for (const StudioKind::Section section : allSections()) {
        const QString name = sectionName(section);
        // The count is taken from the list of kinds, so adding a kind needs no change here.
        int kinds = 0;
        for (const StudioKind& kind : StudioKind::all()) {
            kinds += kind.section == section ? 1 : 0;
        }
        EXPECT_NE(studio.startPage()->findChild<QWidget*>("studioPanel-" + name), nullptr)
            << name.toStdString();
        auto* count = studio.startPage()->findChild<QLabel*>("studioCount-" + name);
        ASSERT_NE(count, nullptr);
        EXPECT_EQ(count->text(), QString::number(kinds));
        // The label shows bare digits, whereas the tip groups them by locale and uses the singular
        // for exactly one.
        EXPECT_EQ(count->toolTip(), QLocale().toString(kinds) + (kinds == 1 ? " sound" : " sounds"));
        EXPECT_EQ(studio.grid(section)->tiles().size(), static_cast<std::size_t>(kinds));
    }
}

TEST_F(StudioPage, templateRowsKeepTheirInsetAndScrollingReleasesTilesOutOfSight) {
    model->setStateValue("native:studio-start-section", "templates");
    NativeStudioController& studio = shown(1000, 500);
    QWidget* stack = studio.templatesPage()->findChild<QWidget*>(QStringLiteral("studioTemplates"));
    ASSERT_NE(stack, nullptr);
    for (const StudioKind::Section section : allSections()) {
        QWidget* panel = stack->findChild<QWidget*>("studioPanel-" + sectionName(section));
        // The inset of 24 applies on both sides, which makes the panel 48 narrower than its stack.
        EXPECT_EQ(panel->width(), stack->width() - 48) << sectionName(section).toStdString();
        EXPECT_EQ(panel->x(), 24);
    }
    EXPECT_EQ(studio.chipBar()->width(), stack->width() - 48);

    // A second goes by before the counter is read, so releases still due from showing the page are
    // not counted with the scroll below.
    queue.advance(1);
    const int culls = studio.tileCulls();
    NativeStudioTile* first = studio.tile(StudioKind::all().front().id);
    EXPECT_FALSE(first->released());
    auto* scroll = qobject_cast<QAbstractScrollArea*>(studio.templatesPage());
    ASSERT_NE(scroll, nullptr);
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    test::runPostedEvents();
    // Together 0.24 and 0.02 s pass the 250 ms mark, with the count read on both sides of it.
    queue.advance(0.24);
    EXPECT_EQ(studio.tileCulls(), culls) << "the release waits 250 ms after scrolling";
    queue.advance(0.02);
    EXPECT_EQ(studio.tileCulls(), culls + 1);
    EXPECT_TRUE(first->released()) << "scrolled out of sight";
    scroll->verticalScrollBar()->setValue(0);
    test::runPostedEvents();
    // Coming back into sight also takes effect only after the wait, hence more than 250 ms here.
    queue.advance(0.3);
    EXPECT_FALSE(first->released()) << "back in sight";
}

TEST_F(StudioPage, chipsGroupsSearchAndSectionsActOnAClickAndAreRemembered) {
    model->setStateValue("native:studio-start-section", "templates");
    NativeStudioController& studio = shown();
    QWidget* templates = studio.templatesPage();
    // A failed ASSERT inside the lambda leaves only the lambda, so the test itself goes on after
    // it. The visibility check keeps a click from being sent to a widget the user could not reach.
    const auto click = [](QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        ASSERT_TRUE(widget->isVisible()) << widget->objectName().toStdString();
        test::clickAt(*widget, widget->rect().center());
    };

    click(studio.chipBar()->toggle());
    EXPECT_FALSE(studio.chipBar()->collapsed());
    EXPECT_EQ(*model->stateValue("native:studio-more-groups"), true);
    click(studio.chipBar()->toggle());
    EXPECT_EQ(*model->stateValue("native:studio-more-groups"), false);

    // One chip shows only its group; "All" every group again.
    NativeStudioChip* sweep = templates->findChild<NativeStudioChip*>(QStringLiteral("studioChip-Sweep"));
    ASSERT_NE(sweep, nullptr);
    // performPress acts on the chip directly, without a mouse event, so it does not depend on
    // where the chip lies.
    sweep->performPress();
    EXPECT_TRUE(sweep->selected());
    EXPECT_FALSE(studio.chips()[0]->selected());
    for (const StudioKind::Section section : allSections()) {
        EXPECT_EQ(templates->findChild<QWidget*>("studioPanel-" + sectionName(section))->isHidden(),
                  section != StudioKind::Section::sweep);
    }
    studio.chips()[0]->performPress();
    EXPECT_FALSE(sweep->selected());
    EXPECT_FALSE(templates->findChild<QWidget*>(QStringLiteral("studioPanel-Interface"))->isHidden());

    NativeStudioPill* showAll = studio.showAllButton(StudioKind::Section::interface);
    click(showAll);
    EXPECT_EQ(showAll->title(), QStringLiteral("Show fewer"));
    // The group is stored by its title in an array, the same form the page reads back at its next
    // build.
    EXPECT_EQ(*model->stateValue("native:studio-expanded-groups"), nlohmann::json::array({"Interface"}));
    EXPECT_EQ(studio.grid(StudioKind::Section::interface)->maxRows(), std::nullopt);

    // A search from another section brings the Templates back; one that matches nothing says so.
    click(studio.navButton(StartSection::home));
    EXPECT_EQ(studio.startSection(), StartSection::home);
    EXPECT_TRUE(studio.navButton(StartSection::home)->isOn());
    auto* search = studio.startHeader()->findChild<NativeSearchField*>(QStringLiteral("studioKindSearch"));
    // Typing while Home is in front switches to Templates first, because the results and the empty
    // notice both live there.
    search->setText(QStringLiteral("qqqzzz"));
    EXPECT_EQ(studio.startSection(), StartSection::templates);
    EXPECT_FALSE(templates->findChild<QWidget*>(QStringLiteral("studioEmptySearch"))->isHidden());
    search->clear();
    EXPECT_TRUE(templates->findChild<QWidget*>(QStringLiteral("studioEmptySearch"))->isHidden());

    // Recovery with nothing kept shows Home; "Your sounds" puts its own header up.
    EXPECT_TRUE(studio.navButton(StartSection::recovery)->isHidden()) << "no item while nothing is kept";
    // With nothing kept the request falls back to Home, and Home is also what is stored, so the
    // next build does not ask for Recovery again.
    studio.showStartSection(StartSection::recovery);
    EXPECT_EQ(studio.startSection(), StartSection::home);
    EXPECT_EQ(*model->stateValue("native:studio-start-section"), "home");
    EXPECT_TRUE(studio.navButton(StartSection::home)->isOn());
    EXPECT_FALSE(studio.navButton(StartSection::recovery)->isOn());
    // This is the "Your sounds" way in. The section brings its own header, and going to Templates
    // puts the shared start header back.
    click(studio.startPage()->findChild<QWidget*>(QStringLiteral("studioSeeAll")));
    EXPECT_EQ(studio.startSection(), StartSection::sounds);
    EXPECT_NE(studio.headerHost()->current(), studio.startHeader());
    EXPECT_FALSE(studio.pageOf(StartSection::sounds)->isHidden());
    EXPECT_TRUE(studio.pageOf(StartSection::home)->isHidden());
    click(studio.navButton(StartSection::templates));
    EXPECT_EQ(studio.headerHost()->current(), studio.startHeader());
}

TEST_F(StudioPage, aTilesPictureGrowsIntoTheCanvasWhileThePagesCrossFade) {
    model->setStateValue("native:studio-start-section", "templates");
    NativeStudioController& studio = shown();
    NativeStudioTile* tile = nullptr;
    for (const auto& view : studio.grid(StudioKind::Section::interface)->tiles()) {
        // Entries of the grid can be null, and a tile must be visible to be clicked, so the first
        // that passes both is used.
        if (view && view->isVisible()) {
            tile = qobject_cast<NativeStudioTile*>(view.data());
            break;
        }
    }
    ASSERT_NE(tile, nullptr);
    // The tile's place is taken before the click and in the coordinates of the page's view, the
    // same ones the snapshot's geometry uses.
    const QRect from(tile->mapTo(&studio.view(), QPoint()), tile->size());
    test::clickAt(*tile, tile->rect().center());

    // The counter goes up by one for each switch between the start page and the editor.
    EXPECT_EQ(studio.transition(), 1);
    // The sound takes an untitled name; its layer is named after the tile's kind.
    EXPECT_EQ(studio.session().mix().name, "Untitled 1");
    ASSERT_EQ(studio.session().mix().layers.size(), 1u);
    EXPECT_EQ(QString::fromStdString(studio.session().mix().layers.front().sound.name), tile->title());
    EXPECT_EQ(studio.headerHost()->current(), studio.editHeader());
    QWidget* snapshot = studio.growingSnapshot();
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(snapshot->geometry(), from);
    EXPECT_FALSE(studio.editPage()->isHidden());
    EXPECT_FALSE(studio.startPage()->isHidden()) << "the start page stays under the editor while it fades";

    // The switch takes 0.3 s: at 150 ms both pages are still up, and the further 200 ms carry it
    // past the end.
    test::advanceAnimations(150);
    EXPECT_FALSE(studio.startPage()->isHidden());
    test::advanceAnimations(200);
    const QRect to(studio.canvas()->mapTo(&studio.view(), QPoint()), studio.canvas()->size());
    ASSERT_TRUE(studio.growingSnapshot());
    // When the switch ends the snapshot is only marked for deletion, so its final geometry can
    // still be read; sending the deferred deletes then clears the pointer.
    EXPECT_EQ(studio.growingSnapshot()->geometry(), to);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(studio.growingSnapshot(), nullptr);
    EXPECT_TRUE(studio.startPage()->isHidden());
    EXPECT_TRUE(studio.canvas()->hasFocus());
}

TEST_F(StudioPage, withoutMotionOrATileTheEditorShowsAtOnceAndAnEarlierSwitchGivesWay) {
    NativeStudioController& studio = shown();
    reduceMotion = true;
    // A tile is passed, yet Reduce Motion skips the growing picture: the start page is hidden and
    // the canvas has the focus before the call returns.
    studio.openKindAsNewSound(*StudioKind::lookup(StudioKind::all().front().id),
                              studio.tile(StudioKind::all().front().id));
    EXPECT_EQ(studio.growingSnapshot(), nullptr);
    EXPECT_TRUE(studio.startPage()->isHidden());
    EXPECT_TRUE(studio.canvas()->hasFocus());

    // Back to the start page within the switch's 0.3 s: the start page stays when the switch ends.
    reduceMotion = false;
    studio.backToAllSounds();
    model->setStateValue("native:studio-start-section", "templates");
    studio.showStartSection(StartSection::templates);
    NativeStudioTile* tile = studio.tile(StudioKind::all().front().id);
    ASSERT_TRUE(tile->isVisible());
    studio.openKindAsNewSound(*StudioKind::lookup(StudioKind::all().front().id), tile);
    ASSERT_NE(studio.growingSnapshot(), nullptr);
    test::advanceAnimations(100);
    // Going back 100 ms into the switch leaves its end still due. The next 400 ms pass that point,
    // and the overtaken switch must not hide the start page then.
    studio.backToAllSounds();
    // Open, back, open and back make four switches; changing the section in between does not
    // count.
    EXPECT_EQ(studio.transition(), 4);
    test::advanceAnimations(400);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(studio.startPage()->isHidden());
    EXPECT_TRUE(studio.editPage()->isHidden());
    EXPECT_EQ(studio.headerHost()->current(), studio.startHeader());

    studio.startBlankSound();
    // The two sounds opened from the tile above keep "Untitled 1" and "Untitled 2" among the drafts.
    EXPECT_EQ(studio.session().mix().name, "Untitled 3") << "a new sound takes the next free untitled name";
    EXPECT_TRUE(studio.session().mix().layers.empty());
    EXPECT_FALSE(studio.editPage()->isHidden());
}

TEST_F(StudioPage, hidingDoesNothingBeforeTheBuildAndAfterItReleasesTilesAndGivesMemoryBack) {
    NativeStudioController& studio = make();
    // The first call comes before the view exists and the second before its pages are composed.
    // Neither may plan a memory return, which the full second below would otherwise bring to
    // light.
    studio.studioDidHide();
    studio.view();
    studio.studioDidHide(); // still before the build
    // This same second also runs the build, so the page is composed afterwards without a separate
    // turn.
    queue.advance(1);
    EXPECT_EQ(studio.memoryReturns(), 0);
    ASSERT_TRUE(studio.composed());

    studio.openKindAsNewSound(StudioKind::all().front(), nullptr);
    // Draining lets the renders finish so that a mixdown exists; the counter is then cleared,
    // leaving only the relief caused by hiding to be counted.
    drain();
    utility.runPending(); // the culls' own relief, after they released tiles
    memoryReturned = 0;
    ASSERT_TRUE(studio.session().renderWork().mixed);
    const auto session = studio.session().renderWork().session;
    studio.studioDidHide();
    // Hiding moves the render work on to a new session number.
    EXPECT_EQ(studio.session().renderWork().session, session + 1);
    for (const StudioKind& kind : StudioKind::all()) {
        // Hiding releases the tiles at once, in sight or not, without the 250 ms wait that follows
        // scrolling.
        EXPECT_TRUE(studio.tile(kind.id)->released()) << kind.id;
    }
    // The return comes 0.8 s after hiding: nothing at 0.79 s, one at 0.81 s. The main queue counts
    // it and hands the actual relief to the utility queue.
    queue.advance(0.79);
    EXPECT_EQ(studio.memoryReturns(), 0);
    queue.advance(0.02);
    EXPECT_EQ(studio.memoryReturns(), 1);
    EXPECT_EQ(memoryReturned, 0) << "the relief runs on the utility queue";
    utility.runPending();
    EXPECT_EQ(memoryReturned, 1);

    // Shown again with the editor in front and no mixdown: every layer renders again.
    studio.studioDidShow();
    EXPECT_FALSE(studio.session().renderWork().renderTasks.empty());
    drain();
    EXPECT_TRUE(studio.session().renderWork().mixed);
    // Rendering again must not start playback by itself.
    EXPECT_FALSE(studio.session().transport().isPlaying());
}

TEST_F(StudioPage, closingAsksOnlyForUnsavedWorkAndTheAnswerDecides) {
    NativeStudioController& studio = shown();
    std::vector<bool> answers;
    const auto ask = [&] { studio.confirmCloseStudio([&](bool proceed) { answers.push_back(proceed); }); };
    studio.openKindAsNewSound(StudioKind::all().front(), nullptr);
    ask();
    // An untouched sound is answered within the call and no dialog appears.
    EXPECT_EQ(answers, std::vector<bool>{true}) << "an opened sound that was not changed";
    EXPECT_EQ(NativeInlineDialog::current(), nullptr);

    // The copy keeps the id of the open sound, by which it is found again in Recovery below.
    StudioMix changed = studio.session().mix();
    changed.name = "Boom";
    changed.layers[0].level = 0.3;
    studio.session().replaceMix(changed);
    struct Case {
        int button;
        std::optional<bool> answer;
    };
    // Button 2 cancels and leaves the changed sound open, so it has to come before button 1, which
    // gives the sound up. In the other order the second round would have nothing unsaved to ask
    // about.
    for (const Case c : {Case{2, false}, Case{1, true}}) {
        answers.clear();
        ask();
        NativeInlineDialog* dialog = NativeInlineDialog::current();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(answers.empty());
        // The question is looked for among all labels of the dialog's window by its exact text,
        // including the curly quotes and the sound's name.
        const auto labels = dialog->parentWindow()->findChildren<QLabel*>();
        const bool named = std::any_of(labels.begin(), labels.end(), [](const QLabel* label) {
            return label->text() == QStringLiteral("Save “Boom” before closing Studio?");
        });
        EXPECT_TRUE(named);
        ASSERT_EQ(dialog->actions().size(), 3u);
        EXPECT_TRUE(dialog->actions()[0]->isEnabled()) << "the page saves to the library itself";
        dialog->finish(c.button);
        // The answer is checked only after posted events have run, since finish need not deliver
        // it before returning.
        test::runPostedEvents();
        EXPECT_EQ(answers, std::vector<bool>{*c.answer});
    }
    // "Don't save" put the sound in front of Recovery and opened a blank one.
    const auto recovery = studio.session().loadRecovery();
    ASSERT_FALSE(recovery.empty());
    EXPECT_EQ(recovery.front().mix.id, changed.id);
    EXPECT_NE(studio.session().mix().id, changed.id);

    // With saving in the build, "Save to library" closes once the sound is saved.
    page.reset();
    // The page goes before the window it was shown in, and the save function is replaced before
    // shown() builds the next controller.
    window.reset();
    bool saved = false;
    saveToLibrary = [&](const StudioMix& mix, std::function<void(bool)> done) {
        saved = mix.name == "Boom";
        done(true);
    };
    NativeStudioController& again = shown();
    again.openKindAsNewSound(StudioKind::all().front(), nullptr);
    again.session().replaceMix(changed);
    std::vector<bool> closed;
    again.confirmCloseStudio([&](bool proceed) { closed.push_back(proceed); });
    ASSERT_NE(NativeInlineDialog::current(), nullptr);
    EXPECT_TRUE(NativeInlineDialog::current()->actions()[0]->isEnabled());
    NativeInlineDialog::current()->finish(0);
    test::runPostedEvents();
    EXPECT_TRUE(saved);
    EXPECT_EQ(closed, std::vector<bool>{true});
}

TEST_F(StudioPage, aLibrarySoundOpenedBeforeStudioWasShownOpensOnceTheBuildIsDone) {
    // The file lasts 45 s, but the layer made from it is 30 s long, so the opened sound is cut to
    // that length.
    ASSERT_TRUE(test_sounds::writeSound(folder / "library" / "Rain.wav",
                                        test_sounds::sine(1, 45 * 8000, 8000, 220, 0.4f), 8000,
                                        SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    NativeStudioController& studio = make();
    EXPECT_FALSE(studio.isViewLoaded());
    // The request loads the view with its placeholder and keeps the sound until the build on the
    // next turn, so the mix is read only after runPending.
    studio.openLibrarySound(itemAt("Rain.wav"));
    EXPECT_TRUE(studio.isViewLoaded()) << "asking builds the page";
    EXPECT_FALSE(studio.composed());
    const auto opened = studio.session().renderWork().session;
    queue.runPending();
    ASSERT_EQ(studio.session().mix().layers.size(), 1u);
    EXPECT_EQ(studio.session().mix().name, "Rain");
    EXPECT_DOUBLE_EQ(studio.session().mix().layers[0].sound.length, 30.0);
    // A rise of exactly one shows that the waiting request and the build did not both open the
    // sound.
    EXPECT_EQ(studio.session().renderWork().session, opened + 1) << "opened once";
    EXPECT_FALSE(studio.editPage()->isHidden());

    // Without a source folder the sound stays and one notice says why.
    model->library().rootURLOverride.reset();
    const StudioMix before = studio.session().mix();
    studio.openLibrarySound(itemAt("Rain.wav"));
    EXPECT_EQ(studio.session().mix(), before);
    // An ASSERT is needed because the next line reads through the notice, which may be empty.
    ASSERT_TRUE(model->activity().notice());
    EXPECT_EQ(model->activity().notice()->message, StudioPageSession::kOpenFailure);
}

TEST(StudioPageViews, theGrowTransformDrawsTheCanvasSizedPictureOverTheTile) {
    struct Case {
        QRectF tile;
        QRectF canvas;
    };
    for (const Case c :
         {Case{{100, 200, 148, 104}, {300, 60, 700, 400}}, Case{{0, 0, 10, 10}, {50, 50, 1, 1}},
          Case{{20, 30, 148, 104}, {20, 30, 148, 104}}}) {
        // The anchor is the point about which the picture is scaled. The transform has to make up
        // for it, so corner, middle and far corner must all land on the tile.
        for (const double anchor : {0.0, 0.5, 1.0}) {
            const StudioGrowTransform transform = studioGrowTransform(c.tile, c.canvas, anchor, anchor);
            const QRectF drawn = transform.apply(c.canvas, anchor, anchor);
            EXPECT_NEAR(drawn.left(), c.tile.left(), 1e-9);
            EXPECT_NEAR(drawn.top(), c.tile.top(), 1e-9);
            // A canvas 700 wide over a tile of 148 is scaled by 148 / 700 and drawn 148 wide. The
            // lower limit of 1 in the divisor is the same one the function keeps.
            EXPECT_NEAR(drawn.width(), c.tile.width() / std::max(c.canvas.width(), 1.0) * c.canvas.width(),
                        1e-9);
        }
    }
    // A canvas of no width counts as one point wide.
    EXPECT_DOUBLE_EQ(studioGrowTransform({0, 0, 10, 10}, {0, 0, 0, 0}).sx, 10.0);
}

} // namespace
} // namespace zav::testing
