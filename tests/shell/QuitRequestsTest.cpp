/*
 * Follows a request to quit from the question, through the remembered answer and the log, to the
 * end of the process. Dialog answers are queued in prompts before the call that shows the alert,
 * and each verdict comes back through a callback, where true means quit. The log is read back from
 * disk and compared line by line, so it is removed before each QuitRequestsTest.
 * OrderlyTermination is driven by a queue whose clock the test advances, and StartOverTest runs
 * the same pieces under a real AppDelegate with its settings in the fixture's folder.
 */
#include "QtTestSupport.h"
#include "ShellLifeFixture.h"
#include "ShellTestSupport.h"
#include "model/QuickSearchLog.h"
#include "platform/SystemLog.h"
#include "shell/AppDelegate.h"
#include "shell/NativeMainMenu.h"

#include <QMenuBar>

#include <fstream>
#include <sstream>

namespace zav {
namespace {

using testing::ShellLifeFixture;

using shell_test::kBackground;

// Flushes before opening the file, so lines the log still holds are on disk when it is read.
std::vector<std::string> quickSearchLogLines() {
    QuickSearchLog::flush();
    std::ifstream file(logsFolder() / "quick-search.log");
    std::vector<std::string> lines;
    // A line without a space is kept whole: find gives npos, and npos + 1 wraps to 0.
    for (std::string line; std::getline(file, line);) {
        // Without the date in front.
        lines.push_back(line.substr(line.find(' ') + 1));
    }
    return lines;
}

class QuitRequestsTest : public ShellLifeFixture {
protected:
    void SetUp() override {
        // The error_code overload reports a failure instead of throwing, so a failed delete does
        // not end the test here.
        std::error_code ignored;
        std::filesystem::remove(logsFolder() / "quick-search.log", ignored);
    }

    // Answers the next alert with `response`, ticking its "Don’t ask again" box first when `remember`.
    void answerQuestion(int response, bool remember) {
        // Runs while the alert is being presented, so the tick is in place before the caller gets
        // the response. With remember set, the alert's accessory must be a NativeCheck.
        prompts.answers.push_back([response, remember](const NativeAlert& alert) {
            if (remember) {
                qobject_cast<NativeCheck*>(alert.accessory.data())->setState(CheckState::on);
            }
            return response;
        });
    }

