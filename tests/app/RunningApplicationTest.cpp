#include "RunningApplication.h"
#include "QtTestSupport.h"
#include "TestAudioSink.h"

#include "model/NativeLibraryModel.h"
#include "controls/NativeCommandMenu.h"
#include "controls/NativeInfoButton.h"
#include "pages/activity/NativeActivityButton.h"
#include "pages/activity/NativeActivityRows.h"
#include "pages/activity/NativeToastCard.h"
#include "controls/NativeLabel.h"
#include "shell/NativeMainMenu.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QScreen>
#include <QLabel>
#include <QMenuBar>
#include <QStringList>
#include <QPointer>
#include <QTest>
#include <QMenu>
#include <QTableView>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>

// A newcomer's first minutes in the running program, step by step. The tests share one running copy
// and build on each other, in the order they are written.
namespace zav::app_test {
namespace {

class NewcomerSession : public ::testing::Test {
protected:
    static void SetUpTestSuite() { session_ = std::make_unique<RunningApplication>(); }
    static void TearDownTestSuite() { session_.reset(); }

    static RunningApplication& app() { return *session_; }

private:
    static inline std::unique_ptr<RunningApplication> session_;
};

TEST_F(NewcomerSession, getStartedAsksForTheSoundFolderAndTheListShowsItsSounds) {
    RunningApplication& running = app();
    // Before any folder is chosen the library menu offers to choose one, not to change it.
    auto menu = running.delegate().life()->library.makeLibraryMenu();
    ASSERT_FALSE(menu->actions().isEmpty());
    EXPECT_EQ(menu->actions().constFirst()->text(), QStringLiteral("Choose source folder…"));

    QWidget* start = running.find(QStringLiteral("setupGetStarted"));
    ASSERT_NE(start, nullptr) << "a fresh start shows the first-run card";
    running.mainWindow().grab().save(QStringLiteral("running-application-welcome.png"));
    // The whole title shows, centred over the card.
    QLabel* title = nullptr;
    for (QLabel* label : running.find(QStringLiteral("firstRunSetup"))->findChildren<QLabel*>()) {
        if (label->text().startsWith(QStringLiteral("Welcome to"))) {
            title = label;
        }
    }
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Welcome to ZAV Vorlek"));
    EXPECT_GE(title->height(), title->heightForWidth(title->width()));
    const QRect drawn(title->mapTo(&running.mainWindow(), QPoint(0, 0)), title->size());
    EXPECT_NEAR(drawn.center().x(), running.mainWindow().rect().center().x(), 2);
    running.prompts().folder = running.soundFolder();
    running.click(*start);
    EXPECT_EQ(running.prompts().folderPanels, 1);
    EXPECT_EQ(running.find(QStringLiteral("firstRunSetup")), nullptr);
    ASSERT_TRUE(running.waitFor([&] { return running.listedSounds() == int(running.soundNames().size()); }))
        << running.listedSounds() << " sounds listed";
    // What the newcomer sees now, for a person to look at (in the test's working folder).
    running.mainWindow().grab().save(QStringLiteral("running-application-library.png"));
    // The choice is kept as the store's bookmark.
    const auto root = running.window().model().library().sourceRootURL();
    ASSERT_TRUE(root);
    EXPECT_EQ(std::filesystem::canonical(*root), std::filesystem::canonical(running.soundFolder()));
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

double rootMeanSquare(const std::vector<float>& samples) {
    double sum = 0;
    for (const float sample : samples) {
        sum += double(sample) * sample;
    }
    return samples.empty() ? 0 : std::sqrt(sum / double(samples.size()));
}

TEST_F(NewcomerSession, theDockFollowsTheSoundAndPlaysAgainAfterTheEnd) {
    const auto sink = test_audio::testSink();
    if (!sink) {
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
    ASSERT_TRUE(running.waitFor([&] { return model.isPlaying(); }, std::chrono::seconds(5)));
    const QString early = timeLabel->text();
    EXPECT_TRUE(running.waitFor([&] { return timeLabel->text() != early && model.playbackPosition() > 0.2; }))
        << early.toStdString() << " stayed";
    // The end gives the Play state back.
    QWidget* play = running.find(QStringLiteral("playerPlay"));
    ASSERT_NE(play, nullptr);
    ASSERT_TRUE(running.waitFor([&] { return !model.isPlaying(); }, std::chrono::seconds(5)));
    EXPECT_TRUE(running.waitFor(
        [&] { return play->property("playerSymbol").toString() == QStringLiteral("play.fill"); }));
    // Play after the end plays from the start, and is heard.
    test_audio::MonitorRecording recording(*sink);
    running.click(*play);
    ASSERT_TRUE(running.waitFor([&] { return model.isPlaying(); }, std::chrono::seconds(5)));
    EXPECT_LT(model.playbackPosition(), 1.0);
    ASSERT_TRUE(recording.readSamples(24'000));
    EXPECT_GT(rootMeanSquare(recording.samples()), 0.01);
}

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
        if (running.find(QStringLiteral("playerPlay")) == nullptr) {
            running.click(*list->viewport(), list->visualRect(list->model()->index(0, 1)).center());
            running.waitFor([&] { return running.find(QStringLiteral("playerPlay")) != nullptr; },
                            std::chrono::seconds(3));
            running.settle();
        }
        // The row's own controls show under the pointer.
        test::hoverAt(*list->viewport(), list->visualRect(list->model()->index(0, 1)).center());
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
    QStringList names;
    QStringList rowKinds;
    for (QAbstractButton* button : visibleButtons()) {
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
        QAbstractButton* target = nullptr;
        const bool rowControl = rowKinds.contains(name.section(QLatin1Char(' '), 0, 1));
        for (QAbstractButton* button : visibleButtons()) {
            const QString shown = RunningApplication::describe(*button);
            // A toggle named for what it does next answers to either name.
            const bool toggled = shown == QStringLiteral("Remove from favorites") && name == QStringLiteral("Add to favorites");
            if (shown == name || toggled || (rowControl && list->isAncestorOf(button) &&
                                  shown.section(QLatin1Char(' '), 0, 1) == name.section(QLatin1Char(' '), 0, 1))) {
                target = button;
                break;
            }
        }
        if (!target) {
            unreached << name;
            continue;
        }
        const QPointer<QAbstractButton> clicked(target);
        if (!running.clickChanges(*target, running.observe())) {
            idle << name;
        }
        // The toggles of the screen's layout are clicked back, so later controls meet it as it was.
        if (clicked && kLayoutToggles.contains(name)) {
            running.click(*clicked);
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
    EXPECT_EQ(pill->pill().sounds(), static_cast<std::int64_t>(running.soundNames().size()));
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
