/*
 * Drives a studio controller through its real widgets: canvas clicks, menu actions and a settings
 * sheet go in, and the tests then read the session's mix together with the canvas, lanes and
 * labels to see that both sides agree. The fixture's page owns the controller, and the references
 * that tests take from it are valid only while that page lives. Services have to be prepared
 * before the page is opened, because they are moved into the controller. Where an update arrives
 * through the queue or posted events, the test pumps those before it reads the widgets.
 */
#include "StudioLookFixture.h"
#include "StudioTimelineFixture.h"

#include "controls/buttons/NativePopup.h"
#include "controls/dialogs/NativeAlert.h"
#include "controls/dialogs/NativeInlineDialog.h"
#include "controls/text/NativeLabel.h"
#include "pages/studio/StudioEditorWidgets.h"
#include "pages/studio/StudioTimelineWidgets.h"
#include "studio/session/viewmodels/StudioCanvasRoutines.h"
#include "studio/views/NativeStudioPill.h"
#include "studio/views/NativeStudioSplitView.h"
#include "studio/views/canvas/NativeStudioCanvas.h"

#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

namespace zav::testing {
namespace {

// Four layers (the third muted), each rendered, the first selected, shown at 1,236 × 900.
class StudioCanvasEditsPage : public StudioLookFixture {
protected:
    NativeStudioController& openFourLayers(NativeStudioController::Services services) {
        page = std::make_unique<NativeStudioController>(*model, std::move(services));
        shown(1236, 900);
        queue.advance(0.2);
        drain();
        page->session().openMix(timelineMix(4), false);
        page->showEditorPage(nullptr);
        drain();
        test::runPostedEvents();
        return *page;
    }

    // Matches the whole visible title among the menu's own actions and does not descend into
    // submenus. A miss records a failure without stopping the test, and null goes back to the
    // caller.
    QAction* menuItem(QMenu& menu, const QString& title) const {
        for (QAction* action : menu.actions()) {
            if (action->text() == title) {
                return action;
            }
        }
        ADD_FAILURE() << "no item " << title.toStdString();
        return nullptr;
    }

