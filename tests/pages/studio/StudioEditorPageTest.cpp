/*
 * Drives the studio's edit page as a person would, by presses, clicks and resizes, and checks the
 * widgets against the session and the values stored in the model. Stored choices go into the model
 * before built() or shown() makes the page, and a sound is opened after that where a test needs
 * one. Work put off to a later turn is let through with drain(), runPostedEvents() or
 * queue.runPending() before its results are read. Checks therefore depend on the order of these
 * calls, above all those on splitter sizes and the canvas bar.
 */
#include "StudioPageFixture.h"

#include "controls/layout/NativeStackView.h"
#include "controls/text/NativeLabel.h"
#include "pages/studio/StudioEditorWidgets.h"
#include "studio/session/viewmodels/StudioCanvasRoutines.h"
#include "studio/session/viewmodels/StudioHitField.h"
#include "studio/session/viewmodels/StudioInspectorModel.h"
#include "studio/views/NativeStudioDisclosure.h"
#include "studio/views/NativeStudioFoldHeading.h"
#include "studio/views/NativeStudioPill.h"
#include "studio/views/NativeStudioPlayButton.h"
#include "studio/views/NativeStudioSegmented.h"
#include "studio/views/NativeStudioSlider.h"
#include "studio/views/NativeStudioSplitView.h"
#include "studio/views/NativeStudioToolbar.h"
#include "studio/views/NativeStudioValueField.h"
#include "studio/views/canvas/NativeStudioCanvas.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QSplitter>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

namespace zav::testing {
namespace {

// Both helpers go straight through page without a null check, so built() or shown() has to run
// before either is used.
class StudioEditorPage : public StudioPageFixture {
protected:
    // T defaults to QWidget for checks that need geometry alone. Naming a subclass also tests the
    // type, because a widget with the right name and another class gives null.
    template <typename T = QWidget>
    T* find(const QString& name) {
        // findChild searches the descendants at any depth but not the edit page itself, so the
        // root's own name has to be read from editPage() directly. The result is null when nothing
        // matches.
        return page->editPage()->findChild<T*>(name);
    }
    // Tests take this reference once and read it again after presses and resizes, so it has to
    // refer to the page's own struct; with a copy, members such as canvasDropped would keep their
    // old values.
    const StudioEditorWidgets& editor() { return page->editor(); }
    // Opens a one-layer sound in the editor.
    void openSound() { openOneLayerSound(); }
};

// Walks three nested splitters from the outside in: the workspace beside the AI dock, then the
// columns above the timeline, then sources, preview and right column. Children are taken by index,
// so their order is part of what is checked.
TEST_F(StudioEditorPage, theSplitsNestWithTheirIdentifiersAndSizes) {
    // Stored as closed before the page exists, so the sources column starts hidden and the pill
    // press further down has something to open.
    model->setStateValue("native:studio-sources-open", false);
    shown(1440, 900);
    openSound();
    QWidget* root = page->editPage();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->objectName(), QStringLiteral("studioAIColumns"));
    auto* ai = qobject_cast<QSplitter*>(root);
    ASSERT_NE(ai, nullptr);
    // QSplitter::widget() gives null for an index out of range, so the count is asserted before
    // the children are dereferenced.
    ASSERT_EQ(ai->count(), 2);
    EXPECT_EQ(ai->widget(0)->objectName(), QStringLiteral("studioWorkspace"));
    EXPECT_EQ(ai->widget(1)->objectName(), QStringLiteral("studioAIDock"));
    // The dock is hidden rather than absent: it keeps its index in the splitter and its minimum
    // width of 300.
    EXPECT_TRUE(ai->widget(1)->isHidden());
    EXPECT_EQ(ai->widget(1)->minimumWidth(), 300);

