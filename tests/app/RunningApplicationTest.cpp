#include "PrivateSoundServer.h"
#include "QtTestSupport.h"
#include "RunningApplication.h"
#include "ScopedUmask.h"
#include "ScopedVariable.h"
#include "TestAudioSink.h"
#include "pages/settings/NativeSettingsController.h"
#include "pages/studio/StudioEditorWidgets.h"
#include "pages/studio/StudioTimelineWidgets.h"
#include "platform/AudioDevice.h"
#include "platform/ChildProcess.h"
#include "studio/views/timeline/NativeStudioLane.h"

#include "RunningDamagedSoundSteps.h"
#include "RunningOutputAndMenuSteps.h"
#include "RunningOutputChangeSteps.h"
#include "RunningRowIconSteps.h"
#include "RunningStudioAISteps.h"
#include "RunningStudioEditingSteps.h"
#include "TemporaryFolder.h"
#include "TestClips.h"
#include "TestSounds.h"
#include "ai/NativeStudioAIPanel.h"
#include "ai/views/NativeAILauncher.h"
#include "ai/views/NativeAIPanelContent.h"
#include "ai/views/NativeAIPanelHost.h"
#include "ai/views/NativeAISmallViews.h"
#include "ai/views/NativeConnectAISheet.h"
#include "composition/engine/NativeStudioRecorder.h"
#include "composition/model/StudioInstrumentInfo.h"
#include "composition/model/StudioKind.h"
#include "controls/buttons/NativeButton.h"
#include "controls/buttons/NativeCheck.h"
#include "controls/buttons/NativeInfoButton.h"
#include "controls/buttons/NativeMenuButton.h"
#include "controls/buttons/NativePopup.h"
#include "controls/buttons/NativeSlidingSegments.h"
#include "controls/buttons/NativeSourceButton.h"
#include "controls/buttons/NativeSwitch.h"
#include "controls/dialogs/NativeAlert.h"
#include "controls/dialogs/NativeInlineDialog.h"
#include "controls/dialogs/NativeSoundPicker.h"
#include "controls/layout/NativeBoardScrollViews.h"
#include "controls/layout/NativeStackView.h"
#include "controls/menus/NativeChoiceMenu.h"
#include "controls/menus/NativeChoiceRow.h"
#include "controls/menus/NativeCommandMenu.h"
#include "controls/menus/NativeMenuScrollArrows.h"
#include "controls/popups/NativeDropdownSurface.h"
#include "controls/tables/NativeTableView.h"
#include "controls/text/NativeLabel.h"
#include "controls/text/NativeSearchField.h"
#include "controls/waveform/NativeWaveformView.h"
#include "delivery/views/NativeEditorDragArea.h"
#include "delivery/views/NativeEditorHandoff.h"
#include "delivery/views/SoundDragData.h"
#include "design/SystemAccessibility.h"
#include "maintenance/views/NativeDiscoveryController.h"
#include "maintenance/views/NativeDuplicatesController.h"
#include "model/NativeLibraryModel.h"
#include "model/ProjectServices.h"
#include "pages/activity/NativeActivityButton.h"
#include "pages/activity/NativeActivityRows.h"
#include "pages/activity/NativeToastCard.h"
#include "pages/activity/NativeWorkspaceToast.h"
#include "pages/explorer/ExplorerColumns.h"
#include "pages/explorer/NativeExplorerCells.h"
#include "pages/explorer/NativeExplorerController.h"
#include "pages/host/WorkspacePages.h"
#include "pages/organize/NativeOrganizeController.h"
#include "pages/organize/NativeOrganizeScrollIndicator.h"
#include "pages/organize/NativePoolColumn.h"
#include "pages/organize/NativePoolSoundCell.h"
#include "pages/organize/NativePoolTableCoordinator.h"
#include "pages/organize/NativePoolViewSwitch.h"
#include "pages/projects/NativeProjectsController.h"
#include "pages/repos/NativeReposController.h"
#include "pages/repos/NativeReposTable.h"
#include "pages/settings/NativeSetupPermissionRow.h"
#include "pages/studio/NativeStudioController.h"
#include "pages/studio/NativeStudioSourcesColumn.h"
#include "projects/views/ProjectPackageDialogs.h"
#include "shell/BackgroundMode.h"
#include "shell/MaintenanceWindows.h"
#include "shell/NativeMainMenu.h"
#include "shell/StudioAIPanelAdapter.h"
#include "shell/WorkspaceLife.h"
#include "storage/app/NativeActivityCenter.h"
#include "studio/session/StudioOutputRules.h"
#include "studio/session/StudioPageSession.h"
#include "studio/session/StudioSessionOutput.h"
#include "studio/views/NativeStudioFlow.h"
#include "studio/views/NativeStudioKeyControl.h"
#include "studio/views/NativeStudioPill.h"
#include "studio/views/NativeStudioSegmented.h"
#include "studio/views/NativeStudioSoundRow.h"
#include "studio/views/NativeStudioTile.h"
#include "studio/views/StudioDrag.h"
#include "studio/views/StudioTileDrawing.h"
#include "studio/views/pianoroll/NativeStudioNoteEditor.h"
#include "studio/views/pianoroll/NativeStudioNotePanel.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLineEdit>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QTimer>
#include <QUrl>
#include <QScreen>
#include <QScrollBar>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QStringList>
#include <QPointer>
#include <QTest>
#include <QMenu>
#include <QMimeData>
#include <QItemSelectionModel>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTableView>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>

// A newcomer's first minutes in the running program, step by step. The tests share one running copy
// and build on each other, in the order they are written.
namespace zav::app_test {
namespace {

// Whether the real quick search panel shows anywhere.
bool quickSearchShows() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QStringLiteral("quickSearchPanel") && window->isVisible()) {
            return true;
        }
    }
    return false;
}

// The quick search shortcut pressed as a person presses it: in the window (what arrives without a global
// grab), and as the desktop's global grab reports it.
void pressQuickSearchShortcut(RunningApplication& running) {
    running.mainWindow().activateWindow();
    QTest::keyClick(&running.mainWindow(), Qt::Key_Space, Qt::AltModifier);
    GlobalShortcut& shortcut = running.delegate().life()->background.quickSearch().registration();
    ASSERT_TRUE(shortcut.onPressed);
    shortcut.onPressed();
    QTest::qWait(50);
}

// The level of the loudest 50 ms of a recording: a short sound anywhere in it counts.
double loudestLevel(const std::vector<float>& samples) {
    constexpr std::size_t kStretch = 2'400;
    double loudest = 0;
    for (std::size_t start = 0; start + kStretch <= samples.size(); start += kStretch / 2) {
        double sum = 0;
        for (std::size_t index = start; index < start + kStretch; ++index) {
            sum += double(samples[index]) * samples[index];
        }
        loudest = std::max(loudest, std::sqrt(sum / double(kStretch)));
    }
    return loudest;
}

class NewcomerSession : public ::testing::Test {
protected:
    static void SetUpTestSuite() { session_ = std::make_unique<RunningApplication>(); }
    static void TearDownTestSuite() { session_.reset(); }

    static RunningApplication& app() { return *session_; }

    // The session plays what it makes and hears it: Studio's playback, the AI's `play` and the previews
    // need an output. Without a sound server (plain ctest) every step skips and says why; under
    // scripts/test, which promises one, a missing server fails every step (TestAudioSink.h).
    void SetUp() override {
        if (!test_audio::testSink()) {
            GTEST_SKIP() << test_audio::kNoSinkReason;
        }
    }

    // Every step's main-thread turns are printed; a freeze fails the step that froze.
    void TearDown() override {
        if (!session_) {
            return;
        }
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        for (const MainThreadTurnWatch::Turn& freeze : app().reportTurns(test->name())) {
            ADD_FAILURE() << RunningApplication::describeFreeze(freeze);
        }
    }

private:
    static inline std::unique_ptr<RunningApplication> session_;
};

// First-run setup, in three steps (the middle one listens, and skips without a sound server): the welcome
// page leads to the practice search, Return there plays the practice sound, and the shortcut and library
// pages end setup with the library listed.
TEST_F(NewcomerSession, firstRunSetupWelcomesAndLeadsToThePracticeSearch) {
    RunningApplication& running = app();
    // Before any folder is chosen the library menu offers to choose one, not to change it.
    auto menu = running.delegate().life()->library.makeLibraryMenu();
    ASSERT_FALSE(menu->actions().isEmpty());
    EXPECT_EQ(menu->actions().constFirst()->text(), QStringLiteral("Choose source folder…"));

    // Welcome: the whole title shows, centred in the window; the footer waits.
    QWidget* start = running.find(QStringLiteral("setupGetStarted"));
    ASSERT_NE(start, nullptr) << "a fresh start shows first-run setup";
    EXPECT_EQ(running.find(QStringLiteral("setupPrimary")), nullptr);
    running.mainWindow().grab().save(QStringLiteral("running-application-welcome.png"));
    QLabel* title = nullptr;
    for (QLabel* label : running.find(QStringLiteral("firstRunSetup"))->findChildren<QLabel*>()) {
        if (label->isVisible() && label->text() == QStringLiteral("Find the sound. Stay in the edit.")) {
            title = label;
        }
    }
    ASSERT_NE(title, nullptr);
    EXPECT_GE(title->height(), title->heightForWidth(title->width()));
    const QRect drawn(title->mapTo(&running.mainWindow(), QPoint(0, 0)), title->size());
    EXPECT_NEAR(drawn.center().x(), running.mainWindow().rect().center().x(), 2);
    running.click(*start);

    // Practice: the search lists the practice sounds; Back returns to the welcome page and Continue here.
    ASSERT_TRUE(running.waitFor([&] { return running.find(QStringLiteral("setupPracticeContainer")) != nullptr; }));
    QWidget* back = running.find(QStringLiteral("setupBack"));
    ASSERT_NE(back, nullptr);
    running.click(*back);
    ASSERT_TRUE(running.waitFor([&] { return running.find(QStringLiteral("setupGetStarted")) != nullptr; }));
    running.click(*running.find(QStringLiteral("setupGetStarted")));
    ASSERT_TRUE(running.waitFor([&] { return running.find(QStringLiteral("setupPracticeContainer")) != nullptr; }));
    auto* practiceTable = running.find(QStringLiteral("setupPracticeContainer"))->findChild<QTableView*>();
    ASSERT_NE(practiceTable, nullptr);
    EXPECT_GT(practiceTable->model()->rowCount(), 0) << "the practice sounds are listed";
    // The quick search shortcut is the setup's while it shows: no quick search panel opens over it.
    pressQuickSearchShortcut(running);
    EXPECT_FALSE(quickSearchShows()) << "the quick search opened over the practice page";
    // The welcome page (whose Get started answers Return) has left before the next step presses Return in
    // the practice search, as it has before a person can type.
    test::advanceAnimations(400);
    ASSERT_TRUE(running.waitFor([&] { return running.find(QStringLiteral("setupGetStarted")) == nullptr; }));
}

// Return in the practice search plays the selected sound on the sound server the library uses.
TEST_F(NewcomerSession, thePracticeSearchPlaysTheSelectedSoundOnReturn) {
    RunningApplication& running = app();
    ASSERT_NE(running.find(QStringLiteral("setupPracticeContainer")), nullptr) << "setup shows the practice page";
    const auto sink = test_audio::testSink();
    if (!sink) {
        ASSERT_FALSE(test_audio::soundServerRequired())
            << "this run promised a sound server, and the test sink is missing";
        GTEST_SKIP() << test_audio::kNoSinkReason;
    }
    auto* practiceField = running.find(QStringLiteral("practiceSearch"));
    ASSERT_NE(practiceField, nullptr);
    QLineEdit* typed = practiceField->findChild<QLineEdit*>();
    QWidget* keys = typed ? static_cast<QWidget*>(typed) : practiceField;
    test_audio::MonitorRecording recording(*sink);
    // The practice sound is short: the recorder must be connected before it plays.
    ASSERT_TRUE(recording.readSamples(2'400)) << "the test sink's monitor could not be recorded";
    keys->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(keys, Qt::Key_Return);
    // The sound server may take a while to open the stream: the sink is listened to until the sound is
    // heard (the null sink's monitor is exact zeros until something plays).
    constexpr double kHeard = 0.01;
    const auto until = std::chrono::steady_clock::now() + RunningApplication::kEventDeadline;
    while (loudestLevel(recording.samples()) <= kHeard && std::chrono::steady_clock::now() < until) {
        ASSERT_TRUE(recording.readSamples(24'000));
    }
    EXPECT_GT(loudestLevel(recording.samples()), kHeard) << "the practice sound was not heard";
    EXPECT_TRUE(running.find(QStringLiteral("practiceStatus")) == nullptr) << "the practice says it could not play";
}

TEST_F(NewcomerSession, firstRunSetupChangesTheShortcutChoosesTheFolderAndShowsTheLibrary) {
    RunningApplication& running = app();
    NativeLibraryModel& model = running.window().model();
    const auto stored = [&](const char* key) { return model.state().value(key, nlohmann::json()); };
    ASSERT_NE(running.find(QStringLiteral("setupPrimary")), nullptr) << "setup shows the practice page";
    running.click(*running.find(QStringLiteral("setupPrimary")));

    // Shortcut: the picker changes and restores the shortcut; pressing it is recognised.
    ASSERT_TRUE(running.waitFor([&] { return running.find(QStringLiteral("setupShortcutKeyboard")) != nullptr; }));
    EXPECT_EQ(running.find(QStringLiteral("setupShortcutPicker")), nullptr);
    running.click(*running.find(QStringLiteral("setupChangeShortcut")));
    ASSERT_TRUE(running.waitFor([&] { return running.find(QStringLiteral("setupShortcutPicker")) != nullptr; }));
    const auto presets = running.find(QStringLiteral("setupShortcutPicker"))->findChildren<NativeButton*>();
    ASSERT_EQ(presets.size(), 2);
    running.click(*presets[1]);
    EXPECT_EQ(stored("native:quick-search-shortcut"), "49:6144");
    auto* feedback = static_cast<QLabel*>(running.find(QStringLiteral("setupShortcutFeedback")));
    ASSERT_NE(feedback, nullptr);
    EXPECT_EQ(feedback->text(), QStringLiteral("Waiting for Ctrl+Alt+Space…"));
    running.click(*presets[0]);
    EXPECT_EQ(stored("native:quick-search-shortcut"), "49:2048");
    running.mainWindow().activateWindow();
    QTest::keyClick(&running.mainWindow(), Qt::Key_Space, Qt::AltModifier);
    EXPECT_EQ(feedback->text(), QStringLiteral("Quick search opened"));
    // Through the global grab too the press is the setup's: the practice panel, not the quick search.
    pressQuickSearchShortcut(running);
    EXPECT_FALSE(quickSearchShows()) << "the quick search opened over the shortcut page";
    QWidget* panel = nullptr;
    ASSERT_TRUE(running.waitFor([&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->objectName() == QStringLiteral("practicePanel") && window->isVisible()) {
                panel = window;
            }
        }
        return panel != nullptr;
    })) << "the practice panel opens";
    test::advanceAnimations(400); // the page's reveal ends
    running.mainWindow().grab().save(QStringLiteral("running-application-shortcut.png"));
    auto* closePanel = panel->findChild<QWidget*>(QStringLiteral("practicePanelClose"));
    ASSERT_NE(closePanel, nullptr);
    running.click(*closePanel);
    ASSERT_TRUE(running.waitFor([&] { return !panel || !panel->isVisible(); }));

    // Skip practice leads to the library page; Back shows the shortcut page again.
    running.click(*running.find(QStringLiteral("setupSkip")));
    ASSERT_TRUE(running.waitFor([&] { return running.find(QStringLiteral("setupChooseFolder")) != nullptr; }));
    running.click(*running.find(QStringLiteral("setupBack")));
    ASSERT_TRUE(running.waitFor([&] { return running.find(QStringLiteral("setupShortcutKeyboard")) != nullptr; }));
    running.click(*running.find(QStringLiteral("setupPrimary")));
    ASSERT_TRUE(running.waitFor([&] { return running.find(QStringLiteral("setupChooseFolder")) != nullptr; }));

    // Library: the folder panel, the explanation and the background switch.
    auto* status = static_cast<QLabel*>(running.find(QStringLiteral("setupLibraryStatus")));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text(), QStringLiteral("Choose your existing sound folder, or add sounds later."));
    running.prompts().folder = std::nullopt;
    running.click(*running.find(QStringLiteral("setupChooseFolder")));
    EXPECT_EQ(running.prompts().folderPanels, 1);
    EXPECT_EQ(status->text(), QStringLiteral("Choose your existing sound folder, or add sounds later."));
    running.prompts().folder = running.soundFolder();
    running.click(*running.find(QStringLiteral("setupChooseFolder")));
    EXPECT_EQ(running.prompts().folderPanels, 2);
    EXPECT_EQ(status->text(), QStringLiteral("Your sound folder is ready."));
    auto* card = running.find(QStringLiteral("setupBackgroundCard"));
    ASSERT_NE(card, nullptr);
    auto* why = card->findChild<NativeSetupWhyButton*>();
    ASSERT_NE(why, nullptr);
    running.click(*why);
    EXPECT_TRUE(why->isOpen());
    auto* keepReady = static_cast<NativeSwitch*>(running.find(QStringLiteral("setupBackgroundChoice")));
    ASSERT_NE(keepReady, nullptr);
    EXPECT_TRUE(keepReady->isOn()) << "a newcomer finds the switch on";
    running.click(*keepReady);
    EXPECT_FALSE(keepReady->isOn());
    test::advanceAnimations(400); // the page's reveal ends
    running.mainWindow().grab().save(QStringLiteral("running-application-setup-library.png"));

    auto* open = static_cast<NativeButton*>(running.find(QStringLiteral("setupPrimary")));
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->title(), QStringLiteral("Open my library"));
    running.click(*open);
    EXPECT_EQ(running.find(QStringLiteral("firstRunSetup")), nullptr);
    EXPECT_TRUE(stored("native:setup-version").is_number_integer());
    EXPECT_EQ(stored("native:setup-version"), 2);
    EXPECT_EQ(stored("native:background-prompt-seen"), true);
    EXPECT_EQ(stored("native:keep-running"), false);
    EXPECT_EQ(stored("native:background-consent"), 1);
    EXPECT_TRUE(running.prompts().failures.empty());
    ASSERT_TRUE(running.waitFor([&] { return running.listedSounds() == int(running.soundNames().size()); }))
        << running.listedSounds() << " sounds listed";
    // What the newcomer sees now, for a person to look at (in the test's working folder).
    running.mainWindow().grab().save(QStringLiteral("running-application-library.png"));
    // The choice is kept as the store's bookmark.
    const auto root = running.window().model().library().sourceRootURL();
    ASSERT_TRUE(root);
    EXPECT_EQ(std::filesystem::canonical(*root), std::filesystem::canonical(running.soundFolder()));
}

// Right after setup the page is free: the notice that asked for a folder went when the folder was
// chosen, a click where Options is drawn reaches Options (nothing lies over it), and with no screen reader
// running every notice leaves by itself.
TEST_F(NewcomerSession, noticesGetOutOfTheWayOnceSetupIsDone) {
    RunningApplication& running = app();
    SystemAccessibility::shared().setScreenReaderRunning(false);
    auto* toasts = dynamic_cast<NativeWorkspaceToast*>(&running.window().toasts());
    ASSERT_NE(toasts, nullptr);
    for (const auto& card : toasts->cards()) {
        ASSERT_TRUE(card);
        EXPECT_NE(card->notice().message, LibraryLoading::kNoFolderStatus) << "the folder is chosen";
    }
    NativeButton* options = nullptr;
    QWidget* explorer = running.find(QStringLiteral("explorerPage"));
    ASSERT_NE(explorer, nullptr);
    for (NativeButton* button : explorer->findChildren<NativeButton*>()) {
        if (button->isVisible() && button->title() == QStringLiteral("Options")) {
            options = button;
        }
    }
    ASSERT_NE(options, nullptr);
    // The options open in a dialog anchored at the button, which waits for an answer: it is looked at,
    // then cancelled.
    bool opened = false;
    QStringList texts;
    QTimer watch;
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        NativeInlineDialog* dialog = NativeInlineDialog::current();
        if (!dialog || !dialog->isRunning()) {
            return;
        }
        opened = dialog->anchor() == options;
        if (QWidget* surface = dialog->dropdown()) {
            for (QLabel* label : surface->findChildren<QLabel*>()) {
                texts << label->text();
            }
        }
        dialog->finish(dialog->cancelIndex());
    });
    watch.start();
    running.clickThroughWindow(*options);
    EXPECT_TRUE(running.waitFor([&] { return opened; })) << "the click did not reach Options";
    watch.stop();
    EXPECT_TRUE(texts.contains(QStringLiteral("Search options"))) << texts.join(u'|').toStdString();
    // Nothing is left over the page once the notices had their time (8 s at most each, three at most).
    EXPECT_TRUE(running.waitFor([&] { return toasts->cards().empty(); }))
        << toasts->cards().size() << " notices stay";
    EXPECT_TRUE(running.waitFor([&] { return !toasts->isVisible(); }));
}

TEST_F(NewcomerSession, theSourceMenuChangesTheFolderAndTurnsDownWhatCannotBeALibrary) {
    RunningApplication& running = app();
    QWidget* source = running.find(QStringLiteral("sidebarSourceFolder"));
    ASSERT_NE(source, nullptr);
    const auto before = running.window().model().library().sourceRootURL();
    ASSERT_TRUE(before);

    const std::filesystem::path file = running.home() / "notes.txt";
    std::ofstream(file) << "not sounds";
    struct Choice {
        std::filesystem::path folder;
        const char* sentence; // the start of the failure shown; none: a question is asked
    };
    const Choice choices[] = {
        {file, "is a file, not a folder"},
        {running.home() / "Unplugged Drive", "is no longer there"},
        {running.home(), nullptr},
    };
    for (const Choice& choice : choices) {
        SCOPED_TRACE(choice.folder.string());
        running.click(*source);
        ASSERT_TRUE(running.waitFor([&] { return !running.openMenuTitles().empty(); }));
        EXPECT_EQ(running.openMenuTitles().front(), QStringLiteral("Change source folder…"));
        running.prompts().folder = choice.folder;
        running.prompts().failures.clear();
        running.prompts().alerts.clear();
        ASSERT_TRUE(running.clickMenuItem(QStringLiteral("Change source folder…")));
        if (choice.sentence) {
            ASSERT_EQ(running.prompts().failures.size(), 1u);
            EXPECT_NE(running.prompts().failures.front().find(choice.sentence), std::string::npos)
                << running.prompts().failures.front();
        } else {
            // The whole home folder is asked about; the scripted answer cancels.
            ASSERT_EQ(running.prompts().alerts.size(), 1u);
            EXPECT_EQ(running.prompts().alerts.front().messageText,
                      QStringLiteral("Use your whole home folder as the source folder?"));
        }
        EXPECT_EQ(running.window().model().library().sourceRootURL(), before);
    }
    EXPECT_EQ(running.listedSounds(), int(running.soundNames().size()));
}

} // namespace
} // namespace zav::app_test