    // Presses Keep, Delete or Split (0, 1, 2) of a canvas selection from `start` to `end`.
    void pressSelectionButton(double start, double end, int which) {
        NativeStudioCanvas& canvas = *page->canvas();
        // The selection is set first so that the click lands on buttons laid out for this same
        // range. The centre is cut to whole pixels: a button at x 10.5 and 25 wide is clicked at x
        // 23.
        canvas.setSelection(std::pair{start, end});
        const StudioCanvasRect rect = canvas.selectionActionRects(start, end)[static_cast<std::size_t>(which)];
        const QPoint centre(static_cast<int>(rect.x + rect.width / 2), static_cast<int>(rect.y + rect.height / 2));
        QTest::mouseClick(&canvas, Qt::LeftButton, {}, centre);
        test::runPostedEvents();
    }
};

TEST_F(StudioCanvasEditsPage, theCanvasButtonsKeepDeleteAndSplitTheSelectedLayerAndTheCanvasShowsTheResult) {
    NativeStudioController& studio = openFourLayers(pageServices());
    StudioPageSession& session = studio.session();
    NativeStudioCanvas& canvas = *studio.canvas();
    const std::string first = session.mix().layers[0].id;

    pressSelectionButton(0.2, 0.8, 0);
    EXPECT_DOUBLE_EQ(session.mix().layers[0].clipIn, 0.2);
    EXPECT_DOUBLE_EQ(session.mix().layers[0].clipOut, 0.8);
    EXPECT_DOUBLE_EQ(canvas.clipIn(), 0.2) << "the canvas shows the new clip";
    EXPECT_FALSE(canvas.selection().has_value());

    // Keep cleared the selection, so each press sets its own. This range lies inside the kept 0.2
    // to 0.8. The session holds a cut as a vector of numbers and the canvas as a pair, hence the
    // two forms of the same expected value.
    pressSelectionButton(0.4, 0.5, 1);
    EXPECT_EQ(session.mix().layers[0].cuts, (std::vector<std::vector<double>>{{0.4, 0.5}}));
    EXPECT_EQ(canvas.cuts(), (std::vector<std::pair<double, double>>{{0.4, 0.5}}));

    pressSelectionButton(0.55, 0.6, 2);
    // Stops here on a wrong count, since the next lines index the second layer. The first piece
    // keeps its id and place, and the new layer follows it directly.
    ASSERT_EQ(session.mix().layers.size(), 5u);
    EXPECT_EQ(session.mix().layers[0].id, first);
    EXPECT_EQ(session.mix().layers[1].sound.name, session.mix().layers[0].sound.name + " 2");
    EXPECT_EQ(studio.timeline().laneViews.size(), 5u) << "the lanes follow";

    // The clip handles reach the session through the same closures, held within the sound.
    session.undo();
    // Three undos match the three presses, newest first: Split, Delete, then Keep. Only Keep moved
    // the clip start, so it returns from 0.2 to 0 with the last one.
    session.undo();
    session.undo();
    EXPECT_DOUBLE_EQ(canvas.clipIn(), 0) << "undo brings the canvas back";
}

TEST_F(StudioCanvasEditsPage, theOtherLayersShowFaintlyUnlessSoloViewAndTheZoomReadoutFollowsTheCanvas) {
    NativeStudioController& studio = openFourLayers(pageServices());
    NativeStudioCanvas& canvas = *studio.canvas();
    EXPECT_EQ(canvas.others().size(), 2u) << "the second and the fourth; the third is muted";
    studio.toggleSoloView();
    EXPECT_TRUE(canvas.others().empty());
    studio.toggleSoloView();
    EXPECT_EQ(canvas.others().size(), 2u);
    // Solo view is off again by now, so the empty list that follows comes from having no selected
    // layer.
    studio.selectNoLayer();
    test::runPostedEvents();
    EXPECT_TRUE(canvas.others().empty()) << "the whole sound's overview has no other layers";

    studio.session().selectLayer(studio.session().mix().layers[1].id);
    test::runPostedEvents();
    canvas.setVisible(StudioVisibleRange{0.25, 0.5});
    NativeLabel* zoom = studio.editor().zoomLabel.data();
    ASSERT_NE(zoom, nullptr);
    // The range spans 0.5 − 0.25 = 0.25 of the whole, and 1 / 0.25 gives 400%. No events are
    // pumped after the range is set, so the label has to change within that call.
    EXPECT_EQ(zoom->text(), QStringLiteral("400%"));
    EXPECT_TRUE(studio.editor().barPill(StudioBarPill::fit)->isEnabled());
    studio.showWholeSound();
    EXPECT_EQ(zoom->text(), QStringLiteral("100%"));
    EXPECT_FALSE(studio.editor().barPill(StudioBarPill::fit)->isEnabled());
}

TEST_F(StudioCanvasEditsPage, theTimelineTakesItsPreferredHeightInTheWorkspace) {
    NativeStudioController& studio = openFourLayers(pageServices());
    NativeStudioSplitView& workspace = *studio.editor().workspaceSplit;
    // Starts from a fixed split, so the sizes read below come from the lane refresh moving the
    // divider.
    workspace.setSizes({300, 500});
    studio.refreshLanes();
    drain(); // the divider moves one turn later
    test::runPostedEvents();
    // The preview takes what it needs (at least 300), and leaves the timeline at least its preferred height.
    const double total = workspace.height();
    const double height = studioTimelineAreaHeight(4, false, total);
    EXPECT_GE(height, 0.4 * total);
    // For a total of 800 and a timeline height of 320, the preview may take up to 479. A need of
    // 400 gives 400, a need of 600 is held to 479, and a need of 200 is raised to 300.
    const double preview = std::round(std::max(std::min(studio.neededPreviewAreaHeight(), total - height - 1), 300.0));
    EXPECT_NEAR(workspace.sizes().at(0), preview, 1);
    // In a short workspace the preview's minimum of 300 wins over the timeline's height: with a
    // total of 450 and a height of 180, the timeline is only owed 150. The added 1 allows for
    // rounding.
    EXPECT_GE(workspace.sizes().at(1) + 1, std::min(height, total - 300));
}

TEST_F(StudioCanvasEditsPage, theTimelineMenuPutsTheLayerOnMarkersAndOpensTheCompositionSheet) {
    std::vector<QString> titles;
    int response = alertResponse(0);
    auto services = pageServices();
    // Stands in for showing the alert: it checks the sheet, fills it in and answers at once. It
    // holds the local variables by reference, so a later change to the response decides the next
    // answer, and it must not be called once the test body has ended.
    services.present = [&](const NativeAlert& alert) {
        titles.push_back(alert.messageText);
        QWidget& sheet = *alert.accessory;
        auto* name = sheet.findChild<QLineEdit*>(QStringLiteral("studioCompositionName"));
        auto* tempo = sheet.findChild<QLineEdit*>(QStringLiteral("studioCompositionTempo"));
        auto* bars = sheet.findChild<NativePopup*>(QStringLiteral("studioCompositionBars"));
        auto* loudness = sheet.findChild<NativePopup*>(QStringLiteral("studioCompositionLoudness"));
        auto* duration = sheet.findChild<QLineEdit*>(QStringLiteral("studioCompositionDuration"));
        auto* durationEntry = sheet.findChild<NativePopup*>(QStringLiteral("studioCompositionDurationEntry"));
        auto* time = sheet.findChild<NativePopup*>(QStringLiteral("studioCompositionTime"));
        EXPECT_TRUE(name && tempo && bars && loudness && duration && durationEntry && time);
        // A fatal assertion cannot be used in a lambda that returns a value, so this early return
        // is what keeps the lines below from dereferencing null.
        if (!(name && tempo && bars && loudness && duration && durationEntry && time)) {
            return response;
        }
        EXPECT_EQ(alert.initialFocus.data(), name);
        EXPECT_EQ(name->width(), 240);
        EXPECT_EQ(name->text(), QStringLiteral("Timeline"));
        // This runs for both openings. The second one follows a Cancel with 90 already typed, so
        // finding 120 again shows that the cancelled entry was dropped.
        EXPECT_EQ(tempo->text(), QStringLiteral("120"));
        EXPECT_EQ(bars->titleOfSelectedItem(), QStringLiteral("2 bars"));
        EXPECT_EQ(durationEntry->titleOfSelectedItem(), QStringLiteral("Custom"));
        EXPECT_EQ(time->count(), 7);
        EXPECT_EQ(alert.buttons.at(0).title, QStringLiteral("Done"));
        EXPECT_EQ(alert.buttons.at(1).title, QStringLiteral("Cancel"));
        tempo->setText(QStringLiteral("90"));
        bars->selectItem(3);
        loudness->selectItem(1);
        durationEntry->selectItem(2);
        return response;
    };
    NativeStudioController& studio = openFourLayers(std::move(services));
    StudioPageSession& session = studio.session();

    std::unique_ptr<QMenu> menu = studio.timelineMenuAt(3);
    QAction* settings = menuItem(*menu, QStringLiteral("Composition Settings\u2026"));
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->isEnabled());
    // Set before the trigger, because the sheet is answered while the trigger is still running.
    response = alertResponse(1);
    settings->trigger();
    EXPECT_EQ(session.mix().tempo, 120) << "Cancel changes nothing";
    response = alertResponse(0);
    // Replacing the menu destroys the previous one, so actions are looked up afresh instead of
    // being kept from the old menu.
    menu = studio.timelineMenuAt(3);
    menuItem(*menu, QStringLiteral("Composition Settings\u2026"))->trigger();
    EXPECT_EQ(titles, (std::vector<QString>{QStringLiteral("Composition settings"), QStringLiteral("Composition settings")}));
    // These are the sheet's entries as stored: the tempo as typed, bars item 3 as 4, loudness item
    // 1 as -14 and duration item 2 as 60.
    EXPECT_EQ(session.mix().tempo, 90);
    EXPECT_EQ(session.mix().bars, 4);
    EXPECT_EQ(session.mix().loudness, -14);
    EXPECT_EQ(session.mix().compositionDuration, 60);