    auto* workspace = qobject_cast<QSplitter*>(ai->widget(0));
    ASSERT_EQ(workspace->count(), 2);
    EXPECT_EQ(workspace->widget(0)->objectName(), QStringLiteral("studioColumns"));
    EXPECT_EQ(workspace->widget(1)->objectName(), QStringLiteral("studioTimelineArea"));
    drain(); // the divider moves one turn later
    test::runPostedEvents();
    // Worked out after the divider has moved, from the same layer count and workspace height the
    // page has at that moment.
    const double timeline = studioTimelineAreaHeight(page->session().mix().layers.size(), false, workspace->height());
    // The preview gets its need, capped by what the timeline leaves and never under 300. With a
    // workspace of 800 and a timeline of 200, 599 is left: a need of 450 gives 450, a need of 700
    // gives 599. In a workspace of 450 the 249 left is raised to 300. The tolerance of 1 absorbs
    // rounding to whole pixels.
    EXPECT_NEAR(workspace->sizes().at(0),
                std::round(std::max(std::min(page->neededPreviewAreaHeight(), workspace->height() - timeline - 1), 300.0)), 1)
        << "the preview takes what it needs and the timeline the rest, at least the height that fits its layers";
    EXPECT_GE(workspace->widget(0)->minimumHeight(), 300);
    EXPECT_EQ(workspace->widget(1)->minimumHeight(), 104);

    auto* columns = qobject_cast<QSplitter*>(workspace->widget(0));
    ASSERT_EQ(columns->count(), 3);
    EXPECT_EQ(columns->widget(0), editor().blocksStrip.data());
    EXPECT_EQ(columns->widget(1)->objectName(), QStringLiteral("studioPreviewHolder"));
    EXPECT_EQ(columns->widget(2)->objectName(), QStringLiteral("studioRightColumn"));
    EXPECT_TRUE(columns->widget(0)->isHidden()) << "the sources column follows the stored choice";
    EXPECT_EQ(columns->sizes().at(2), 296);
    EXPECT_EQ(columns->widget(1)->minimumWidth(), 320);
    EXPECT_EQ(columns->widget(2)->minimumWidth(), 264);
    EXPECT_FALSE(editor().pill(StudioToolbarPill::sources)->isOn());