namespace zav::app_test {
namespace {

TEST_F(NewcomerSession, theDockFollowsTheSoundAndPlaysAgainAfterTheEnd) {
    const auto sink = test_audio::testSink();
    if (!sink) {
        ASSERT_FALSE(test_audio::soundServerRequired())
            << "this run promised a sound server, and the test sink is missing";
        GTEST_SKIP() << test_audio::kNoSinkReason;
    }
    RunningApplication& running = app();
    QTableView* list = running.soundList();
    ASSERT_NE(list, nullptr);
    // A click on a row selects its sound and plays it.
    const QRect row = list->visualRect(list->model()->index(1, 1));
    running.click(*list->viewport(), row.center());
    QWidget* time = nullptr;
    ASSERT_TRUE(running.waitFor([&] { return (time = running.find(QStringLiteral("playerTime"))) != nullptr; }))
        << "the dock shows";
    auto* timeLabel = qobject_cast<QLabel*>(time);
    ASSERT_NE(timeLabel, nullptr);
    NativeLibraryModel& model = running.window().model();
    ASSERT_TRUE(running.waitFor([&] { return model.isPlaying(); }));
    const QString early = timeLabel->text();
    EXPECT_TRUE(running.waitFor([&] { return timeLabel->text() != early && model.playbackPosition() > 0.2; }))
        << early.toStdString() << " stayed";
    // The end gives the Play state back.
    QWidget* play = running.find(QStringLiteral("playerPlay"));
    ASSERT_NE(play, nullptr);
    ASSERT_TRUE(running.waitFor([&] { return !model.isPlaying(); }));
    EXPECT_TRUE(running.waitFor(
        [&] { return play->property("playerSymbol").toString() == QStringLiteral("play.fill"); }));
    // Play after the end plays from the start, and is heard.
    test_audio::MonitorRecording recording(*sink);
    ASSERT_TRUE(recording.readSamples(2'400)) << "the test sink's monitor could not be recorded";
    running.click(*play);
    ASSERT_TRUE(running.waitFor([&] { return model.isPlaying(); }));
    EXPECT_LT(model.playbackPosition(), 1.0);
    const auto until = std::chrono::steady_clock::now() + RunningApplication::kEventDeadline;
    while (loudestLevel(recording.samples()) <= 0.01 && std::chrono::steady_clock::now() < until) {
        ASSERT_TRUE(recording.readSamples(24'000));
    }
    EXPECT_GT(loudestLevel(recording.samples()), 0.01) << "the sound played again is heard";
}

// A sound server that stops answering holds up no click: the previews reach it off the main thread, the
// list follows the clicks while the server still holds them, and the last sound plays once it answers.
TEST_F(NewcomerSession, aSoundServerThatStopsAnsweringLeavesTheWindowAnswering) {
    if (!test_audio::testSink()) {
        GTEST_SKIP() << test_audio::kNoSinkReason;
    }
    RunningApplication& running = app();
    QTableView* list = running.soundList();
    ASSERT_NE(list, nullptr);
    ASSERT_GE(list->model()->rowCount(), 4);
    NativeLibraryModel& model = running.window().model();
    StallableAudioDevice& server = running.soundServer();
    server.stall();
    running.click(*list->viewport(), list->visualRect(list->model()->index(2, 1)).center());
    ASSERT_TRUE(running.waitFor([&] { return server.waiting() > 0; })) << "the preview asked the server";
    running.click(*list->viewport(), list->visualRect(list->model()->index(3, 1)).center());
    EXPECT_TRUE(running.waitFor([&] { return list->currentIndex().row() == 3; }));
    EXPECT_GT(server.waiting(), 0) << "the clicks were answered while the server still held its calls";
    EXPECT_FALSE(server.askedOnMainThread());
    server.release();
    EXPECT_TRUE(running.waitFor([&] { return model.isPlaying() && model.playbackPosition() > 0.1; }))
        << "the last sound plays once the server answers; status: " << model.status();
    model.stopPlayback();
}


} // namespace
} // namespace zav::app_test

namespace zav::app_test {
namespace {

} // namespace
} // namespace zav::app_test

namespace zav::app_test {
namespace {

TEST_F(NewcomerSession, theHeaderNamesTheSettingsPageAndTheMenuShowsItsAmpersand) {
    RunningApplication& running = app();
    running.delegate().showSettings();
    QWidget* title = running.find(QStringLiteral("workspaceTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(qobject_cast<QLabel*>(title)->text(), QStringLiteral("Settings"));
    bool found = false;
    for (QAction* action : running.delegate().mainMenu()->menuBar()->findChildren<QAction*>()) {
        if (action->text().contains(QStringLiteral("Centralize"))) {
            found = true;
            EXPECT_EQ(menuItemTitle(*action), QStringLiteral("Discover & Centralize Sounds…"));
        }
    }
    EXPECT_TRUE(found);
    running.window().showScreen(QStringLiteral("explorer"));
}

// The window's own menu bar, as drawn in the window, can be read in both appearances: every title keeps
// 4.5:1 against the bar behind it.
TEST_F(NewcomerSession, theMenuBarCanBeReadInTheLightAndTheDarkAppearance) {
    RunningApplication& running = app();
    QMenuBar* bar = running.mainWindow().findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->isVisible());
    NativeLibraryModel& model = running.window().model();
    const nlohmann::json* stored = model.stateValue("native:theme-mode");
    const std::string before = stored && stored->is_string() ? stored->get<std::string>() : std::string("system");
    for (const char* mode : {"light", "dark"}) {
        SCOPED_TRACE(mode);
        model.setStateValue("native:theme-mode", mode);
        running.window().refreshWorkspace();
        test::runPostedEvents();
        test::advanceAnimations(600);
        const QImage drawn = running.mainWindow().grab().toImage().convertToFormat(QImage::Format_RGB32);
        drawn.save(QStringLiteral("running-application-menu-bar-%1.png").arg(QString::fromLatin1(mode)));
        for (QAction* title : bar->actions()) {
            const QRect area(bar->mapTo(&running.mainWindow(), bar->actionGeometry(title).topLeft()),
                             bar->actionGeometry(title).size());
            ASSERT_FALSE(area.isEmpty()) << title->text().toStdString();
            EXPECT_GE(test::textContrast(drawn, area), 4.5) << title->text().toStdString();
        }
    }
    model.setStateValue("native:theme-mode", before);
    running.window().refreshWorkspace();
    test::runPostedEvents();
}

// File ▸ Discover & Centralize Sounds… opens the gathering window.
TEST_F(NewcomerSession, discoverAndCentralizeFromTheFileMenuOpensTheGatheringWindow) {
    RunningApplication& running = app();
    running.delegate().validateMenu();
    QAction* discover = running.delegate().mainMenu()->action(QStringLiteral("Discover && Centralize Sounds…"));
    ASSERT_NE(discover, nullptr);
    EXPECT_TRUE(discover->isEnabled());
    discover->trigger();
    MaintenanceWindows* windows = running.delegate().life()->maintenance.get();
    ASSERT_NE(windows, nullptr);
    EXPECT_TRUE(running.waitFor([&] { return windows->discovery() && windows->discovery()->window().isVisible(); }))
        << "no gathering window";
    running.settle();
}

// A pool named with "&" is listed as written in the sound's menu and announced so.
TEST_F(NewcomerSession, theMoveToPoolMenuListsAPoolWithAnAmpersandAsWritten) {
    RunningApplication& running = app();
    running.settle();
    NativeLibraryModel& model = running.window().model();
    const auto pool = model.createCustomPool("Nature & Weather");
    ASSERT_TRUE(pool);
    QTableView* list = running.soundList();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(running.waitFor([&] { return running.listedSounds() > 0; }));
    const QPoint row = list->visualRect(list->model()->index(0, 0)).center();
    running.click(*list->viewport(), row);
    ASSERT_EQ(model.selectedIDs().size(), 1u);
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, row, list->viewport()->mapToGlobal(row));
    QApplication::sendEvent(list->viewport(), &rightClick);
    ASSERT_TRUE(running.waitFor([&] { return !running.openMenuTitles().empty(); }));
    // The pointer rests on "Move to pool" until its submenu shows, then clicks the pool's row, as the
    // window system delivers it.
    NativeCommandMenu* menu = NativeCommandMenu::current();
    ASSERT_NE(menu, nullptr);
    QWidget* parentRow = nullptr;
    for (const auto& entry : menu->level(0).rows) {
        if (entry && entry->title() == QStringLiteral("Move to pool")) {
            parentRow = entry.data();
        }
    }
    ASSERT_NE(parentRow, nullptr);
    QWidget& top = *parentRow->window();
    QTest::mouseMove(top.windowHandle(), parentRow->mapTo(&top, parentRow->rect().center()));
    ASSERT_TRUE(running.waitFor([&] {
        const auto titles = running.openMenuTitles();
        return std::find(titles.begin(), titles.end(), QStringLiteral("Nature & Weather")) != titles.end();
    })) << running.openMenuTitles().size();
    QWidget* poolRow = nullptr;
    for (const auto& entry : menu->level(menu->levelCount() - 1).rows) {
        if (entry && entry->title() == QStringLiteral("Nature & Weather")) {
            poolRow = entry.data();
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(entry.data());
            ASSERT_NE(face, nullptr);
            EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("Nature & Weather"));
        }
    }
    ASSERT_NE(poolRow, nullptr);
    const std::string chosen = *model.selectedIDs().begin();
    // The library's many pools make the submenu scroll; the pointer moves onto it and the wheel turns
    // until the row shows, as a person would.
    const QWidget* panel = menu->level(menu->levelCount() - 1).panel.data();
    ASSERT_NE(panel, nullptr);
    const QPoint onPanel = panel->mapTo(&top, panel->rect().center());
    QTest::mouseMove(top.windowHandle(), onPanel);
    for (int turn = 0; turn < 40 && !poolRow->visibleRegion().contains(poolRow->rect().center()); ++turn) {
        ASSERT_TRUE(running.turnWheel(top, onPanel, -120));
        running.waitFor([&] { return poolRow->visibleRegion().contains(poolRow->rect().center()); },
                        std::chrono::milliseconds(250));
    }
    ASSERT_TRUE(poolRow->visibleRegion().contains(poolRow->rect().center()));
    ASSERT_EQ(NativeCommandMenu::current(), menu) << "the wheel keeps the menu open";
    const QPoint target = poolRow->mapTo(&top, poolRow->rect().center());
    ASSERT_EQ(top.childAt(target), poolRow) << "the row itself takes the click";
    running.clickThroughWindow(*poolRow);
    ASSERT_TRUE(running.waitFor([&] {
        const LibrarySnapshot::Item* item = model.byID().find(chosen);
        return item != nullptr && model.poolID(*item) == *pool;
    })) << "the sound's pool is " << [&] {
        const LibrarySnapshot::Item* item = model.byID().find(chosen);
        return item != nullptr ? model.poolID(*item) : std::string("(gone)");
    }();
    running.settle();

    // In a 1600×1000 window the row has room, so the sound's pool chip shows the name whole.
    QWidget& shown = running.mainWindow();
    const QSize before = shown.size();
    shown.resize(1600, 1000);
    auto* page = dynamic_cast<NativeExplorerController*>(running.window().page(QStringLiteral("explorer")));
    ASSERT_NE(page, nullptr);
    NativeExplorerPillCell* chip = nullptr;
    ASSERT_TRUE(running.waitFor([&] {
        page->placeCells();
        for (int index = 0; index < list->model()->rowCount() && chip == nullptr; ++index) {
            auto* cell = dynamic_cast<NativeExplorerPillCell*>(page->cellAt(index, kPoolColumn));
            if (cell != nullptr && cell->isVisible() && cell->label().text() == QStringLiteral("Nature & Weather")) {
                chip = cell;
            }
        }
        return chip != nullptr;
    }));
    shown.grab().save(QStringLiteral("running-application-pool-chip.png"));
    const QStringList drawn = chip->label().displayedLines(chip->label().width());
    ASSERT_EQ(drawn.size(), 1);
    EXPECT_EQ(drawn.front(), QStringLiteral("Nature & Weather"));
    const QRect chipRect(chip->pill().mapTo(&shown, QPoint()), chip->pill().size());
    EXPECT_TRUE(shown.rect().contains(chipRect));
    shown.resize(before);
    running.settle();
    model.deletePool(*pool); // the steps that follow find the pools they expect
}

// The notice that quick search's shortcut fell back to another key shows whole in a 1600×1000 window.
TEST_F(NewcomerSession, theShortcutFallBackNoticeShowsWholeInsideTheWindow) {
    RunningApplication& running = app();
    running.settle();
    QWidget& shown = running.mainWindow();
    const QSize before = shown.size();
    shown.resize(1600, 1000);
    test::runPostedEvents();
    const QString text = QStringLiteral("Alt+Space is used by another app, so quick search uses Ctrl+Alt+Space for now. "
                                        "You can change it in Settings > Shortcuts.");
    // As the tray's registration posts it when the chosen key is taken.
    running.window().model().activity().postNotice(text.toStdString(), NativeActivityCenter::LogEntry::Outcome::notice);
    NativeToastCard* card = nullptr;
    ASSERT_TRUE(running.waitFor([&] {
        for (auto* each : shown.findChildren<NativeToastCard*>()) {
            if (each->isVisible() && (each->titleLabel().text() + each->detailLabel().text()).contains(QStringLiteral("is used by another app"))) {
                card = each;
            }
        }
        return card != nullptr;
    })) << [&] {
        std::string seen;
        for (auto* each : shown.findChildren<NativeToastCard*>()) {
            seen += each->titleLabel().text().toStdString() + " | " + each->detailLabel().text().toStdString() + "; ";
        }
        return seen;
    }();
    test::advanceAnimations(600);
    shown.grab().save(QStringLiteral("running-application-shortcut-fallback-notice.png"));
    const QRect windowRect = shown.rect();
    const QRect cardRect(card->mapTo(&shown, QPoint(0, 0)), card->size());
    EXPECT_TRUE(windowRect.contains(cardRect)) << cardRect.x() << "," << cardRect.y() << " " << cardRect.width()
                                               << "×" << cardRect.height();
    NativeLabel& title = card->titleLabel();
    EXPECT_GE(title.height(), title.heightForWidth(title.width())) << "every line of the text shows";
    // No word is cut away: the lines drawn hold the whole message.
    const QString drawn = (title.displayedLines(title.width()) + (card->detailLabel().isVisible()
                                                                      ? card->detailLabel().displayedLines(
                                                                            card->detailLabel().width())
                                                                      : QStringList()))
                              .join(QLatin1Char(' '));
    EXPECT_EQ(drawn.simplified(), text) << drawn.toStdString();
    const QRect titleRect(title.mapTo(&shown, QPoint(0, 0)), title.size());
    EXPECT_TRUE(cardRect.contains(titleRect));
    // Whatever holds the card does not cut it.
    for (QWidget* holder = card->parentWidget(); holder != nullptr && holder != &shown; holder = holder->parentWidget()) {
        const QRect holderRect(holder->mapTo(&shown, QPoint(0, 0)), holder->size());
        EXPECT_TRUE(holderRect.contains(titleRect)) << holder->metaObject()->className() << " "
                                                    << holderRect.height() << " < " << titleRect.bottom();
    }
    running.window().toasts().removeAll();
    shown.resize(before);
    running.settle();
}

// The Permissions section shows the editor automation control; Linux cannot reach the editors, so its
// button is disabled and its tool tip says why.
TEST_F(NewcomerSession, thePermissionsSectionSaysWhyEditorAutomationCannotBeAllowed) {
    RunningApplication& running = app();
    running.delegate().showSettings();
    QWidget* section = running.find(QStringLiteral("settingsSection-permissions"));
    ASSERT_NE(section, nullptr);
    running.click(*section);
    ASSERT_TRUE(running.waitFor([&running] { return running.find(QStringLiteral("setupAutomationButton")) != nullptr; }));
    QWidget* allow = running.find(QStringLiteral("setupAutomationButton"));
    EXPECT_FALSE(allow->isEnabled());
    EXPECT_TRUE(allow->toolTip().contains(QStringLiteral("cannot be reached from Linux")));
    running.window().showScreen(QStringLiteral("explorer"));
}

} // namespace
} // namespace zav::app_test

namespace zav::app_test {
namespace {

// Every enabled button the Explorer screen shows (header, page, rows, sidebar, dock), clicked in turn,
// must change something a person notices; a control that changes nothing fails with its name. Before
// each click the screen is put back: the Explorer shows, with a sound current and the dock open.
TEST_F(NewcomerSession, everyEnabledButtonOfTheExplorerScreenActs) {
    const QStringList kLayoutToggles = {QStringLiteral("Details"), QStringLiteral("hideSidebar")};
    RunningApplication& running = app();
    QTableView* list = running.soundList();
    ASSERT_NE(list, nullptr);
    const auto prepare = [&] {
        running.settle();
        // The screen as the sweep began: the sidebar shown.
        if (running.window().sidebarCollapsed()) {
            running.window().toggleSidebarAnimated();
            running.waitFor([&] { return !running.window().sidebarCollapsed(); });
            QTest::qWait(500);
        }
        if (running.find(QStringLiteral("playerPlay")) == nullptr) {
            running.click(*list->viewport(), list->visualRect(list->model()->index(0, 1)).center());
            running.waitFor([&] { return running.find(QStringLiteral("playerPlay")) != nullptr; });
            running.settle();
        }
        // The row's own controls show under the pointer, and the list has the keyboard (a control that
        // only takes the keyboard, as the search field's submit button with nothing typed, shows that).
        test::hoverAt(*list->viewport(), list->visualRect(list->model()->index(0, 1)).center());
        running.mainWindow().activateWindow();
        (void)QTest::qWaitForWindowActive(&running.mainWindow(), 1000);
        list->setFocus(Qt::OtherFocusReason);
        QTest::qWait(20);
    };
    prepare();

    // The controls by name, found again before each click (rows are redrawn); one of each kind of row
    // control, since every row repeats them.
    const auto visibleButtons = [&] {
        std::vector<QAbstractButton*> shown;
        for (QAbstractButton* button : running.mainWindow().findChildren<QAbstractButton*>()) {
            if (button->isVisible() && button->isEnabled()) {
                shown.push_back(button);
            }
        }
        return shown;
    };
    // A notice's card leaves by itself when its countdown ends, at a moment of the wall clock the sweep
    // cannot hold back; its controls are tried where that clock is stepped (the toast tests).
    const auto onNoticeCard = [](const QWidget* widget) {
        for (; widget != nullptr; widget = widget->parentWidget()) {
            if (widget->objectName() == QStringLiteral("workspaceToastCard")) {
                return true;
            }
        }
        return false;
    };
    QStringList names;
    QStringList rowKinds;
    for (QAbstractButton* button : visibleButtons()) {
        if (onNoticeCard(button)) {
            continue;
        }
        const QString name = RunningApplication::describe(*button);
        if (list->isAncestorOf(button)) {
            const QString kind = name.section(QLatin1Char(' '), 0, 1);
            if (rowKinds.contains(kind)) {
                continue;
            }
            rowKinds << kind;
        }
        names << name;
    }
    ASSERT_GT(names.size(), 20);
    QStringList idle;
    QStringList unreached;
    for (const QString& name : names) {
        prepare();
        const bool rowControl = rowKinds.contains(name.section(QLatin1Char(' '), 0, 1));
        const auto findTarget = [&]() -> QAbstractButton* {
            for (QAbstractButton* button : visibleButtons()) {
                const QString shown = RunningApplication::describe(*button);
                // A toggle named for what it does next answers to either name.
                const bool toggled =
                    shown == QStringLiteral("Remove from favorites") && name == QStringLiteral("Add to favorites");
                if (shown == name || toggled || (rowControl && list->isAncestorOf(button) &&
                                      shown.section(QLatin1Char(' '), 0, 1) == name.section(QLatin1Char(' '), 0, 1))) {
                    return button;
                }
            }
            return nullptr;
        };
        // On a loaded machine the dock and its menus may still be laying out after the screen is put back:
        // the control is looked for a few seconds, then the screen is put back again and it is waited for
        // as any event is (only a control that is gone waits that long).
        QAbstractButton* target = nullptr;
        for (int attempt = 0; attempt < 2 && target == nullptr; ++attempt) {
            if (attempt > 0) {
                prepare();
            }
            running.waitFor([&] { return (target = findTarget()) != nullptr; },
                            attempt == 0 ? std::chrono::milliseconds(3000) : RunningApplication::kEventDeadline);
        }
        if (!target) {
            unreached << name;
            continue;
        }
        const QPointer<QAbstractButton> clicked(target);
        if (!running.clickChanges(*target, running.observe())) {
            idle << name;
        }
        // The toggles of the screen's layout are clicked back, so later controls meet it as it was; their
        // motion is let end first and after.
        if (clicked && kLayoutToggles.contains(name)) {
            QTest::qWait(500);
            running.click(*clicked);
            QTest::qWait(500);
        }
    }
    running.settle();
    EXPECT_TRUE(idle.isEmpty()) << "controls that changed nothing: " << idle.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(unreached.isEmpty()) << "controls the sweep could not reach again: "
                                     << unreached.join(QStringLiteral(", ")).toStdString();
}

} // namespace
} // namespace zav::app_test

namespace zav::app_test {
namespace {

TEST_F(NewcomerSession, theAboutWindowOpensCentredOnTheMainWindowAndWhollyOnScreen) {
    RunningApplication& running = app();
    running.delegate().showAbout();
    QWidget* about = nullptr;
    ASSERT_TRUE(running.waitFor([&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isVisible() && window->windowTitle().startsWith(QStringLiteral("About "))) {
                about = window;
            }
        }
        return about != nullptr;
    }));
    // Wholly on the screen, and centred on the main window but for what the screen's edges take away
    // (the offscreen screen is smaller than the main window).
    const QRect screen = about->screen()->availableGeometry();
    const QRect frame = about->frameGeometry();
    EXPECT_TRUE(screen.contains(frame));
    const QPoint centre = running.mainWindow().frameGeometry().center();
    const int overhangX = std::max({0, centre.x() + frame.width() / 2 - screen.right(),
                                    screen.left() - (centre.x() - frame.width() / 2)});
    const int overhangY = std::max({0, centre.y() + frame.height() / 2 - screen.bottom(),
                                    screen.top() - (centre.y() - frame.height() / 2)});
    EXPECT_LE(std::abs(frame.center().x() - centre.x()), overhangX + 2);
    EXPECT_LE(std::abs(frame.center().y() - centre.y()), overhangY + 2);
    about->close();
}

TEST_F(NewcomerSession, aSendToCapCutShowsThePreparedWindowWhoseCardCarriesTheCopies) {
    RunningApplication& running = app();
    NativeLibraryModel& model = running.window().model();
    ASSERT_GE(model.items().size(), 2u);
    const std::vector<LibrarySnapshot::Item> sounds(model.items().begin(), model.items().begin() + 2);
    model.sendToEditor(NativeEditorDestination::capCut, sounds);
    ASSERT_TRUE(running.waitFor([] { return NativeEditorHandoff::current() != nullptr; }))
        << "the send ended without a window: " << model.status();
    NativeEditorHandoff& handoff = *NativeEditorHandoff::current();
    EXPECT_TRUE(handoff.isPrepared());
    EXPECT_EQ(handoff.target(), NativeEditorDestination::capCut);
    EXPECT_TRUE(handoff.window().isVisible());
    handoff.window().grab().save(QStringLiteral("running-application-capcut-handoff.png"));
    // The card's drag carries every prepared copy as a file URL, and each copy is there.
    const std::unique_ptr<QMimeData> drag = handoff.dragArea().dragData();
    ASSERT_NE(drag, nullptr);
    ASSERT_TRUE(drag->hasFormat(QStringLiteral("text/uri-list")));
    ASSERT_EQ(drag->urls().size(), 2);
    for (const QUrl& url : drag->urls()) {
        EXPECT_TRUE(url.isLocalFile());
        EXPECT_TRUE(std::filesystem::is_regular_file(url.toLocalFile().toStdString())) << url.toString().toStdString();
    }
    handoff.close();
    EXPECT_TRUE(running.waitFor([] { return NativeEditorHandoff::current() == nullptr; }));
}

} // namespace
} // namespace zav::app_test

namespace zav::app_test {
namespace {

// The sources column: back on "Blocks", a search shows only matching tiles and a click on one adds its kind
// at the cue; the recordings tab shows the recordings list, and "Blocks" the tiles again.
void studioSourcesSteps(RunningApplication& running, NativeStudioController& page) {
    NativeStudioSourcesColumn* sources = page.sourcesColumn();
    ASSERT_NE(sources, nullptr);
    if (!sources->isVisible()) { // the sweep may have closed the column with its toolbar pill
        page.setSourcesShown(true);
        test::runPostedEvents();
    }
    ASSERT_TRUE(sources->isVisible());
    NativeStudioSegmented& tabs = *sources->tabs();
    running.click(tabs, QPoint(tabs.width() / 4, tabs.height() / 2));
    ASSERT_EQ(tabs.selectedIndex(), 0);
    NativeSearchField& search = *sources->search();
    running.click(search);
    search.selectAll();
    QTest::keyClicks(&search, QStringLiteral("rise"));
    test::runPostedEvents();
    NativeStudioTile* found = nullptr;
    for (NativeStudioTile* tile : sources->findChildren<NativeStudioTile*>()) {
        if (tile->isVisible() && tile->objectName().startsWith(QStringLiteral("studioPreset-"))) {
            found = tile;
            break;
        }
    }
    ASSERT_NE(found, nullptr) << "a preset matches \"rise\": " << search.text().toStdString();
    const auto kind = StudioKind::lookup(found->objectName().mid(13).toStdString());
    ASSERT_TRUE(kind && kind->matches("rise"));
    StudioPageSession& session = page.session();
    const std::size_t before = session.mix().layers.size();
    running.click(*found);
    ASSERT_GT(session.mix().layers.size(), before);
    EXPECT_EQ(session.mix().layers.size() - before, kind->recipe && !kind->recipe->empty() ? kind->recipe->size() : 1u);
    search.selectAll();
    QTest::keyClick(&search, Qt::Key_Delete);
    test::runPostedEvents();
    running.click(tabs, QPoint(tabs.width() * 3 / 4, tabs.height() / 2));
    EXPECT_EQ(tabs.selectedIndex(), 1);
    EXPECT_TRUE(sources->recordingsHolder()->isVisible());
    running.click(tabs, QPoint(tabs.width() / 4, tabs.height() / 2));
    EXPECT_FALSE(sources->recordingsHolder()->isVisible());
    EXPECT_TRUE(sources->flow(0)->isVisible());
}

// The instrument tiles of the sweep left an instrument layer selected: its notes panel shows under the
// lanes. A note drawn off the grid lands in the layer, Snap to grid moves it onto the grid, Record notes
// starts and stops recording, and Close hides the panel.
void studioNotesPanelSteps(RunningApplication& running, NativeStudioController& page) {
    StudioPageSession& session = page.session();
    for (const char* id : {"piano"}) {
        auto* tile = running.mainWindow().findChild<NativeStudioTile*>(QStringLiteral("studioInstrument-") + id);
        ASSERT_NE(tile, nullptr);
        running.click(*tile);
    }
    ASSERT_TRUE(session.selectedLayer() && session.selectedLayer()->sound.isInstrument());
    NativeStudioNotePanel* panel = page.notePanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(running.waitFor([&] { return panel->isVisible() && panel->editor().height() > 60; }));
    NativeStudioSegmented& tool = panel->toolSwitch();
    running.click(tool, QPoint(tool.width() * 3 / 4, tool.height() / 2));
    EXPECT_TRUE(panel->editor().model().drawsNotes);
    NativeStudioNoteEditor& editor = panel->editor();
    const auto pitch = editor.model().pitchAt(editor.height() / 2.0);
    ASSERT_TRUE(pitch.has_value());
    const double x = std::max(editor.model().timeToX(editor.model().layerOffset + 0.03), StudioNoteEditorModel::kNoteAreaX + 1);
    QTest::mouseClick(&editor, Qt::LeftButton, Qt::AltModifier, QPoint(static_cast<int>(x), editor.height() / 2));
    const auto notes = [&] { return session.selectedLayer()->sound.notes(); };
    ASSERT_EQ(notes().size(), 1u);
    EXPECT_EQ(notes().front().pitch, *pitch);
    const double before = notes().front().start;
    running.click(panel->snapPill());
    // A note the click placed on the grid already (a narrow editor puts 0.03 s under the first pixel) stays.
    if (before != 0) {
        EXPECT_NE(notes().front().start, before) << "snapped onto the grid";
    }
    running.click(panel->recordPill());
    EXPECT_TRUE(session.transport().noteRecording);
    running.click(panel->recordPill());
    EXPECT_FALSE(session.transport().noteRecording);
    running.click(panel->closePill());
    EXPECT_FALSE(panel->isVisible());
    NativeCommandMenu::dismissCurrent(false);
}

// The timeline's own menu: a marker added at 5 s, the selected layer put on it (a copy whose hit lands
// there), the composition settings sheet answered with a new tempo; Undo takes the three back.
void studioTimelineMenuSteps(RunningApplication& running, NativeStudioController& page) {
    StudioPageSession& session = page.session();
    const auto trigger = [&](double time, const std::function<bool(const QString&)>& matches) {
        std::unique_ptr<QMenu> menu = page.timelineMenuAt(time);
        EXPECT_NE(menu, nullptr);
        for (QAction* action : menu ? menu->actions() : QList<QAction*>{}) {
            if (matches(action->text())) {
                EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
                action->trigger();
                test::runPostedEvents();
                return true;
            }
        }
        return false;
    };
    const std::size_t layers = session.mix().layers.size();
    const double tempo = session.mix().tempo;
    const std::size_t steps = session.history().history.size();
    ASSERT_TRUE(trigger(5, [](const QString& title) { return title.startsWith(QStringLiteral("Add Marker at ")); }));
    EXPECT_EQ(std::count(session.mix().markers.begin(), session.mix().markers.end(), 5.0), 1);
    ASSERT_TRUE(running.waitFor([&] { return session.renderWork().renderTasks.empty(); }));
    ASSERT_TRUE(trigger(5, [](const QString& title) { return title.endsWith(QStringLiteral("\u201d on This Marker")); }));
    EXPECT_EQ(session.mix().layers.size(), layers + 1) << "a copy with its hit on the marker";
    // The sheet is answered as the desktop's prompts are: its tempo field takes 96, then Done.
    bool answered = false;
    const std::size_t waiting = running.prompts().answers.size();
    running.prompts().answers.push_back([&](const NativeAlert& alert) {
        auto* field = alert.accessory ? alert.accessory->findChild<QLineEdit*>(QStringLiteral("studioCompositionTempo")) : nullptr;
        if (field == nullptr || alert.messageText != QStringLiteral("Composition settings")) {
            return alertResponse(alert.cancelIndex());
        }
        field->setText(QStringLiteral("96"));
        answered = true;
        return alertResponse(0);
    });
    const bool offered = trigger(5, [](const QString& title) { return title == QStringLiteral("Composition Settings\u2026"); });
    while (running.prompts().answers.size() > waiting) {
        running.prompts().answers.pop_back(); // an answer the sheet never took holds this step's locals
    }
    ASSERT_TRUE(offered);
    EXPECT_TRUE(answered);
    EXPECT_EQ(session.mix().tempo, 96);
    const std::size_t made = session.history().history.size() - steps;
    EXPECT_EQ(made, 3u);
    for (std::size_t undo = 0; undo < made; ++undo) {
        running.click(*running.find(QStringLiteral("studioUndo")));
    }
    EXPECT_EQ(session.mix().layers.size(), layers);
    EXPECT_EQ(session.mix().tempo, tempo);
    EXPECT_EQ(std::count(session.mix().markers.begin(), session.mix().markers.end(), 5.0), 0);
}

// Studio from the sidebar: the page builds behind its placeholder, then every control of its start page
// answers a real click by changing what shows (a template opens the editor, the back pill returns), or is
// disabled with a tool tip saying what is missing. One tile of each group stands for its group.
TEST_F(NewcomerSession, studioOpensFromTheSidebarAndEveryStartControlActs) {
    RunningApplication& running = app();
    running.settle();
    NativeButton* nav = running.window().navigationButton(QStringLiteral("studio"));
    ASSERT_NE(nav, nullptr);
    ASSERT_TRUE(nav->isVisible());
    running.click(*nav);
    ASSERT_TRUE(running.waitFor([&] {
        return running.find(QStringLiteral("studioStartHeader")) != nullptr &&
               running.find(QStringLiteral("studioSkeleton")) == nullptr;
    })) << "the start page replaces its placeholder";
    test::advanceAnimations(400); // the first rows appear (this program steps animation time)
    running.mainWindow().grab().save(QStringLiteral("running-application-studio.png"));

    const auto control = [&](const QString& name) -> QWidget* {
        QWidget* found = running.find(name);
        return found != nullptr && found->isVisible() ? found : nullptr;
    };
    // The controls of Home and of Templates, each with the section it shows in.
    std::vector<std::pair<QString, QString>> names;
    QStringList groupsSeen;
    QStringList disabledWithoutTip;
    for (const QString& section : {QStringLiteral("studioStart-home"), QStringLiteral("studioStart-templates")}) {
        ASSERT_NE(control(section), nullptr) << section.toStdString();
        running.click(*control(section));
        for (auto* view : running.mainWindow().findChildren<NativeStudioKeyControl*>()) {
            const QString name = view->objectName();
            if (!view->isVisible() || name.isEmpty() ||
                std::any_of(names.begin(), names.end(), [&](const auto& seen) { return seen.first == name; })) {
                continue;
            }
            if (!view->isEnabled()) {
                if (!view->toolTip().contains(QStringLiteral("not part of this build"))) {
                    disabledWithoutTip << name;
                }
                continue;
            }
            if (auto* tile = qobject_cast<NativeStudioTile*>(view)) {
                const QString group = tile->parentWidget() ? tile->parentWidget()->objectName() : QString();
                if (groupsSeen.contains(group)) {
                    continue;
                }
                groupsSeen << group;
            }
            names.emplace_back(name, section);
        }
    }
    EXPECT_TRUE(disabledWithoutTip.isEmpty()) << disabledWithoutTip.join(QStringLiteral(", ")).toStdString();
    ASSERT_GT(names.size(), 20u);

    QStringList idle;
    QStringList unreached;
    for (const auto& [name, section] : names) {
        // Put the page where the control has something to change: back from the editor, its section
        // shown, and another section or chip chosen first where it would choose what is chosen already.
        if (QWidget* back = control(QStringLiteral("studioBack"))) {
            running.click(*back);
        }
        if (name.startsWith(QStringLiteral("studioStart-"))) {
            const bool toTemplates = name == QStringLiteral("studioStart-templates");
            if (QWidget* other = control(toTemplates ? QStringLiteral("studioStart-home") : QStringLiteral("studioStart-templates"))) {
                running.click(*other);
            }
        } else if (QWidget* shows = control(section)) {
            running.click(*shows);
        }
        if (name == QStringLiteral("studioChip-all")) {
            if (QWidget* sweep = control(QStringLiteral("studioChip-Interface"))) {
                running.click(*sweep);
            }
        }
        QWidget* target = control(name);
        if (target == nullptr) {
            unreached << name;
            continue;
        }
        if (!running.clickChanges(*target, running.observe())) {
            idle << name;
        }
        // Toggles are clicked back so that later controls meet the page as it was.
        const bool toggle = (name.startsWith(QStringLiteral("studioChip-")) && name != QStringLiteral("studioChip-all")) ||
                            name.startsWith(QStringLiteral("studioShowAll-")) || name == QStringLiteral("studioChipsMore") ||
                            name == QStringLiteral("studioRecord") || name == QStringLiteral("studioSuggestion-1");
        if (QWidget* again = toggle ? control(name) : nullptr) {
            running.click(*again);
        }
        // A take long enough to keep opens in the editor: its back pill returns to the start page.
        if (name == QStringLiteral("studioRecord")) {
            if (QWidget* back = control(QStringLiteral("studioBack"))) {
                running.click(*back);
                test::advanceAnimations(400);
            }
        }
    }
    // The back pill of the editor returns to the start page.
    if (QWidget* home = control(QStringLiteral("studioStart-home"))) {
        running.click(*home);
    }
    ASSERT_NE(control(QStringLiteral("studioNewSound")), nullptr);
    running.click(*control(QStringLiteral("studioNewSound")));
    QWidget* back = control(QStringLiteral("studioBack"));
    ASSERT_NE(back, nullptr) << "New sound opens the editor";
    EXPECT_TRUE(running.clickChanges(*back, running.observe()));
    EXPECT_NE(control(QStringLiteral("studioStartHeader")), nullptr);
    EXPECT_TRUE(idle.isEmpty()) << "controls that changed nothing: " << idle.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(unreached.isEmpty()) << "controls the sweep could not reach again: "
                                     << unreached.join(QStringLiteral(", ")).toStdString();

    // The search of sounds to make filters the templates as it is typed.
    auto* search = qobject_cast<NativeSearchField*>(control(QStringLiteral("studioKindSearch")));
    ASSERT_NE(search, nullptr);
    running.click(*search);
    QTest::keyClicks(search, QStringLiteral("qqqzzz"));
    EXPECT_NE(control(QStringLiteral("studioEmptySearch")), nullptr);
    search->clear();

    // The start page's sections, each from its sidebar item; typing on Home brings the Templates.
    const std::pair<QString, QString> sections[] = {
        {QStringLiteral("studioStart-templates"), QStringLiteral("studioStartScroll")},
        {QStringLiteral("studioStart-sounds"), QStringLiteral("studioSoundsPage")},
        {QStringLiteral("studioStart-home"), QStringLiteral("studioHome")},
    };
    for (const auto& [item, shownPage] : sections) {
        ASSERT_NE(control(item), nullptr) << item.toStdString();
        running.click(*control(item));
        EXPECT_NE(control(shownPage), nullptr) << item.toStdString();
    }
    running.click(*search);
    QTest::keyClicks(search, QStringLiteral("whoosh"));
    EXPECT_NE(control(QStringLiteral("studioStartScroll")), nullptr) << "typing on Home shows the Templates";
    EXPECT_EQ(control(QStringLiteral("studioEmptySearch")), nullptr);
    search->clear();

    // Two chips show only their groups; "All" brings every group back.
    if (QWidget* more = control(QStringLiteral("studioChipsMore"));
        more != nullptr && control(QStringLiteral("studioChip-Games")) == nullptr) {
        running.click(*more);
    }
    for (const QString& chip : {QStringLiteral("studioChip-Interface"), QStringLiteral("studioChip-Games")}) {
        ASSERT_NE(control(chip), nullptr) << chip.toStdString();
        running.click(*control(chip));
    }
    EXPECT_NE(control(QStringLiteral("studioPanel-Interface")), nullptr);
    EXPECT_NE(control(QStringLiteral("studioPanel-Games")), nullptr);
    EXPECT_EQ(control(QStringLiteral("studioPanel-Motion")), nullptr);
    ASSERT_NE(control(QStringLiteral("studioChip-all")), nullptr);
    running.click(*control(QStringLiteral("studioChip-all")));
    EXPECT_NE(control(QStringLiteral("studioPanel-Motion")), nullptr);

    // A template's preview button plays it without opening it; a second press stops it.
    NativeStudioTile* previewed = nullptr;
    for (auto* tile : running.mainWindow().findChildren<NativeStudioTile*>()) {
        if (tile->isVisible() && tile->previewable() && !tile->visibleRegion().isEmpty()) {
            previewed = tile;
            break;
        }
    }
    ASSERT_NE(previewed, nullptr);
    const StudioRect previewTarget = studioTileGeometryFor(previewed->size(), false).previewTarget;
    const QPoint previewPoint(int(previewTarget.midX()), int(previewTarget.midY()));
    running.click(*previewed, previewPoint);
    EXPECT_TRUE(previewed->previewing());
    EXPECT_NE(control(QStringLiteral("studioStartScroll")), nullptr) << "the start page stays";
    running.click(*previewed, previewPoint);
    EXPECT_FALSE(previewed->previewing());

    // A new sound from a library sound picked in the sound picker: its one layer holds that sound.
    auto* startPage = dynamic_cast<NativeStudioController*>(running.window().page(QStringLiteral("studio")));
    ASSERT_NE(startPage, nullptr);
    running.prompts().answers.push_back([](const NativeAlert& alert) {
        auto* picker = alert.accessory != nullptr ? alert.accessory->findChild<NativeSoundPicker*>() : nullptr;
        if (picker == nullptr || picker->table().model() == nullptr || picker->table().model()->rowCount() == 0) {
            return kAlertFirstButtonResponse + alert.cancelIndex();
        }
        picker->table().selectRow(0);
        return kAlertFirstButtonResponse;
    });
    ASSERT_NE(control(QStringLiteral("studioStart-home")), nullptr);
    running.click(*control(QStringLiteral("studioStart-home")));
    ASSERT_NE(control(QStringLiteral("studioLibrary")), nullptr);
    running.click(*control(QStringLiteral("studioLibrary")));
    ASSERT_NE(control(QStringLiteral("studioBack")), nullptr) << "the picked sound opens in the editor";
    ASSERT_EQ(startPage->session().mix().layers.size(), 1u);
    EXPECT_EQ(startPage->session().mix().layers[0].sound.kind, "recording");
    EXPECT_TRUE(startPage->session().mix().name.starts_with("Untitled"));
    running.click(*control(QStringLiteral("studioBack")));
    EXPECT_NE(control(QStringLiteral("studioStartHeader")), nullptr);

    // Edit in Studio from the list opens the library sound there as a new sound of one layer.
    running.settle();
    ASSERT_FALSE(running.window().model().items().empty());
    const LibrarySnapshot::Item item = running.window().model().items().front();
    ASSERT_TRUE(running.window().model().onEditInStudio);
    running.window().model().onEditInStudio(item);
    EXPECT_EQ(running.window().screen(), QStringLiteral("studio"));
    auto* name = qobject_cast<QLineEdit*>(control(QStringLiteral("studioSoundName")));
    ASSERT_NE(name, nullptr) << "the editor shows";
    EXPECT_EQ(name->text().toStdString(), running.window().model().displayName(item));

    // Every control of the editor answers a click (a menu, a new state of the page or the session), or is
    // disabled with a tip saying what is not part of this build. Two renames and an undo give Undo and
    // Redo a step each, and a zoom gives Fit something to show.
    for (const QString& typed : {QStringLiteral(" edited"), QStringLiteral(" again")}) {
        running.click(*name);
        QTest::keyClick(name, Qt::Key_End);
        QTest::keyClicks(name, typed);
        QTest::keyClick(name, Qt::Key_Return);
    }
    ASSERT_NE(control(QStringLiteral("studioUndo")), nullptr);
    running.click(*control(QStringLiteral("studioUndo")));
    EXPECT_TRUE(name->text().endsWith(QStringLiteral(" edited"))) << name->text().toStdString();
    ASSERT_NE(control(QStringLiteral("studioZoomIn")), nullptr);
    running.click(*control(QStringLiteral("studioZoomIn")));
    // What a click can change on the page besides what the window shows.
    const auto editorState = [&] {
        QStringList state;
        for (QWidget* view : running.mainWindow().findChildren<QWidget*>()) {
            if (!view->isVisible() || !view->objectName().startsWith(QStringLiteral("studio"))) {
                continue;
            }
            QString entry = view->objectName() + (view->isEnabled() ? QStringLiteral("+") : QStringLiteral("-"));
            if (auto* key = qobject_cast<NativeStudioKeyControl*>(view)) {
                entry += key->accessibleValueText() + QString::number(key->accessibleExpanded().value_or(false));
            }
            if (auto* edit = qobject_cast<QLineEdit*>(view)) {
                entry += edit->text();
            }
            if (auto* label = qobject_cast<QLabel*>(view)) {
                entry += label->text();
            }
            entry += QString::number(view->width());
            state << entry;
        }
        return state;
    };
    // The mixed sound gives the hit field its value; Remove layer is tried last, on its own.
    running.waitFor([&] { return control(QStringLiteral("studioHit")) && control(QStringLiteral("studioHit"))->isEnabled(); });
    // The isolate pills wait for a separation model, which this build has not: their tip says so.
    const QStringList followsTheLayer{QStringLiteral("studioHit"), QStringLiteral("studioIsolateVoice"),
                                      QStringLiteral("studioIsolateSounds")};
    std::vector<QString> editorControls;
    QStringList editorDisabledWithoutTip;
    QStringList sourceGroupsSeen;
    for (QWidget* view : running.mainWindow().findChildren<QWidget*>()) {
        const QString viewName = view->objectName();
        const bool control = qobject_cast<NativeStudioKeyControl*>(view) != nullptr ||
                             view->inherits("zav::NativeStudioSlider") || view->inherits("zav::NativeStudioSegmented") ||
                             view->inherits("zav::NativeStudioValueField");
        if (!control || !view->isVisible() || !viewName.startsWith(QStringLiteral("studio")) ||
            viewName == QStringLiteral("studioBack") ||
            std::find(editorControls.begin(), editorControls.end(), viewName) != editorControls.end()) {
            continue;
        }
        if (!view->isEnabled()) {
            if (!view->toolTip().contains(QStringLiteral("not part of this build")) &&
                !(followsTheLayer.contains(viewName) && !view->toolTip().isEmpty())) {
                editorDisabledWithoutTip << viewName;
            }
            continue;
        }
        // One tile of each group of the sources column stands for its group.
        if (auto* tile = qobject_cast<NativeStudioTile*>(view); tile != nullptr && tile->parentWidget() != nullptr &&
                                                                tile->parentWidget()->objectName().startsWith(QStringLiteral("studioBlockFlow-"))) {
            if (sourceGroupsSeen.contains(tile->parentWidget()->objectName())) {
                continue;
            }
            sourceGroupsSeen << tile->parentWidget()->objectName();
        }
        // The lanes' own controls change the sound under the others: they have their own step below.
        const bool laneControl = viewName.startsWith(QStringLiteral("studioLane"));
        if (viewName != QStringLiteral("studioRemoveLayer") && !laneControl) {
            editorControls.push_back(viewName);
        }
    }
    EXPECT_TRUE(editorDisabledWithoutTip.isEmpty()) << editorDisabledWithoutTip.join(QStringLiteral(", ")).toStdString();
    EXPECT_GT(editorControls.size(), 20u);
    QStringList editorIdle;
    QStringList studioSheets;
    for (const QString& controlName : editorControls) {
        QWidget* target = control(controlName);
        if (target == nullptr) {
            continue; // folded away by a section clicked before it
        }
        const QStringList before = editorState();
        const bool changed = running.clickChanges(*target, running.observe(), [&] { return editorState() != before; });
        if (!changed && editorState() == before) {
            editorIdle << controlName;
        }
        NativeCommandMenu::dismissCurrent(false);
        // The AI pill's sheet closes again before the next control.
        if (NativeConnectAISheet* sheet = NativeConnectAISheet::current()) {
            sheet->closeSheet();
            studioSheets << controlName;
        }
        // The shortcuts popover closes again before the next control.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->objectName() == QStringLiteral("studioShortcutsPopover") && top->isVisible()) {
                top->close();
            }
        }
        test::runPostedEvents();
    }
    // The AI pill opens the Allow sheet (on a loaded machine the click's own wait may already have seen and
    // closed it; the pill then counts among the controls that changed something).
    EXPECT_TRUE(studioSheets.isEmpty() || studioSheets == QStringList{QStringLiteral("studioConnectAI")})
        << studioSheets.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(editorIdle.isEmpty()) << "editor controls that changed nothing: "
                                      << editorIdle.join(QStringLiteral(", ")).toStdString();
    auto* studioPage = dynamic_cast<NativeStudioController*>(running.window().page(QStringLiteral("studio")));
    ASSERT_NE(studioPage, nullptr);
    StudioPageSession& studioSession = studioPage->session();
    // Save to library puts the open sound into the library's "Made in Studio" and remembers its file there.
    {
        ASSERT_NE(control(QStringLiteral("studioSave")), nullptr);
        running.click(*control(QStringLiteral("studioSave")));
        EXPECT_TRUE(running.waitFor([&] {
            const auto& saved = studioSession.mix().savedPath;
            return saved && saved->find("/Imports/Made in Studio/") != std::string::npos &&
                   std::filesystem::exists(*saved);
        })) << "the sound was saved into the library";
    }
    // The timeline: the lane's S and mute pills switch and switch back, a click below the lanes shows the
    // whole sound, a click on the lane's sound selects it again, and Add Layer opens its menu.
    {
        ASSERT_FALSE(studioSession.mix().layers.empty());
        const std::string layerID = studioSession.mix().layers.front().id;
        for (int round = 0; round < 2; ++round) {
            ASSERT_NE(control(QStringLiteral("studioLaneSolo-0")), nullptr);
            running.click(*control(QStringLiteral("studioLaneSolo-0")));
            test::runPostedEvents();
            EXPECT_EQ(studioSession.document().soloed.has_value(), round == 0);
            ASSERT_NE(control(QStringLiteral("studioLaneMute-0")), nullptr);
            running.click(*control(QStringLiteral("studioLaneMute-0")));
            test::runPostedEvents();
            EXPECT_EQ(studioSession.mix().layers.front().muted, round == 0);
        }
        QWidget* lanesBackground = control(QStringLiteral("studioLanesBackground"));
        ASSERT_NE(lanesBackground, nullptr);
        QTest::mouseClick(lanesBackground, Qt::LeftButton, {}, QPoint(lanesBackground->width() / 2, lanesBackground->height() - 4));
        EXPECT_TRUE(studioSession.document().nothingSelected);
        QWidget* lane = control(QStringLiteral("studioLane-0"));
        ASSERT_NE(lane, nullptr);
        // The layer starts at 0 s: its item begins where the time track does, 220 points in.
        QTest::mouseClick(lane, Qt::LeftButton, {}, QPoint(222, lane->height() / 2));
        test::runPostedEvents();
        EXPECT_FALSE(studioSession.document().nothingSelected) << "the lane's sound is selected again";
        EXPECT_EQ(studioSession.selectedLayer()->id, layerID);
        ASSERT_NE(control(QStringLiteral("studioAddLayer")), nullptr);
        EXPECT_TRUE(running.clickChanges(*control(QStringLiteral("studioAddLayer")), running.observe()))
            << "Add Layer opens its menu";
        NativeCommandMenu::dismissCurrent(false);
        test::runPostedEvents();
    }
    studioTimelineMenuSteps(running, *studioPage);
    studioSourcesSteps(running, *studioPage);
    studioNotesPanelSteps(running, *studioPage);
    // This window is narrow, so one side column shows: the sources pill of the walk above brought the
    // sources over the inspector; pressed again it closes them and the inspector returns.
    if (auto* inspector = running.mainWindow().findChild<QWidget*>(QStringLiteral("studioRightColumn"));
        inspector != nullptr && inspector->isHidden()) {
        ASSERT_NE(control(QStringLiteral("studioMix")), nullptr);
        running.click(*control(QStringLiteral("studioMix")));
        test::runPostedEvents();
        EXPECT_FALSE(inspector->isHidden());
        EXPECT_EQ(running.find(QStringLiteral("studioBlocks")), nullptr);
    }
    // Studio's keys come through the window: "l" switches looping, and Shift-L (a letter read from its key)
    // switches it back.
    {
        if (QWidget* focus = QApplication::focusWidget()) {
            focus->clearFocus();
        }
        const bool looping = studioSession.transport().looping;
        QTest::keyClick(&running.mainWindow(), Qt::Key_L);
        EXPECT_NE(studioSession.transport().looping, looping);
        QTest::keyClick(&running.mainWindow(), Qt::Key_L, Qt::ShiftModifier);
        EXPECT_EQ(studioSession.transport().looping, looping);
    }
    // Remove layer asks first, naming the layer; Cancel keeps it, Remove takes it out; Undo brings it back.
    const std::size_t layersBefore = studioSession.mix().layers.size();
    ASSERT_NE(control(QStringLiteral("studioRemoveLayer")), nullptr);
    ASSERT_TRUE(studioSession.selectedLayer());
    const std::size_t asked = running.prompts().alerts.size();
    running.click(*control(QStringLiteral("studioRemoveLayer")));
    ASSERT_EQ(running.prompts().alerts.size(), asked + 1);
    EXPECT_EQ(running.prompts().alerts.back().messageText.toStdString(),
              studioSession.layersToActOn(studioSession.selectedLayer()->id).size() == 1
                  ? "Remove " + studioSession.selectedLayer()->sound.name + "?"
                  : "Remove " + std::to_string(studioSession.layersToActOn(studioSession.selectedLayer()->id).size()) + " layers?");
    EXPECT_EQ(studioSession.mix().layers.size(), layersBefore) << "Cancel keeps the layer";
    running.prompts().answer(alertResponse(0));
    running.click(*control(QStringLiteral("studioRemoveLayer")));
    EXPECT_EQ(studioSession.mix().layers.size(), layersBefore - 1);
    // The other layers go too (one undo step), so the canvas shows its add-source pills.
    std::size_t removals = 1;
    if (!studioSession.mix().layers.empty()) {
        std::vector<std::string> others;
        for (const auto& layer : studioSession.mix().layers) {
            others.push_back(layer.id);
        }
        studioSession.removeLayers(others);
        test::runPostedEvents();
        ++removals;
    }
    EXPECT_TRUE(studioSession.mix().layers.empty());
    // The empty canvas's Video pill chooses a reference video: a generated clip is read and attached, and
    // Undo takes it off again.
    if (testing::haveFfmpegTool()) {
        testing::TemporaryFolder movies("running-studio-video");
        const std::filesystem::path clip = movies.path() / "Harbour.mp4";
        ASSERT_TRUE(testing::makeVideoClip(clip, "testsrc=s=320x180:r=25:d=2"));
        running.prompts().movie = clip;
        QWidget* videoPill = control(QStringLiteral("studioAddSource-zav.film"));
        ASSERT_NE(videoPill, nullptr);
        ASSERT_TRUE(videoPill->isEnabled());
        running.click(*videoPill);
        EXPECT_EQ(running.prompts().moviePanels.size(), 1u);
        EXPECT_TRUE(running.waitFor([&] { return studioSession.mix().video.has_value(); }));
        ASSERT_TRUE(studioSession.mix().video);
        EXPECT_EQ(studioSession.mix().video->name, "Harbour");
        // The video shows in its pane; the Layout pill's menu puts it below the sound.
        EXPECT_TRUE(running.waitFor([&] { return control(QStringLiteral("studioVideoPane")) != nullptr; }));
        // The canvas bar, which holds the Layout pill, shows while a layer is selected; a sound whose layers
        // the walk removed shows the empty state without it, and the placement is chosen as its menu would.
        if (!studioSession.selectedLayer() && !studioSession.mix().layers.empty()) {
            studioSession.selectLayer(studioSession.mix().layers.front().id);
            test::runPostedEvents();
        }
        QWidget* placePill = nullptr;
        running.waitFor([&] {
            return (placePill = control(QStringLiteral("studioVideoPlace"))) != nullptr || studioSession.mix().layers.empty();
        });
        if (placePill != nullptr) {
            running.click(*placePill);
            NativeCommandMenu* placeMenu = NativeCommandMenu::current();
            ASSERT_NE(placeMenu, nullptr);
            for (std::size_t row = 0; row < placeMenu->level(0).entries.size(); ++row) {
                if (menuItemTitle(*placeMenu->level(0).entries[row]) == QStringLiteral("Below the Sound")) {
                    running.click(*placeMenu->level(0).rows[row]);
                    break;
                }
            }
        } else {
            EXPECT_TRUE(studioSession.mix().layers.empty()) << "the Layout pill shows with layers";
            studioPage->chooseVideoPlacement(StudioVideoPlace::below);
        }
        test::runPostedEvents();
        EXPECT_EQ(running.window().model().stateValue("native:studio-video-place") != nullptr
                      ? *running.window().model().stateValue("native:studio-video-place")
                      : nlohmann::json(),
                  nlohmann::json("below"));
        // The video's lane over the timeline: its menu (the Add menu on top) hides the video and a click on
        // the lane shows it again; Layout, both starts and removing it act; the Add menu adds an instrument.
        QWidget* lane = nullptr;
        ASSERT_TRUE(running.waitFor([&] { return (lane = control(QStringLiteral("studioVideoLane"))) != nullptr; }));
        const auto openLaneMenu = [&] {
            const QPoint at(lane->width() - 40, lane->height() / 2);
            QContextMenuEvent rightClick(QContextMenuEvent::Mouse, at, lane->mapToGlobal(at));
            QApplication::sendEvent(lane, &rightClick);
            return running.waitFor([&] { return !running.openMenuTitles().empty(); });
        };
        ASSERT_TRUE(openLaneMenu());
        EXPECT_EQ(running.openMenuTitles().front(), QStringLiteral("Add"));
        ASSERT_TRUE(running.clickMenuItem(QStringLiteral("Hide Video")));
        EXPECT_TRUE(running.waitFor([&] { return control(QStringLiteral("studioVideoPane")) == nullptr; }));
        running.click(*lane);
        EXPECT_TRUE(running.waitFor([&] { return control(QStringLiteral("studioVideoPane")) != nullptr; }));
        ASSERT_TRUE(openLaneMenu());
        ASSERT_TRUE(running.clickMenuItem(QStringLiteral("Layout")));
        ASSERT_TRUE(running.waitFor([&] {
            const auto titles = running.openMenuTitles();
            return std::find(titles.begin(), titles.end(), QStringLiteral("Right of the Sound")) != titles.end();
        }));
        ASSERT_TRUE(running.clickMenuItem(QStringLiteral("Right of the Sound")));
        EXPECT_TRUE(running.waitFor([&] {
            const nlohmann::json* place = running.window().model().stateValue("native:studio-video-place");
            return place != nullptr && *place == nlohmann::json("right");
        }));
        studioSession.setCue(1);
        ASSERT_TRUE(openLaneMenu());
        ASSERT_TRUE(running.clickMenuItem(QStringLiteral("Start Video at Playhead")));
        EXPECT_TRUE(running.waitFor([&] { return studioSession.mix().video && studioSession.mix().video->offset == 1; }));
        ASSERT_TRUE(openLaneMenu());
        ASSERT_TRUE(running.clickMenuItem(QStringLiteral("Start Video at the Beginning")));
        EXPECT_TRUE(running.waitFor([&] { return studioSession.mix().video && studioSession.mix().video->offset == 0; }));
        const std::size_t layersBefore = studioSession.mix().layers.size();
        ASSERT_TRUE(openLaneMenu());
        ASSERT_TRUE(running.clickMenuItem(QStringLiteral("Add")));
        ASSERT_TRUE(running.waitFor([&] {
            const auto titles = running.openMenuTitles();
            return !titles.empty() && titles.front() == QStringLiteral("Instrument");
        }));
        ASSERT_TRUE(running.clickMenuItem(QStringLiteral("Instrument")));
        const QString firstInstrument = QString::fromStdString(StudioInstrumentInfo::all().front().name);
        ASSERT_TRUE(running.waitFor([&] {
            const auto titles = running.openMenuTitles();
            return !titles.empty() && titles.front() == firstInstrument;
        }));
        ASSERT_TRUE(running.clickMenuItem(firstInstrument));
        EXPECT_TRUE(running.waitFor([&] { return studioSession.mix().layers.size() == layersBefore + 1; }));
        ASSERT_TRUE(openLaneMenu());
        ASSERT_TRUE(running.clickMenuItem(QStringLiteral("Remove Reference Video")));
        EXPECT_TRUE(running.waitFor([&] { return !studioSession.mix().video; }));
        EXPECT_TRUE(running.waitFor([&] { return control(QStringLiteral("studioVideoLane")) == nullptr; }));
        // Undo brings the video back, takes the instrument and both starts off again.
        for (int step = 0; step < 4; ++step) {
            running.click(*control(QStringLiteral("studioUndo")));
        }
        EXPECT_TRUE(running.waitFor([&] { return studioSession.mix().video.has_value(); }));
        EXPECT_EQ(studioSession.mix().layers.size(), layersBefore);
        running.click(*control(QStringLiteral("studioUndo")));
        EXPECT_FALSE(studioSession.mix().video);
    }
    for (std::size_t undo = 0; undo < removals; ++undo) {
        ASSERT_NE(control(QStringLiteral("studioUndo")), nullptr);
        running.click(*control(QStringLiteral("studioUndo")));
    }
    EXPECT_EQ(studioSession.mix().layers.size(), layersBefore);
    // The Variations action shows six close relatives under the canvas; New set draws six others and a
    // click on a tile puts its sound in the layer, as one step.
    studioPage->toggleVariationStrip();
    test::runPostedEvents();
    ASSERT_NE(control(QStringLiteral("studioVariation-6")), nullptr);
    ASSERT_NE(control(QStringLiteral("studioNewSet")), nullptr);
    const std::uint64_t firstSet = studioSession.soundShaping().variationSeed;
    running.click(*control(QStringLiteral("studioNewSet")));
    EXPECT_NE(studioSession.soundShaping().variationSeed, firstSet);
    running.waitFor([&] { return control(QStringLiteral("studioVariation-2")) != nullptr; }); // they come in one by one
    ASSERT_NE(control(QStringLiteral("studioVariation-2")), nullptr);
    const std::size_t steps = studioSession.history().history.size();
    running.click(*control(QStringLiteral("studioVariation-2")));
    ASSERT_TRUE(studioSession.selectedLayer());
    EXPECT_EQ(studioSession.selectedLayer()->sound.length, studioSession.soundShaping().variations[1].length);
    EXPECT_EQ(studioSession.history().history.size(), steps + 1);
    // The Left ↔ Right slider moves the selected layer towards the left as one step; Undo puts it back.
    if (QWidget* pan = control(QStringLiteral("studioPan")); pan != nullptr && studioSession.selectedLayer()) {
        const std::string panned = studioSession.selectedLayer()->id;
        const auto panOf = [&] {
            for (const auto& layer : studioSession.mix().layers) {
                if (layer.id == panned) {
                    return layer.pan;
                }
            }
            return 0.0;
        };
        const double panBefore = panOf();
        running.click(*pan, QPoint(pan->width() / 8, pan->height() / 2));
        EXPECT_LT(panOf(), panBefore);
        running.click(*control(QStringLiteral("studioUndo")));
        EXPECT_EQ(panOf(), panBefore);
    }
    // The Effects section's Add pill offers every effect: EQ adds a column whose On pill switches it off.
    // (The inspector shows: in this narrow window the sources column takes its place while it is open.)
    if (auto* inspector = running.mainWindow().findChild<QWidget*>(QStringLiteral("studioRightColumn"));
        inspector != nullptr && inspector->isHidden() && control(QStringLiteral("studioMix")) != nullptr) {
        running.click(*control(QStringLiteral("studioMix")));
        test::runPostedEvents();
    }
    if (!studioSession.selectedLayer() && !studioSession.mix().layers.empty()) {
        studioSession.selectLayer(studioSession.mix().layers.front().id);
        test::runPostedEvents();
    }
    if (QWidget* add = control(QStringLiteral("studioAddEffect")); add != nullptr && studioSession.selectedLayer()) {
        const std::size_t effects = studioSession.selectedLayer()->effects.size();
        running.click(*add);
        ASSERT_TRUE(running.clickMenuItem(QStringLiteral("EQ")));
        ASSERT_EQ(studioSession.selectedLayer()->effects.size(), effects + 1);
        // The sweep may have folded the section; its heading opens it again.
        if (QWidget* heading = control(QStringLiteral("studioSection-Effects"));
            heading != nullptr && studioSession.foldedSections().contains("Effects")) {
            running.click(*heading);
        }
        running.waitFor([&] { return control(QStringLiteral("studioEffectToggle-%1").arg(effects)) != nullptr; });
        EXPECT_EQ(studioSession.selectedLayer()->effects.back().kind, StudioEffect::Kind::eq);
        QWidget* toggle = control(QStringLiteral("studioEffectToggle-%1").arg(effects));
        if (toggle == nullptr) {
            QStringList hidden;
            for (QWidget* each : running.mainWindow().findChildren<QWidget*>(QStringLiteral("studioEffectToggle-%1").arg(effects))) {
                for (QWidget* up = each; up != nullptr; up = up->parentWidget()) {
                    if (up->isHidden()) {
                        hidden << (up->objectName().isEmpty() ? QString::fromLatin1(up->metaObject()->className()) : up->objectName());
                    }
                }
            }
            ADD_FAILURE() << "the effect's On pill is hidden under: " << hidden.join(QStringLiteral(" < ")).toStdString();
        }
        ASSERT_NE(toggle, nullptr);
        running.click(*toggle);
        EXPECT_TRUE(studioSession.selectedLayer()->effects.back().bypassed);
    }
    // A template's layer has other versions: the right arrow steps to a new one.
    ASSERT_NE(control(QStringLiteral("studioBack")), nullptr);
    running.click(*control(QStringLiteral("studioBack")));
    if (QWidget* templates = control(QStringLiteral("studioStart-templates"))) {
        running.click(*templates);
    }
    NativeStudioTile* kindTile = nullptr;
    for (auto* tile : running.mainWindow().findChildren<NativeStudioTile*>()) {
        if (tile->isVisible() && tile->isEnabled()) {
            kindTile = tile;
            break;
        }
    }
    ASSERT_NE(kindTile, nullptr);
    running.click(*kindTile);
    test::advanceAnimations(400); // the tile grows into the canvas
    ASSERT_TRUE(running.waitFor([&] { return control(QStringLiteral("studioCanvas")) != nullptr; }));
    const auto layer = studioSession.selectedLayer();
    ASSERT_TRUE(layer.has_value());
    ASSERT_TRUE(StudioSession::canMakeVersions(*layer)) << layer->sound.kind;
    QWidget* canvas = control(QStringLiteral("studioCanvas"));
    canvas->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(canvas, Qt::Key_Right);
    EXPECT_TRUE(running.waitFor([&] { return studioSession.selectedLayer() && studioSession.selectedLayer()->sound != layer->sound; }));
    ASSERT_NE(control(QStringLiteral("studioBack")), nullptr);
    running.click(*control(QStringLiteral("studioBack")));
    EXPECT_NE(control(QStringLiteral("studioStartHeader")), nullptr);
    running.settle();
    // Back to the library for the steps that follow, as the person would go.
    NativeButton* explorer = running.window().navigationButton(QStringLiteral("explorer"));
    ASSERT_NE(explorer, nullptr);
    if (explorer->isVisible()) {
        running.click(*explorer);
    } else {
        running.window().showScreen(QStringLiteral("explorer"));
    }
    EXPECT_EQ(running.window().screen(), QStringLiteral("explorer"));
    running.settle();
}

// Two takes in a row from the start page's Record pill (the test sound server's null source is the
// microphone): each stop opens the editor on its own new sound, and Your sounds counts one sound per take.
TEST_F(NewcomerSession, twoTakesFromTheStudioStartPageEndInTheEditorAndInYourSounds) {
    if (!test_audio::testSink()) {
        GTEST_SKIP() << test_audio::kNoSinkReason;
    }
    RunningApplication& running = app();
    running.settle();
    running.window().showScreen(QStringLiteral("studio"));
    auto* studio = dynamic_cast<NativeStudioController*>(running.window().page(QStringLiteral("studio")));
    ASSERT_NE(studio, nullptr);
    const auto control = [&](const QString& name) -> QWidget* {
        QWidget* found = running.find(name);
        return found != nullptr && found->isVisible() ? found : nullptr;
    };
    ASSERT_TRUE(running.waitFor([&] { return control(QStringLiteral("studioStart-home")) != nullptr; }));
    running.click(*control(QStringLiteral("studioStart-home")));
    StudioPageSession& session = studio->session();
    const std::size_t before = session.storedDrafts().size();
    std::vector<std::string> takes;
    for (int take = 1; take <= 2; ++take) {
        SCOPED_TRACE(take);
        ASSERT_NE(control(QStringLiteral("studioRecord")), nullptr);
        running.click(*control(QStringLiteral("studioRecord")));
        const NativeStudioRecorder& recorder = *session.transport().recorder;
        ASSERT_TRUE(running.waitFor([&] { return recorder.isRecording(); }))
            << "the test sound server's null source records";
        // Long enough to be kept: twice the shortest take's input has come in.
        ASSERT_TRUE(running.waitFor([&] {
            return recorder.recordedSeconds() > 2 * NativeStudioRecorder::kMinimumSeconds;
        })) << "the null source's input reaches the take";
        running.click(*control(QStringLiteral("studioRecord")));
        ASSERT_TRUE(running.waitFor([&] { return studio->editPage() != nullptr && studio->editPage()->isVisible(); }))
            << "the editor shows the take";
        test::advanceAnimations(400);
        ASSERT_EQ(session.mix().layers.size(), 1u);
        EXPECT_EQ(session.mix().layers[0].sound.kind, "recording");
        EXPECT_TRUE(std::find(takes.begin(), takes.end(), session.mix().id) == takes.end());
        takes.push_back(session.mix().id);
        EXPECT_EQ(session.storedDrafts().size(), before + takes.size()) << "one stored sound per take";
        ASSERT_NE(control(QStringLiteral("studioBack")), nullptr);
        running.click(*control(QStringLiteral("studioBack")));
        ASSERT_TRUE(running.waitFor([&] { return control(QStringLiteral("studioRecord")) != nullptr; }));
        EXPECT_EQ(studio->navButton(StudioChoices::StartSection::sounds)->title(),
                  QStringLiteral("Your sounds · %1").arg(before + takes.size()));
    }
    running.settle();
}

TEST_F(NewcomerSession, studioKeepsItsSoundsInYourSoundsAndRecoveryWhereEveryRowControlActs) {
    RunningApplication& running = app();
    running.settle();
    NativeButton* nav = running.window().navigationButton(QStringLiteral("studio"));
    ASSERT_NE(nav, nullptr);
    running.click(*nav);
    ASSERT_TRUE(running.waitFor([&] {
        return running.find(QStringLiteral("studioStartHeader")) != nullptr &&
               running.find(QStringLiteral("studioSkeleton")) == nullptr;
    }));
    test::advanceAnimations(400);
    auto* studio = dynamic_cast<NativeStudioController*>(running.window().page(QStringLiteral("studio")));
    ASSERT_NE(studio, nullptr);
    const auto control = [&](const QString& name) -> QWidget* {
        QWidget* found = running.find(name);
        return found != nullptr && found->isVisible() ? found : nullptr;
    };
    const auto rowsOf = [&](QWidget* holder) {
        std::vector<QWidget*> rows;
        for (int i = 0; holder != nullptr && i < holder->layout()->count(); ++i) {
            if (QWidget* row = holder->layout()->itemAt(i)->widget(); row != nullptr && row->isVisible()) {
                rows.push_back(row);
            }
        }
        return rows;
    };
    const auto pillOf = [](QWidget* row, const char* name) {
        return row != nullptr ? row->findChild<NativeStudioPill*>(QString::fromUtf8(name)) : nullptr;
    };

    // A sound made from a template is kept: Home lists it, Your sounds too.
    ASSERT_NE(control(QStringLiteral("studioStart-templates")), nullptr);
    running.click(*control(QStringLiteral("studioStart-templates")));
    NativeStudioTile* kindTile = nullptr;
    for (auto* tile : running.mainWindow().findChildren<NativeStudioTile*>()) {
        if (tile->isVisible() && tile->isEnabled() && !tile->visibleRegion().isEmpty()) {
            kindTile = tile;
            break;
        }
    }
    ASSERT_NE(kindTile, nullptr);
    running.click(*kindTile);
    test::advanceAnimations(400);
    ASSERT_TRUE(running.waitFor([&] { return control(QStringLiteral("studioBack")) != nullptr; }));
    const std::string made = studio->session().mix().id;
    running.click(*control(QStringLiteral("studioBack")));
    ASSERT_TRUE(running.waitFor([&] { return control(QStringLiteral("studioStart-home")) != nullptr; }));
    running.click(*control(QStringLiteral("studioStart-home")));
    ASSERT_TRUE(running.waitFor([&] { return !rowsOf(studio->recentHolder()).empty(); }))
        << "Home lists the kept sound";
    EXPECT_TRUE(studio->navButton(StudioChoices::StartSection::sounds)->title().startsWith(QStringLiteral("Your sounds · ")));
    ASSERT_NE(control(QStringLiteral("studioSeeAll")), nullptr);
    running.click(*control(QStringLiteral("studioSeeAll")));
    ASSERT_TRUE(running.waitFor([&] { return control(QStringLiteral("studioSoundsList")) != nullptr; }));
    const auto madeRow = [&]() -> QWidget* {
        for (QWidget* row : rowsOf(studio->soundsList())) {
            if (row->property("studioDraftID").toString().toStdString() == made) {
                return row;
            }
        }
        return nullptr;
    };
    ASSERT_TRUE(running.waitFor([&] { return madeRow() != nullptr; })) << "Your sounds lists the kept sound";

    // The filter and the search.
    auto* filter = qobject_cast<NativeStudioSegmented*>(control(QStringLiteral("studioSoundsFilter")));
    ASSERT_NE(filter, nullptr);
    const auto clickSegment = [&](int index) {
        const auto rect = filter->segmentRect(index);
        ASSERT_TRUE(rect.has_value());
        running.click(*filter, rect->center().toPoint());
    };
    clickSegment(2);
    EXPECT_TRUE(running.waitFor([&] { return filter->selectedIndex() == 2 && madeRow() == nullptr; }))
        << "Complete hides the sound in progress";
    clickSegment(0);
    EXPECT_TRUE(running.waitFor([&] { return madeRow() != nullptr; }));
    auto* search = qobject_cast<NativeSearchField*>(control(QStringLiteral("studioSoundsSearch")));
    ASSERT_NE(search, nullptr);
    running.click(*search);
    QTest::keyClicks(search, QStringLiteral("qqqzzz"));
    EXPECT_TRUE(running.waitFor([&] { return control(QStringLiteral("studioSoundsEmpty")) != nullptr; }));
    search->clear();
    ASSERT_TRUE(running.waitFor([&] { return madeRow() != nullptr; }));

    // The row's menu: Duplicate, then Mark as Complete on the copy.
    const std::size_t before = studio->session().loadDrafts().size();
    running.click(*pillOf(madeRow(), "studioDraftMore"));
    ASSERT_TRUE(running.waitFor([&] { return !running.openMenuTitles().empty(); }));
    const std::vector<QString> titles = running.openMenuTitles();
    EXPECT_NE(std::find(titles.begin(), titles.end(), QStringLiteral("Show in Files")), titles.end());
    ASSERT_TRUE(running.clickMenuItem(QStringLiteral("Duplicate")));
    EXPECT_TRUE(running.waitFor([&] { return studio->session().loadDrafts().size() == before + 1; }));
    const auto copyRow = [&]() -> QWidget* {
        const auto rows = rowsOf(studio->soundsList());
        for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
            if (rows[i]->property("studioDraftID").toString().toStdString() == made) {
                return rows[i + 1];
            }
        }
        return nullptr;
    };
    ASSERT_TRUE(running.waitFor([&] { return copyRow() != nullptr; }));
    const std::string copyID = copyRow()->property("studioDraftID").toString().toStdString();
    running.click(*pillOf(copyRow(), "studioDraftMore"));
    ASSERT_TRUE(running.waitFor([&] { return !running.openMenuTitles().empty(); }));
    ASSERT_TRUE(running.clickMenuItem(QStringLiteral("Mark as Complete")));
    EXPECT_TRUE(running.waitFor([&] {
        const auto stored = studio->session().storedDraft(copyID);
        return stored && stored->complete;
    }));

