/*
 * Checks that the studio's inspector, keys and removal question follow the session's selection and
 * mix. shownAsking builds the page with an alert service that answers at once from a list, so a
 * test can read the outcome right after the call that asked. It has to come before openLayers and
 * key, which both work on the page it makes. Tests then select, press keys or remove layers, run
 * the posted events and compare widgets with session.
 */
#include "StudioLookFixture.h"

#include "controls/dialogs/NativeAlert.h"
#include "controls/dialogs/NativeInlineDialog.h"
#include "controls/layout/NativeContentScrollView.h"
#include "controls/text/NativeLabel.h"
#include "pages/studio/StudioEditorWidgets.h"
#include "studio/views/NativeStudioPill.h"
#include "studio/views/NativeStudioPlayButton.h"
#include "studio/views/NativeStudioSlider.h"
#include "studio/views/canvas/NativeStudioCanvas.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zav::testing {
namespace {

using P = StudioToolbarPill;
using S = StudioInspectorSlider;

// Holds the page's helpers and the three members through which a test steers alerts: what was
// asked, what to answer, and what to do meanwhile. They last for one test, and `alerts` keeps
// growing within it.
class StudioInspectorRefresh : public StudioLookFixture {
protected:
    // The page in a shown window, every alert it asks recorded and answered from `answers` (Cancel when
    // none is left).
    NativeStudioController& shownAsking(int width = 1280, int height = 860) {
        auto services = pageServices();
        // The alert is recorded before duringAlert runs, so a question asked from inside it would
        // come second in `alerts` and be counted.
        services.present = [this](const NativeAlert& alert) {
            alerts.push_back(alert);
            if (duringAlert) {
                duringAlert(alert);
            }
            if (answers.empty()) {
                return alertResponse(alert.cancelIndex());
            }
            // Answers are used up from the front, one for each alert. They are response codes as
            // alertResponse gives them, not button indexes.
            const int answer = answers.front();
            answers.erase(answers.begin());
            return answer;
        };
        // Reduced motion is set before the page is made, so that the page meets it from its
        // construction on.
        SystemAccessibility::shared().setReduceMotion(true);
        reduceMotion = true;
        page = std::make_unique<NativeStudioController>(*model, std::move(services));
        showWithHeader(*page, width, height);
        queue.runPending();
        queue.advance(0.2);
        drain();
        return *page;
    }
    // A sound of named layers opened in the editor.
    void openLayers(const std::vector<StudioSound>& sounds) {
        StudioMix mix;
        mix.name = "Scene";
        for (const StudioSound& sound : sounds) {
            StudioLayer layer;
            layer.sound = sound;
            // Layers keep the order of `sounds`, so layers[1] of the opened mix is the second
            // sound given. An empty list opens a sound without layers.
            mix.layers.push_back(layer);
        }
        page->showEditorPage(nullptr);
        page->session().openMix(std::move(mix), false);
        drain();
        test::runPostedEvents();
    }
    static StudioSound named(const std::string& name, std::string kind = StudioKind::catalogue().front().id) {
        // A kind the catalogue does not know gives a plain sound that still carries the kind's
        // name. The lookups come first because the next line moves `kind` away.
        StudioSound sound = StudioKind::lookup(kind) ? StudioKind::lookup(kind)->makeSound(1, 11) : StudioSound{};
        sound.kind = std::move(kind);
        sound.name = name;
        return sound;
    }
    bool key(int qtKey, Qt::KeyboardModifiers modifiers = {}, const QString& text = {}) {
        QKeyEvent event(QEvent::KeyPress, qtKey, modifiers, text);
        // The key goes straight to the page, whatever widget has the focus. The result tells
        // whether the page used it; false means the key may go on to others.
        const bool used = page->handleKeyDown(event);
        drain();
        test::runPostedEvents();
        return used;
    }
    std::vector<NativeAlert> alerts;
    std::vector<int> answers;
    // Runs while the alert is still unanswered, so a test can act as if the sheet were up. Unset,
    // it is skipped.
    std::function<void(const NativeAlert&)> duringAlert;
};

TEST_F(StudioInspectorRefresh, removingTheLastLayerLeavesTheEmptyStateAndOpensTheSources) {
    NativeStudioController& studio = shownAsking();
    openLayers({named("Whoosh")});
    // The sources are closed first; otherwise finding them open at the end would not show that the
    // removal opened them.
    studio.setSourcesShown(false);
    const StudioEditorWidgets& e = studio.editor();
    ASSERT_TRUE(e.playButton->isEnabled());
    // Removal through the session asks nothing, so no alert has to be answered here.
    studio.session().removeLayers({studio.session().mix().layers.front().id});
    drain();
    test::runPostedEvents();
    ASSERT_TRUE(studio.session().mix().layers.empty());
    // isHidden reads the widget's own state, whereas isVisible would also depend on the parents
    // being shown.
    EXPECT_FALSE(e.inspectorEmpty->isHidden());
    EXPECT_EQ(e.inspectorEmpty->text(), QStringLiteral("Add a layer to shape it here."));
    EXPECT_TRUE(e.controlsCard->isHidden());
    EXPECT_TRUE(e.inspectorBar->isHidden());
    EXPECT_TRUE(studio.session().choices().blocksOpen()) << "the sources column opens";
    EXPECT_FALSE(e.playButton->isEnabled());
    for (P action : {P::tryAnother, P::variations, P::exportSound, P::loudness, P::denoise, P::isolateVoice,
                     P::isolateSounds, P::cleanUp}) {
        // The pill's number is added to the message, since the loop would otherwise not tell which
        // one failed.
        EXPECT_FALSE(e.pill(action)->isEnabled()) << static_cast<int>(action);
    }
    EXPECT_TRUE(studio.canvas()->isEmpty());
}

TEST_F(StudioInspectorRefresh, theSelectedLayerFillsTheControlsInItsColour) {
    NativeStudioController& studio = shownAsking();
    StudioSound voice = StudioSound::recording("Voice", 2);
    StudioSound keys = StudioSound::makeDefault();
    keys.kind = "instrument";
    keys.name = "Keys";
    // Three sorts of layer in one sound: synthesized at 0, 1 and 4, a recording at 2 and an
    // instrument at 3. The checks below select by these places.
    openLayers({named("Whoosh"), named("Thud"), voice, keys, named("Rain")});
    const StudioEditorWidgets& e = studio.editor();
    StudioPageSession& session = studio.session();

    session.selectLayer(session.mix().layers[1].id);
    test::runPostedEvents();
    // The title counts from one: index 1 of the five layers reads as 2, in the title and in "2 of
    // 5" alike.
    EXPECT_EQ(e.layerTitle->text(), QStringLiteral("2 · Thud"));
    EXPECT_EQ(e.layerTitle->toolTip(), QStringLiteral("Properties of the selected layer (2 of 5)"));
    EXPECT_FALSE(e.slider(S::size)->isHidden());
    EXPECT_FALSE(e.texture->isHidden());
    EXPECT_TRUE(e.lookPopup->isHidden());

    // A macro left at 0.8 shows 0.8 on the next refresh; dragging makes no undo step until release.
    const std::size_t steps = session.history().history.size();
    // The first argument tells whether the drag has ended. At 0.7 it has not, and the history
    // keeps its length; at 0.8 it has, and the whole drag becomes one step.
    session.macroChanged(false, StudioMacro::size, 0.7);
    EXPECT_EQ(session.history().history.size(), steps);
    session.macroChanged(true, StudioMacro::size, 0.8);
    test::runPostedEvents();
    EXPECT_EQ(session.history().history.size(), steps + 1);
    EXPECT_DOUBLE_EQ(e.slider(S::size)->value(), 0.8);

    session.selectLayer(session.mix().layers[2].id);
    test::runPostedEvents();
    EXPECT_TRUE(e.slider(S::size)->isHidden()) << "no macros for a recording";
    EXPECT_TRUE(e.slider(S::brightness)->isHidden());
    EXPECT_TRUE(e.texture->isHidden());
    EXPECT_FALSE(e.lookPopup->isHidden());
    EXPECT_FALSE(e.slider(S::startAt)->isHidden());

    session.selectLayer(session.mix().layers[3].id);
    test::runPostedEvents();
    EXPECT_TRUE(e.soundSection->isHidden()) << "an instrument has no Sound section";

    // One refit of the canvas bar however many refreshes come before it runs.
    for (int i = 0; i < 5; ++i) {
        studio.refreshInspector(true);
    }
    // The flag goes up with the refreshes and down when the queue runs, so the five calls share
    // one refit.
    EXPECT_TRUE(e.canvasBarRefitQueued);
    queue.runPending();
    EXPECT_FALSE(e.canvasBarRefitQueued);
}

TEST_F(StudioInspectorRefresh, theNameFieldIsLeftAloneWhileTyping) {
    NativeStudioController& studio = shownAsking();
    openLayers({named("Whoosh")});
    QLineEdit* name = studio.editor().nameField;
    name->setFocus();
    test::runPostedEvents();
    // The rest of the test means something only with the focus in the field, as it is the focus
    // that keeps a refresh from writing over the text.
    ASSERT_TRUE(name->hasFocus());
    name->setText(QStringLiteral("Half typ"));
    studio.refreshInspector(true);
    EXPECT_EQ(name->text(), QStringLiteral("Half typ"));
}

TEST_F(StudioInspectorRefresh, studioAnswersItsKeys) {
    NativeStudioController& studio = shownAsking();
    StudioPageSession& session = studio.session();
    // The start page swallows Space and lets "l" go on.
    EXPECT_TRUE(key(Qt::Key_Space, {}, QStringLiteral(" ")));
    EXPECT_FALSE(key(Qt::Key_L, {}, QStringLiteral("l")));

    openLayers({named("Whoosh"), named("Thud")});
    // Letters are read from the key: Shift-L loops like l, and a key without text still counts.
    const bool looping = session.transport().looping;
    EXPECT_TRUE(key(Qt::Key_L, Qt::ShiftModifier, QStringLiteral("L")));
    EXPECT_NE(session.transport().looping, looping);
    EXPECT_TRUE(key(Qt::Key_L));
    EXPECT_EQ(session.transport().looping, looping);
    // m puts a marker at the playhead.
    EXPECT_TRUE(key(Qt::Key_M, {}, QStringLiteral("m")));
    EXPECT_EQ(session.mix().markers.size(), 1u);
    // Delete asks before the selected layer goes; Cancel keeps it.
    const std::string first = session.mix().layers.front().id;
    // No answer is waiting, so the alert gets Cancel. The key counts as used all the same, because
    // the page did ask.
    EXPECT_TRUE(key(Qt::Key_Backspace));
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].messageText, QStringLiteral("Remove Whoosh?"));
    EXPECT_EQ(session.mix().layers.size(), 2u);
    // Esc stops what plays, then clears the canvas's selection, then shows the whole sound.
    for (int press = 0; press < 3 && !session.document().nothingSelected; ++press) {
        const bool wasPlaying = session.transport().isPlaying();
        EXPECT_TRUE(key(Qt::Key_Escape));
        if (wasPlaying) {
            EXPECT_FALSE(session.transport().isPlaying());
            EXPECT_FALSE(session.document().nothingSelected) << "the first Esc only stops";
        }
    }
    EXPECT_TRUE(session.document().nothingSelected);
    // u, s and Return without a selected layer are swallowed and change nothing.
    const StudioMix before = session.mix();
    EXPECT_TRUE(key(Qt::Key_U, {}, QStringLiteral("u")));
    EXPECT_TRUE(key(Qt::Key_S, {}, QStringLiteral("s")));
    EXPECT_TRUE(key(Qt::Key_Return, {}, QStringLiteral("\r")));
    EXPECT_EQ(session.mix(), before);
    EXPECT_FALSE(session.document().soloed);
    // A key the studio has no use for is reported as unused, unlike the three above, which are
    // swallowed even when they have nothing to act on.
    EXPECT_FALSE(key(Qt::Key_Q, {}, QStringLiteral("q")));
}