    // The sources pill opens the column, remembered.
    editor().pill(StudioToolbarPill::sources)->performPress();
    EXPECT_FALSE(columns->widget(0)->isHidden());
    EXPECT_TRUE(editor().pill(StudioToolbarPill::sources)->isOn());
    // The JSON type counts as well as the value: a stored number 1 would not equal the boolean
    // true.
    EXPECT_EQ(*model->stateValue("native:studio-sources-open"), nlohmann::json(true));
    test::runPostedEvents();
    // The right column is still 296 after this, so the 256 for the sources comes out of the
    // preview between them.
    EXPECT_EQ(columns->sizes().at(0), 256);
    EXPECT_EQ(columns->sizes().at(2), 296);
}

// The window is 900 wide, under the 914 at which a second side column fits, so the preview and the
// inspector have to share the width without going below their minimums.
TEST_F(StudioEditorPage, aSmallWindowStillHoldsEveryColumnAtItsMinimum) {
    shown(900, 580);
    openSound();
    auto* columns = find<QSplitter>(QStringLiteral("studioColumns"));
    ASSERT_NE(columns, nullptr);
    const QList<int> sizes = columns->sizes();
    // A page under 914 points shows one side column: the inspector unless the sources are brought over it.
    EXPECT_TRUE(columns->widget(0)->isHidden());
    // A hidden column keeps its place in the splitter, so index 1 is still the preview and 2 the
    // right column.
    EXPECT_GE(sizes.at(1), 320);
    EXPECT_GE(sizes.at(2), 264);
    EXPECT_GE(find(QStringLiteral("studioCanvas"))->height(), 160);
}

TEST_F(StudioEditorPage, theToolbarHoldsExactlyItsPlannedPills) {
    built();
    NativeStudioToolbar* toolbar = editor().toolbar;
    ASSERT_NE(toolbar, nullptr);
    EXPECT_EQ(page->editHeader(), toolbar);
    // Copies a stack's views into a plain vector, so one comparison covers order and count
    // together; a pill added, lost or moved fails it.
    const auto arranged = [](const NativeStackView& stack) {
        std::vector<QWidget*> views;
        for (QWidget* view : stack.arrangedViews()) {
            views.push_back(view);
        }
        return views;
    };
    using P = StudioToolbarPill;
    const auto& e = editor();
    EXPECT_EQ(arranged(*toolbar->sides()[0]),
              (std::vector<QWidget*>{e.pill(P::back), e.pill(P::sources), e.nameField.data(),
                                     static_cast<QWidget*>(e.compareLabel.data())}));
    EXPECT_EQ(arranged(*toolbar->sides()[1]),
              (std::vector<QWidget*>{e.pill(P::undo), e.pill(P::redo), e.pill(P::shortcuts), e.pill(P::connectAI),
                                     e.pill(P::afterEffects), e.pill(P::exportSound), e.pill(P::save)}));
    EXPECT_EQ(toolbar->squeezable(), std::vector<NativeStudioPill*>{e.pill(P::connectAI)});
    // The grouping is compared along with the order: moving denoise to the end of the first group
    // would fail although the flat sequence stayed the same.
    EXPECT_EQ(toolbar->iconOrder(),
              (std::vector<std::vector<NativeStudioPill*>>{{e.pill(P::tryAnother), e.pill(P::loudness)},
                                                           {e.pill(P::denoise), e.pill(P::isolateVoice),
                                                            e.pill(P::isolateSounds)}}));
    const auto& tools = toolbar->tools();
    // These two pills exist in the editor's widgets but have no place in the toolbar, so they must
    // neither be among its tools nor show up as stray children.
    for (P notPlaced : {P::variations, P::cleanUp}) {
        EXPECT_EQ(std::find(tools.begin(), tools.end(), e.pill(notPlaced)), tools.end());
        // isVisibleTo() asks whether the pill would show if the toolbar did, which gives an answer
        // even when the page is not on screen.
        EXPECT_FALSE(e.pill(notPlaced)->isVisibleTo(toolbar));
    }
    // The shortcuts popover finds its anchor among the toolbar's views.
    EXPECT_EQ(toolbar->findChild<NativeStudioPill*>(QStringLiteral("studioShortcuts")), e.pill(P::shortcuts));
    // Looks, short titles, roles and the mended tips.
    for (P bordered : {P::tryAnother, P::loudness, P::denoise, P::isolateVoice, P::isolateSounds}) {
        EXPECT_EQ(e.pill(bordered)->style(), NativeStudioPill::Style::bordered);
        EXPECT_TRUE(e.pill(bordered)->shortTitle().has_value());
    }
    EXPECT_EQ(e.pill(P::save)->style(), NativeStudioPill::Style::prominent);
    // Loop stays on or off, so assistive tools must hear a checkable role; undo acts once per
    // press and is a plain button.
    EXPECT_EQ(e.pill(P::loop)->accessibleRole(), QAccessible::CheckBox);
    EXPECT_EQ(e.pill(P::undo)->accessibleRole(), QAccessible::Button);
    // Without a separation model the isolate pills say so.
    EXPECT_EQ(e.pill(P::isolateVoice)->toolTip(), QStringLiteral("Voice separation isn't available on this computer."));
    // The name field is as wide as its name, within 60 … 320.
    EXPECT_EQ(e.nameField->width(),
              static_cast<int>(studioNameFieldWidth(QFontMetricsF(e.nameField->font()).horizontalAdvance(e.nameField->text()))));
    EXPECT_TRUE(e.compareLabel->isHidden());
    EXPECT_EQ(e.playButton->objectName(), QStringLiteral("studioPlay"));
    // What the build cannot do yet is disabled and says so.
    for (P waiting : {P::connectAI}) {
        EXPECT_FALSE(e.pill(waiting)->isEnabled());
        EXPECT_TRUE(e.pill(waiting)->toolTip().contains(QStringLiteral("not part of this build"))) << int(waiting);
    }
    EXPECT_TRUE(e.pill(P::exportSound)->isEnabled());
    EXPECT_TRUE(e.pill(P::save)->isEnabled());
    EXPECT_TRUE(e.pill(P::afterEffects)->isEnabled());
    EXPECT_TRUE(e.pill(P::shortcuts)->isEnabled());
}

TEST_F(StudioEditorPage, undoRedoLoopAndPlayActOnTheSession) {
    shown();
    openSound();
    const auto& e = editor();
    EXPECT_FALSE(e.pill(StudioToolbarPill::undo)->isEnabled());
    e.nameField->setText(QStringLiteral("Buzz"));
    // renamed() takes the field's text into the mix as an undo step. The one undo below must bring
    // back "Hum" in the mix and in the field alike.
    page->renamed();
    EXPECT_EQ(page->session().mix().name, "Buzz");
    ASSERT_TRUE(e.pill(StudioToolbarPill::undo)->isEnabled());
    e.pill(StudioToolbarPill::undo)->performPress();
    EXPECT_EQ(page->session().mix().name, "Hum");
    EXPECT_EQ(e.nameField->text(), QStringLiteral("Hum"));
    ASSERT_TRUE(e.pill(StudioToolbarPill::redo)->isEnabled());
    e.pill(StudioToolbarPill::redo)->performPress();
    EXPECT_EQ(page->session().mix().name, "Buzz");

    e.pill(StudioToolbarPill::loop)->performPress();
    EXPECT_TRUE(page->session().transport().looping);
    EXPECT_TRUE(e.pill(StudioToolbarPill::loop)->isOn());
    e.playButton->performPress();
    drain();
    // Compared with the transport rather than with true: the point here is that button and
    // transport agree. The next test requires that a click really changes the state.
    EXPECT_EQ(e.playButton->playing(), page->session().transport().isPlaying());
    EXPECT_FALSE(e.timeLabel->text().isEmpty());
}

TEST_F(StudioEditorPage, thePlayButtonIsAnnouncedAsWhatItDoesWhilePlayingAndStopped) {
    // Set before the page is shown, so it is already in force when the page is made.
    reduceMotion = true;
    shown(1600, 1000);
    openFirstKind();
    NativeStudioPlayButton& button = *editor().playButton;
    // Asks Qt's accessibility layer again on each call, so a name left over from the previous
    // state is caught. A missing interface gives an empty string, which matches neither expected
    // name.
    const auto announced = [&] {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&button);
        return face != nullptr ? face->text(QAccessible::Name) : QString();
    };
    // Three clicks cover both directions and a repeat: from stopped, the button goes to playing,
    // stopped and playing again.
    for (int click = 0; click < 3; ++click) {
        SCOPED_TRACE(click);
        const bool before = page->session().transport().isPlaying();
        QTest::mouseMove(&button, button.rect().center());
        QTest::mouseClick(&button, Qt::LeftButton, {}, button.rect().center());
        drain();
        test::runPostedEvents();
        // Read after the queued work has run, since the click may not have reached the transport
        // and the button before then.
        const bool playing = page->session().transport().isPlaying();
        EXPECT_NE(playing, before) << "each click plays or stops";
        EXPECT_EQ(button.playing(), playing);
        EXPECT_EQ(announced(), playing ? QStringLiteral("Stop") : QStringLiteral("Play"));
    }
}