    // The complete copy drags out as its WAV file: a real press and move on its row starts the drag, which
    // carries the file as a URI list, copy or link.
    NativeStudioSoundRow* dragged = nullptr;
    ASSERT_TRUE(running.waitFor([&] {
        dragged = dynamic_cast<NativeStudioSoundRow*>(copyRow());
        return dragged != nullptr && dragged->toolTip().startsWith(QStringLiteral("Drag into your timeline"));
    }));
    std::optional<QList<QUrl>> carried;
    Qt::DropActions offered;
    dragged->setDragStarter([&](QWidget&, StudioDragRequest request) {
        carried = request.data->urls();
        offered = request.actions;
    });
    {
        const QPoint grip(dragged->width() / 3, dragged->height() / 2);
        QTest::mousePress(dragged, Qt::LeftButton, Qt::NoModifier, grip);
        QTest::mouseMove(dragged, grip + QPoint(6, 0));
        QTest::mouseMove(dragged, grip + QPoint(40, 0));
        QTest::mouseRelease(dragged, Qt::LeftButton, Qt::NoModifier, grip + QPoint(40, 0));
    }
    ASSERT_TRUE(carried.has_value()) << "pressing and moving the row started no drag";
    ASSERT_EQ(carried->size(), 1);
    EXPECT_EQ(offered, Qt::CopyAction | Qt::LinkAction);
    const std::filesystem::path file = carried->front().toLocalFile().toStdString();
    EXPECT_EQ(file.extension(), ".wav");
    ASSERT_TRUE(std::filesystem::is_regular_file(file)) << file;
    {
        std::ifstream wav(file, std::ios::binary);
        char head[12] = {};
        wav.read(head, sizeof head);
        EXPECT_EQ(std::string(head, 4), "RIFF");
        EXPECT_EQ(std::string(head + 8, 4), "WAVE");
        EXPECT_GT(std::filesystem::file_size(file), 44u) << "it holds sound";
    }