TEST_F(StudioInspectorRefresh, removalAsksOnceAndActsOnlyOnTheSoundAskedAbout) {
    NativeStudioController& studio = shownAsking();
    StudioPageSession& session = studio.session();
    openLayers({named("Whoosh"), named("Thud"), named("Click")});
    // The last layer is named before the first, and the one in the middle stays. Removing by
    // position, one after the other, could take the wrong layer; by id, "Thud" is what is left.
    const std::vector<std::string> ids{session.mix().layers[2].id, session.mix().layers[0].id};

    // A second request while the sheet shows is ignored.
    duringAlert = [&](const NativeAlert&) { studio.confirmRemoveLayers(ids); };
    answers = {alertResponse(0)};
    studio.confirmRemoveLayers(ids);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].messageText, QStringLiteral("Remove 2 layers?"));
    EXPECT_EQ(alerts[0].informativeText, QStringLiteral("Undo brings the layers and their contents back."));
    EXPECT_TRUE(alerts[0].returnCancels);
    ASSERT_EQ(session.mix().layers.size(), 1u);
    EXPECT_EQ(session.mix().layers[0].sound.name, "Thud");

    // Ids of layers that are gone ask nothing.
    duringAlert = nullptr;
    studio.confirmRemoveLayers(ids);
    EXPECT_EQ(alerts.size(), 1u);

    // Another sound opened while the sheet shows: the answer removes nothing from it.
    const std::string kept = session.mix().layers[0].id;
    duringAlert = [&](const NativeAlert&) {
        StudioMix other = session.mix();
        // The other sound has the same layers with the same ids and differs in its own id. The
        // layer asked about can therefore still be found, and just the changed sound tells that
        // the answer no longer applies.
        other.id = "another sound";
        session.openMix(other, false);
    };
    answers = {alertResponse(0)};
    studio.confirmRemoveLayers({kept});
    // The alert from the first part is still counted, so this is the second. The question was
    // asked and answered with removal, yet the layer is still there.
    EXPECT_EQ(alerts.size(), 2u);
    EXPECT_EQ(session.mix().layers.size(), 1u);
}