TEST_F(StudioEditorPage, theCanvasBarHoldsItsViewsAndTakesTheStoredDisplay) {
    // The stored number is the tab's index: 1 shows the spectrogram alone, and 2, chosen at the
    // end of the test, shows both displays and brings in the solo pill.
    model->setStateValue("native:studio-display", 1);
    model->setStateValue("native:studio-units-rate", 25);
    shown(1440, 900);
    openSound();
    const auto& e = editor();
    ASSERT_NE(e.canvasBar, nullptr);
    const auto views = e.canvasBar->arrangedViews();
    // Asserted before the views are taken by index. Hidden views count too: the video place and
    // More pills are among the 13 although neither shows.
    ASSERT_EQ(views.size(), 13);
    EXPECT_EQ(views.at(5)->objectName(), QStringLiteral("studioCanvasBarSpacer"));
    EXPECT_EQ(views.at(2), e.displayTabs.data());
    EXPECT_EQ(views.at(6), e.hitField.data());
    EXPECT_EQ(views.at(12), e.barPill(StudioBarPill::more));
    EXPECT_TRUE(e.barPill(StudioBarPill::videoPlace)->isHidden());
    EXPECT_TRUE(e.barPill(StudioBarPill::more)->isHidden());
    EXPECT_EQ(e.canvasBar->stackLayout().customSpacingAfter(*views.at(0)), 16);
    EXPECT_EQ(e.canvasBar->stackLayout().customSpacingAfter(*e.barPill(StudioBarPill::units)), 8);

    NativeStudioCanvas* canvas = page->canvas();
    EXPECT_EQ(canvas->objectName(), QStringLiteral("studioCanvas"));
    EXPECT_GE(canvas->minimumHeight(), 160);
    EXPECT_TRUE(canvas->toolTip().isEmpty()) << "its tip is the quiet one";
    EXPECT_TRUE(canvas->showsSpectrogram());
    EXPECT_FALSE(canvas->showsBoth());
    EXPECT_EQ(e.displayTabs->selectedIndex(), 1);
    EXPECT_TRUE(e.barPill(StudioBarPill::soloView)->isHidden());
    EXPECT_EQ(e.barPill(StudioBarPill::units)->title(), QStringLiteral("25 fps"));

    // Frames at 25 step the hit by a frame; seconds by a hundredth.
    e.hitField->setValue(1);
    // The expected text comes from the formatter at the same rate, so the check ties the field to
    // StudioHitField without fixing the frame notation here.
    EXPECT_EQ(e.hitField->valueText(), QString::fromStdString(StudioHitField::format(25, 1)));
    page->setTimeUnits(StudioTimeUnits::seconds());
    // Seconds are stored as rate 0, which keeps one number enough for both kinds of unit.
    EXPECT_EQ(*model->stateValue("native:studio-units-rate"), nlohmann::json(0));
    EXPECT_EQ(e.barPill(StudioBarPill::units)->title(), QStringLiteral("Seconds"));

    // The display tabs switch the canvas and the solo pill, and are remembered.
    e.displayTabs->select(2);
    EXPECT_TRUE(canvas->showsBoth());
    EXPECT_FALSE(e.barPill(StudioBarPill::soloView)->isHidden());
    EXPECT_EQ(*model->stateValue("native:studio-display"), nlohmann::json(2));
}