    // Remove the copy (the question answered "Remove sound"): Recovery shows it and puts it back.
    ASSERT_TRUE(running.waitFor([&] { return copyRow() != nullptr; }));
    const QString copyName = QString::fromStdString(studio->session().storedDraft(copyID)->name);
    running.prompts().answer(kAlertFirstButtonResponse);
    running.click(*pillOf(copyRow(), "studioDraftMore"));
    ASSERT_TRUE(running.waitFor([&] { return !running.openMenuTitles().empty(); }));
    ASSERT_TRUE(running.clickMenuItem(QStringLiteral("Remove…")));
    ASSERT_TRUE(running.waitFor([&] { return !studio->session().storedDraft(copyID).has_value(); }));
    ASSERT_TRUE(running.waitFor([&] { return control(QStringLiteral("studioStart-recovery")) != nullptr; }))
        << "Recovery's item shows once something waits there";
    running.click(*control(QStringLiteral("studioStart-recovery")));
    // The latest removal comes first.
    const auto copyTile = [&]() -> QWidget* {
        for (const auto& tile : studio->recoveryTiles()) {
            if (tile && tile->isVisible() && tile->title() == copyName) {
                return tile.data();
            }
        }
        return nullptr;
    };
    ASSERT_TRUE(running.waitFor([&] { return copyTile() != nullptr; }));
    QWidget* recoveryTile = copyTile();
    QContextMenuEvent press(QContextMenuEvent::Mouse, recoveryTile->rect().center(),
                            recoveryTile->mapToGlobal(recoveryTile->rect().center()));
    QCoreApplication::sendEvent(recoveryTile, &press);
    ASSERT_TRUE(running.waitFor([&] { return !running.openMenuTitles().empty(); }));
    ASSERT_TRUE(running.clickMenuItem(QStringLiteral("Put Back in In Progress")));
    EXPECT_TRUE(running.waitFor([&] { return studio->session().storedDraft(copyID).has_value(); }));
    EXPECT_EQ(control(QStringLiteral("studioBack")), nullptr) << "putting back stays on the start page";

    // Rename… asks (cancelled here: nothing changes); then the copy goes for good with Delete Now. Put back,
    // it leads the list.
    const auto putBackRow = [&]() -> QWidget* {
        for (QWidget* row : rowsOf(studio->soundsList())) {
            if (row->property("studioDraftID").toString().toStdString() == copyID) {
                return row;
            }
        }
        return nullptr;
    };
    running.click(*control(QStringLiteral("studioStart-sounds")));
    ASSERT_TRUE(running.waitFor([&] { return putBackRow() != nullptr; }));
    const std::size_t asked = running.prompts().alerts.size();
    running.click(*pillOf(putBackRow(), "studioDraftMore"));
    ASSERT_TRUE(running.waitFor([&] { return !running.openMenuTitles().empty(); }));
    ASSERT_TRUE(running.clickMenuItem(QStringLiteral("Rename…")));
    ASSERT_TRUE(running.waitFor([&] { return running.prompts().alerts.size() > asked; }));
    EXPECT_EQ(running.prompts().alerts.back().messageText, QStringLiteral("Rename"));
    EXPECT_EQ(studio->session().storedDraft(copyID)->name, copyName.toStdString());
    running.prompts().answer(kAlertFirstButtonResponse);
    ASSERT_TRUE(running.waitFor([&] { return putBackRow() != nullptr; }));
    running.click(*pillOf(putBackRow(), "studioDraftMore"));
    ASSERT_TRUE(running.waitFor([&] { return !running.openMenuTitles().empty(); }));
    ASSERT_TRUE(running.clickMenuItem(QStringLiteral("Remove…")));
    ASSERT_TRUE(running.waitFor([&] { return !studio->session().storedDraft(copyID).has_value(); }));
    running.click(*control(QStringLiteral("studioStart-recovery")));
    ASSERT_TRUE(running.waitFor([&] { return copyTile() != nullptr; }));
    QWidget* again = copyTile();
    QContextMenuEvent second(QContextMenuEvent::Mouse, again->rect().center(), again->mapToGlobal(again->rect().center()));
    QCoreApplication::sendEvent(again, &second);
    ASSERT_TRUE(running.waitFor([&] { return !running.openMenuTitles().empty(); }));
    const std::size_t waiting = studio->session().loadRecovery().size();
    ASSERT_TRUE(running.clickMenuItem(QStringLiteral("Delete Now")));
    EXPECT_TRUE(running.waitFor([&] { return studio->session().loadRecovery().size() + 1 == waiting; }));
    EXPECT_FALSE(studio->session().storedDraft(copyID).has_value()) << "deleted for good";

