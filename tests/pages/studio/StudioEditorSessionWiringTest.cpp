#include "StudioPageFixture.h"

#include "TestSounds.h"
#include "composition/model/StudioKind.h"
#include "controls/dialogs/NativeAlert.h"
#include "controls/menus/NativeCommandMenu.h"
#include "controls/text/NativeLabel.h"
#include "pages/studio/StudioEditorWidgets.h"
#include "studio/session/viewmodels/StudioHitField.h"
#include "studio/session/viewmodels/StudioVersionMenu.h"
#include "studio/views/NativeStudioFoldHeading.h"
#include "studio/views/NativeStudioPill.h"
#include "studio/views/NativeStudioValueField.h"
#include "studio/views/StudioHaptics.h"
#include "studio/views/StudioInlineEditor.h"
#include "studio/views/canvas/NativeStudioCanvas.h"

#include <QKeyEvent>
#include <QLabel>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>

namespace zav::testing {
namespace {

class StudioEditorWiring : public StudioPageFixture {
protected:
    void TearDown() override {
        StudioHaptics::setBeepSink({});
        StudioPageFixture::TearDown();
    }

    const StudioEditorWidgets& editor() { return page->editor(); }

    void openKind() { openFirstKind(); }

    bool press(int key, const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        return page->handleKeyDown(event);
    }
};

// A blank sound's canvas offers the four ways in; From Computer adds what the open panel answers at the
// cue, the Video pill says why it waits, and Record into the sound turns the empty row's Record pill into
// a clock while the start page's pill keeps its title.
TEST_F(StudioEditorWiring, theEmptyCanvasAddsChosenFilesAndRecordsIntoTheSound) {
    const auto tone = folder / "tone.wav";
    ASSERT_TRUE(test_sounds::writeSound(tone, test_sounds::sine(1, 24'000, 48'000, 440, 0.5f), 48'000,
                                        SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    int chooserCalls = 0;
    NativeStudioController::Services services = pageServices();
    services.chooseFiles = [&](QWidget*) {
        ++chooserCalls;
        return std::vector<std::filesystem::path>{tone};
    };
    page = std::make_unique<NativeStudioController>(*model, std::move(services));
    shown();
    page->startBlankSound();
    test::runPostedEvents();

    const StudioEditorWidgets& e = editor();
    ASSERT_NE(page->canvas()->emptyActions(), nullptr);
    ASSERT_EQ(e.addSourcePills.size(), 4u);
    EXPECT_TRUE(page->canvas()->isEmpty());
    const QStringList enabled{QStringLiteral("Record"), QStringLiteral("From Computer"), QStringLiteral("Library")};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(e.addSourcePills[i]->isEnabled()) << i;
    }
    EXPECT_FALSE(e.addSourcePills[3]->isEnabled());
    EXPECT_TRUE(e.addSourcePills[3]->toolTip().contains(QStringLiteral("not part of this build")));

    // Record: the microphone is granted on the next turn, the take runs, both pills show it.
    page->session().setMicrophoneDeclared(true);
    e.addSourcePills[0]->performPress();
    queue.runPending();
    ASSERT_TRUE(page->session().transport().recorder->isRecording());
    EXPECT_TRUE(e.addSourcePills[0]->isOn());
    EXPECT_TRUE(e.addSourcePills[0]->title().startsWith(QStringLiteral("Stop"))) << e.addSourcePills[0]->title().toStdString();
    auto* startRecord = page->startPage()->findChild<NativeStudioPill*>(QStringLiteral("studioRecord"));
    ASSERT_NE(startRecord, nullptr);
    EXPECT_TRUE(startRecord->isEnabled());
    EXPECT_TRUE(startRecord->isOn());
    EXPECT_EQ(startRecord->title(), QStringLiteral("Record"));
    // Stopped with nothing captured: no layer, the pills idle again.
    e.addSourcePills[0]->performPress();
    drain();
    EXPECT_FALSE(page->session().transport().recorder->isRecording());
    EXPECT_FALSE(e.addSourcePills[0]->isOn());
    EXPECT_FALSE(startRecord->isOn());
    EXPECT_TRUE(page->session().mix().layers.empty());

    // From Computer at the cue.
    page->session().setCue(0);
    e.addSourcePills[1]->performPress();
    drain();
    test::runPostedEvents();
    EXPECT_EQ(chooserCalls, 1);
    ASSERT_EQ(page->session().mix().layers.size(), 1u);
    EXPECT_FALSE(page->canvas()->isEmpty());
}

// Without an open panel the From Computer pill is disabled and says why.
TEST_F(StudioEditorWiring, withoutAnOpenPanelFromComputerWaits) {
    shown();
    const StudioEditorWidgets& e = editor();
    ASSERT_EQ(e.addSourcePills.size(), 4u);
    EXPECT_FALSE(e.addSourcePills[1]->isEnabled());
    EXPECT_TRUE(e.addSourcePills[1]->toolTip().contains(QStringLiteral("not part of this build")));
}

// With an open panel for movies the Video pill chooses the reference video; the movie is read in the
// background and attached to the sound.
TEST_F(StudioEditorWiring, theVideoPillAttachesTheChosenMovie) {
    std::vector<QString> panels;
    NativeStudioController::Services services = pageServices();
    services.chooseMovie = [&](QWidget*, const QString& message) -> std::optional<std::filesystem::path> {
        panels.push_back(message);
        return std::filesystem::path("/movies/Harbour.mov");
    };
    page = std::make_unique<NativeStudioController>(*model, std::move(services));
    StudioVideoWork work;
    work.inspect = [](const std::filesystem::path& movie) {
        StudioVideo video;
        video.name = movie.stem().string();
        video.path = movie.string();
        video.duration = 40;
        return video;
    };
    page->session().setVideoWork(work);
    shown();
    page->startBlankSound();
    test::runPostedEvents();

    const StudioEditorWidgets& e = editor();
    ASSERT_EQ(e.addSourcePills.size(), 4u);
    ASSERT_TRUE(e.addSourcePills[3]->isEnabled());
    e.addSourcePills[3]->performPress();
    drain();
    test::runPostedEvents();
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(panels[0], QStringLiteral("Choose a video to work to. Studio shows it while you compose; the file isn't "
                                        "changed or copied."));
    ASSERT_TRUE(page->session().mix().video);
    EXPECT_EQ(page->session().mix().video->name, "Harbour");
    EXPECT_EQ(page->session().mix().compositionDuration, 40);
    EXPECT_TRUE(page->canUndo());
}

// The hit field shows the mixed sound's hit in the session's units; a typed time moves every layer by the
// difference in one undo step, and typing nonsense moves nothing.
TEST_F(StudioEditorWiring, theHitFieldFollowsTheMixAndATypedTimeMovesTheSound) {
    shown();
    NativeStudioValueField& hit = *editor().hitField;
    EXPECT_FALSE(hit.isEnabled()) << "no mixed sound yet";
    page->setTimeUnits(StudioTimeUnits::seconds());
    openKind();
    const auto before = page->session().currentMixHit();
    ASSERT_TRUE(before.has_value());
    ASSERT_TRUE(hit.isEnabled());
    EXPECT_NEAR(hit.value(), *before, 1e-9);
    EXPECT_EQ(hit.valueText(), QString::fromStdString(StudioHitField::format(std::nullopt, *before)));
    const double offset = page->session().mix().layers.front().offset;

    const auto type = [&](const QString& text) {
        hit.beginEditing();
        ASSERT_NE(hit.editor(), nullptr);
        hit.editor()->setText(text);
        hit.commit();
        drain();
        test::runPostedEvents();
    };
    type(QStringLiteral("f"));
    EXPECT_DOUBLE_EQ(page->session().mix().layers.front().offset, offset);

    const double target = *before + 1;
    type(QString::number(target, 'f', 3) + QStringLiteral("s"));
    EXPECT_NEAR(page->session().mix().layers.front().offset, offset + (target - *before), 0.002);
    EXPECT_NEAR(hit.value(), target, 0.01);
    page->stepHistory(true);
    EXPECT_DOUBLE_EQ(page->session().mix().layers.front().offset, offset);

    // A blank sound has no hit.
    page->startBlankSound();
    drain();
    EXPECT_FALSE(hit.isEnabled());
}

// The editor's keys: "m" puts a marker at the playhead (on whole frames) that the canvas shows, "b"
// compares with the sound as opened and shows the compare label, a step back with no earlier version
// beeps, and keys elsewhere or on the start page are left to the window.
TEST_F(StudioEditorWiring, keysRunTheTimelineCommandsOnTheOpenSound) {
    shown();
    int beeps = 0;
    StudioHaptics::setBeepSink([&] { ++beeps; });
    EXPECT_FALSE(press(Qt::Key_M, QStringLiteral("m"))) << "the start page shows";
    openKind();
    page->setTimeUnits(StudioTimeUnits::frames(25));
    page->session().setCue(0.213);

    EXPECT_TRUE(press(Qt::Key_M, QStringLiteral("m")));
    ASSERT_EQ(page->session().mix().markers.size(), 1u);
    EXPECT_NEAR(page->session().mix().markers.front(), 0.2, 1e-9);
    EXPECT_EQ(page->canvas()->markers(), page->session().mix().markers);

    EXPECT_TRUE(press(Qt::Key_B, QStringLiteral("b")));
    EXPECT_TRUE(page->session().comparing());
    EXPECT_FALSE(editor().compareLabel->isHidden());
    EXPECT_TRUE(press(Qt::Key_B, QStringLiteral("b")));
    EXPECT_FALSE(page->session().comparing());
    EXPECT_TRUE(editor().compareLabel->isHidden());

    EXPECT_TRUE(press(Qt::Key_Left, {}));
    EXPECT_EQ(beeps, 1) << "no earlier version";
    EXPECT_FALSE(press(Qt::Key_Q, QStringLiteral("q")));
}

// The version menu steps a catalogue layer through its versions (Previous only once it has stepped) and
// makes a fresh one; a recording has none. Remove takes the selected layer out with one undo step.
TEST_F(StudioEditorWiring, theVersionMenuAndRemoveActOnTheSelectedLayer) {
    // The removal sheet is answered "Remove".
    std::vector<QString> asked;
    NativeStudioController::Services services = pageServices();
    services.present = [&](const NativeAlert& alert) {
        asked.push_back(alert.messageText);
        return alertResponse(0);
    };
    page = std::make_unique<NativeStudioController>(*model, std::move(services));
    shown();
    openKind();
    const auto titled = [](const StudioMenuModel& menu, const std::string& title) {
        const auto found = std::find_if(menu.begin(), menu.end(), [&](const StudioMenuEntry& entry) { return entry.title == title; });
        return found == menu.end() ? StudioMenuEntry{} : *found;
    };
    int steps = 0;
    int fresh = 0;
    StudioVersionActions actions;
    actions.step = [&](bool forward) {
        steps += forward ? 1 : -1;
        page->session().stepTake(forward);
    };
    actions.newRandom = [&] {
        ++fresh;
        page->session().newRandomVersion();
    };
    StudioMenuModel menu = studioVersionMenu(page->session(), false, false, actions);
    ASSERT_EQ(menu.size(), 5u);
    EXPECT_TRUE(menu[2].separator);
    EXPECT_TRUE(titled(menu, "Next Version").enabled);
    EXPECT_FALSE(titled(menu, "Previous Version").enabled) << "no take yet";
    EXPECT_FALSE(titled(menu, "Show Variations").enabled);
    ASSERT_TRUE(titled(menu, "New Random Version").enabled);

    const StudioSound first = page->session().mix().layers.front().sound;
    titled(menu, "Next Version").run();
    drain();
    EXPECT_EQ(steps, 1);
    EXPECT_NE(page->session().mix().layers.front().sound, first);
    menu = studioVersionMenu(page->session(), false, false, actions);
    ASSERT_TRUE(titled(menu, "Previous Version").enabled);
    titled(menu, "Previous Version").run();
    drain();
    EXPECT_EQ(page->session().mix().layers.front().sound, first);
    titled(menu, "New Random Version").run();
    drain();
    EXPECT_EQ(fresh, 1);
    EXPECT_NE(page->session().mix().layers.front().sound, first);

    // The pill opens the menu.
    NativeStudioPill* another = editor().pill(StudioToolbarPill::tryAnother);
    ASSERT_TRUE(another->isEnabled());
    another->performPress();
    EXPECT_NE(NativeCommandMenu::current(), nullptr);
    NativeCommandMenu::dismissCurrent(false);

    StudioMix recorded;
    recorded.name = "Take";
    StudioLayer take;
    take.sound = StudioSound::recording("Recording", 1);
    recorded.layers = {take, take};
    recorded.layers[1].id = "second";
    page->session().openMix(std::move(recorded), false);
    drain();
    test::runPostedEvents();
    menu = studioVersionMenu(page->session(), false, false, actions);
    EXPECT_FALSE(titled(menu, "Next Version").enabled);
    EXPECT_FALSE(titled(menu, "New Random Version").enabled);

    ASSERT_TRUE(editor().removeLayerPill->isEnabled());
    editor().removeLayerPill->performPress();
    drain();
    ASSERT_EQ(asked, std::vector<QString>{QStringLiteral("Remove Recording?")});
    ASSERT_EQ(page->session().mix().layers.size(), 1u);
    page->stepHistory(true);
    EXPECT_EQ(page->session().mix().layers.size(), 2u);
}

// Folding goes through the session: the stored titles and the session's set agree, and a new page reads
// them back.
TEST_F(StudioEditorWiring, foldedSectionsAreTheSessions) {
    built();
    page->toggleInspectorSection("Sound");
    page->toggleInspectorSection("Audio");
    const std::set<std::string> folded = page->session().foldedSections();
    EXPECT_TRUE(folded.contains("Sound"));
    EXPECT_TRUE(folded.contains("Audio"));
    EXPECT_EQ(editor().foldedSections, folded);
    EXPECT_TRUE(editor().sections.at("Sound").content->isHidden());

    drain();
    page.reset();
    built();
    EXPECT_EQ(editor().foldedSections, folded);
    EXPECT_TRUE(editor().sections.at("Audio").heading->folded());
}

} // namespace
} // namespace zav::testing