    // The selected layer on every marker: copies appended, the lanes follow.
    const std::size_t layers = session.mix().layers.size();
    menu = studio.timelineMenuAt(3);
    // The item's title quotes the selected layer's name in curly quotes, so finding it also shows
    // that the first layer is still the selected one.
    const QString every = QStringLiteral("Put \u201c") + QString::fromStdString(session.mix().layers[0].sound.name) +
                          QStringLiteral("\u201d on Every Marker");
    QAction* put = menuItem(*menu, every);
    ASSERT_NE(put, nullptr);
    EXPECT_TRUE(put->isEnabled());
    put->trigger();
    drain();
    test::runPostedEvents();
    EXPECT_GT(session.mix().layers.size(), layers);
    EXPECT_EQ(studio.timeline().laneViews.size(), session.mix().layers.size());

    // Add Layer… at a time moves the playhead and opens the Add menu under its pill.
    menu = studio.timelineMenuAt(2);
    menuItem(*menu, QStringLiteral("Add Layer\u2026"))->trigger();
    // The menu was asked for at 2, and that time becomes the playhead position.
    EXPECT_DOUBLE_EQ(session.document().cue, 2);
    EXPECT_NE(studio.timeline().addLayerMenu, nullptr);
}

// The composition settings sheet over the editor, and a canvas with two other layers' waves behind the
// selected one, light and dark: studio-composition-settings.png, for a person to look at.
TEST_F(StudioCanvasEditsPage, rendersTheCompositionSheetAndACanvasWithTheOtherLayersWaves) {
    reduceMotion = true;
    auto services = pageServices();
    services.present = [&](const NativeAlert& alert) {
        // The dialog is opened for real and captured after its opening animation has been
        // advanced. It is finished, and its events are run, before it goes out of scope. Answering
        // with button 1, Cancel, leaves the mix as it was.
        NativeInlineDialog dialog(alert, *window, nullptr);
        dialog.open();
        test::runPostedEvents();
        test::advanceAnimations(400);
        capture();
        dialog.finish(1);
        test::runPostedEvents();
        return alertResponse(1);
    };
    NativeStudioController& studio = openFourLayers(std::move(services));
    // Three layers of 0.8 s sounding together, the second selected: the others show behind it.
    StudioMix together = timelineMix(3);
    for (std::size_t i = 0; i < together.layers.size(); ++i) {
        // Offsets become 0, 0.05 and 0.1, so with 0.8 s each, all three sound together from 0.1 to
        // 0.8. Unmuting matters too, since a muted layer is not drawn behind the selected one.
        together.layers[i].offset = 0.05 * static_cast<double>(i);
        together.layers[i].sound.length = 0.8;
        together.layers[i].muted = false;
    }
    studio.session().openMix(together, false);
    drain();
    studio.session().selectLayer(studio.session().mix().layers[1].id);
    drain();
    test::runPostedEvents();
    // Checked before capturing, so the picture is not taken without both background waves.
    ASSERT_EQ(studio.canvas()->others().size(), 2u);
    capture(); // the canvas with two other layers behind the second
    // The sheet's capture happens inside this call, through the closure above, so it has been
    // taken before the save.
    studio.showCompositionSettings();
    save(QStringLiteral("studio-composition-settings.png"));
}

} // namespace
} // namespace zav::testing