    // The Open pill opens the sound in the editor.
    running.click(*control(QStringLiteral("studioStart-sounds")));
    ASSERT_TRUE(running.waitFor([&] { return madeRow() != nullptr; }));
    running.click(*pillOf(madeRow(), "studioDraftOpen"));
    test::advanceAnimations(400);
    ASSERT_TRUE(running.waitFor([&] { return control(QStringLiteral("studioBack")) != nullptr; }));
    EXPECT_EQ(studio->session().mix().id, made);
    running.click(*control(QStringLiteral("studioBack")));
    // Home again, as the steps that follow find Studio.
    ASSERT_TRUE(running.waitFor([&] { return control(QStringLiteral("studioStart-home")) != nullptr; }));
    running.click(*control(QStringLiteral("studioStart-home")));
    EXPECT_TRUE(running.waitFor([&] { return control(QStringLiteral("studioStartHeader")) != nullptr; }));
    running.settle();
    NativeButton* explorer = running.window().navigationButton(QStringLiteral("explorer"));
    ASSERT_NE(explorer, nullptr);
    if (explorer->isVisible()) {
        running.click(*explorer);
    } else {
        running.window().showScreen(QStringLiteral("explorer"));
    }
    running.settle();
}

TEST_F(NewcomerSession, studioSendsToAfterEffectsReadsItsCompAndListsItsShortcuts) {
    RunningApplication& running = app();
    running.settle();
    NativeButton* nav = running.window().navigationButton(QStringLiteral("studio"));
    ASSERT_NE(nav, nullptr);
    running.click(*nav);
    ASSERT_TRUE(running.waitFor([&] {
        return running.find(QStringLiteral("studioStartHeader")) != nullptr &&
               running.find(QStringLiteral("studioSkeleton")) == nullptr;
    }));
    const auto control = [&](const QString& name) -> QWidget* {
        QWidget* found = running.find(name);
        return found != nullptr && found->isVisible() ? found : nullptr;
    };
    auto* studioPage = dynamic_cast<NativeStudioController*>(running.window().page(QStringLiteral("studio")));
    ASSERT_NE(studioPage, nullptr);
    NativeActivityCenter& activity = running.window().model().activity();
    const std::string notRunning = SpotTarget::afterEffects().notRunning;
    // The newest log entry after `from` is `message` (After Effects does not run on this computer).
    const auto logged = [&](std::size_t from, const std::string& message) {
        return running.waitFor([&] {
            return activity.log().size() > from && activity.log().back().message == message;
        });
    };

    // "Sound for my comp" reads the comp first.
    ASSERT_NE(control(QStringLiteral("studioStart-home")), nullptr);
    running.click(*control(QStringLiteral("studioStart-home")));
    ASSERT_NE(control(QStringLiteral("studioSuggestion-3")), nullptr);
    std::size_t from = activity.log().size();
    running.click(*control(QStringLiteral("studioSuggestion-3")));
    EXPECT_TRUE(logged(from, notRunning));

    // A library sound in the editor.
    ASSERT_FALSE(running.window().model().items().empty());
    running.window().model().onEditInStudio(running.window().model().items().front());
    ASSERT_TRUE(running.waitFor([&] { return control(QStringLiteral("studioAfterEffects")) != nullptr; }));
    StudioPageSession& studioSession = studioPage->session();

    // Each item of the After Effects pill's menu, chosen by a click on its row.
    const auto choose = [&](const QString& title) {
        QWidget* pill = control(QStringLiteral("studioAfterEffects"));
        EXPECT_NE(pill, nullptr);
        if (pill == nullptr) {
            return false;
        }
        running.click(*pill);
        NativeCommandMenu* menu = NativeCommandMenu::current();
        EXPECT_NE(menu, nullptr);
        if (menu == nullptr) {
            return false;
        }
        QStringList titles;
        for (std::size_t row = 0; row < menu->level(0).entries.size(); ++row) {
            titles << menuItemTitle(*menu->level(0).entries[row]);
        }
        EXPECT_EQ(titles, (QStringList{QStringLiteral("Drop to After Effects"), QStringLiteral("Match After Effects Comp"),
                                       QStringLiteral("Keep Matched to the Comp"),
                                       QStringLiteral("Edit Selected After Effects Layer")}));
        const auto row = titles.indexOf(title);
        if (row < 0) {
            NativeCommandMenu::dismissCurrent(false);
            return false;
        }
        running.click(*menu->level(0).rows[static_cast<std::size_t>(row)]);
        test::runPostedEvents();
        return true;
    };
    // The drop writes the sound into Studio Sends first, then finds no After Effects to hand it to.
    from = activity.log().size();
    ASSERT_TRUE(choose(QStringLiteral("Drop to After Effects")));
    EXPECT_TRUE(logged(from, notRunning));
    const std::filesystem::path sent = studioPage->send().sendsDirectory() / (studioSafeName(studioSession.mix().name) + ".wav");
    EXPECT_TRUE(std::filesystem::exists(sent)) << sent;
    for (const QString& title : {QStringLiteral("Match After Effects Comp"), QStringLiteral("Edit Selected After Effects Layer")}) {
        from = activity.log().size();
        ASSERT_TRUE(choose(title));
        EXPECT_TRUE(logged(from, notRunning)) << title.toStdString();
    }
    ASSERT_TRUE(choose(QStringLiteral("Keep Matched to the Comp")));
    EXPECT_TRUE(studioPage->send().followsComp());
    ASSERT_TRUE(choose(QStringLiteral("Keep Matched to the Comp")));
    EXPECT_FALSE(studioPage->send().followsComp());

    // Ctrl+Return sends again, over the same file.
    QWidget* canvas = control(QStringLiteral("studioCanvas"));
    ASSERT_NE(canvas, nullptr);
    canvas->setFocus(Qt::OtherFocusReason);
    from = activity.log().size();
    QTest::keyClick(canvas, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(logged(from, notRunning));
    EXPECT_EQ(running.window().model().stateValue("native:studio-sent-files")->size(), 1u);

    // The shortcuts pill and the "?" key show the list of 21 shortcuts.
    ASSERT_NE(control(QStringLiteral("studioShortcuts")), nullptr);
    running.click(*control(QStringLiteral("studioShortcuts")));
    ASSERT_TRUE(running.waitFor([&] { return studioPage->shortcutsPopover() && studioPage->shortcutsPopover()->isVisible(); }));
    EXPECT_NE(studioPage->shortcutsPopover()->findChild<QWidget*>(QStringLiteral("studioShortcutText-20")), nullptr);
    studioPage->shortcutsPopover()->close();
    test::runPostedEvents();
    canvas->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(canvas, Qt::Key_Question, Qt::ShiftModifier);
    ASSERT_TRUE(running.waitFor([&] { return studioPage->shortcutsPopover() && studioPage->shortcutsPopover()->isVisible(); }));
    studioPage->shortcutsPopover()->close();
    test::runPostedEvents();

    // Back to the library for the steps that follow.
    running.window().showScreen(QStringLiteral("explorer"));
    running.settle();
}

// Studio from its navigation button, then the library's first sound opened in the editor (as the
// Explorer's "Edit in Studio" does): the page once the editor's Save pill shows, or null with the failure
// said.
NativeStudioController* openFirstSoundInStudio(RunningApplication& running) {
    running.settle();
    NativeButton* nav = running.window().navigationButton(QStringLiteral("studio"));
    if (nav == nullptr) {
        ADD_FAILURE() << "no Studio button in the sidebar";
        return nullptr;
    }
    running.click(*nav);
    if (!running.waitFor([&] {
            return running.find(QStringLiteral("studioSkeleton")) == nullptr &&
                   (running.find(QStringLiteral("studioStartHeader")) != nullptr ||
                    running.find(QStringLiteral("studioBack")) != nullptr);
        })) {
        ADD_FAILURE() << "Studio did not open";
        return nullptr;
    }
    auto* studio = dynamic_cast<NativeStudioController*>(running.window().page(QStringLiteral("studio")));
    if (studio == nullptr || running.window().model().items().empty()) {
        ADD_FAILURE() << "no Studio page or no library sound";
        return nullptr;
    }
    running.window().model().onEditInStudio(running.window().model().items().front());
    if (!running.waitFor([&] {
            QWidget* save = running.find(QStringLiteral("studioSave"));
            return save != nullptr && save->isVisible();
        })) {
        ADD_FAILURE() << "the editor did not open on the sound";
        return nullptr;
    }
    test::advanceAnimations(400);
    return studio;
}

// A library sound in the editor with every layer muted by its lane's pill: Save to library says that
// nothing in it is audible and writes nothing, no "Saved" record follows, and the editor stays open on the
// sound as it was.
TEST_F(NewcomerSession, savingASoundWhoseEveryLayerIsMutedSaysSoAndLeavesTheLibraryAndTheEditorAsTheyWere) {
    RunningApplication& running = app();
    NativeStudioController* studio = openFirstSoundInStudio(running);
    ASSERT_NE(studio, nullptr);
    const auto control = [&](const QString& name) -> QWidget* {
        QWidget* found = running.find(name);
        return found != nullptr && found->isVisible() ? found : nullptr;
    };
    StudioPageSession& session = studio->session();
    ASSERT_FALSE(session.mix().layers.empty());
    const auto mutePills = [&] {
        std::vector<NativeStudioPill*> pills;
        for (auto* pill : running.mainWindow().findChildren<NativeStudioPill*>()) {
            if (pill->isVisible() && pill->objectName().startsWith(QStringLiteral("studioLaneMute-"))) {
                pills.push_back(pill);
            }
        }
        return pills;
    };
    ASSERT_TRUE(running.waitFor([&] { return mutePills().size() == session.mix().layers.size(); }))
        << "one mute pill per layer";
    for (std::size_t lane = 0; lane < session.mix().layers.size(); ++lane) {
        running.click(*mutePills().at(lane));
    }
    ASSERT_TRUE(running.waitFor([&] {
        const auto& layers = session.mix().layers;
        return std::all_of(layers.begin(), layers.end(), [](const StudioLayer& layer) { return layer.muted; });
    })) << "every lane's pill mutes its layer";

    // What the library folder holds, file by file with its size.
    const auto files = [&] {
        std::map<std::string, std::uintmax_t> found;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(running.soundFolder())) {
            if (entry.is_regular_file()) {
                found.emplace(entry.path().lexically_relative(running.soundFolder()).string(), entry.file_size());
            }
        }
        return found;
    };
    const auto before = files();
    const StudioMix shown = session.mix();
    NativeActivityCenter& activity = running.window().model().activity();
    const std::vector<NativeActivityCenter::LogEntry> logged = activity.log();
    const std::string sentence = shown.name + " wasn't saved: " + StudioSessionOutput::kNothingAudible;
    const auto sentenceCard = [&]() -> NativeToastCard* {
        for (auto* card : running.mainWindow().findChildren<NativeToastCard*>()) {
            if (card->isVisible() && (card->titleLabel().text() + card->detailLabel().text()).contains(QString::fromStdString(sentence))) {
                return card;
            }
        }
        return nullptr;
    };

    // What the library was doing before the click (its analysis of earlier sounds may run on for long
    // on a busy machine) is not the save's work.
    std::set<std::string> earlierWork;
    for (const auto& work : activity.activities()) {
        earlierWork.insert(work.id);
    }
    const auto workSinceTheClick = [&] {
        std::string titles;
        for (const auto& work : activity.activities()) {
            if (!earlierWork.contains(work.id)) {
                titles += (titles.empty() ? "" : ", ") + work.title;
            }
        }
        return titles;
    };

    running.click(*control(QStringLiteral("studioSave")));
    ASSERT_TRUE(running.waitFor([&] { return sentenceCard() != nullptr; }))
        << "the notice says why: " << sentence;
    // Whatever the save started has ended.
    EXPECT_TRUE(running.waitFor([&] { return workSinceTheClick().empty(); })) << "still running: " << workSinceTheClick();
    test::runPostedEvents();

    EXPECT_EQ(files(), before) << "no file was written into the library";
    for (const auto& entry : activity.log()) {
        if (std::find(logged.begin(), logged.end(), entry) == logged.end()) {
            EXPECT_FALSE(entry.message.starts_with("Saved")) << entry.message;
        }
    }
    EXPECT_EQ(running.window().screen(), QStringLiteral("studio"));
    ASSERT_NE(studio->editPage(), nullptr);
    EXPECT_TRUE(studio->editPage()->isVisible()) << "the editor stays open";
    EXPECT_EQ(mutePills().size(), shown.layers.size()) << "with its lanes";
    EXPECT_EQ(session.mix(), shown) << "on the sound as it was";

    // The layers sound again, for the steps that follow.
    for (std::size_t lane = 0; lane < session.mix().layers.size(); ++lane) {
        running.click(*mutePills().at(lane));
    }
    running.window().toasts().removeAll();
    running.settle();
}

// "Export This Sound…" from the Export pill's menu, its file chosen in the export panel: the
// WAV is the person's file, so its permission bits follow their umask (027 gives 0640), and nothing
// partial is left beside it.
TEST_F(NewcomerSession, anExportedSoundsFileFollowsThePersonsUmask) {
    RunningApplication& running = app();
    NativeStudioController* studio = openFirstSoundInStudio(running);
    ASSERT_NE(studio, nullptr);

    const std::filesystem::path music = running.home() / "Music";
    std::filesystem::create_directories(music);
    const std::filesystem::path exported = music / "umask-export.wav";
    const test::ScopedUmask umask(027);
    // The panel is modal: while it runs, a timer chooses the file in it and accepts it, as its Save button
    // does. (A panel leaves its name field as it is while the field has the focus.)
    bool chosen = false;
    QTimer chooser;
    chooser.setInterval(50);
    QObject::connect(&chooser, &QTimer::timeout, [&] {
        auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (panel == nullptr || panel->objectName() != QStringLiteral("studioExportPanel") || !panel->isVisible()) {
            return;
        }
        chooser.stop();
        if (auto* field = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
            field->clearFocus();
        }
        panel->selectFile(QString::fromStdString(exported.string()));
        static_cast<QDialog*>(panel)->accept();
        chosen = true;
    });
    chooser.start();
    NativeStudioPill* pill = studio->editor().pill(StudioToolbarPill::exportSound);
    ASSERT_NE(pill, nullptr);
    running.click(*pill);
    ASSERT_TRUE(running.waitFor([&] { return !running.openMenuTitles().empty(); }));
    ASSERT_TRUE(running.clickMenuItem(QStringLiteral("Export This Sound…")));
    ASSERT_TRUE(running.waitFor([&] { return chosen; })) << "the export panel opened";
    NativeActivityCenter& activity = running.window().model().activity();
    const auto exportedSaid = [&] {
        const auto log = activity.log();
        return std::any_of(log.begin(), log.end(), [&](const NativeActivityCenter::LogEntry& entry) {
            return entry.message == "Exported “" + exported.filename().string() + "”";
        });
    };
    ASSERT_TRUE(running.waitFor([&] { return exportedSaid(); }))
        << exported << "; the last activity: "
        << (activity.log().empty() ? std::string("none") : activity.log().back().message);
    ASSERT_TRUE(std::filesystem::exists(exported)) << "the file is where the panel chose";
    EXPECT_EQ(test::permissionBits(exported), mode_t(0640)) << "the umask's mode, not an owner-only file";
    EXPECT_GT(std::filesystem::file_size(exported), 44u) << "it holds sound";
    for (const auto& entry : std::filesystem::directory_iterator(music)) {
        EXPECT_EQ(entry.path(), exported) << "nothing else is left in the folder";
    }
    running.settle();
}

// The AI panel as the AI bridge drives it in the running program: docked beside the timeline with the
// AI's name, its plan and a new layer's card whose Play plays the layer; the group header folds; a
// message waits for the next call; a question is answered by a click; Keep and Undo AI Changes close the
// decision; the options menu moves the panel to the corner button (which folds and opens its card), to
// the floating window (closed by its close button) and back to the dock, and Hide Panel hides it.
// Studio's editor at the window's default size: typed length, the undo keys wherever the focus is,
// playback over the play length and the inspector in reach.
TEST_F(NewcomerSession, studioEditsWithKeysAndTypedLengthAndPlaysForThePlayLength) {
    studioEditingSteps(app());
}

TEST_F(NewcomerSession, theAIPanelShowsWhatTheAIDoesAndEveryControlActs) {
    RunningApplication& running = app();
    running.settle();
    const auto control = [&](const QString& name) -> QWidget* {
        QWidget* found = running.find(name);
        return found != nullptr && found->isVisible() ? found : nullptr;
    };
    NativeButton* nav = running.window().navigationButton(QStringLiteral("studio"));
    ASSERT_NE(nav, nullptr);
    if (nav->isVisible()) {
        running.click(*nav);
    } else {
        running.window().showScreen(QStringLiteral("studio"));
    }
    auto* studioPage = dynamic_cast<NativeStudioController*>(running.window().page(QStringLiteral("studio")));
    ASSERT_NE(studioPage, nullptr);
    ASSERT_TRUE(running.waitFor([&] {
        return control(QStringLiteral("studioStartHeader")) != nullptr || control(QStringLiteral("studioCanvas")) != nullptr;
    }));
    if (control(QStringLiteral("studioCanvas")) == nullptr) {
        if (QWidget* templates = control(QStringLiteral("studioStart-templates"))) {
            running.click(*templates);
        }
        NativeStudioTile* kindTile = nullptr;
        for (auto* tile : running.mainWindow().findChildren<NativeStudioTile*>()) {
            if (tile->isVisible() && tile->isEnabled()) {
                kindTile = tile;
                break;
            }
        }
        ASSERT_NE(kindTile, nullptr);
        running.click(*kindTile);
        test::advanceAnimations(400);
        ASSERT_TRUE(running.waitFor([&] { return control(QStringLiteral("studioCanvas")) != nullptr; }));
    }
    StudioPageSession& studioSession = studioPage->session();
    ASSERT_FALSE(studioSession.mix().layers.empty());
    const std::string layerID = studioSession.mix().layers.front().id;

    StudioAIPanelAdapter* adapter = StudioAIPanelAdapter::current();
    ASSERT_NE(adapter, nullptr);
    ASSERT_NE(adapter->panel(), nullptr);
    NativeStudioAIPanel& panel = *adapter->panel();
    NativeAIPanelHost& views = *adapter->views();
    NativeAIPanelContent& content = views.content();
    running.window().model().setStateValue("native:studio-ai-style", nlohmann::json());

    adapter->clientConnected(std::string("claude-desktop"));
    ASSERT_TRUE(running.waitFor([&] { return content.isVisible(); }));
    EXPECT_EQ(content.parentWidget(), studioPage->aiPanelDockHost());
    EXPECT_EQ(content.nameLabel().text(), QStringLiteral("Claude Desktop"));
    EXPECT_EQ(content.statusLabel().text(), QStringLiteral("Connected · ready"));
    adapter->beginWorking();
    panel.showPlan({"Listen", "Add a whoosh", "Mix"});
    panel.markStep(0, "done", std::nullopt);
    adapter->addActivity("Added a tone at 0.00 s. Layer id: " + layerID, layerID, true);
    adapter->setHasChanges(true);
    adapter->setDecisionVisible(true);
    adapter->restartIdleTimer();
    EXPECT_EQ(content.statusLabel().text(), QStringLiteral("Working…"));
    EXPECT_EQ(content.planCount().text(), QStringLiteral("1 of 3"));
    views.flushStream();
    test::runPostedEvents();

    // Play on the card plays that layer.
    auto* card = dynamic_cast<NativeAISoundCard*>(content.streamEntry(content.streamCount() - 1));
    ASSERT_NE(card, nullptr);
    running.click(card->playPill());
    EXPECT_TRUE(running.waitFor([&] { return studioSession.transport().isPlaying(); }));
    studioSession.stopPlayback();
    // The group's header folds and opens it.
    NativeAIActionGroup* group = content.group();
    ASSERT_NE(group, nullptr);
    const bool folded = group->collapsed();
    running.click(group->header());
    EXPECT_NE(group->collapsed(), folded);
    running.click(group->header());
    EXPECT_EQ(group->collapsed(), folded);
    // A message waits for the AI's next call.
    content.field().setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(&content.field(), QStringLiteral("  Softer, please "));
    running.click(content.sendPill());
    views.flushStream();
    EXPECT_EQ(adapter->takeOutbox(), std::vector<std::string>{"Softer, please"});
    // A question is answered by a click on a choice.
    Job<std::optional<std::string>> asked =
        spawn(running.window().mainQueue(), panel.ask("Dark or bright?", {"Dark", "Bright"}));
    ASSERT_TRUE(running.waitFor([&] { return content.questionCard().isVisible(); }));
    EXPECT_EQ(content.statusLabel().text(), QStringLiteral("Waiting for your answer"));
    const auto choices = content.questionChoices().findChildren<NativeStudioPill*>(QStringLiteral("aiQuestionChoice"));
    ASSERT_EQ(choices.size(), 2);
    running.click(*choices[1]);
    ASSERT_TRUE(running.waitFor([&] { return asked.isDone(); }));
    EXPECT_EQ(asked.result(), std::optional<std::string>("Bright"));
    EXPECT_FALSE(content.questionCard().isVisible());
    // Keep and Undo AI Changes each close the decision.
    ASSERT_TRUE(content.decision().isVisible());
    running.click(content.keepPill());
    EXPECT_FALSE(content.decision().isVisible());
    adapter->setDecisionVisible(true);
    running.click(content.undoPill());
    EXPECT_FALSE(content.decision().isVisible());

    // The options menu: the corner button, whose click folds and opens the card.
    running.click(content.menuButton());
    ASSERT_TRUE(running.clickMenuItem(QStringLiteral("Corner Button")));
    EXPECT_EQ(*running.window().model().stateValue("native:studio-ai-style"), nlohmann::json("standard"));
    NativeAILauncher& launcher = views.launcher();
    ASSERT_TRUE(running.waitFor([&] { return launcher.isVisible() && views.card().isVisible(); }));
    EXPECT_EQ(content.parentWidget(), &views.card());
    running.click(launcher);
    test::advanceAnimations(400);
    EXPECT_TRUE(running.waitFor([&] { return !views.card().isVisible(); }));
    running.click(launcher);
    test::advanceAnimations(400);
    EXPECT_TRUE(running.waitFor([&] { return views.card().isVisible(); }));
    // The floating window, opened over a 1600×1000 window, where it covers as few of the window's
    // controls as its screen allows (the top-right corner alone would cover the toolbar's), then closed by
    // the person.
    QWidget& shown = running.mainWindow();
    const QSize before = shown.size();
    shown.resize(1600, 1000);
    test::runPostedEvents();
    running.click(content.menuButton());
    ASSERT_TRUE(running.clickMenuItem(QStringLiteral("Floating Window")));
    ASSERT_NE(views.floatingWindow(), nullptr);
    ASSERT_TRUE(running.waitFor([&] { return views.floatingWindow()->isVisible(); }));
    EXPECT_EQ(views.floatingWindow()->windowTitle(), QStringLiteral("Your AI"));
    {
        const QRect floating = views.floatingWindow()->geometry();
        const QRect screen = shown.screen()->availableGeometry();
        EXPECT_TRUE(screen.contains(floating)) << floating.x() << "," << floating.y();
        const auto covered = [&shown](const QRect& frame) {
            int count = 0;
            for (const QAbstractButton* button : shown.findChildren<QAbstractButton*>()) {
                if (button->isVisible() && frame.intersects(QRect(button->mapToGlobal(QPoint()), button->size()))) {
                    ++count;
                }
            }
            return count;
        };
        const QRect corner(screen.right() + 1 - 380, screen.top() + 40, 360, 560);
        std::fprintf(stderr, "floating %d,%d covers %d buttons; the corner would cover %d\n", floating.x(),
                     floating.y(), covered(floating), covered(corner));
        EXPECT_LE(covered(floating), covered(corner));
        // The offscreen screen is smaller than the window; on a screen the window fills, the place found
        // among the same controls covers none of them.
        const QRect filled(shown.mapToGlobal(QPoint()), shown.size());
        const QRect placed = firstAIPanelFrame(filled, filled, controlFrames(shown));
        std::fprintf(stderr, "on a filled screen: %d,%d covers %d; the corner %d\n", placed.x(), placed.y(),
                     covered(placed), covered(firstAIPanelFrame(filled)));
        EXPECT_EQ(covered(placed), 0);
        QImage picture = shown.grab().toImage();
        {
            QPainter painter(&picture);
            painter.drawImage(placed.topLeft() - filled.topLeft(), views.floatingWindow()->grab().toImage());
        }
        picture.save(QStringLiteral("running-application-ai-floating.png"));
        EXPECT_GT(covered(firstAIPanelFrame(filled)), 0) << "the corner alone covers the toolbar";
    }
    shown.resize(before);
    EXPECT_FALSE(launcher.isVisible());
    views.floatingWindow()->close();
    EXPECT_TRUE(panel.dismissed());
    // The AI connects again: the window returns; the menu docks the panel, and Hide Panel hides the dock.
    adapter->clientConnected(std::string("claude-desktop"));
    ASSERT_TRUE(running.waitFor([&] { return views.floatingWindow()->isVisible(); }));
    running.click(content.menuButton());
    ASSERT_TRUE(running.clickMenuItem(QStringLiteral("Docked in Studio")));
    ASSERT_TRUE(running.waitFor([&] { return content.isVisible() && content.parentWidget() == studioPage->aiPanelDockHost(); }));
    EXPECT_FALSE(views.floatingWindow()->isVisible());
    running.click(content.menuButton());
    ASSERT_TRUE(running.clickMenuItem(QStringLiteral("Hide Panel")));
    EXPECT_TRUE(running.waitFor([&] { return !content.isVisible(); }));
    adapter->clientDisconnected();
    EXPECT_EQ(content.statusLabel().text(), QStringLiteral("Not connected"));
    running.settle();
}