    // Verdicts in order of arrival. Nothing clears them between calls, so a second ask in the same
    // test is checked against a list of two.
    std::vector<bool> answers;
    void ask(WorkspaceLife& life, const QuitRequester& requester) {
        // The question waits for a turn of the queue, so the queue is run here to have the verdict
        // in before ask returns.
        life.quit.questionQuit(requester, [this](bool quit) { answers.push_back(quit); });
        queue.runPending();
    }
};

TEST_F(QuitRequestsTest, onlyOtherAppsInBackgroundModeAreQuestioned) {
    struct Case {
        nlohmann::json state;
        QuitRequester requester;
        bool questioned;
    };
    // Setup is done but nothing turns background mode on, so a quit goes through without a
    // question.
    const nlohmann::json off = {{"native:setup-version", 2}};
    nlohmann::json quitAnswer = kBackground;
    quitAnswer["native:quit-answers"] = {{"org.example.cleaner", "quit"}};
    // A remembered "keep" still counts as questioned: the request has to be held up to be refused.
    // A remembered "quit" lets it pass straight away.
    nlohmann::json keepAnswer = kBackground;
    keepAnswer["native:quit-answers"] = {{"org.example.cleaner", "keep"}};
    // A stored value of the wrong type counts as no remembered answer, so the app is still
    // questioned.
    nlohmann::json notDictionary = kBackground;
    notDictionary["native:quit-answers"] = "quit";
    for (const Case& c : {
             // A question needs background mode, a requester with an identifier that is neither
             // the Dock's nor com.zavlib.mac, and no stored "quit" for that identifier.
             Case{kBackground, {"org.example.cleaner", "Cleaner"}, true},
             Case{off, {"org.example.cleaner", "Cleaner"}, false},
             Case{kBackground, {"com.apple.dock", "Dock"}, false},
             Case{kBackground, {"", "Nameless"}, false},
             Case{kBackground, {"com.zavlib.mac", "ZAV"}, false},
             Case{quitAnswer, {"org.example.cleaner", "Cleaner"}, false},
             Case{keepAnswer, {"org.example.cleaner", "Cleaner"}, true},
             Case{notDictionary, {"org.example.cleaner", "Cleaner"}, true},
         }) {
        // Each case gets a life of its own over its own state, closed before the next one opens.
        WorkspaceLife& life = openLife(c.state);
        EXPECT_EQ(life.quit.shouldQuestionQuit(c.requester), c.questioned)
            << c.requester.bundleIdentifier << " " << c.state.dump();
        closeLife();
    }
}

TEST_F(QuitRequestsTest, keepRunningRememberedAnswersLaterRequestsWithoutADialog) {
    WorkspaceLife& life = openLife(kBackground);
    const QuitRequester cleaner{"org.example.cleaner", "Cleaner"};
    // Button 0 keeps the application running, and the box is ticked so the choice is stored.
    answerQuestion(alertResponse(0), true);
    ask(life, cleaner);
    EXPECT_EQ(answers, std::vector<bool>{false});
    ASSERT_EQ(prompts.alerts.size(), 1u);
    const NativeAlert& alert = prompts.alerts.front();
    EXPECT_EQ(alert.messageText, "Another app is trying to close ZAV Vorlek");
    EXPECT_TRUE(
        alert.informativeText.startsWith("Quick search (Alt+Space) stops working when ZAV Vorlek quits."));
    // Escape and closing keep it running.
    EXPECT_EQ(alert.cancelIndex(), 0);
    // The answer is stored under the bundle identifier, not the name, so it holds even if the
    // requester's name changes.
    EXPECT_EQ(model->state()["native:quit-answers"], (nlohmann::json{{"org.example.cleaner", "keep"}}));
    // The failure notice of the attempt is in the activity log.
    ASSERT_FALSE(model->activity().log().empty());
    EXPECT_EQ(model->activity().log().back().message, "Another app tried to quit ZAV Vorlek");
    EXPECT_EQ(model->activity().log().back().outcome, NativeActivityCenter::LogEntry::Outcome::failed);

    // No answer is queued this time. An unscripted alert would be answered with its cancel button
    // and also give false, so it is the alert count that proves no dialog was shown.
    ask(life, cleaner);
    EXPECT_EQ(answers, (std::vector<bool>{false, false}));
    EXPECT_EQ(prompts.alerts.size(), 1u);
    // The two refusals are worded differently, so the log tells a choice made in the dialog from a
    // remembered one.
    EXPECT_EQ(
        quickSearchLogLines(),
        (std::vector<std::string>{"Kept running after Cleaner asked to quit",
                                  "Kept running: Cleaner asked to quit (you chose to always keep running)"}));
}

TEST_F(QuitRequestsTest, quitRememberedMakesLaterRequestsUnquestioned) {
    WorkspaceLife& life = openLife(kBackground);
    // The name is empty, and the log line below falls back to "Another app".
    const QuitRequester cleaner{"org.example.cleaner", ""};
    answerQuestion(alertResponse(1), true);
    ask(life, cleaner);
    EXPECT_EQ(answers, std::vector<bool>{true});
    // With "quit" stored, the next request is not even brought to questionQuit.
    EXPECT_FALSE(life.quit.shouldQuestionQuit(cleaner));
    EXPECT_EQ(quickSearchLogLines(), std::vector<std::string>{"Quit at Another app’s request"});
}

TEST_F(QuitRequestsTest, oneQuestionAtATimeAndNamesLoseControlCharacters) {
    WorkspaceLife& life = openLife(kBackground);
    // Asks again from inside the first alert, before its answer is returned. The inner refusal
    // therefore reaches answers first, and the outer one follows.
    prompts.answers.push_back([&](const NativeAlert&) {
        // A second request while the question is on screen is refused at once.
        life.quit.questionQuit({"org.example.other", "Other"},
                               [this](bool quit) { answers.push_back(quit); });
        return alertResponse(0);
    });
    // The name carries an escape sequence, a line break and 200 extra letters, which could disturb
    // a log with one entry per line.
    ask(life, {"org.example.cleaner", std::string("Clean\x1b[2Jer\n") + std::string(200, 'x')});
    EXPECT_EQ(answers, (std::vector<bool>{false, false}));
    EXPECT_EQ(prompts.alerts.size(), 1u);
    const auto lines = quickSearchLogLines();
    // One line shows two things: the line break in the name did not split the entry, and the
    // request refused at once wrote none of its own.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].find('\x1b'), std::string::npos);
    // Only the control characters go. The printable rest of the sequence, "[2J", stays in the
    // name.
    EXPECT_TRUE(lines[0].starts_with("Kept running after Clean[2Jerxxx"));
    // The 200 letters alone would pass this limit, so the name must have been shortened.
    EXPECT_LT(lines[0].size(), 140u);
}

TEST_F(QuitRequestsTest, aQuestionWhoseWindowWentAwayQuits) {
    WorkspaceLife& life = openLife(kBackground);
    life.quit.questionQuit({"org.example.cleaner", "Cleaner"},
                           [this](bool quit) { answers.push_back(quit); });
    // Destroys the companions between the request and the queue's turn. The local reference is
    // dangling from here on, so only the queue is used. The member needs this-> because the local
    // hides it.
    this->life.reset();
    queue.runPending();
    // The requester still gets a verdict, and it is to quit, since nothing is left that could ask.
    EXPECT_EQ(answers, std::vector<bool>{true});
}

TEST_F(QuitRequestsTest, startOverIsRefusedWhileWorkRunsAndAsksWithCancelFirst) {
    WorkspaceLife& life = openLife();
    int startOvers = 0;
    life.quit.onStartOver = [&] { ++startOvers; };
    model->activity().begin("import", "Importing sounds…", 0);
    life.quit.confirmStartOver();
    ASSERT_EQ(prompts.alerts.size(), 1u);
    EXPECT_EQ(prompts.alerts[0].messageText, "Finish background work first");
    EXPECT_EQ(prompts.alerts[0].buttonTitles(), std::vector<QString>{"OK"});
    // Ends the running work, which would otherwise have the next call refused as well.
    model->activity().cancel("import");

    // Cancel (the default) stops; Start Over turns opening at login off, then starts over.
    life.quit.confirmStartOver();
    // Nothing was scripted, so the alert got its cancel button, and the count of start overs stays
    // at 0.
    EXPECT_EQ(prompts.alerts[1].messageText, "Start over?");
    EXPECT_EQ(prompts.alerts[1].buttonTitles(), (std::vector<QString>{"Cancel", "Start Over"}));
    EXPECT_EQ(startOvers, 0);
    login->enabled = true;
    // Opening at login is turned off before starting over. When that fails, the failure is shown
    // and nothing is reset.
    login->failure = Failure("Could not turn off opening at login.");
    prompts.answer(alertResponse(1));
    life.quit.confirmStartOver();
    EXPECT_EQ(startOvers, 0);
    EXPECT_EQ(prompts.failures.size(), 1u);
    login->failure.reset();
    prompts.answer(alertResponse(1));
    life.quit.confirmStartOver();
    EXPECT_EQ(startOvers, 1);
    EXPECT_FALSE(login->enabled);
}

TEST_F(QuitRequestsTest, terminationWaitsForTheSpeechQueueAtMostTenSeconds) {
    open(nlohmann::json{{"native:setup-version", 2}});
    // Speech that never drains leaves the time limit as the only way to a reply.
    speech->drained = false;
    OrderlyTermination termination(queue, *speech);
    int replies = 0;
    termination.reply = [&] { ++replies; };
    termination.begin(controller.get());
    EXPECT_TRUE(controller->isShuttingDown());
    EXPECT_TRUE(speech->finished);
    queue.advance(5);
    EXPECT_EQ(replies, 0);
    // A second request changes nothing.
    termination.begin(controller.get());
    // 5 + 5.1 seconds is just past the limit of ten. Had the second begin restarted the clock, the
    // reply would only be due at 15 seconds.
    queue.advance(5.1);
    EXPECT_EQ(replies, 1);
    EXPECT_TRUE(termination.replied());

    // Drained early: the reply comes at the next check.
    testing::FakeSpeechQueue slow;
    slow.drained = false;
    OrderlyTermination second(queue, slow);
    second.reply = [&] { ++replies; };
    // Termination also works without a window controller; it then has only the speech queue to
    // wait for.
    second.begin(nullptr);
    slow.drained = true;
    queue.advance(0.1);
    EXPECT_EQ(replies, 2);
}

// The whole application: Start Over rebuilds the workspace over the reset settings with first-run setup.
class StartOverTest : public ShellLifeFixture {
protected:
    // The delegate was built over the fixture's queue and services, so it is told to terminate and
    // destroyed before the fixture takes those down.
    void TearDown() override {
        if (delegate) {
            delegate->willTerminate();
            delegate.reset();
        }
        ShellLifeFixture::TearDown();
    }
    std::unique_ptr<AppDelegate> delegate;
    int quits = 0;
};

TEST_F(StartOverTest, startOverKeepsABackupAndShowsSetupAgain) {
    // Written before the delegate exists, because the model loads its state from this folder when
    // it is made.
    writeFileAtomically(folder / "native-state.json",
                        nlohmann::json({{"native:setup-version", 2},
                                        {"native:theme-mode", "dark"},
                                        {"native:favorites", nlohmann::json::array({"a"})}})
                            .dump());
    AppDelegate::Options options;
    options.window = windowOptions();
    options.makeModel = [this](MainQueue& mainQueue, NativeLibraryModel::Services services) {
        return NativeLibraryModel::make(mainQueue, std::move(services), folder);
    };
    options.quit = [this] { ++quits; };
    options.environment = makeEnvironment();
    options.releaseNotes = std::vector<NativeReleaseNotes>{};
    delegate = std::make_unique<AppDelegate>(queue, makeServices(), std::move(options));
    delegate->buildMainMenu();
    delegate->applicationDidFinishLaunching();
    EXPECT_EQ(delegate->life()->setup.setupView(), nullptr);
    NativeWindowController* before = delegate->native();
    QMenuBar* bar = before->window().menuBar();

    NativeLibraryModel& first = delegate->native()->model();
    // Start Over is refused while an activity runs, so the work begun at launch must finish first.
    // The model reference is not used after Start Over, which replaces the workspace.
    ASSERT_TRUE(queue.runUntil([&first] { return first.activity().activities().empty() && !first.busy(); }));
    prompts.answer(alertResponse(1));
    delegate->life()->quit.confirmStartOver();
    ASSERT_NE(delegate->native(), nullptr);
    EXPECT_NE(delegate->native(), before);
    EXPECT_FALSE(delegate->restartingSetup());
    const nlohmann::json& state = delegate->native()->model().state();
    // The theme and the setup version are reset, while the user's favorites survive.
    EXPECT_FALSE(state.contains("native:theme-mode"));
    EXPECT_FALSE(state.contains("native:setup-version"));
    EXPECT_TRUE(state.contains("native:favorites"));
    EXPECT_NE(delegate->life()->setup.setupView(), nullptr);
    // The menu bar is the same object as before, carried over from the old window to the new one.
    EXPECT_EQ(delegate->native()->window().menuBar(), bar);
    EXPECT_EQ(quits, 0);
    int backups = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with("settings-before-start-over-")) {
            ++backups;
            std::ifstream file(entry.path());
            std::ostringstream text;
            text << file.rdbuf();
            // The backup holds the theme that the reset removed, so it was taken from the old
            // settings.
            EXPECT_NE(text.str().find("native:theme-mode"), std::string::npos);
        }
    }
    EXPECT_EQ(backups, 1);

    // Quit Completely goes through the orderly termination and ends the process.
    delegate->quitCompletely();
    // The queue is not advanced here, so the reply has to come within the call itself.
    EXPECT_TRUE(delegate->termination().replied());
    EXPECT_EQ(quits, 1);
}

} // namespace
} // namespace zav