TEST_F(StudioEditorPage, zoomPillsHalveAndDoubleAboutTheMiddleAndFitShowsItAll) {
    shown();
    openSound();
    const auto& e = editor();
    NativeStudioCanvas* canvas = page->canvas();
    // With the whole sound in view there is nothing to fit, so the pill is enabled only after
    // zooming in.
    EXPECT_FALSE(e.barPill(StudioBarPill::fit)->isEnabled());
    e.barPill(StudioBarPill::zoomIn)->performPress();
    // Zooming in halves the visible width about its middle: 0 to 1 has its middle at 0.5 and
    // becomes 0.25 to 0.75. Half the width in view reads as 200%.
    EXPECT_DOUBLE_EQ(canvas->visible().lower, 0.25);
    EXPECT_DOUBLE_EQ(canvas->visible().upper, 0.75);
    EXPECT_EQ(e.zoomLabel->text(), QStringLiteral("200%"));
    EXPECT_TRUE(e.barPill(StudioBarPill::fit)->isEnabled());
    e.barPill(StudioBarPill::zoomOut)->performPress();
    EXPECT_DOUBLE_EQ(canvas->visible().width(), 1);
    // Zooms in again first, as the zoom out has already restored the full range and Fit would have
    // nothing to do.
    e.barPill(StudioBarPill::zoomIn)->performPress();
    e.barPill(StudioBarPill::fit)->performPress();
    EXPECT_EQ(canvas->visible(), (StudioVisibleRange{0, 1}));
    EXPECT_EQ(e.zoomLabel->text(), QStringLiteral("100%"));
}

TEST_F(StudioEditorPage, aNarrowBarHidesItsUnitsIntoTheMorePillAndWideningBringsThemBack) {
    shown(1440, 900);
    openSound();
    const auto& e = editor();
    test::runPostedEvents();
    EXPECT_TRUE(e.canvasDropped.hidden.empty());
    EXPECT_TRUE(e.barPill(StudioBarPill::more)->isHidden());

    window->resize(1000, 700);
    test::runPostedEvents();
    QWidget* host = e.canvasBarHost;
    ASSERT_NE(host, nullptr);
    // A precondition for what follows: the units are expected to give way at a bar this narrow, so
    // a change in the page's layout that leaves more room stops the test here.
    ASSERT_LT(host->width(), 560);
    EXPECT_TRUE(e.canvasDropped.hides(StudioBarPiece::units));
    EXPECT_TRUE(e.barPill(StudioBarPill::units)->isHidden());
    EXPECT_FALSE(e.barPill(StudioBarPill::more)->isHidden());
    EXPECT_TRUE(e.barPill(StudioBarPill::more)->toolTip().startsWith(QStringLiteral("More: time units")));
    // What is left shows at its full width.
    for (QWidget* view : e.canvasBar->arrangedViews()) {
        if (!view->isHidden()) {
            // Hiding pieces must free enough room; a bar that squeezed the remaining views below
            // their size hints would fail.
            EXPECT_GE(view->width(), view->sizeHint().width()) << view->objectName().toStdString();
        }
    }

    // The same width again changes nothing; a requested refit fits again.
    const StudioCanvasBarFit before = e.canvasDropped;
    // Shown by hand as a probe. If fitCanvasBar() worked the fit out again at the same width, it
    // would hide the pill once more.
    e.barPill(StudioBarPill::units)->show();
    page->fitCanvasBar();
    EXPECT_FALSE(e.barPill(StudioBarPill::units)->isHidden()) << "no refit at the width already fitted";
    // The request sets aside the width already fitted and runs from the queue, so nothing is
    // hidden until the pending work has run.
    page->requestCanvasBarRefit();
    queue.runPending();
    EXPECT_TRUE(e.barPill(StudioBarPill::units)->isHidden());
    // Fitting again at an unchanged width must reach the same result, or the bar could flicker
    // between two arrangements.
    EXPECT_EQ(e.canvasDropped, before);

    window->resize(1440, 900);
    test::runPostedEvents();
    EXPECT_FALSE(e.barPill(StudioBarPill::units)->isHidden());
    EXPECT_TRUE(e.barPill(StudioBarPill::more)->isHidden());
}