// The AI works in the running program: the person allows it in the Allow sheet and gives the open sound a
// reference video; the official MCP client then drives `zav-library --mcp` through the whole sequence of
// tools (tests/ai/mcp-running-app-test.cjs, which fails on any gate text), the person answers its question
// with a click, the timeline shows the AI's layers, one Ctrl+Z takes back its last change, and the panel's
// Undo AI Changes puts the sound back as it was before the AI began.
TEST_F(NewcomerSession, theAIWorksInStudioThroughTheRelayAndTheWindowShowsIt) {
    RunningApplication& running = app();
    running.settle();
    const char* script = std::getenv("ZAV_MCP_RUNNING_TEST");
    const char* program = std::getenv("ZAV_LIBRARY_PROGRAM");
    const char* npm = std::getenv("ZAV_NPM_PREFIX");
    ASSERT_TRUE(script != nullptr && program != nullptr && npm != nullptr) << "the build sets them for this test";
    const auto control = [&](const QString& name) -> QWidget* {
        QWidget* found = running.find(name);
        return found != nullptr && found->isVisible() ? found : nullptr;
    };
    running.window().showScreen(QStringLiteral("studio"));
    auto* studioPage = dynamic_cast<NativeStudioController*>(running.window().page(QStringLiteral("studio")));
    ASSERT_NE(studioPage, nullptr);
    ASSERT_TRUE(running.waitFor([&] { return control(QStringLiteral("studioCanvas")) != nullptr; }))
        << "the previous step left a sound open in the editor";
    StudioPageSession& studio = studioPage->session();

    // The person allows the AI: Allow… and, after the sheet's countdown, the confirming Allow.
    allowTheAIInStudio(running, *studioPage);
    if (::testing::Test::HasFatalFailure()) {
        return;
    }
    const std::filesystem::path runtime = running.home() / "runtime";

    // A 2 s reference video, chosen in the Video pill's panel.
    const std::filesystem::path movie = running.home() / "Reference.mp4";
    ASSERT_TRUE(runChildProcess("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                           "testsrc=size=320x240:rate=25:duration=2", "-c:v", "mpeg4", "-pix_fmt",
                                           "yuv420p", movie.string()})
                    .succeeded());
    running.prompts().movie = movie;
    studioPage->chooseReferenceVideo();
    ASSERT_TRUE(running.waitFor([&] { return studio.mix().video && studio.videoLane().preview->file(); }));
    StudioAIPanelAdapter* adapter = StudioAIPanelAdapter::current();
    ASSERT_NE(adapter, nullptr);
    NativeAIPanelContent& content = adapter->views()->content();
    const int streamBefore = content.streamCount();
    const std::vector<double> markersBefore = studio.mix().markers;
    const StudioMix beforeAI = studio.mix();
    // The replies give times in the person's units: seconds here.
    studio.chooseTimeUnits(std::nullopt);

    QProcess client;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ZAV_NPM_PREFIX"), QString::fromLocal8Bit(npm));
    client.setProcessEnvironment(environment);
    client.start(QStringLiteral("node"), {QString::fromLocal8Bit(script), QString::fromLocal8Bit(program),
                                          QString::fromStdString(runtime.string())});
    ASSERT_TRUE(client.waitForStarted(static_cast<int>(std::chrono::milliseconds(RunningApplication::kEventDeadline).count())))
        << "node runs the official MCP client";
    QByteArray output;
    QByteArray errors;
    const auto collect = [&] {
        output += client.readAllStandardOutput();
        errors += client.readAllStandardError();
    };
    const auto ended = [&] {
        collect();
        return client.state() == QProcess::NotRunning;
    };
    // The AI's question, answered with a click on a choice.
    ASSERT_TRUE(running.waitFor([&] { return content.questionCard().isVisible() || ended(); }));
    ASSERT_TRUE(content.questionCard().isVisible()) << output.toStdString() << errors.toStdString();
    const auto choices = content.questionChoices().findChildren<NativeStudioPill*>(QStringLiteral("aiQuestionChoice"));
    ASSERT_EQ(choices.size(), 2);
    running.click(*choices[1]);
    ASSERT_TRUE(running.waitFor(ended)) << output.toStdString();
    ASSERT_EQ(client.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(client.exitCode(), 0) << output.toStdString() << errors.toStdString();
    const QByteArray marker("result: ");
    const qsizetype at = output.lastIndexOf(marker);
    ASSERT_GE(at, 0) << output.toStdString();
    const nlohmann::json result = nlohmann::json::parse(output.mid(at + marker.size()).trimmed().toStdString());
    const std::string door = result.at("doorLayer");
    const std::string tone = result.at("toneLayer");

    // The window shows the AI's layers: a lane for each layer of the sound, the AI's among them.
    const auto laneIDs = [&] {
        std::vector<std::string> ids;
        for (const auto& lane : studioPage->timeline().laneViews) {
            if (lane && lane->isVisible()) {
                ids.push_back(lane->item().id);
            }
        }
        return ids;
    };
    std::vector<std::string> layerIDs;
    for (const StudioLayer& layer : studio.mix().layers) {
        layerIDs.push_back(layer.id);
    }
    ASSERT_TRUE(running.waitFor([&] { return laneIDs() == layerIDs; }));
    EXPECT_NE(std::find(layerIDs.begin(), layerIDs.end(), door), layerIDs.end());
    EXPECT_NE(std::find(layerIDs.begin(), layerIDs.end(), tone), layerIDs.end());
    EXPECT_EQ(studio.mix().tempo, 96);
    // The panel showed who connected and the steps as they came.
    EXPECT_TRUE(content.nameLabel().text().contains(QStringLiteral("running"), Qt::CaseInsensitive))
        << content.nameLabel().text().toStdString();
    EXPECT_GT(content.streamCount(), streamBefore);

    // One Ctrl+Z takes back the AI's last change (its markers), and only that.
    QWidget* canvas = control(QStringLiteral("studioCanvas"));
    ASSERT_NE(canvas, nullptr);
    test::showActive(running.mainWindow());
    canvas->setFocus(Qt::OtherFocusReason);
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    QTest::keyClick(focused, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(running.waitFor([&] { return studio.mix().markers == markersBefore; }))
        << studio.mix().markers.size() << " markers";
    EXPECT_EQ(studio.mix().tempo, 96);
    EXPECT_EQ(studio.mix().layers.size(), layerIDs.size());

    // The panel's Undo AI Changes puts the sound back as it was before the AI's first change.
    ASSERT_TRUE(content.undoPill().isVisible());
    running.click(content.undoPill());
    EXPECT_TRUE(running.waitFor([&] { return studio.mix().layers == beforeAI.layers; }));
    EXPECT_EQ(studio.mix().tempo, beforeAI.tempo);
    EXPECT_EQ(studio.mix().markers, beforeAI.markers);
    EXPECT_FALSE(content.decision().isVisible());
    EXPECT_TRUE(running.waitFor([&] {
        std::vector<std::string> ids;
        for (const StudioLayer& layer : studio.mix().layers) {
            ids.push_back(layer.id);
        }
        return laneIDs() == ids;
    }));
    running.settle();
}

// The AI, allowed above, as a real AI application works: a second after connecting. Its changes bring the
// editor forward on the open sound, its question shows wherever the person was, and Undo AI Changes does
// what it says after the sound was opened again (tests/app/RunningStudioAISteps.cpp).
TEST_F(NewcomerSession, theAIsChangesToTheOpenSoundBringTheEditorForwardFromTheStartPageAndTheExplorer) {
    aiChangesBringTheEditorForwardSteps(app());
}

TEST_F(NewcomerSession, theAIsQuestionFromTheStartPageShowsAndAClickAnswersIt) {
    aiQuestionFromTheStartPageSteps(app());
}

TEST_F(NewcomerSession, undoAIChangesOnTheSoundOpenedAgainFromRecentPutsItBackAndSaysSoOnlyThen) {
    undoAIChangesAfterOpeningAgainSteps(app());
}

TEST_F(NewcomerSession, undoAIChangesPutsBackTheSoundAsExportedAfterAReverseAToneALengthAndAnotherTake) {
    undoAIChangesPutsBackTheSoundHeardSteps(app());
}

TEST_F(NewcomerSession, undoAIChangesIsOfferedOnTheSoundTheAIChangedLastWhenItIsOpenedAgain) {
    undoAIChangesOnTheSoundTheAIChangedLastSteps(app());
}

TEST_F(NewcomerSession, theWindowOffersNoVoicePageButTheComposedOneSaysWhyNothingCanBeGenerated) {
    RunningApplication& running = app();
    const QString before = running.window().screen();
    running.window().showScreen(QStringLiteral("voice"));
    EXPECT_EQ(running.window().screen(), before);
    EXPECT_EQ(running.window().page(QStringLiteral("voice")), nullptr);

    // The page the composition makes, over the running library and this build's speech engine.
    NativeLibraryModel& model = running.window().model();
    // Earlier steps' background work (the reference video's analysis) says when it ends: waited for first.
    running.waitFor([&] { return model.activity().activities().empty(); });
    running.waitFor([] { return false; }, std::chrono::milliseconds(100));
    const auto toastsBefore = model.activity().log().size();
    std::unique_ptr<VoicePage> voice = running.delegate().services().pages.voice(model);
    ASSERT_NE(voice, nullptr);
    QWidget& view = voice->view();
    view.resize(1000, 680);
    view.show();
    auto* hero = qobject_cast<QWidget*>(voice->headerActions());
    ASSERT_NE(hero, nullptr);
    ASSERT_TRUE(running.waitFor([&] { return hero->accessibleName() == QStringLiteral("Voice model unavailable"); }));
    EXPECT_TRUE(running.waitFor([&] { return model.activity().log().size() > toastsBefore; })) << "a notice";
    running.waitFor([] { return false; }, std::chrono::milliseconds(100));
    std::vector<std::string> messages;
    for (std::size_t i = toastsBefore; i < model.activity().log().size(); ++i) {
        messages.push_back(model.activity().log()[i].message);
    }
    EXPECT_EQ(messages, std::vector<std::string>{"AI voice is not part of this build."}) << "one notice";
    auto* message = view.findChild<QLabel*>(QStringLiteral("voiceMessage"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), QStringLiteral("AI voice is not part of this build."));
    for (const char* name : {"voiceGenerate", "voicePreviewSettings", "voicePresetSample"}) {
        auto* button = view.findChild<QAbstractButton*>(QString::fromUtf8(name));
        ASSERT_NE(button, nullptr) << name;
        EXPECT_FALSE(button->isEnabled()) << name;
    }
    // The form is kept for the next run.
    voice->saveForm();
    EXPECT_NE(model.stateValue("native:voice-form"), nullptr);
    delete hero;
    voice.reset();
}

} // namespace
} // namespace zav::app_test

namespace zav::app_test {
namespace {

// The activity pill counts the library and opens Background Activity, where every control acts: Stop
// stops a running task, a finished entry's report opens, the time-saved tile explains itself, Clear
// empties the list, and a notice's close button dismisses its card.
TEST_F(NewcomerSession, thePillOpensBackgroundActivityWhereEveryControlActs) {
    RunningApplication& running = app();
    running.settle();
    auto* pill = dynamic_cast<NativeActivityButton*>(running.find(QStringLiteral("sidebarActivity")));
    ASSERT_NE(pill, nullptr);
    EXPECT_EQ(pill->pill().sounds(), static_cast<std::int64_t>(running.window().model().byRel().size()));
    EXPECT_GE(pill->height(), 106);

    NativeActivityCenter& center = running.window().model().activity();
    bool stopped = false;
    center.recordTask("Copied 2 sounds.", std::string("Copying sounds…"), true, {"Imports/a.wav", "Imports/b.wav"});
    center.begin("task:running-window", "Renaming sounds…", 10);
    center.progress("task:running-window", 4, 10);
    center.setStopper("task:running-window", [&stopped] { stopped = true; });
    running.click(*pill);
    ASSERT_TRUE(running.waitFor([&] { return running.find(QStringLiteral("activityPage")) != nullptr; }));
    EXPECT_EQ(qobject_cast<QLabel*>(running.find(QStringLiteral("workspaceTitle")))->text(),
              QStringLiteral("Background activity"));
    // The notice of the copy would cover the running row's right end.
    running.window().toasts().removeAll();
    ASSERT_TRUE(running.waitFor([&] { return running.find(QStringLiteral("activityStop")) != nullptr; }));
    running.mainWindow().grab().save(QStringLiteral("running-application-activity.png"));
    running.click(*running.find(QStringLiteral("activityStop")));
    EXPECT_TRUE(stopped);
    center.cancel("task:running-window");
    // The cancelled task joins the history at the page's next reload.
    ASSERT_TRUE(running.waitFor([&] { return running.find(QStringLiteral("activityStop")) == nullptr; }));
    QTest::qWait(30);

    NativeActivityLogRow* reportRow = nullptr;
    for (auto* row : running.mainWindow().findChildren<NativeActivityLogRow*>()) {
        if (row->isVisible() && row->hasReport()) {
            reportRow = row;
        }
    }
    ASSERT_NE(reportRow, nullptr);
    running.click(*reportRow, QPoint(60, 20));
    EXPECT_TRUE(reportRow->expanded());
    EXPECT_TRUE(reportRow->report().isVisible());

    QWidget* timeSaved = running.find(QStringLiteral("activityTimeSaved"));
    ASSERT_NE(timeSaved, nullptr);
    auto* lamp = timeSaved->findChild<NativeInfoButton*>();
    ASSERT_NE(lamp, nullptr);
    running.click(*lamp);
    EXPECT_TRUE(lamp->popover().isShown());
    lamp->popover().close();

    QWidget* clear = running.find(QStringLiteral("activityClear"));
    ASSERT_NE(clear, nullptr);
    ASSERT_TRUE(clear->isEnabled());
    running.click(*clear);
    EXPECT_TRUE(running.waitFor([&] {
        const auto rows = running.mainWindow().findChildren<NativeActivityLogRow*>();
        return std::none_of(rows.begin(), rows.end(), [](QWidget* row) { return row->isVisible(); });
    }));
    EXPECT_FALSE(clear->isEnabled());

    // The library's own work may post notices meanwhile: the card is found by its message.
    const QString saved = QStringLiteral("Saved the playlist. It holds 12 sounds.");
    const auto savedCard = [&]() -> NativeToastCard* {
        for (auto* card : running.mainWindow().findChildren<NativeToastCard*>()) {
            if (card->isVisible() && card->accessibleName() == saved) {
                return card;
            }
        }
        return nullptr;
    };
    center.postNotice(saved.toStdString(), NativeActivityCenter::LogEntry::Outcome::done);
    ASSERT_TRUE(running.waitFor([&] { return savedCard() != nullptr; }));
    running.click(savedCard()->closeButton());
    EXPECT_TRUE(running.waitFor([&] { return savedCard() == nullptr; }));
    running.settle();
}

} // namespace
} // namespace zav::app_test

namespace zav::app_test {
namespace {

// Where the desktop would open a web link; the repository page's links land here instead of a browser.
class ReposLinkCatcher final : public QObject {
    Q_OBJECT

public:
    std::vector<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened.push_back(url); }
};

// The repository page in the real composition: a download of the library folder is listed with its
// licence; every enabled control of the three workspaces acts; a repository link is added, opened and
// removed; a cloud folder is connected through the folder dialog, a sound copied into the library, and
// the folder disconnected.
TEST_F(NewcomerSession, theRepositoryWorkspacesActInTheRunningProgram) {
    RunningApplication& running = app();
    ReposLinkCatcher links;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &links, "open");
    // A download of the library, with the sidecar a download writes, made a library sound by a scan.
    const std::filesystem::path downloads = running.soundFolder() / "Downloads";
    std::filesystem::create_directories(downloads);
    ASSERT_TRUE(test_sounds::writeSound(downloads / "Rain_Download.wav", test_sounds::noise(1, 22050, 0.3f), 44100,
                                        SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    std::ofstream(downloads / "Rain_Download.provenance.json")
        << R"({"schema":1,"title":"Rain","file":"Rain_Download.wav","source":"url","sourceUrl":"","sourcePage":"",)"
           R"("author":"ana","license":"https://creativecommons.org/licenses/by/4.0/","licenseName":"CC-BY",)"
           R"("retrieved":"2026-12-15T17:00:00Z","sizeBytes":44144,"sizeKb":43,"sha256":""})";
    NativeLibraryModel& model = running.window().model();
    model.scanLibrary(false);
    ASSERT_TRUE(running.waitFor([&] { return model.byRel().find("Downloads/Rain_Download.wav") != nullptr; }));

    running.window().showScreen(QStringLiteral("repos"));
    auto* page = dynamic_cast<NativeReposController*>(running.window().page(QStringLiteral("repos")));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(running.waitFor([&] { return page->downloads().size() == 1; }));
    EXPECT_EQ(page->downloads().front().provenance->licenseName, "CC-BY");

    // Puts the page back as a control found it: no menu or dialog, the workspace shown, the download
    // selected by a click on its row.
    const auto prepare = [&](NativeReposController::Workspace workspace) {
        NativeCommandMenu::dismissCurrent(false);
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isVisible() && window != &running.mainWindow() && !window->inherits("QTipLabel")) {
                window->close();
            }
        }
        if (model.isPlaying()) {
            model.togglePlayback();
        }
        running.window().showScreen(QStringLiteral("repos"));
        page->showWorkspace(workspace);
        QTest::qWait(250);
        if (workspace == NativeReposController::Workspace::downloads && !page->selectedDownload()) {
            QTableView* list = page->table(RepoTable::downloads);
            running.click(*list->viewport(), list->visualRect(list->model()->index(0, 0)).center());
            QTest::qWait(50);
        }
    };
    const auto buttonsOn = [&] {
        std::vector<QAbstractButton*> shown;
        for (QAbstractButton* button : page->view().findChildren<QAbstractButton*>()) {
            if (button->isVisible() && button->isEnabled() && !button->isChecked()) {
                shown.push_back(button);
            }
        }
        return shown;
    };
    QStringList idle;
    QStringList unreached;
    for (const auto workspace : kOfferedReposWorkspaces) {
        prepare(workspace);
        QStringList names;
        for (QAbstractButton* button : buttonsOn()) {
            names << RunningApplication::describe(*button);
        }
        EXPECT_FALSE(names.isEmpty());
        for (const QString& name : names) {
            QAbstractButton* target = nullptr;
            const auto found = [&] {
                for (QAbstractButton* button : buttonsOn()) {
                    if (RunningApplication::describe(*button) == name) {
                        target = button;
                    }
                }
                return target != nullptr;
            };
            // A loaded machine may still be laying the page out: looked for a few seconds, then the page is
            // put back again and it is waited for as any event is.
            for (int attempt = 0; attempt < 2 && target == nullptr; ++attempt) {
                prepare(workspace);
                running.waitFor(found, attempt == 0 ? std::chrono::milliseconds(3000) : RunningApplication::kEventDeadline);
            }
            if (target == nullptr) {
                QStringList shown;
                for (QAbstractButton* button : page->view().findChildren<QAbstractButton*>()) {
                    if (RunningApplication::describe(*button) == name) {
                        shown << QStringLiteral("%1 (visible %2, enabled %3, checked %4, window %5)")
                                     .arg(name)
                                     .arg(button->isVisible())
                                     .arg(button->isEnabled())
                                     .arg(button->isChecked())
                                     .arg(button->window() ? button->window()->objectName() : QString());
                    }
                }
                unreached << QString::fromStdString(std::string(reposWorkspaceValue(workspace))) + ":" + name +
                                 " [" + shown.join(QStringLiteral("; ")) + "]";
            } else if (!running.clickChanges(*target, running.observe())) {
                idle << QString::fromStdString(std::string(reposWorkspaceValue(workspace))) + ":" + name;
            }
        }
    }
    EXPECT_TRUE(idle.isEmpty()) << "controls that changed nothing: " << idle.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(unreached.isEmpty()) << "controls the sweep could not reach again: "
                                     << unreached.join(QStringLiteral(", ")).toStdString();

    // A link of the user's own: added through the two prompts, opened, removed.
    prepare(NativeReposController::Workspace::sources);
    // The two prompts shown for real in a 1600×1000 window: each lies inside the window at its button,
    // with its field and buttons in sight; the person types and clicks Save.
    QWidget& shown = running.mainWindow();
    const QSize before = shown.size();
    shown.resize(1600, 1000);
    QTest::qWait(100);
    std::vector<QString> asked;
    for (const QString& text : {QStringLiteral("Studio archive"), QStringLiteral("https://archive.example.com/sounds")}) {
        running.prompts().answers.push_back([&running, &shown, &asked, page, text](const NativeAlert& alert) {
            asked.push_back(alert.messageText);
            QTimer::singleShot(0, [&running, &shown, page, text] {
                NativeInlineDialog* dialog = NativeInlineDialog::current();
                ASSERT_NE(dialog, nullptr);
                ASSERT_TRUE(running.waitFor([dialog] { return dialog->isRunning(); }));
                test::advanceAnimations(600);
                const auto inWindow = [&shown](const QWidget& widget) {
                    return QRect(widget.mapTo(&shown, QPoint()), widget.size());
                };
                const QRect window = shown.rect();
                ASSERT_NE(dialog->dropdown(), nullptr);
                const QRect card = inWindow(*dialog->dropdown());
                EXPECT_TRUE(window.contains(card)) << card.x() << "," << card.y() << " " << card.width() << "×"
                                                   << card.height();
                ASSERT_EQ(dialog->anchor(), page->addRepositoryButton()) << "both hang from the button";
                const QRect anchor = inWindow(*dialog->anchor());
                EXPECT_LE(std::abs(card.top() - anchor.bottom()), 12) << "the prompt hangs from its button";
                auto* field = qobject_cast<QLineEdit*>(dialog->initialResponder());
                ASSERT_NE(field, nullptr);
                EXPECT_TRUE(card.contains(inWindow(*field)));
                for (NativeButton* button : dialog->actions()) {
                    EXPECT_TRUE(card.contains(inWindow(*button))) << button->title().toStdString();
                    EXPECT_EQ(button->visibleRegion(), QRegion(button->rect())) << button->title().toStdString()
                                                                                 << " shows whole";
                    EXPECT_EQ(shown.childAt(inWindow(*button).center()), button) << "nothing lies over it";
                }
                shown.grab().save(QStringLiteral("running-application-add-repository-%1.png").arg(text.size()));
                field->selectAll();
                QTest::keyClicks(field, text);
                running.clickThroughWindow(*dialog->actions().front());
            });
            return presentAlert(alert);
        });
    }
    running.click(*page->addRepositoryButton());
    ASSERT_TRUE(running.waitFor([&] { return page->sourceRows().size() == 1; }));
    EXPECT_EQ(asked, (std::vector<QString>{QStringLiteral("Repository name"), QStringLiteral("Repository URL")}));
    shown.resize(before);
    EXPECT_EQ(page->sourceCount()->text(), QStringLiteral("1 source"));
    QTest::qWait(100);
    NativeButton* title = nullptr;
    NativeButton* remove = nullptr;
    for (NativeButton* button : page->sources()->findChildren<NativeButton*>()) {
        (button->title().isEmpty() ? remove : title) = button;
    }
    ASSERT_TRUE(title && remove);
    running.click(*title);
    ASSERT_EQ(links.opened.size(), 1U);
    EXPECT_EQ(links.opened.front(), QUrl(QStringLiteral("https://archive.example.com/sounds")));
    running.click(*remove);
    ASSERT_TRUE(running.waitFor([&] { return page->sourceRows().empty(); }));

    // A cloud folder chosen in the folder dialog, one sound copied into the library, then disconnected.
    const std::filesystem::path cloud = running.home() / "Cloud Sounds";
    std::filesystem::create_directories(cloud);
    ASSERT_TRUE(test_sounds::writeSound(cloud / "Cloud_Chime.wav", test_sounds::sine(1, 22050, 44100, 660, 0.3f), 44100,
                                        SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    prepare(NativeReposController::Workspace::cloud);
    QTimer::singleShot(300, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Choose a cloud folder of sounds"));
            dialog->setDirectory(QString::fromStdString(cloud.string()));
            static_cast<QDialog*>(dialog)->accept(); // as the Connect button does
        }
    });
    running.click(*page->cloudConnectButton());
    ASSERT_TRUE(running.waitFor([&] { return page->cloud().size() == 1; }));
    EXPECT_EQ(page->cloudCount()->text(), QStringLiteral("Cloud Sounds · 1 sound"));
    QTableView* cloudList = page->table(RepoTable::cloud);
    QTest::qWait(100);
    running.click(*cloudList->viewport(), cloudList->visualRect(cloudList->model()->index(0, 0)).center());
    ASSERT_TRUE(running.waitFor([&] { return page->cloudAddButton()->isVisible(); }));
    running.click(*page->cloudAddButton());
    ASSERT_TRUE(running.waitFor([&] { return model.byRel().find("Cloud_Chime.wav") != nullptr; }))
        << "the copy is a library sound after the scan";
    running.click(*page->cloudDisconnectButton());
    ASSERT_TRUE(running.waitFor([&] { return !page->cloudConnected(); }));
    EXPECT_FALSE(page->cloudRefreshButton()->isEnabled());
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    running.settle();
}

