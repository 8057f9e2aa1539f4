#include "RunningStudioEditingSteps.h"

#include "QtTestSupport.h"
#include "RunningApplication.h"
#include "TemporaryFolder.h"
#include "TestAudioSink.h"
#include "TestClips.h"
#include "controls/buttons/NativeButton.h"
#include "controls/dialogs/NativeAlert.h"
#include "controls/layout/NativeContentScrollView.h"
#include "controls/menus/NativeCommandMenu.h"
#include "pages/studio/NativeStudioController.h"
#include "pages/studio/NativeStudioVideoPreview.h"
#include "pages/studio/StudioEditorWidgets.h"
#include "pages/studio/StudioPreviewWidgets.h"
#include "shell/NativeWindowController.h"
#include "studio/session/StudioPageSession.h"
#include "studio/views/NativeStudioPill.h"
#include "studio/views/NativeStudioSegmented.h"
#include "studio/views/NativeStudioSlider.h"
#include "studio/views/NativeStudioTile.h"
#include "studio/views/StudioInlineEditor.h"
#include "studio/views/pianoroll/NativeStudioNoteEditor.h"
#include "studio/views/pianoroll/NativeStudioNotePanel.h"
#include "studio/views/timeline/NativeStudioLane.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>

namespace zav::app_test {

namespace {

// Whether the whole of `widget` shows inside its scrolling ancestor's viewport (or the window).
bool wholyShown(const QWidget& widget) {
    if (!widget.isVisible() || widget.visibleRegion().isEmpty()) {
        return false;
    }
    for (const QWidget* up = widget.parentWidget(); up != nullptr; up = up->parentWidget()) {
        if (const auto* scroll = qobject_cast<const QScrollArea*>(up)) {
            const QRect inViewport(widget.mapTo(scroll->viewport(), QPoint(0, 0)), widget.size());
            return scroll->viewport()->rect().contains(inViewport);
        }
    }
    return widget.window()->rect().contains(QRect(widget.mapTo(widget.window(), QPoint(0, 0)), widget.size()));
}

// Ctrl+Z (with Shift: Ctrl+Shift+Z) pressed on `target` and released on it while it still exists (the step
// it runs may remake the view).
void chord(QWidget& target, Qt::KeyboardModifiers modifiers) {
    QPointer<QWidget> alive(&target);
    QTest::keyPress(&target, Qt::Key_Z, modifiers);
    if (alive) {
        QTest::keyRelease(alive.data(), Qt::Key_Z, modifiers);
    }
    test::runPostedEvents();
}

// Types `text` into the slider's open editor and presses Return.
void typeInto(NativeStudioSlider& slider, const QString& text) {
    StudioInlineEditor* editor = slider.editor();
    ASSERT_NE(editor, nullptr) << "typed entry is open";
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    test::runPostedEvents();
}

// `count` more samples of the sink's monitor, the window's event loop running meanwhile (the video's
// sound starts from it).
std::vector<float> recordWhileRunning(RunningApplication& running, test_audio::MonitorRecording& recording,
                                      std::size_t count) {
    const std::size_t from = recording.samples().size();
    running.waitFor(
        [&] {
            recording.readSamples(960, std::chrono::milliseconds(20));
            return recording.samples().size() >= from + count;
        });
    const std::vector<float> all = recording.samples();
    return std::vector<float>(all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end());
}

// A reference video with a 1,750 Hz tone: "Hear Video Sound" makes it heard while the sound plays, "Mute
// Video Sound" silences it.
void videoSoundSteps(RunningApplication& running, NativeStudioController& page) {
    const auto sink = test_audio::testSink();
    if (!sink) {
        ASSERT_FALSE(test_audio::soundServerRequired())
            << "this run promised a sound server, and the test sink is missing";
        GTEST_SKIP() << test_audio::kNoSinkReason;
    }
    ZAV_SKIP_WITHOUT_FFMPEG();
    StudioPageSession& session = page.session();
    constexpr double kTone = 1750;
    testing::TemporaryFolder movies("running-studio-video-sound");
    const std::filesystem::path clip = movies.path() / "Pier.mp4";
    ASSERT_TRUE(testing::makeClip(clip, {"-f", "lavfi", "-i", "testsrc=s=320x180:r=25:d=4", "-f", "lavfi", "-i",
                                         "sine=f=1750:r=48000:d=4,volume=0.5", "-t", "4", "-c:v", "mpeg4",
                                         "-c:a", "aac"}));
    running.prompts().movie = clip;
    page.chooseReferenceVideo();
    ASSERT_TRUE(running.waitFor([&] { return session.mix().video.has_value(); }));
    NativeStudioVideoPreview* preview = page.previewWidgets().videoPreview;
    ASSERT_TRUE(preview != nullptr && preview->sound() != nullptr);
    // The lane's menu, opened with a right click as the window system delivers it.
    QWidget* lane = nullptr;
    ASSERT_TRUE(running.waitFor([&] { return (lane = running.find(QStringLiteral("studioVideoLane"))) != nullptr && lane->isVisible(); }));
    const auto choose = [&](const QString& title) {
        const QPoint at(lane->width() - 40, lane->height() / 2);
        QContextMenuEvent rightClick(QContextMenuEvent::Mouse, at, lane->mapToGlobal(at));
        QApplication::sendEvent(lane, &rightClick);
        return running.waitFor([&] { return !running.openMenuTitles().empty(); }) && running.clickMenuItem(title);
    };
    QWidget* play = running.find(QStringLiteral("studioPlay"));
    ASSERT_NE(play, nullptr);
    const auto heard = [&] {
        test_audio::MonitorRecording recording(*sink);
        recording.readSamples(2'400); // connected
        if (session.transport().isPlaying()) {
            running.click(*play); // the sound that played by itself after the video came
        }
        session.setCue(0.5);
        running.click(*play);
        EXPECT_TRUE(session.transport().isPlaying());
        const std::vector<float> samples = recordWhileRunning(running, recording, 48'000);
        if (session.transport().isPlaying()) {
            running.click(*play);
        }
        const std::vector<float> stretch = test_audio::toneStretch(samples, kTone);
        double sum = 0;
        for (const float s : stretch) {
            sum += double(s) * s;
        }
        return std::make_pair(stretch.empty() ? 0.0 : std::sqrt(sum / double(stretch.size())),
                              test_audio::toneLevel(stretch, kTone));
    };
    EXPECT_TRUE(preview->muted()) << "muted at first";
    ASSERT_TRUE(choose(QStringLiteral("Hear Video Sound")));
    EXPECT_FALSE(preview->muted());
    ASSERT_TRUE(running.waitFor([&] { return preview->sound()->ready(); }))
        << "the video's sound is decoded";
    const auto [loudness, tone] = heard();
    EXPECT_GT(loudness, 0.01) << "the video's sound on the sink";
    EXPECT_GT(tone, 0.05) << "its tone";
    ASSERT_TRUE(choose(QStringLiteral("Mute Video Sound")));
    EXPECT_TRUE(preview->muted());
    const auto [quietLoudness, quietTone] = heard();
    EXPECT_LT(quietTone, tone / 10) << "muted: the tone is gone (" << quietLoudness << " left of other sound)";
    // The video goes again; the undo step of attaching it is left for the person.
    ASSERT_TRUE(choose(QStringLiteral("Remove Reference Video")));
    EXPECT_TRUE(running.waitFor([&] { return !session.mix().video.has_value(); }));
    running.prompts().movie.reset();
}

} // namespace

void studioEditingSteps(RunningApplication& running) {
    running.settle();
    QWidget& window = running.mainWindow();
    const QSize before = window.size();
    // The window as it first opens.
    window.resize(NativeWindowController::kWindowWidth, NativeWindowController::kWindowHeight);
    // Keys go to the active window, as they do for a person at it.
    const auto activate = [&] {
        window.activateWindow();
        return running.waitFor([&] { return QApplication::activeWindow() == &window; });
    };
    ASSERT_TRUE(activate());
    NativeButton* nav = running.window().navigationButton(QStringLiteral("studio"));
    ASSERT_NE(nav, nullptr);
    running.click(*nav);
    // Studio shows where it was left: the start page, or a sound in the editor to leave first.
    ASSERT_TRUE(running.waitFor(
        [&] {
            return running.find(QStringLiteral("studioSkeleton")) == nullptr &&
                   (running.find(QStringLiteral("studioStartHeader")) != nullptr ||
                    running.find(QStringLiteral("studioBack")) != nullptr);
        }));
    if (running.find(QStringLiteral("studioStartHeader")) == nullptr) {
        running.click(*running.find(QStringLiteral("studioBack")));
        ASSERT_TRUE(running.waitFor([&] { return running.find(QStringLiteral("studioStartHeader")) != nullptr; }));
    }
    const auto control = [&](const QString& name) -> QWidget* {
        QWidget* found = running.find(name);
        return found != nullptr && found->isVisible() ? found : nullptr;
    };
    auto* page = dynamic_cast<NativeStudioController*>(running.window().page(QStringLiteral("studio")));
    ASSERT_NE(page, nullptr);
    StudioPageSession& session = page->session();

    // A template opens in the editor.
    ASSERT_NE(control(QStringLiteral("studioStart-templates")), nullptr);
    running.click(*control(QStringLiteral("studioStart-templates")));
    NativeStudioTile* kindTile = nullptr;
    for (auto* tile : window.findChildren<NativeStudioTile*>()) {
        if (tile->isVisible() && tile->isEnabled() && !tile->visibleRegion().isEmpty()) {
            kindTile = tile;
            break;
        }
    }
    ASSERT_NE(kindTile, nullptr);
    running.click(*kindTile);
    test::advanceAnimations(400);
    ASSERT_TRUE(running.waitFor([&] { return control(QStringLiteral("studioTime")) != nullptr; }));
    ASSERT_TRUE(session.selectedLayer().has_value());
    const std::string layerID = session.selectedLayer()->id;
    const auto soundLength = [&] { return session.mix().layers.at(*session.document().indexOf(layerID)).sound.length; };

    // The selected layer's Volume shows at this size under the inspector's first section, unscrolled, and a
    // drag across it changes the layer's level.
    {
        auto* volume = qobject_cast<NativeStudioSlider*>(control(QStringLiteral("studioLevel")));
        ASSERT_NE(volume, nullptr) << "the Volume slider shows";
        QWidget* sound = control(QStringLiteral("studioSection-Sound"));
        ASSERT_NE(sound, nullptr);
        EXPECT_TRUE(wholyShown(*sound)) << "the first section's heading";
        EXPECT_TRUE(wholyShown(*volume)) << "Volume at " << volume->mapTo(&window, QPoint(0, 0)).y() << " in a window of "
                                         << window.height();
        const double level = session.selectedLayer()->level;
        const int y = volume->height() / 2;
        QTest::mouseMove(volume, QPoint(volume->width() / 4, y));
        QTest::mousePress(volume, Qt::LeftButton, {}, QPoint(volume->width() / 4, y));
        QTest::mouseMove(volume, QPoint(volume->width() / 8, y));
        QTest::mouseRelease(volume, Qt::LeftButton, {}, QPoint(volume->width() / 8, y));
        test::runPostedEvents();
        EXPECT_LT(session.selectedLayer()->level, level) << "dragged to the left, quieter";
        // In a low window the inspector scrolls: the wheel over it brings Volume into view.
        window.resize(NativeWindowController::kWindowWidth, NativeWindowController::kMinimumHeight);
        test::runPostedEvents();
        auto* scroll = dynamic_cast<NativeContentScrollView*>(control(QStringLiteral("studioInspectorScroll")));
        ASSERT_NE(scroll, nullptr);
        EXPECT_TRUE(wholyShown(*sound));
        // What lies below shows as a fade at the inspector's foot; at the end of a scroll it is gone there.
        scroll->updateEdgeFade();
        ASSERT_TRUE(scroll->edgeFadeMask().has_value()) << "the inspector is taller than its view here";
        EXPECT_TRUE(scroll->edgeFadeMask()->tailFades);
        EXPECT_FALSE(scroll->edgeFadeMask()->headFades);
        window.grab().save(QStringLiteral("running-application-studio-inspector-low.png"));
        for (int step = 0; step < 20 && !wholyShown(*volume); ++step) {
            const QPoint at = scroll->viewport()->rect().center();
            QWheelEvent wheel(at, scroll->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(scroll->viewport(), &wheel);
            test::runPostedEvents();
        }
        EXPECT_TRUE(wholyShown(*volume)) << "scrolled into view";
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        scroll->updateEdgeFade();
        ASSERT_TRUE(scroll->edgeFadeMask().has_value());
        EXPECT_FALSE(scroll->edgeFadeMask()->tailFades) << "nothing more below";
        EXPECT_TRUE(scroll->edgeFadeMask()->headFades);
        window.resize(NativeWindowController::kWindowWidth, NativeWindowController::kWindowHeight);
        test::runPostedEvents();
    }

    // A click on the time label types an exact length.
    auto* length = qobject_cast<NativeStudioSlider*>(running.find(QStringLiteral("studioSlider-Length")));
    ASSERT_NE(length, nullptr);
    ASSERT_NE(control(QStringLiteral("studioTime")), nullptr);
    // The timeline counts frames at 24 a second unless chosen otherwise: seconds and frames are typed so.
    ASSERT_EQ(session.document().unitsRate, std::optional<double>(24));
    running.click(*control(QStringLiteral("studioTime")));
    typeInto(*length, QStringLiteral("2:12"));
    EXPECT_DOUBLE_EQ(soundLength(), 2.5) << "2 s and 12 frames";
    const double typed = soundLength();

    // The undo keys, with the focus on the canvas, a lane and an inspector slider: Ctrl+Z takes the length
    // back, Ctrl+Shift+Z brings it again.
    // The lanes are made again after every step, so each place is looked up when its turn comes.
    const auto visibleLane = [&]() -> QWidget* {
        for (auto* each : window.findChildren<NativeStudioLane*>()) {
            if (each->isVisible()) {
                return each;
            }
        }
        return nullptr;
    };
    const std::function<QWidget*()> places[] = {[&] { return control(QStringLiteral("studioCanvas")); }, visibleLane,
                                                [&] { return control(QStringLiteral("studioLevel")); }};
    for (const auto& place : places) {
        QWidget* focus = place();
        ASSERT_NE(focus, nullptr);
        const std::string name = RunningApplication::describe(*focus).toStdString();
        ASSERT_TRUE(activate());
        focus->setFocus(Qt::OtherFocusReason);
        test::runPostedEvents();
        ASSERT_EQ(QApplication::focusWidget(), focus) << name;
        chord(*focus, Qt::ControlModifier);
        EXPECT_NE(soundLength(), typed) << "Ctrl+Z with the focus on " << name;
        // The step may have remade the focused view: the key goes where the focus is now.
        chord(QApplication::focusWidget() != nullptr ? *QApplication::focusWidget() : window,
              Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(soundLength(), typed) << "Ctrl+Shift+Z with the focus on " << name;
    }

    // A short sound in the 30 s composition: its playback runs on through the composition's silence.
    running.click(*control(QStringLiteral("studioTime")));
    typeInto(*length, QStringLiteral("0.6s"));
    ASSERT_DOUBLE_EQ(soundLength(), 14.0 / 24) << "0.6 s, to whole frames";
    // Rendered and mixed again: a mix of the earlier length stays in place until the new one comes, and
    // the new one may start playing by itself as it comes.
    ASSERT_TRUE(running.waitFor([&] {
        return session.renderWork().renderTasks.empty() && !session.renderWork().remixTask &&
               session.renderWork().mixed;
    }));
    const double contentEnd = session.mix().contentEnd();
    ASSERT_LT(contentEnd, 2.0);
    EXPECT_EQ(session.playLength(), 30.0) << "the composition's length";
    auto* time = qobject_cast<QLabel*>(control(QStringLiteral("studioTime")));
    ASSERT_NE(time, nullptr);
    EXPECT_TRUE(time->text().endsWith(QStringLiteral(" / 30:00f"))) << time->text().toStdString();
    QWidget* play = control(QStringLiteral("studioPlay"));
    ASSERT_NE(play, nullptr);
    // The new length plays by itself once rendered: stopped first, it is played from the start by hand.
    if (session.transport().isPlaying()) {
        running.click(*play);
    }
    ASSERT_FALSE(session.transport().isPlaying());
    session.setCue(0);
    running.click(*play);
    ASSERT_TRUE(session.transport().isPlaying());
    EXPECT_DOUBLE_EQ(session.transport().player->duration(), 30.0);
    EXPECT_TRUE(running.waitFor([&] { return session.playheadTime() > contentEnd + 0.5; })) << "past the content";
    EXPECT_TRUE(session.transport().isPlaying()) << "the silence after the content plays";
    running.click(*play);
    ASSERT_FALSE(session.transport().isPlaying());

    // The composition made as short as its content (Composition settings, answered as the desktop's
    // prompts are): playback ends at its end, and loops there.
    const QString shortest = QString::number(std::ceil(contentEnd * 100) / 100, 'f', 2);
    bool answered = false;
    const std::size_t waiting = running.prompts().answers.size();
    running.prompts().answers.push_back([&](const NativeAlert& alert) {
        auto* field = alert.accessory ? alert.accessory->findChild<QLineEdit*>(QStringLiteral("studioCompositionDuration"))
                                      : nullptr;
        if (field == nullptr || alert.messageText != QStringLiteral("Composition settings")) {
            return alertResponse(alert.cancelIndex());
        }
        field->setText(shortest);
        answered = true;
        return alertResponse(0);
    });
    {
        std::unique_ptr<QMenu> menu = page->timelineMenuAt(0);
        ASSERT_NE(menu, nullptr);
        QAction* settings = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->text() == QStringLiteral("Composition Settings\u2026")) {
                settings = action;
            }
        }
        ASSERT_NE(settings, nullptr);
        settings->trigger();
        test::runPostedEvents();
    }
    while (running.prompts().answers.size() > waiting) {
        running.prompts().answers.pop_back(); // an answer the sheet never took holds this step's locals
    }
    ASSERT_TRUE(answered);
    const double end = session.playLength();
    ASSERT_NEAR(end, shortest.toDouble(), 1e-9);
    ASSERT_LT(end, 2.0);
    session.setCue(0);
    running.click(*play);
    ASSERT_TRUE(session.transport().isPlaying());
    EXPECT_DOUBLE_EQ(session.transport().player->duration(), end);
    double furthest = 0;
    EXPECT_TRUE(running.waitFor([&] {
        furthest = std::max(furthest, session.playheadTime());
        return !session.transport().isPlaying();
    })) << "playback ends";
    EXPECT_LE(furthest, end + 0.05);
    EXPECT_NEAR(session.document().cue, end, 0.05) << "the playhead rests at the end";
    // Looping: the playhead comes round to the start and never runs past the end.
    QWidget* canvas = control(QStringLiteral("studioCanvas"));
    ASSERT_NE(canvas, nullptr);
    ASSERT_TRUE(activate());
    canvas->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(canvas, Qt::Key_L);
    ASSERT_TRUE(session.transport().looping);
    running.click(*play);
    bool late = false;
    bool cameRound = false;
    furthest = 0;
    EXPECT_TRUE(running.waitFor([&] {
        const double t = session.playheadTime();
        late = late || t > end / 2;
        cameRound = cameRound || (late && t < end / 2);
        furthest = std::max(furthest, t);
        return cameRound;
    })) << "the loop starts again";
    EXPECT_TRUE(session.transport().isPlaying());
    EXPECT_LE(furthest, end + 0.05);
    running.click(*play);
    QTest::keyClick(canvas, Qt::Key_L);
    EXPECT_FALSE(session.transport().looping);
    EXPECT_FALSE(session.transport().isPlaying());

    // An instrument added now starts at the cue, inside the sound; its note editor passes the undo keys on.
    session.setCue(end);
    if (NativeStudioPill* sources = page->editor().pill(StudioToolbarPill::sources);
        sources != nullptr && running.mainWindow().findChild<NativeStudioTile*>(QStringLiteral("studioInstrument-piano")) != nullptr &&
        !running.mainWindow().findChild<NativeStudioTile*>(QStringLiteral("studioInstrument-piano"))->isVisible()) {
        running.click(*sources);
    }
    auto* piano = running.mainWindow().findChild<NativeStudioTile*>(QStringLiteral("studioInstrument-piano"));
    ASSERT_TRUE(piano != nullptr && piano->isVisible());
    running.click(*piano);
    ASSERT_TRUE(session.selectedLayer() && session.selectedLayer()->sound.isInstrument());
    EXPECT_LE(session.selectedLayer()->offset, end + 0.01);
    NativeStudioNotePanel* panel = page->notePanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(running.waitFor([&] { return panel->isVisible() && panel->editor().height() > 60; }));
    NativeStudioSegmented& tool = panel->toolSwitch();
    running.click(tool, QPoint(tool.width() * 3 / 4, tool.height() / 2));
    ASSERT_TRUE(panel->editor().model().drawsNotes);
    NativeStudioNoteEditor& editor = panel->editor();
    const double x = std::max(editor.model().timeToX(editor.model().layerOffset + 0.03), StudioNoteEditorModel::kNoteAreaX + 1);
    QTest::mouseClick(&editor, Qt::LeftButton, Qt::AltModifier, QPoint(static_cast<int>(x), editor.height() / 2));
    const auto notes = [&] { return session.selectedLayer()->sound.notes().size(); };
    ASSERT_EQ(notes(), 1u);
    ASSERT_TRUE(activate());
    editor.setFocus(Qt::OtherFocusReason);
    test::runPostedEvents();
    ASSERT_EQ(QApplication::focusWidget(), &editor);
    chord(editor, Qt::ControlModifier);
    EXPECT_EQ(notes(), 0u) << "Ctrl+Z in the note editor";
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), &editor);
    chord(editor, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(notes(), 1u) << "Ctrl+Shift+Z in the note editor";
    running.click(panel->closePill());
    NativeCommandMenu::dismissCurrent(false);

    videoSoundSteps(running, *page);

    // Back to the library as the window was.
    running.click(*control(QStringLiteral("studioBack")));
    running.settle();
    window.resize(before);
    running.window().showScreen(QStringLiteral("explorer"));
    running.settle();
}

} // namespace zav::app_test