TEST_F(StudioEditorPage, inspectorSlidersStartResetAndCarryTheirIdentifiers) {
    shown();
    openSound();
    const auto& e = editor();
    for (const QString& name : {QStringLiteral("studioLevel"), QStringLiteral("studioPan"), QStringLiteral("studioFadeIn"),
                                QStringLiteral("studioFadeOut"), QStringLiteral("studioDuck"),
                                QStringLiteral("studioSlider-Length"), QStringLiteral("studioMacro-Bigger"),
                                QStringLiteral("studioMacro-Brighter"), QStringLiteral("studioSlider-Muffled ↔ Clear"),
                                QStringLiteral("studioSlider-Lo-fi")}) {
        EXPECT_NE(find<NativeStudioSlider>(name), nullptr) << name.toStdString();
    }
    EXPECT_EQ(e.detailSliders.size(), 11u);
    for (const auto& [slider, field] : e.detailSliders) {
        // Tick counts depend on the slider: 5 for Steps up, 12 for Repeat and 11 for the others.
        const std::size_t ticks = slider->name() == QStringLiteral("Steps up") ? 5 : slider->name() == QStringLiteral("Repeat") ? 12 : 11;
        EXPECT_EQ(slider->ticks().size(), ticks) << slider->name().toStdString();
    }
    // Double-clicking a slider restores its reset value; Bars has none.
    const std::pair<StudioInspectorSlider, double> resets[] = {
        {StudioInspectorSlider::volume, 0.85}, {StudioInspectorSlider::duck, 0.6}, {StudioInspectorSlider::fadeIn, 0},
        {StudioInspectorSlider::pitch, 0.5},   {StudioInspectorSlider::tempo, 0.5}, {StudioInspectorSlider::pan, 0.5},
        {StudioInspectorSlider::size, 0.5},
    };
    // Every section open, so every slider lies in the window.
    for (const auto& [title, section] : e.sections) {
        // Toggles folded sections alone, because toggling one that is already open would fold it.
        if (e.foldedSections.contains(title)) {
            page->toggleInspectorSection(title);
        }
    }
    // The tempo row is hidden on its own account, not by a section's folding, so opening the
    // sections is not enough to bring its slider into the window.
    e.tempoRow->show();
    test::runPostedEvents();
    for (const auto& [which, reset] : resets) {
        NativeStudioSlider* slider = e.slider(which);
        // 0.3 equals none of the reset values, so a double click that did nothing cannot pass.
        slider->setValue(0.3);
        QTest::mouseDClick(slider, Qt::LeftButton, {}, QPoint(20, slider->height() / 2));
        EXPECT_DOUBLE_EQ(slider->value(), reset) << slider->name().toStdString();
    }
    EXPECT_EQ(e.slider(StudioInspectorSlider::size)->valueText(), QStringLiteral("As designed"));

    // A detail slider writes its field of the selected layer's sound.
    const auto& [punch, field] = e.detailSliders.at(1);
    // Ties the index to the field before the slider is moved, so a new order of detail sliders
    // stops the test here instead of changing another part of the sound.
    ASSERT_EQ(field, &StudioSound::punch);
    // Punch starts at 0 in this sound, so one step of 0.05 must store exactly that, and as a
    // change that can be undone.
    punch->step(0.05);
    drain();
    EXPECT_DOUBLE_EQ(page->session().selectedLayer()->sound.punch, 0.05);
    EXPECT_TRUE(page->session().canUndo());

    // The texture items follow the characters.
    EXPECT_EQ(e.texture->items(),
              (QStringList{QStringLiteral("Pure"), QStringLiteral("Retro"), QStringLiteral("Buzzy"), QStringLiteral("Airy")}));
}