// Every enabled button of the Projects page, as a newcomer first finds it: each click changes something
// a person would notice. The page is opened again from the sidebar before each click.
// The enabled buttons `open` shows inside the page it returns, clicked one at a time with the page opened
// again before each: the names of those that changed nothing a person notices, and of those the sweep
// could not find again. A segment already chosen is skipped (choosing it again changes nothing by
// design); a check box or segment whose own state a click turns counts as changed, and a check box
// turned is turned back, so the sweep leaves the settings as it found them.
struct PageSweep {
    QStringList names;
    QStringList idle;
    QStringList unreached;
    QStringList unrestored;
};

PageSweep sweepPageButtons(RunningApplication& running, const std::function<QWidget*()>& open) {
    const auto visibleButtons = [](QWidget& page) {
        std::vector<QAbstractButton*> shown;
        for (QAbstractButton* button : page.findChildren<QAbstractButton*>()) {
            if (button->isVisible() && button->isEnabled()) {
                shown.push_back(button);
            }
        }
        return shown;
    };
    const auto selected = [](const QAbstractButton* button) {
        if (const auto* segment = qobject_cast<const NativeSegmentButton*>(button)) {
            return segment->segmentOn();
        }
        if (const auto* check = qobject_cast<const NativeCheck*>(button)) {
            return check->state() == CheckState::on;
        }
        return button->isCheckable() && button->isChecked();
    };
    // The page is opened again before each click, and its controls may have been made anew.
    const auto findAgain = [&](const QString& name) -> QAbstractButton* {
        QWidget* page = open();
        for (QAbstractButton* button : page != nullptr ? visibleButtons(*page) : std::vector<QAbstractButton*>{}) {
            if (RunningApplication::describe(*button) == name) {
                return button;
            }
        }
        return nullptr;
    };
    PageSweep sweep;
    QWidget* page = open();
    if (page == nullptr) {
        return sweep;
    }
    for (QAbstractButton* button : visibleButtons(*page)) {
        const QString name = RunningApplication::describe(*button);
        if (!sweep.names.contains(name)) {
            sweep.names << name;
        }
    }
    for (const QString& name : sweep.names) {
        QAbstractButton* target = findAgain(name);
        if (target == nullptr) {
            sweep.unreached << name;
            continue;
        }
        const bool segment = qobject_cast<NativeSegmentButton*>(target) != nullptr;
        const bool wasSelected = selected(target);
        if (wasSelected && segment) {
            continue;
        }
        const QPointer<QAbstractButton> clicked(target);
        const bool changed = running.clickChanges(*target, running.observe(),
                                                  [&] { return clicked && selected(clicked) != wasSelected; });
        const bool turned = clicked && selected(clicked) != wasSelected;
        if (!changed && !turned) {
            sweep.idle << name;
        }
        if (turned && !segment) {
            running.settle();
            QAbstractButton* again = findAgain(name);
            if (again == nullptr) {
                sweep.unreached << name;
            } else if (selected(again) != wasSelected) {
                const QPointer<QAbstractButton> turnedBack(again);
                running.click(*again);
                if (turnedBack && selected(turnedBack) != wasSelected) {
                    sweep.unrestored << name;
                }
            }
        }
    }
    running.settle();
    return sweep;
}

TEST_F(NewcomerSession, everyEnabledButtonOfTheProjectsPageActs) {
    RunningApplication& running = app();
    const auto open = [&]() -> QWidget* {
        running.settle();
        NativeButton* nav = running.window().navigationButton(QStringLiteral("projects"));
        if (nav == nullptr || !nav->isVisible()) {
            return nullptr;
        }
        running.click(*nav);
        QWidget* page = nullptr;
        running.waitFor([&] { return (page = running.find(QStringLiteral("projectsPage"))) != nullptr; });
        QTest::qWait(50);
        return page;
    };
    QWidget* page = open();
    ASSERT_NE(page, nullptr);
    QTest::qWait(300);
    test::advanceAnimations(400);
    page->window()->grab().save(QStringLiteral("running-application-projects.png"));
    const PageSweep sweep = sweepPageButtons(running, open);
    ASSERT_GE(sweep.names.size(), 3) << sweep.names.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(sweep.idle.isEmpty()) << "controls that changed nothing: "
                                      << sweep.idle.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(sweep.unreached.isEmpty()) << "controls the sweep could not reach again: "
                                           << sweep.unreached.join(QStringLiteral(", ")).toStdString();
}

// Share project… from the project's More… menu, by clicks: the package goes to Downloads without a
// question, the notice names the file, and the Activity page says where it lies in full.
TEST_F(NewcomerSession, sharingAProjectSaysWhereInDownloadsThePackageWent) {
    RunningApplication& running = app();
    running.settle();
    NativeLibraryModel& model = running.window().model();
    const std::string projectID = model.projects().createProject("Tidepool");
    running.window().showScreen(QStringLiteral("projects"));
    auto* page = dynamic_cast<NativeProjectsController*>(running.window().page(QStringLiteral("projects")));
    ASSERT_NE(page, nullptr);
    page->selectProject(QString::fromStdString(projectID));
    ASSERT_TRUE(running.waitFor([&] { return page->moreButton() != nullptr && page->moreButton()->isVisible(); }));
    const std::size_t asked = running.prompts().alerts.size();
    // The project has no sounds yet: the sheet's "Include copies of the audio" is clicked off, then Export.
    running.prompts().answers.push_back([](const NativeAlert& alert) {
        auto* sheet = dynamic_cast<NativeShareProjectSheet*>(alert.accessory.data());
        if (sheet != nullptr) {
            QTest::mouseClick(&sheet->includeAudio(), Qt::LeftButton);
        }
        return kAlertFirstButtonResponse;
    });
    running.click(*page->moreButton());
    ASSERT_TRUE(running.waitFor([] { return NativeChoiceMenu::current() != nullptr; }));
    NativeChoiceRow* share = NativeChoiceMenu::current()->row(0);
    ASSERT_NE(share, nullptr);
    EXPECT_EQ(share->title(), QStringLiteral("Share project…"));
    running.click(*share);
    ASSERT_TRUE(running.waitFor([&] {
        return !model.activity().log().empty() &&
               model.activity().log().back().message == "Shared project as Tidepool.zavproj";
    })) << (model.activity().log().empty() ? std::string("no log")
                                                                      : model.activity().log().back().message)
                                  << " / asked " << running.prompts().alerts.size() - asked << " / failures "
                                  << running.prompts().failures.size();
    ASSERT_EQ(running.prompts().alerts.size(), asked + 1) << "only the sheet asks";
    EXPECT_EQ(running.prompts().alerts.back().messageText, QStringLiteral("Share project"));
    // The log entry names the package by its whole path: the program's Downloads folder, the file there.
    const std::vector<std::string> details = model.activity().log().back().details;
    ASSERT_EQ(details.size(), 1u);
    const std::filesystem::path package = details.front();
    EXPECT_TRUE(package.is_absolute()) << package;
    EXPECT_EQ(package.filename(), "Tidepool.zavproj");
    EXPECT_EQ(package.parent_path().filename(), "Downloads");
    EXPECT_TRUE(std::filesystem::is_regular_file(package)) << package;
    // On the Activity page a click on the entry opens its report, which gives the whole path.
    running.window().showScreen(QStringLiteral("activity"));
    NativeActivityLogRow* entry = nullptr;
    ASSERT_TRUE(running.waitFor([&] {
        for (auto* row : running.mainWindow().findChildren<NativeActivityLogRow*>()) {
            if (row->isVisible() && row->accessibleName().startsWith(QStringLiteral("Shared project as Tidepool"))) {
                entry = row;
            }
        }
        return entry != nullptr;
    }));
    running.click(*entry);
    const QString whole = QString::fromStdString(package.string());
    EXPECT_TRUE(running.waitFor([&] {
        for (NativeLabel* label : running.mainWindow().findChildren<NativeLabel*>()) {
            if (label->isVisible() && label->text().contains(whole)) {
                return true;
            }
        }
        return false;
    })) << "no visible text names " << package;
    test::advanceAnimations(600);
    QTest::qWait(100);
    running.mainWindow().grab().save(QStringLiteral("running-application-share-activity.png"));
    running.settle();
}

// Opens the Organize page from the sidebar (its row in `nav`); none when it does not show.
NativeOrganizeController* openOrganize(RunningApplication& running, NativeButton*& nav) {
    running.settle();
    nav = running.window().navigationButton(QStringLiteral("organize"));
    if (nav == nullptr) {
        return nullptr;
    }
    running.click(*nav);
    if (!running.waitFor([&] { return running.find(QStringLiteral("organizePage")) != nullptr; })) {
        return nullptr;
    }
    return dynamic_cast<NativeOrganizeController*>(running.window().page(QStringLiteral("organize")));
}

// The Organize page in the real composition: the sidebar opens it, the board shows the pools of the
// library with a lane per pool, the switch turns it into the folders board and back, and every control
// of its header acts or says, disabled, what is missing.
TEST_F(NewcomerSession, organizeOpensFromTheSidebarAndEveryHeaderControlActs) {
    RunningApplication& running = app();
    NativeButton* nav = nullptr;
    NativeOrganizeController* page = openOrganize(running, nav);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(running.window().titleText(), QStringLiteral("Organize"));
    NativeLibraryModel& model = running.window().model();
    model.setPoolBrowsingMode(PoolBrowsingMode::automatic);
    ASSERT_TRUE(running.waitFor([&] { return !page->currentArrangement().presented.empty(); }));
    ASSERT_NE(running.find(QStringLiteral("organizeBoardControls")), nullptr) << "the header holds the page's controls";
    running.mainWindow().grab().save(QStringLiteral("running-application-organize.png"));

    // The switch: a real click shows the folders board, whose lanes are the library's folders.
    running.click(*running.find(QStringLiteral("poolViewFolders")));
    EXPECT_EQ(model.poolBrowsingMode(), PoolBrowsingMode::folders);
    ASSERT_TRUE(running.waitFor([&] {
        const auto& ids = page->currentArrangement().ids;
        return !ids.empty() && ids.front().starts_with("folder:");
    }));
    EXPECT_NE(running.find(QStringLiteral("organizeGatherSounds")), nullptr) << "Gather sounds… never hides";
    EXPECT_EQ(running.find(QStringLiteral("organizeNewPool")), nullptr);
    running.click(*running.find(QStringLiteral("poolViewAutomatic")));
    EXPECT_EQ(model.poolBrowsingMode(), PoolBrowsingMode::automatic);
    ASSERT_TRUE(running.waitFor([&] { return running.find(QStringLiteral("organizeNewPool")) != nullptr; }));
    test::advanceAnimations(700);

    // Every other header control: it acts, or it is disabled and its tip names what is missing.
    QStringList idle;
    for (const QString& name : {QStringLiteral("organizeNewPool"), QStringLiteral("organizeGatherSounds"),
                                QStringLiteral("organizeAutoOrganize"), QStringLiteral("infoButton")}) {
        QWidget* control = running.find(name);
        ASSERT_NE(control, nullptr) << name.toStdString();
        if (!control->isEnabled()) {
            EXPECT_TRUE(control->toolTip().contains(QStringLiteral("not part of this build")) ||
                        control->toolTip().contains(QStringLiteral("library is empty")))
                << name.toStdString() << ": " << control->toolTip().toStdString();
            continue;
        }
        if (!running.clickChanges(*control, running.observe())) {
            idle << name;
        }
        running.settle();
        if (running.find(QStringLiteral("organizePage")) == nullptr) {
            running.click(*nav);
            ASSERT_TRUE(running.waitFor([&] { return running.find(QStringLiteral("organizePage")) != nullptr; }));
        }
    }
    EXPECT_TRUE(idle.isEmpty()) << idle.join(QStringLiteral(", ")).toStdString();

    // The scroller above the board moves it when the board is wider than the page.
    auto* scroller = qobject_cast<NativeOrganizeScrollIndicator*>(running.find(QStringLiteral("organizeHorizontalPosition")));
    ASSERT_NE(scroller, nullptr);
    QScrollBar* offset = page->currentArrangement().scroll->horizontalScrollBar();
    if (scroller->isEnabled()) {
        running.click(*scroller, QPoint(scroller->width() - 2, scroller->height() / 2));
        EXPECT_TRUE(running.waitFor([&] { return offset->value() > 0; }));
        running.click(*scroller, QPoint(1, scroller->height() / 2));
        EXPECT_TRUE(running.waitFor([&] { return offset->value() == 0; }));
    } else {
        EXPECT_EQ(offset->maximum(), 0);
    }
    running.settle();
}

// The Organize board's columns in the real composition: a click on a card selects its sound for the
// whole application, a Ctrl-click in another column adds to it, the card's buttons preview and look for
// similar sounds, a folder column's button reveals the folder, a pool column's menu renames the pool, a
// card's sound actions tag it, and a card dropped on another pool moves there and back with Undo.
TEST_F(NewcomerSession, organizeColumnsSelectPreviewAndFindSimilarSounds) {
    RunningApplication& running = app();
    NativeButton* nav = nullptr;
    NativeOrganizeController* page = openOrganize(running, nav);
    ASSERT_NE(page, nullptr);
    NativeLibraryModel& model = running.window().model();
    running.click(*running.find(QStringLiteral("poolViewFolders")));
    // The presented columns that show cards, in board order.
    const auto columnsWithCards = [page] {
        std::vector<NativePoolColumn*> found;
        auto& board = page->currentArrangement();
        for (NativePoolColumn* column : board.boards) {
            if (column->hasPresentation() && column->presentation()->table->existingCard(0) != nullptr) {
                found.push_back(column);
            }
        }
        return found;
    };
    ASSERT_TRUE(running.waitFor([&] { return !columnsWithCards().empty(); }));
    NativePoolColumn& first = *columnsWithCards().front();
    NativePoolSoundCell* card = first.presentation()->table->existingCard(0);
    ASSERT_NE(card, nullptr);
    const std::string firstID = first.rows().front().id;
    running.click(*card, QPoint(40, card->height() - 20));
    EXPECT_TRUE(running.waitFor([&] { return model.selectedIDs() == std::set<std::string>{firstID}; }));
    EXPECT_TRUE(running.waitFor([&] { return card->waveform().accent().has_value(); }));

    // A Ctrl-click on a card of another column, or on a second card of this one, adds its sound.
    NativePoolColumn* other = columnsWithCards().size() > 1 ? columnsWithCards()[1] : &first;
    const int otherRow = other == &first ? 1 : 0;
    if (NativePoolSoundCell* more = other->presentation()->table->existingCard(otherRow)) {
        const std::string moreID = other->rows()[static_cast<std::size_t>(otherRow)].id;
        QTest::mouseClick(more, Qt::LeftButton, Qt::ControlModifier, QPoint(40, more->height() - 20));
        EXPECT_TRUE(running.waitFor([&] { return model.selectedIDs() == std::set<std::string>{firstID, moreID}; }));
    }

    // Preview plays the card's sound.
    running.click(card->previewButton());
    EXPECT_TRUE(running.waitFor([&] {
        const auto current = model.currentItem();
        return current && current->id == firstID;
    }));

    // The folder button reveals the folder in the file manager (outside this window); the page stays.
    NativePoolIconButton* reveal = first.presentation()->edit;
    EXPECT_TRUE(reveal->isEnabled());
    EXPECT_EQ(reveal->toolTip(), QStringLiteral("Reveal this folder in the file manager"));
    running.click(*reveal);
    EXPECT_NE(running.find(QStringLiteral("organizePage")), nullptr);

    // A pool column's button opens its menu: "Rename and color…" renames the pool, Reset brings its name back.
    running.click(*running.find(QStringLiteral("poolViewAutomatic")));
    ASSERT_TRUE(running.waitFor([&] {
        return !page->currentArrangement().boards.empty() && page->currentArrangement().boards.front()->hasPresentation();
    }));
    NativePoolColumn& pool = *page->currentArrangement().boards.front();
    const std::string poolID = pool.pool();
    const std::string poolName = model.poolName(poolID);
    NativePoolIconButton* actions = pool.presentation()->edit;
    EXPECT_TRUE(actions->isEnabled());
    running.click(*actions);
    EXPECT_EQ(running.openMenuTitles(), (std::vector<QString>{QStringLiteral("Rename and color\u2026"),
                                                              QStringLiteral("New pool\u2026"),
                                                              QStringLiteral("Delete pool\u2026")}));
    running.prompts().answers.push_back([](const NativeAlert& alert) {
        if (auto* name = alert.accessory ? alert.accessory->findChild<QLineEdit*>(QStringLiteral("poolEditName")) : nullptr) {
            name->setText(QStringLiteral("Renamed pool"));
        }
        return alertResponse(0);
    });
    EXPECT_TRUE(running.clickMenuItem(QStringLiteral("Rename and color\u2026")));
    EXPECT_TRUE(running.waitFor([&] { return model.poolName(poolID) == "Renamed pool"; }));
    running.click(*pool.presentation()->edit);
    running.prompts().answer(alertResponse(2));
    EXPECT_TRUE(running.clickMenuItem(QStringLiteral("Rename and color\u2026")));
    EXPECT_TRUE(running.waitFor([&] { return model.poolName(poolID) == poolName; }));

    // A right click on a card opens its sound actions; "Add tag…" tags the card's sound.
    ASSERT_TRUE(running.waitFor([&] { return !columnsWithCards().empty(); }));
    NativePoolColumn& source = *columnsWithCards()[0];
    NativePoolColumn* dropTarget = nullptr;
    for (NativePoolColumn* column : page->currentArrangement().boards) {
        if (column != &source && column->hasPresentation()) {
            dropTarget = column;
            break;
        }
    }
    ASSERT_NE(dropTarget, nullptr);
    NativePoolColumn& target = *dropTarget;
    const LibrarySnapshot::Item moved = source.rows().front();
    NativePoolTableView& sourceTable = *source.presentation()->table;
    const QPoint row = sourceTable.visualRect(sourceTable.model()->index(0, 0)).center();
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, row, sourceTable.viewport()->mapToGlobal(row));
    QApplication::sendEvent(sourceTable.viewport(), &rightClick);
    ASSERT_TRUE(running.waitFor([&] { return !running.openMenuTitles().empty(); }));
    EXPECT_EQ(running.openMenuTitles().front(), QStringLiteral("Preview"));
    EXPECT_EQ(model.selectedIDs(), std::set<std::string>{moved.id});
    running.prompts().answers.push_back([](const NativeAlert& alert) {
        if (auto* field = qobject_cast<QLineEdit*>(alert.accessory.data())) {
            field->setText(QStringLiteral("dusty"));
        }
        return alertResponse(0);
    });
    EXPECT_TRUE(running.clickMenuItem(QStringLiteral("Add tag\u2026")));
    EXPECT_TRUE(running.waitFor([&] {
        const auto tags = model.tagsBySound();
        const auto found = tags.find(moved.id);
        return found != tags.end() && std::find(found->second.begin(), found->second.end(), "dusty") != found->second.end();
    }));
    // The menu's other actions answer a click on their row too: Copy paths puts the sound's file on the
    // clipboard, Add to project asks which project, Direct Drop lists the five editors.
    const auto openSoundActions = [&] {
        QContextMenuEvent again(QContextMenuEvent::Mouse, row, sourceTable.viewport()->mapToGlobal(row));
        QApplication::sendEvent(sourceTable.viewport(), &again);
        return running.waitFor([&] { return !running.openMenuTitles().empty(); });
    };
    QApplication::clipboard()->clear();
    ASSERT_TRUE(openSoundActions());
    EXPECT_TRUE(running.clickMenuItem(QStringLiteral("Copy paths")));
    EXPECT_TRUE(running.waitFor([&] {
        return QApplication::clipboard()->text().contains(QString::fromStdString(moved.file));
    })) << QApplication::clipboard()->text().toStdString();
    const std::size_t asked = running.prompts().alerts.size();
    bool dialogShown = false; // a question in the window waits for its answer: seen, then cancelled
    QTimer answer;
    answer.setInterval(50);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (NativeInlineDialog* dialog = NativeInlineDialog::current(); dialog && dialog->isRunning()) {
            dialogShown = true;
            dialog->finish(dialog->cancelIndex());
        }
    });
    answer.start();
    ASSERT_TRUE(openSoundActions());
    EXPECT_TRUE(running.clickMenuItem(QStringLiteral("Add to project\u2026")));
    EXPECT_TRUE(running.waitFor([&] { return dialogShown || running.prompts().alerts.size() > asked; }))
        << "Add to project asked nothing";
    answer.stop();
    ASSERT_TRUE(openSoundActions());
    EXPECT_TRUE(running.clickMenuItem(QStringLiteral("Direct Drop")));
    EXPECT_TRUE(running.waitFor([&] {
        const auto titles = running.openMenuTitles();
        return std::find(titles.begin(), titles.end(), QStringLiteral("DaVinci Resolve")) != titles.end();
    }));
    NativeCommandMenu::dismissCurrent(false);

    // A card pressed and moved starts a drag; let go over another lane (the desktop's part of the drag
    // is played by `dropAt`) it moves there as one step and both lanes' counts follow; Undo puts it back.
    const std::size_t sourceCount = source.rows().size();
    const std::size_t targetCount = target.rows().size();
    const QString sourceShown = source.presentation()->count->text();
    const QString targetShown = target.presentation()->count->text();
    const QPoint dropPoint = target.presentation()->table->viewport()->mapToGlobal(QPoint(20, 20));
    bool dragStarted = false;
    source.runDrag = [&](std::unique_ptr<QMimeData> data, Qt::DropActions actions, Qt::DropAction) {
        dragStarted = true;
        return running.dropAt(*data, dropPoint, actions);
    };
    QPointer<NativePoolSoundCell> pressed = sourceTable.existingCard(0);
    ASSERT_TRUE(pressed);
    const QPoint grip(40, pressed->height() - 20);
    QTest::mousePress(pressed, Qt::LeftButton, Qt::NoModifier, grip);
    QTest::mouseMove(pressed, grip + QPoint(0, 3));
    QTest::mouseMove(pressed, grip + QPoint(0, 40));
    if (pressed) {
        QTest::mouseRelease(pressed, Qt::LeftButton, Qt::NoModifier, grip + QPoint(0, 40));
    }
    source.runDrag = nullptr;
    EXPECT_TRUE(dragStarted) << "pressing and moving a card started no drag";
    EXPECT_TRUE(running.waitFor([&] { return model.poolID(moved) == target.pool(); }));
    EXPECT_TRUE(running.waitFor([&] {
        return source.rows().size() + 1 == sourceCount && target.rows().size() == targetCount + 1;
    })) << source.rows().size() << " and " << target.rows().size();
    EXPECT_TRUE(running.waitFor([&] {
        return source.presentation() && target.presentation() &&
               source.presentation()->count->text() != sourceShown &&
               target.presentation()->count->text() != targetShown;
    })) << "the lanes' counts stayed";
    EXPECT_EQ(model.editUndoManager().undoActionName(), "Move Sounds to Pool");
    model.editUndoManager().undo();
    EXPECT_TRUE(running.waitFor([&] { return model.poolID(moved) == source.pool(); }));
    running.settle();

    // Similar sounds: the application shows the sounds like the card's.
    const auto withCards = columnsWithCards();
    ASSERT_FALSE(withCards.empty());
    NativePoolSoundCell* pooled = withCards.front()->presentation()->table->existingCard(0);
    ASSERT_NE(pooled, nullptr);
    EXPECT_TRUE(running.clickChanges(pooled->similarButton(), running.observe()));
    running.settle();
}

} // namespace
} // namespace zav::app_test