// The inspector with no layers, with the whole sound, a synthesized layer, a recording and an
// instrument, then the removal sheet over the window, light and dark: studio-inspector.png.
TEST_F(StudioInspectorRefresh, rendersTheInspectorStatesAndTheRemovalSheet) {
    NativeStudioController& studio = shownAsking(1280, 860);
    const StudioEditorWidgets& e = studio.editor();
    StudioPageSession& session = studio.session();
    // Posted events run first and the queue after them, so that a refit of the canvas bar queued
    // by the refresh is done before the column is drawn.
    const auto captureInspector = [&] {
        test::runPostedEvents();
        queue.runPending();
        ASSERT_NE(e.inspectorColumn, nullptr);
        captureView(*e.inspectorColumn);
    };
    openLayers({});
    captureInspector();
    StudioSound voice = StudioSound::recording("Voice over", 2);
    voice.pitchKeys = {{0, 0.55}, {1, 0.5}};
    StudioSound keys = StudioSound::makeDefault();
    keys.kind = "instrument";
    keys.name = "Keys";
    openLayers({named("Whoosh"), voice, keys});
    // With no layer selected the inspector turns to the whole sound, a state apart from the empty
    // one drawn before.
    ASSERT_TRUE(session.selectNoLayer());
    captureInspector();
    session.selectLayer(session.mix().layers[0].id);
    captureInspector();
    session.selectLayer(session.mix().layers[1].id);
    captureInspector();
    session.selectLayer(session.mix().layers[2].id);
    captureInspector();

    // The sheet as the window shows it; Return answers Cancel.
    session.selectLayer(session.mix().layers[0].id);
    // A real dialog is put over the window from inside the alert call, just for its picture and
    // for its Return key. Its response is not handed on: the alert gets Cancel because `answers`
    // is empty.
    duringAlert = [&](const NativeAlert& alert) {
        NativeInlineDialog dialog(alert, *window, nullptr);
        dialog.open();
        capture();
        QTest::keyClick(window->focusWidget(), Qt::Key_Return);
        EXPECT_EQ(dialog.response(), alertResponse(1)) << "Return cancels";
        // The dialog lives on the stack, so it is ended here before the lambda returns and
        // destroys it.
        dialog.finish(1);
    };
    studio.removeSelectedLayers();
    ASSERT_EQ(alerts.size(), 1u);
    // Cancel kept the three layers, so the sheet can be drawn without changing the sound.
    EXPECT_EQ(session.mix().layers.size(), 3u);
    save(QStringLiteral("studio-inspector.png"));
}

} // namespace
} // namespace zav::testing