TEST_F(StudioEditorPage, sectionsFoldAsStoredAndRememberTheirFolding) {
    // A stored list replaces the default folding instead of adding to it: Transitions, folded by
    // default, must be open here.
    model->setStateValue("native:studio-inspector-folded", nlohmann::json::array({"Audio"}));
    model->setStateValue("native:studio-more-sliders", true);
    built();
    const auto& e = editor();
    ASSERT_EQ(e.sections.size(), 4u);
    for (const auto& [title, section] : e.sections) {
        const bool folded = title == "Audio";
        EXPECT_EQ(section.heading->folded(), folded) << title;
        EXPECT_EQ(section.heading->accessibleExpanded(), !folded) << title;
        EXPECT_EQ(section.content->isHidden(), folded) << title;
        EXPECT_EQ(section.heading->objectName().toStdString(), "studioSection-" + title);
    }
    EXPECT_TRUE(e.moreDisclosure->isOpen());
    EXPECT_FALSE(e.detailSlidersStack->isHidden());

    e.sections.at("Transitions").heading->performPress();
    EXPECT_TRUE(e.sections.at("Transitions").content->isHidden());
    // JSON arrays compare in order, so the titles must be stored with Audio before Transitions,
    // not just both be present.
    EXPECT_EQ(*model->stateValue("native:studio-inspector-folded"), nlohmann::json::array({"Audio", "Transitions"}));
    e.sections.at("Audio").heading->performPress();
    EXPECT_FALSE(e.sections.at("Audio").content->isHidden());
    EXPECT_EQ(*model->stateValue("native:studio-inspector-folded"), nlohmann::json::array({"Transitions"}));

    e.moreDisclosure->performPress();
    EXPECT_TRUE(e.detailSlidersStack->isHidden());
    EXPECT_EQ(*model->stateValue("native:studio-more-sliders"), nlohmann::json(false));

    // The Add pill sits inside the Effects heading, 20 points from its right edge.
    auto* heading = e.sections.at("Effects").heading.data();
    heading->resize(280, 22);
    // Places the heading's children at once, so the geometry read below belongs to the new width
    // and not to an earlier layout.
    heading->layout()->activate();
    EXPECT_EQ(e.addEffectPill->parentWidget(), heading);
    // QRect::right() is the last pixel inside the rectangle, hence the extra 1. A pill 60 wide at
    // x 200 has right() 259, and 280 - 259 - 1 leaves the 20 points wanted.
    EXPECT_EQ(heading->width() - e.addEffectPill->geometry().right() - 1, 20);
    EXPECT_EQ(e.sections.at("Sound").view, e.soundSection);
}

// Gives each key a value of the wrong kind: text for a rate, a fraction for a tab index and a
// number for a list. Each must fall back by itself, without failing the build of the page.
TEST_F(StudioEditorPage, badStoredChoicesGiveTheDefaults) {
    model->setStateValue("native:studio-units-rate", "fast");
    model->setStateValue("native:studio-display", 5.5);
    model->setStateValue("native:studio-inspector-folded", 3);
    built();
    const auto& e = editor();
    // The defaults are frames at 24, the first display tab and Transitions folded.
    EXPECT_EQ(e.units, StudioTimeUnits::frames(24));
    EXPECT_EQ(e.displayTabs->selectedIndex(), 0);
    EXPECT_TRUE(e.sections.at("Transitions").heading->folded());
    EXPECT_FALSE(e.sections.at("Sound").heading->folded());
    EXPECT_FALSE(e.moreDisclosure->isOpen());
    EXPECT_TRUE(e.detailSlidersStack->isHidden());
    // No sound is open, so the parts that depend on one start hidden whatever was stored.
    EXPECT_TRUE(e.variationStrip->isHidden());
    EXPECT_TRUE(e.tempoRow->isHidden());
    EXPECT_TRUE(e.details->isHidden());
}

} // namespace
} // namespace zav::testing