namespace zav::app_test {
namespace {

// "Gather sounds" from the header and "Find duplicates…" from the library menu, in the real composition:
// the library folder is the first location, a central folder is chosen through the folder dialog, the
// scan reviews every generated sound, each review control changes the plan, the approval is declined
// once and then given, the copies land in the central folder (the library source stays, the connect
// check turned off), and the duplicates window checks the library and offers nothing to trash.
TEST_F(NewcomerSession, gatherSoundsCopiesTheLibraryIntoACentralFolderAndDuplicatesChecksIt) {
    RunningApplication& running = app();
    running.settle();
    QWidget* gather = running.find(QStringLiteral("headerGatherSounds"));
    ASSERT_NE(gather, nullptr);
    running.click(*gather);
    MaintenanceWindows* windows = running.delegate().life()->maintenance.get();
    ASSERT_NE(windows, nullptr);
    ASSERT_TRUE(running.waitFor([&] { return windows->discovery() && windows->discovery()->window().isVisible(); }));
    NativeDiscoveryController& discovery = *windows->discovery();
    EXPECT_EQ(discovery.roots().size(), 1u);
    // A source folder and no central folder: ready, though Scan waits for the central folder.
    EXPECT_EQ(discovery.summary().text(), QStringLiteral("Ready to scan. Files stay untouched until approval."));
    EXPECT_FALSE(discovery.scanButton().isEnabled());
    EXPECT_EQ(discovery.scanButton().toolTip(), QStringLiteral("Scan the locations for sounds"));

    const std::filesystem::path central = running.home() / "Central";
    std::filesystem::create_directories(central);
    running.prompts().folder = central;
    running.click(discovery.chooseDestinationButton());
    ASSERT_EQ(discovery.destination(), central);
    EXPECT_EQ(discovery.summary().text(), QStringLiteral("Ready to scan. Files stay untouched until approval."));
    const QAccessibleInterface* approve = QAccessible::queryAccessibleInterface(&discovery.approveButton());
    ASSERT_NE(approve, nullptr);
    EXPECT_EQ(approve->text(QAccessible::Name), QStringLiteral("Review & approve…"));
    running.click(discovery.connectCheck());
    EXPECT_EQ(discovery.connectCheck().state(), CheckState::off);
    ASSERT_TRUE(discovery.scanButton().isEnabled());
    running.click(discovery.scanButton());
    ASSERT_TRUE(running.waitFor([&] { return !discovery.busy() && !discovery.planning() && discovery.plan(); }));
    const std::size_t found = discovery.discovery()->files.size();
    // The generated sounds and whatever earlier steps brought into the folder.
    ASSERT_GE(found, running.soundNames().size());
    const QString all = QString::fromStdString(discovery::selectionLine(found, 0));
    EXPECT_EQ(discovery.summary().text(), all);

    const auto planned = [&] { return !discovery.planning() && discovery.plan(); };
    running.click(discovery.selectNoneButton());
    ASSERT_TRUE(running.waitFor(planned));
    EXPECT_EQ(discovery.summary().text(), QStringLiteral("0 selected · 0 copies · 0 moves"));
    EXPECT_FALSE(discovery.approveButton().isEnabled());
    running.click(discovery.selectAllButton());
    ASSERT_TRUE(running.waitFor(planned));
    EXPECT_EQ(discovery.summary().text(), all);
    discovery.layoutChoice().choose(1);
    ASSERT_TRUE(running.waitFor(planned));
    EXPECT_EQ(discovery.plan()->entries.front().relative.find(discovery.discovery()->files.front().pack), 0u);
    EXPECT_FALSE(discovery.cleanup().isEnabled());

    // A row's include check takes its sound out; the filter narrows the list without deselecting.
    QWidget* firstRow = discovery.table().indexWidget(discovery.table().model()->index(0, 0));
    ASSERT_NE(firstRow, nullptr);
    auto* include = firstRow->findChild<NativeCheck*>();
    ASSERT_NE(include, nullptr);
    running.click(*include);
    ASSERT_TRUE(running.waitFor(planned));
    EXPECT_EQ(discovery.plan()->entries.size(), found - 1);
    running.click(*discovery.table().indexWidget(discovery.table().model()->index(0, 0))->findChild<NativeCheck*>());
    ASSERT_TRUE(running.waitFor(planned));
    discovery.reviewSearch().setText(QString::fromStdString(running.soundNames().front()));
    EXPECT_LT(discovery.displayed().size(), found);
    discovery.reviewSearch().clear();
    EXPECT_EQ(discovery.displayed().size(), found);

    // Declined once (the script answers Cancel), then approved.
    const std::size_t asked = running.prompts().alerts.size();
    running.click(discovery.approveButton());
    ASSERT_EQ(running.prompts().alerts.size(), asked + 1);
    EXPECT_EQ(running.prompts().alerts.back().messageText,
              QStringLiteral("Centralize %1 reviewed sounds?").arg(found));
    EXPECT_FALSE(discovery.busy());
    running.prompts().answer(kAlertFirstButtonResponse);
    running.click(discovery.approveButton());
    ASSERT_TRUE(running.waitFor([&] { return !discovery.busy() && discovery.report(); }));
    EXPECT_EQ(discovery.summary().text(), QStringLiteral("%1 copied · 0 moved · 0 empty folders removed").arg(found));
    for (const auto& receipt : discovery.report()->receipts) {
        EXPECT_TRUE(std::filesystem::exists(receipt.destination)) << receipt.destination;
        EXPECT_TRUE(std::filesystem::exists(receipt.source)) << receipt.source;
    }
    EXPECT_EQ(running.window().model().library().sourceRootURL(), running.soundFolder());
    ASSERT_TRUE(discovery.logButton().isVisible());
    running.click(discovery.logButton());
    running.click(discovery.clearLocationsButton());
    EXPECT_TRUE(discovery.roots().empty());
    discovery.window().close();
    EXPECT_FALSE(discovery.window().isVisible());

    // The library menu's Find duplicates… opens the duplicates window over the generated sounds, some of
    // which sound alike: another copy can be kept, a new check keeps the first again, and moving the
    // others to the Trash asks first (the script declines, the library stays as it is).
    running.settle();
    running.click(running.window().sourceButton());
    ASSERT_TRUE(running.clickMenuItem(QStringLiteral("Find duplicates…")));
    ASSERT_TRUE(running.waitFor([&] { return windows->duplicates() && windows->duplicates()->window().isVisible(); }));
    NativeDuplicatesController& duplicates = *windows->duplicates();
    ASSERT_TRUE(running.waitFor([&] { return !duplicates.search().isValid() || duplicates.search().isDone(); }));
    ASSERT_FALSE(duplicates.groups().empty());
    EXPECT_TRUE(duplicates.summary().text().contains(QStringLiteral(" stored more than once · ")));
    EXPECT_TRUE(duplicates.trashAllButton().isEnabled());
    const auto buttonTitled = [&](const QString& title) -> NativeButton* {
        for (auto* button : duplicates.table().findChildren<NativeButton*>()) {
            if (button->isVisible() && button->title() == title) {
                return button;
            }
        }
        return nullptr;
    };
    const std::string firstKeeper = duplicates.keepers().at(0);
    NativeButton* keep = buttonTitled(QStringLiteral("Keep"));
    ASSERT_NE(keep, nullptr);
    running.click(*keep);
    EXPECT_NE(duplicates.keepers().at(0), firstKeeper);
    running.click(duplicates.checkAgainButton());
    EXPECT_EQ(duplicates.keepers().at(0), firstKeeper);
    const std::size_t before = running.prompts().alerts.size();
    const std::size_t sounds = running.window().model().items().size();
    running.click(duplicates.trashAllButton());
    ASSERT_EQ(running.prompts().alerts.size(), before + 1);
    EXPECT_TRUE(running.prompts().alerts.back().messageText.startsWith(QStringLiteral("Move ")));
    NativeButton* trashGroup = nullptr;
    for (auto* button : duplicates.table().findChildren<NativeButton*>()) {
        if (button->isVisible() && button->title().startsWith(QStringLiteral("Trash the other "))) {
            trashGroup = button;
        }
    }
    ASSERT_NE(trashGroup, nullptr);
    running.click(*trashGroup);
    ASSERT_EQ(running.prompts().alerts.size(), before + 2);
    EXPECT_EQ(running.window().model().items().size(), sounds);
    duplicates.close();
    running.settle();
}

// Every section of Settings, opened from its sidebar button: each enabled button, check box and menu
// button it shows acts (a check box turned is turned back). The page of each section is looked at.
TEST_F(NewcomerSession, everyEnabledControlOfEachSettingsSectionActs) {
    RunningApplication& running = app();
    running.delegate().showSettings();
    const QString prefix = QStringLiteral("settingsSection-");
    std::vector<QString> sections;
    for (QAbstractButton* button : running.mainWindow().findChildren<QAbstractButton*>()) {
        if (button->objectName().startsWith(prefix) && button->isVisible()) {
            sections.push_back(button->objectName().mid(prefix.size()));
        }
    }
    ASSERT_GE(sections.size(), 8U);
    QStringList report;
    for (const QString& id : sections) {
        const auto open = [&]() -> QWidget* {
            running.settle();
            running.delegate().showSettings();
            QWidget* button = running.find(QStringLiteral("settingsSection-") + id);
            if (button == nullptr) {
                return nullptr;
            }
            running.click(*button);
            QWidget* page = nullptr;
            running.waitFor([&] { return (page = running.find(QStringLiteral("settingsSectionPage-") + id)) != nullptr; });
            QTest::qWait(30);
            return page;
        };
        QWidget* page = open();
        ASSERT_NE(page, nullptr) << id.toStdString();
        test::advanceAnimations(400);
        page->window()->grab().save(QStringLiteral("running-application-settings-%1.png").arg(id));
        const PageSweep sweep = sweepPageButtons(running, open);
        for (const QString& name : sweep.idle) {
            report << id + QStringLiteral(": ") + name + QStringLiteral(" changed nothing");
        }
        for (const QString& name : sweep.unreached) {
            report << id + QStringLiteral(": ") + name + QStringLiteral(" could not be reached again");
        }
        for (const QString& name : sweep.unrestored) {
            report << id + QStringLiteral(": ") + name + QStringLiteral(" could not be turned back");
        }
    }
    running.window().showScreen(QStringLiteral("explorer"));
    EXPECT_TRUE(report.isEmpty()) << report.join(QStringLiteral("\n")).toStdString();
    // The settings turned back are in force again: Studio is still offered in the sidebar.
    NativeButton* studio = running.window().navigationButton(QStringLiteral("studio"));
    ASSERT_NE(studio, nullptr);
    EXPECT_TRUE(studio->isVisible());
}

// The help pages as a newcomer meets them: the how-to page's Topic menu and every action button act, the
// header search filters its cards, and the guide's article follows the same search.
TEST_F(NewcomerSession, theHelpPagesFollowTheHeaderSearchAndEveryActionActs) {
    RunningApplication& running = app();
    const auto open = [&]() -> QWidget* {
        running.settle();
        running.window().showScreen(QStringLiteral("howto"));
        QWidget* page = nullptr;
        running.waitFor([&] { return (page = running.find(QStringLiteral("nativeHowTo"))) != nullptr && page->isVisible(); });
        return page;
    };
    QWidget* page = open();
    ASSERT_NE(page, nullptr);
    auto* summary = qobject_cast<QLabel*>(running.find(QStringLiteral("helpSummary")));
    ASSERT_NE(summary, nullptr);
    EXPECT_TRUE(summary->text().contains(QStringLiteral(" actions · "))) << summary->text().toStdString();
    page->window()->grab().save(QStringLiteral("running-application-howto.png"));

    NativeSearchField& search = running.window().searchField();
    search.setFocus();
    QTest::keyClicks(&search, QStringLiteral("project"));
    running.waitFor([&] { return summary->text().contains(QStringLiteral(" of ")); });
    EXPECT_TRUE(summary->text().contains(QStringLiteral(" of "))) << summary->text().toStdString();
    search.selectAll();
    QTest::keyClick(&search, Qt::Key_Backspace);
    running.waitFor([&] { return summary->text().contains(QStringLiteral(" actions · ")); });

    const PageSweep sweep = sweepPageButtons(running, open);
    EXPECT_GE(sweep.names.size(), 10);
    EXPECT_TRUE(sweep.idle.isEmpty()) << sweep.idle.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(sweep.unreached.isEmpty()) << sweep.unreached.join(QStringLiteral(", ")).toStdString();

    running.settle();
    running.window().showScreen(QStringLiteral("guide"));
    QWidget* article = nullptr;
    ASSERT_TRUE(running.waitFor([&] { return (article = running.find(QStringLiteral("guideArticle"))) != nullptr && article->isVisible(); }));
    const auto sections = [&] {
        int shown = 0;
        for (QWidget* section : article->findChildren<QWidget*>(QStringLiteral("guideSection"))) {
            shown += section->isVisible() ? 1 : 0;
        }
        return shown;
    };
    running.waitFor([&] { return sections() >= 3; });
    const int all = sections();
    EXPECT_GE(all, 3);
    QTest::qWait(50);
    article->window()->grab().save(QStringLiteral("running-application-guide.png"));
    search.setFocus();
    QTest::keyClicks(&search, QStringLiteral("studio"));
    EXPECT_TRUE(running.waitFor([&] { return sections() > 0 && sections() < all; })) << sections();
    search.selectAll();
    QTest::keyClick(&search, Qt::Key_Backspace);
    running.waitFor([&] { return sections() == all; });
    running.window().showScreen(QStringLiteral("explorer"));
}

} // namespace
} // namespace zav::app_test

#include "RunningApplicationTest.moc"

namespace zav::app_test {
namespace {

// A sound whose file goes while it plays: the window keeps answering, the list lets the sound go, and
// the next sound plays. Then the play button clicked twice quickly ends in a state it shows truly.
TEST_F(NewcomerSession, aSoundDeletedWhileItPlaysLeavesTheListAndTheNextOnePlays) {
    if (!test_audio::testSink()) {
        GTEST_SKIP() << test_audio::kNoSinkReason;
    }
    RunningApplication& running = app();
    running.settle();
    QTableView* list = running.soundList();
    ASSERT_NE(list, nullptr);
    NativeLibraryModel& model = running.window().model();
    const auto root = model.library().sourceRootURL();
    ASSERT_TRUE(root);
    const int listed = running.listedSounds();
    ASSERT_GE(listed, 3);
    // The sound of a row that is not the current one, played as a click on its row plays it.
    const auto playAnotherSound = [&] {
        // Earlier steps gathered the library into another folder and downloaded into it: any listed
        // sound of the library will do.
        const auto current = model.currentItem();
        for (const LibrarySnapshot::Item& item : model.items()) {
            if ((!current || current->rel != item.rel) && std::filesystem::is_regular_file(*root / item.rel)) {
                model.playSound(item, false, false, std::nullopt, true);
                return;
            }
        }
    };

    playAnotherSound();
    ASSERT_TRUE(running.waitFor([&] { return model.isPlaying(); }))
        << "current: " << (model.currentItem() ? model.currentItem()->rel : std::string("none"))
        << "; status: " << model.status();
    const auto playing = model.currentItem();
    ASSERT_TRUE(playing);
    const std::filesystem::path file = *root / playing->rel;
    ASSERT_TRUE(std::filesystem::remove(file)) << file;
    EXPECT_TRUE(running.waitFor([&] { return running.listedSounds() == listed - 1; }))
        << "the deleted sound leaves the list";
    EXPECT_EQ(model.byRel().find(playing->rel), nullptr);

    // The window still answers: another row plays.
    playAnotherSound();
    ASSERT_TRUE(running.waitFor([&] { return model.isPlaying(); }))
        << "current: " << (model.currentItem() ? model.currentItem()->rel : std::string("none"))
        << "; status: " << model.status();
    ASSERT_TRUE(model.currentItem());
    EXPECT_NE(model.currentItem()->rel, playing->rel);

    // The dock shows for the sound that plays.
    QWidget* play = nullptr;
    ASSERT_TRUE(running.waitFor([&] { return (play = running.find(QStringLiteral("playerPlay"))) != nullptr; }));
    // Play clicked twice within a few milliseconds: the button shows what the player does.
    running.click(*play);
    running.click(*play);
    QTest::qWait(300);
    const QString expected = model.isPlaying() ? QStringLiteral("pause.fill") : QStringLiteral("play.fill");
    EXPECT_TRUE(running.waitFor([&] { return play->property("playerSymbol").toString() == expected; }))
        << play->property("playerSymbol").toString().toStdString();
    running.settle();
}

} // namespace
} // namespace zav::app_test

namespace zav::app_test {
namespace {

using test_audio::PrivateSoundServer;


// The sound server dies while a sound plays: the status line says so, the window keeps answering, and
// Play plays again once the server is back.
TEST_F(NewcomerSession, aSoundServerKilledWhileASoundPlaysIsSaidAndPlayWorksOnceItIsBack) {
    const char* shared = std::getenv("PULSE_SERVER");
    if (!test_audio::testSink() || shared == nullptr) {
        GTEST_SKIP() << test_audio::kNoSinkReason;
    }
    const std::string sharedServer = shared;
    PrivateSoundServer server;
    ::setenv("PULSE_SERVER", server.address().c_str(), 1);
    RunningApplication& running = app();
    ASSERT_TRUE(running.waitForOutputReadings()); // another server, another default output
    QTableView* list = running.soundList();
    ASSERT_NE(list, nullptr);
    NativeLibraryModel& model = running.window().model();
    running.click(*list->viewport(), list->visualRect(list->model()->index(0, 1)).center());
    ASSERT_TRUE(running.waitFor([&] { return model.isPlaying() && model.playbackPosition() > 0.05; }))
        << "status: " << model.status() << "; playing " << model.isPlaying() << " at " << model.playbackPosition();
    server.kill();
    EXPECT_TRUE(running.waitFor([&] { return !model.isPlaying(); }));
    EXPECT_TRUE(running.waitFor([&] { return model.status().find("sound output went away") != std::string::npos; }))
        << "status: " << model.status();
    running.click(*list->viewport(), list->visualRect(list->model()->index(1, 1)).center());
    EXPECT_TRUE(running.waitFor([&] { return list->currentIndex().row() == 1; })) << "the window answers";
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(running.waitForOutputReadings()); // its sink is the default output again
    model.stopPlayback();
    running.click(*list->viewport(), list->visualRect(list->model()->index(2, 1)).center());
    // A call the killed server left hanging holds new ones back for a while (the device asks again later).
    EXPECT_TRUE(running.waitFor([&] { return model.isPlaying() && model.playbackPosition() > 0.05; }))
        << "plays again; status: " << model.status();
    model.stopPlayback();
    ::setenv("PULSE_SERVER", sharedServer.c_str(), 1);
}

// Outputs that come and go on a sound server of the test's own: without any sink the program lives, says
// there is no output and answers clicks; a sink loaded again plays; a new default is where the next
// sound is heard; and Settings lists the outputs only, each once, following the default.
TEST_F(NewcomerSession, soundOutputsThatComeAndGoAreSaidAndTheDefaultOneIsHeard) {
    if (!test_audio::testSink()) {
        GTEST_SKIP() << test_audio::kNoSinkReason;
    }
    PrivateSoundServer server({"module-null-source source_name=zav_desk_microphone rate=48000"});
    ASSERT_TRUE(server.running()) << "the private sound server did not start";
    ScopedVariable address("PULSE_SERVER", server.address());
    RunningApplication& running = app();
    QTableView* list = running.soundList();
    ASSERT_NE(list, nullptr);
    ASSERT_GE(list->model()->rowCount(), 4);
    NativeLibraryModel& model = running.window().model();
    model.stopPlayback();
    const auto clickRow = [&](int row) {
        running.click(*list->viewport(), list->visualRect(list->model()->index(row, 1)).center());
        return running.waitFor([&] { return list->currentIndex().row() == row; });
    };
    const auto settle = [&] { ASSERT_TRUE(running.waitForOutputReadings()); };
    const auto saysNoOutput = [&] {
        return running.waitFor([&] { return model.status().find(kNoOutputDeviceMessage) != std::string::npos; });
    };

    // A sink, then none while idle: the program reads the sinkless server every 2 s and lives.
    auto sink = server.loadModule("module-null-sink", {"sink_name=zav_desk", "rate=48000"});
    ASSERT_TRUE(sink);
    settle();
    EXPECT_GT(running.levelPlayedOn("zav_desk", [&] { ASSERT_TRUE(clickRow(0)); }), 0.01)
        << "status: " << model.status() << "; playing " << model.isPlaying() << "; "
        << server.pactl({"list", "short", "sink-inputs"}).value_or("?");
    model.stopPlayback();
    std::uint64_t changes = model.outputChanges();
    ASSERT_TRUE(server.unloadModule(*sink));
    settle();
    EXPECT_GT(model.outputChanges(), changes) << "the default output went and the program noticed";
    EXPECT_TRUE(clickRow(1)) << "the window answers";
    EXPECT_TRUE(saysNoOutput()) << "status: " << model.status();
    EXPECT_FALSE(model.isPlaying());
    EXPECT_TRUE(clickRow(2)) << "the window answers";

    // A sink comes back: a row plays on it at once, no restart. Then it goes while the preview plays.
    sink = server.loadModule("module-null-sink", {"sink_name=zav_dock", "rate=48000"});
    ASSERT_TRUE(sink);
    settle();
    EXPECT_GT(running.levelPlayedOn("zav_dock", [&] { ASSERT_TRUE(clickRow(3)); }), 0.01)
        << "status: " << model.status();
    if (!model.isPlaying()) {
        // The sound is short: on a loaded machine it may have ended while its level was read. The
        // dock's Play starts it again, on the same output.
        QWidget* play = running.find(QStringLiteral("playerPlay"));
        ASSERT_NE(play, nullptr);
        running.click(*play);
    }
    ASSERT_TRUE(running.waitFor([&] { return model.isPlaying(); }));
    ASSERT_TRUE(server.unloadModule(*sink));
    EXPECT_TRUE(running.waitFor([&] { return !model.isPlaying(); }));
    settle(); // the program has heard the output go (a click while it hears so is another matter)
    EXPECT_TRUE(clickRow(0)) << "the window answers";
    EXPECT_TRUE(saysNoOutput()) << "status: " << model.status();

    // Two outputs of one description: the default is where the next preview is heard, also once the
    // default changed.
    const auto left = server.loadModule("module-null-sink", {"sink_name=zav_left", "rate=48000",
                                                             "sink_properties=device.description=Desk"});
    const auto right = server.loadModule("module-null-sink", {"sink_name=zav_right", "rate=48000",
                                                              "sink_properties=device.description=Desk"});
    ASSERT_TRUE(left && right);
    ASSERT_TRUE(server.setDefaultSink("zav_left"));
    settle();
    EXPECT_GT(running.levelPlayedOn("zav_left", [&] { ASSERT_TRUE(clickRow(1)); }), 0.01)
        << "status: " << model.status();
    changes = model.outputChanges();
    ASSERT_TRUE(server.setDefaultSink("zav_right"));
    settle();
    EXPECT_GT(model.outputChanges(), changes);
    EXPECT_GT(running.levelPlayedOn("zav_right", [&] { ASSERT_TRUE(clickRow(2)); }), 0.01)
        << "the next preview plays on the new default; status: " << model.status();
    EXPECT_LT(running.levelPlayedOn("zav_left", [] {}, std::chrono::seconds(4)), 0.001) << "nothing plays on the old default";
    model.stopPlayback();

    // Settings: the two outputs, told apart, each once; no input, no monitor. The selection follows the
    // server's default.
    running.delegate().showSettings();
    auto* settings = dynamic_cast<NativeSettingsController*>(running.window().page(QStringLiteral("settings")));
    ASSERT_NE(settings, nullptr);
    settings->showSection("output");
    NativePopup& outputs = settings->outputPopup();
    const std::vector<QString> expected{QStringLiteral("Desk (zav_left)"), QStringLiteral("Desk (zav_right)")};
    EXPECT_TRUE(running.waitFor([&] { return outputs.itemTitles() == expected; }))
        << outputs.itemTitles().size() << " outputs listed";
    EXPECT_EQ(outputs.indexOfSelectedItem(), 1);
    changes = model.outputChanges();
    ASSERT_TRUE(server.setDefaultSink("zav_left"));
    EXPECT_TRUE(running.waitFor([&] { return outputs.indexOfSelectedItem() == 0; }))
        << "the list follows the server's default";
    running.window().showScreen(QStringLiteral("explorer"));
}

// Settings › Audio output makes the chosen output the desktop's default, and the next preview is heard
// there.
TEST_F(NewcomerSession, choosingTheSecondOutputInSettingsMakesItTheDefaultAndTheNextPreviewPlaysThere) {
    if (!test_audio::testSink()) {
        GTEST_SKIP() << test_audio::kNoSinkReason;
    }
    chooseTheSystemOutputSteps(app());
}

// Another program changes the default output while a preview plays: the preview stops.
TEST_F(NewcomerSession, aPreviewPlayingWhenAnotherProgramChangesTheDefaultOutputStops) {
    defaultChangedWhileAPreviewPlaysSteps(app());
}

// Outputs plugged in and out while Settings › Audio output is open are listed and unlisted there.
TEST_F(NewcomerSession, outputsPluggedInAndOutWhileSettingsShowsThemAreListedThere) {
    outputsComingAndGoingWithSettingsOpenSteps(app());
}

// The sound server going and coming back while Settings › Audio output shows: the box follows it.
TEST_F(NewcomerSession, theOutputBoxFollowsTheSoundServerGoingAndComingWhileSettingsShowsIt) {
    soundServerGoingAndComingWithSettingsOpenSteps(app());
}

// A sound server whose only sink is its null fallback ("Dummy Output") has no output, and says so.
TEST_F(NewcomerSession, aServerWhoseOnlySinkIsItsNullFallbackHasNoOutput) {
    nullFallbackAsTheOnlySinkSteps(app());
}

} // namespace
} // namespace zav::app_test

namespace zav::app_test {
namespace {

// A row's menu in the lower half of a small window: above the pointer, shrunk, its scroller shown and
// reaching the last item; "Move to pool" shows every pool name whole, inside the window.
TEST_F(NewcomerSession, aRowsMenuInTheLowerHalfOfASmallWindowScrollsToItsLastItem) {
    rowsMenuInASmallWindowSteps(app());
}

// On a library of 1,000 sounds, a click on each row icon of 20 rows in turn: the program lives, and
// Similar lists the sound's neighbours.
TEST_F(NewcomerSession, everyRowIconActsOnAThousandSoundsAndSimilarListsTheNeighbours) {
    rowIconSteps(app());
}

// Copies cut short (a WAV inside its data, a FLAC after its header) are named by the scan and the
// analysis, and a click on either says it cannot be read.
TEST_F(NewcomerSession, soundFilesCutShortAreNamedAndSayTheyCannotBeRead) {
    damagedSoundSteps(app());
}

// A folder of 20,000 sounds: the scan shows how far it is on the way, and the list shows every sound.
// (Last: the library is the large one afterwards.)
TEST_F(NewcomerSession, aFolderOfTwentyThousandSoundsIsListedAndItsScanShowsProgress) {
    RunningApplication& running = app();
    const std::filesystem::path big = running.home() / "Big Library";
    // One short sound, copied under 20,000 names in 100 folders.
    const std::filesystem::path original = running.home() / "tick.wav";
    ASSERT_TRUE(test_sounds::writeSound(original, test_sounds::sine(1, 480, 48'000, 1000, 0.3f), 48'000,
                                        SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    constexpr int kSounds = 20'000;
    for (int i = 0; i < kSounds; ++i) {
        const std::filesystem::path folder = big / ("Folder " + std::to_string(i / 200));
        if (i % 200 == 0) {
            std::filesystem::create_directories(folder);
        }
        std::filesystem::copy_file(original, folder / ("Tick_" + std::to_string(i) + ".wav"));
    }
    QWidget* source = running.find(QStringLiteral("sidebarSourceFolder"));
    ASSERT_NE(source, nullptr);
    running.click(*source);
    ASSERT_TRUE(running.waitFor([&] { return !running.openMenuTitles().empty(); }));
    running.prompts().folder = big;
    running.prompts().failures.clear();
    ASSERT_TRUE(running.clickMenuItem(QStringLiteral("Change source folder…")));
    EXPECT_TRUE(running.prompts().failures.empty());

    NativeActivityCenter& activities = running.window().model().activity();
    bool progressShown = false;
    EXPECT_TRUE(running.waitFor(
        [&] {
            for (const auto& activity : activities.activities()) {
                progressShown = progressShown || (activity.total > 0 && activity.done > 0 && activity.done < activity.total);
            }
            return running.listedSounds() == kSounds;
        }))
        << running.listedSounds() << " listed";
    EXPECT_TRUE(progressShown) << "the scan said how far it was";
}

} // namespace
} // namespace zav::app_test
