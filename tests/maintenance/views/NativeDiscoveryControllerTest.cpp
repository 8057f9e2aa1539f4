// The "Gather sounds" window driven as a person would, over a scripted engine: locations, the central
// folder, the scan, the review and its plans, approval, the run and its report, closing and quitting.
#include "MaintenanceWindowFixture.h"

#include "controls/buttons/NativeButton.h"
#include "controls/buttons/NativeCheck.h"
#include "controls/buttons/NativePopup.h"
#include "controls/tables/NativeTableView.h"
#include "controls/text/NativeLabel.h"
#include "controls/text/NativeSearchField.h"

#include <QAccessible>
#include <QApplication>
#include <QCloseEvent>

#include <functional>
#include <map>
#include <string>
#include <utility>

#include <gtest/gtest.h>

namespace zav::testing {
namespace {

// Gives each test the same small inbox with one ordinary sound, one protected sound and one from
// another pack, so copies, moves and both layouts can be told apart by their counts and paths.
class GatherSoundsWindow : public MaintenanceWindowFixture {
protected:
    void SetUp() override {
        MaintenanceWindowFixture::SetUp();
        inbox = folder / "Inbox";
        central = folder / "Central";
        // The Foley files have the category Impacts, so their pack and their category lead to
        // different destinations.
        foundSounds.files = {found(inbox, "Foley/door.wav", "Impacts"),
                             found(inbox, "Foley/steps.wav", "Impacts", "Used in an app project · original stays in place"),
                             found(inbox, "Ambience/rain.wav", "Ambience")};
    }

    // A window with the inbox as location and the central folder chosen.
    NativeDiscoveryController& ready() {
        NativeDiscoveryController& window = makeDiscovery();
        window.setRoots({inbox});
        window.setDestination(central);
        return window;
    }

    // Reads what a screen reader gets for the third column, one text per displayed row. Rows
    // hidden by the filter are missing from the result.
    std::vector<std::string> operationColumn(NativeDiscoveryController& window) {
        std::vector<std::string> texts;
        for (int row = 0; row < static_cast<int>(window.displayed().size()); ++row) {
            texts.push_back(window.table().model()->index(row, 2).data(Qt::AccessibleTextRole).toString().toStdString());
        }
        return texts;
    }

    std::filesystem::path inbox;
    std::filesystem::path central;
};

TEST_F(GatherSoundsWindow, opensOnTheLibraryFolderWhenThereIsOneAndScanWaitsForACentralFolder) {
    // This reference is good only until the next makeDiscovery below replaces the window.
    NativeDiscoveryController& empty = makeDiscovery();
    EXPECT_TRUE(empty.roots().empty());
    EXPECT_EQ(summaryText(), "Choose scan locations and a central library folder.");
    EXPECT_FALSE(empty.scanButton().isEnabled());
    EXPECT_EQ(empty.window().windowTitle(), "Gather sounds");

    // The window takes its first location from the model while it is built, so the folder must be
    // set before that.
    model->library().rootURLOverride = library;
    NativeDiscoveryController& window = makeDiscovery();
    EXPECT_EQ(window.roots(), std::vector<std::filesystem::path>{library});
    // A location chosen: ready, though Scan still waits for the central folder.
    EXPECT_EQ(summaryText(), "Ready to scan. Files stay untouched until approval.");
    EXPECT_EQ(window.locationLabel().text().toStdString(), library.string());
    EXPECT_FALSE(window.scanButton().isEnabled());
    window.setDestination(central);
    EXPECT_TRUE(window.scanButton().isEnabled());
    EXPECT_EQ(summaryText(), "Ready to scan. Files stay untouched until approval.");
    // Scan needs both a location and a central folder, so taking either away disables it again.
    window.removeAllLocations();
    EXPECT_FALSE(window.scanButton().isEnabled());
    EXPECT_EQ(summaryText(), "Ready to scan. Files stay untouched until approval.") << "the central folder is chosen";
    window.setRoots({library});
    ASSERT_TRUE(window.scanButton().isEnabled());
    EXPECT_EQ(window.scanButton().treatment(), ButtonTreatment::primary);
    EXPECT_FALSE(window.approveButton().isEnabled());
    // isVisibleTo asks whether the button would show if the window did. The window is not shown
    // here, so isVisible would be false for every button.
    EXPECT_FALSE(window.cancelButton().isVisibleTo(&window.window()));
    // A screen reader reads the button's title as it shows, "&" and all.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&window.approveButton())->text(QAccessible::Name),
              "Review & approve…");
}

// Only Clear and Scan carry tool tips, the same in every state: a disabled Scan, Review & approve… or
// clean-up check says nothing more (the summary line says what the window waits for).
TEST_F(GatherSoundsWindow, onlyClearAndScanCarryToolTipsWhateverTheState) {
    NativeDiscoveryController& window = makeDiscovery();
    window.window().resize(1100, 790);
    test::showActive(window.window());
    test::runPostedEvents();
    // A click through the widget at its centre, so a disabled button ignores it as it would for a
    // person.
    const auto click = [](QWidget& control) {
        test::clickAt(control, control.rect().center());
        test::runPostedEvents();
    };
    // Only tips that are not empty are collected. Comparing the result with the two expected ones
    // therefore also proves that the other ten controls have none.
    const auto toolTips = [&window] {
        std::map<std::string, std::string> tips;
        const std::pair<const char*, QWidget*> controls[] = {
            {"add", &window.addLocationsButton()},    {"clear", &window.clearLocationsButton()},
            {"destination", &window.chooseDestinationButton()}, {"scan", &window.scanButton()},
            {"approve", &window.approveButton()},      {"cancel", &window.cancelButton()},
            {"record", &window.logButton()},           {"notes", &window.notesButton()},
            {"all", &window.selectAllButton()},        {"none", &window.selectNoneButton()},
            {"cleanup", &window.cleanup()},            {"connect", &window.connectCheck()},
        };
        for (const auto& [name, control] : controls) {
            if (!control->toolTip().isEmpty()) {
                tips[name] = control->toolTip().toStdString();
            }
        }
        return tips;
    };
    const std::map<std::string, std::string> expected{{"clear", "Remove every scan location"},
                                                      {"scan", "Scan the locations for sounds"}};
    // The states are steps of one story: each reach function starts from where the one before it
    // ended, so their order cannot change.
    struct State {
        const char* name;
        std::function<void()> reach;
        bool scanEnabled;
        bool approveEnabled;
        bool cleanupEnabled;
    };
    const State states[] = {
        {"no location, no central folder", [] {}, false, false, false},
        {"a location, no central folder", [&] { window.setRoots({inbox}); }, false, false, false},
        {"ready to scan", [&] { window.setDestination(central); }, true, false, false},
        {"scanning",
         [&] {
             // Closed before the click, so the scan cannot finish while its state is being
             // checked.
             scanGate.close();
             click(window.scanButton());
             ASSERT_TRUE(window.busy());
             ASSERT_TRUE(drive([&] { return scanGate.waiting() == 1; }));
         },
         false, false, false},
        {"reviewed, originals kept",
         [&] {
             // Letting the held scan go is enough; this state ends when its first plan is there.
             // Originals are kept by default, so the clean-up check stays disabled.
             scanGate.open();
             ASSERT_TRUE(drive([&] { return !window.busy() && !window.planning() && window.plan(); }));
         },
         true, true, false},
        {"reviewed, moving",
         [&] {
             // selectItem alone does not ask for a plan, so preparePlan follows it.
             window.policyChoice().selectItem(1);
             window.preparePlan();
             ASSERT_TRUE(drive([&] { return !window.planning(); }));
         },
         true, true, true},
        {"nothing selected",
         [&] {
             // With no sound selected there is nothing to approve, but the policy still moves, so
             // the clean-up check stays enabled.
             click(window.selectNoneButton());
             ASSERT_TRUE(drive([&] { return !window.planning(); }));
         },
         true, false, true},
    };
    for (const State& state : states) {
        // An assertion that fails inside reach leaves only that function; the checks below still
        // run and name the state.
        state.reach();
        EXPECT_EQ(window.scanButton().isEnabled(), state.scanEnabled) << state.name;
        EXPECT_EQ(window.approveButton().isEnabled(), state.approveEnabled) << state.name;
        EXPECT_EQ(window.cleanup().isEnabled(), state.cleanupEnabled) << state.name;
        EXPECT_EQ(toolTips(), expected) << state.name;
    }
}

TEST_F(GatherSoundsWindow, locationsStayUniqueAndSortedAndTheCentralFolderRemovesThoseInsideIt) {
    NativeDiscoveryController& window = makeDiscovery();
    // Given out of order on purpose. "Old" lies inside the later central folder, while "Central2"
    // merely begins with the same letters.
    chosenFolders = {folder / "b", folder / "a", central / "Old", folder / "Central2"};
    window.chooseLocations();
    // The same folder a second time must not add a second entry.
    chosenFolders = {folder / "a"};
    window.chooseLocations();
    ASSERT_EQ(panelAllowsSeveral, (std::vector<bool>{true, true}));
    EXPECT_EQ(panels.front(), "Choose locations to discover sounds");
    // Sorted by character value, so the capital C comes before the small a.
    EXPECT_EQ(window.roots(), (std::vector<std::filesystem::path>{folder / "Central" / "Old", folder / "Central2",
                                                                  folder / "a", folder / "b"}));
    chosenFolders = {central};
    window.chooseCentralFolder();
    EXPECT_EQ(panels.back(), "Choose your central sound library");
    EXPECT_FALSE(panelAllowsSeveral.back());
    // Only Central/Old is removed. Central2 stays, which shows that whole folder names are
    // compared and not the start of the text.
    EXPECT_EQ(window.roots(), (std::vector<std::filesystem::path>{folder / "Central2", folder / "a", folder / "b"}));
    EXPECT_EQ(window.destinationLabel().text().toStdString(), central.string());

    // Clear empties the list but keeps the access already opened.
    const auto open = access.openCount();
    window.removeAllLocations();
    EXPECT_TRUE(window.roots().empty());
    EXPECT_EQ(window.locationLabel().text(), "No scan locations selected");
    EXPECT_EQ(access.openCount(), open);
}

TEST_F(GatherSoundsWindow, aScanShowsThrottledProgressThenEverySoundIncludedWithItsPlan) {
    NativeDiscoveryController& window = ready();
    // Three reports in quick succession; the test's queue clock does not move between them.
    scanProgress = {{1, 4}, {2, 9}, {3, 12}};
    scanGate.close();
    window.startScan();
    EXPECT_TRUE(window.busy());
    EXPECT_EQ(summaryText(), "Discovering sounds…");
    EXPECT_TRUE(window.cancelButton().isVisibleTo(&window.window()));
    EXPECT_FALSE(window.addLocationsButton().isEnabled());
    EXPECT_FALSE(window.scanButton().isEnabled());
    // Once the scan is at the gate it has sent all its progress, so what follows does not depend
    // on thread timing.
    ASSERT_TRUE(drive([&] { return scanGate.waiting() == 1; }));
    // Shows the progress that is still queued for the main thread.
    queue.runPending();
    // The first progress shows; the two within 0.12 s of it are dropped.
    EXPECT_EQ(summaryText(), "4 sounds found · 1 folders checked");
    // Past the 0.12 s limit, so the next text is let through.
    queue.advance(0.2);
    window.showProgress("later");
    EXPECT_EQ(summaryText(), "later");
    scanGate.open();
    ASSERT_TRUE(drive([&] { return !window.busy() && window.plan(); }));

    ASSERT_NE(window.discovery(), nullptr);
    EXPECT_EQ(window.selected().size(), 3u);
    EXPECT_EQ(summaryText(), "3 selected · 3 copies · 0 moves");
    EXPECT_EQ(model->activity().finished()->message, "3 sounds found to review");
    // Keeping originals is the default, so all three are copies; the protected one says so in its
    // own text.
    EXPECT_EQ(operationColumn(window), (std::vector<std::string>{"Copy", "Copy · protected", "Copy"}));
    // The emphasis moves from Scan to approval once there is something to approve.
    EXPECT_EQ(window.scanButton().treatment(), ButtonTreatment::standard);
    EXPECT_EQ(window.approveButton().treatment(), ButtonTreatment::primary);
    EXPECT_TRUE(window.approveButton().isEnabled());
    // A late progress text after the scan changes nothing.
    queue.advance(1);
    // The clock has moved a full second, so the throttle cannot be what drops this text; the
    // finished scan is.
    window.showProgress("late");
    EXPECT_EQ(summaryText(), "3 selected · 3 copies · 0 moves");
}

TEST_F(GatherSoundsWindow, cancellingAScanLeavesNoReviewAndScanEnabledAgain) {
    NativeDiscoveryController& window = ready();
    scanGate.close();
    window.startScan();
    ASSERT_TRUE(drive([&] { return scanGate.waiting() == 1; }));
    // The gate stays closed: the scan ends because it notices the stop while waiting, not because
    // it was let through.
    window.cancelButton().click();
    ASSERT_TRUE(drive([&] { return !window.busy(); }));
    EXPECT_EQ(summaryText(), "Scan cancelled. No files changed.");
    // A cancelled scan leaves no partial review behind.
    EXPECT_EQ(window.discovery(), nullptr);
    EXPECT_TRUE(window.scanButton().isEnabled());
    EXPECT_TRUE(model->activity().activities().empty());

    // Set only after the first scan has ended, for the second one to throw. The window shows the
    // engine's text unchanged and records the activity as failed.
    scanFailure = "The central folder is inside a scan location. Choose another one.";
    scanGate.open();
    window.startScan();
    ASSERT_TRUE(drive([&] { return !window.busy(); }));
    EXPECT_EQ(summaryText(), *scanFailure);
    EXPECT_FALSE(model->activity().finished()->succeeded);
}

TEST_F(GatherSoundsWindow, reviewChoicesReachThePlanAndOnlyTheNewestPlanShows) {
    NativeDiscoveryController& window = ready();
    scanAndPlan(window);
    const std::string door = (inbox / "Foley/door.wav").string();
    const std::string rain = (inbox / "Ambience/rain.wav").string();

    // Two quick popup changes: the first plan never shows.
    planGate.close();
    window.policyChoice().selectItem(1);
    window.preparePlan();
    const auto firstRevision = window.planRevision();
    window.layoutChoice().selectItem(1);
    window.preparePlan();
    // Exactly one more, from preparePlan; the popup's own change does not count.
    EXPECT_EQ(window.planRevision(), firstRevision + 1);
    EXPECT_EQ(summaryText(), "Preparing reviewed destinations…");
    // The earlier plan no longer matches the choices, so approval waits for the new one.
    EXPECT_FALSE(window.approveButton().isEnabled());
    planGate.open();
    ASSERT_TRUE(drive([&] { return !window.planning(); }));
    ASSERT_TRUE(window.plan());
    // The pack layout is in force; by category the path would be "Impacts/door.wav".
    EXPECT_EQ(window.reviewedEntry(door)->relative, "Foley/door.wav");
    // The policy now moves originals, but the protected steps.wav is still copied.
    EXPECT_EQ(summaryText(), "3 selected · 1 copy · 2 moves");
    EXPECT_TRUE(window.cleanup().isEnabled());

    // A pool change survives Select none and Select all; the filter hides but never deselects.
    window.setCategory(rain, "Impacts");
    window.selectNone();
    ASSERT_TRUE(drive([&] { return !window.planning(); }));
    EXPECT_EQ(summaryText(), "0 selected · 0 copies · 0 moves");
    EXPECT_FALSE(window.approveButton().isEnabled());
    // Without plan entries every row reads as excluded, the protected one too.
    EXPECT_EQ(operationColumn(window), (std::vector<std::string>{"Excluded", "Excluded", "Excluded"}));
    window.reviewSearch().setText(QStringLiteral("foley"));
    EXPECT_EQ(window.displayed().size(), 2u);
    // Called while the filter hides the rain: all three must come back, not just the two visible
    // rows.
    window.selectAll();
    ASSERT_TRUE(drive([&] { return !window.planning(); }));
    EXPECT_EQ(summaryText(), "3 selected · 1 copy · 2 moves");
    // The third file is the rain; its changed category outlived both selections.
    EXPECT_EQ(window.discovery()->files[2].category, "Impacts");
    window.setIncluded(door, false);
    ASSERT_TRUE(drive([&] { return !window.planning(); }));
    // Without the door, steps.wav is the copy and the rain is the move.
    EXPECT_EQ(summaryText(), "2 selected · 1 copy · 1 move");
}

TEST_F(GatherSoundsWindow, theReviewCellsShowTheFileItsPoolAndWhatHappensAndLockWhileBusy) {
    NativeDiscoveryController& window = ready();
    scanAndPlan(window);
    // The cells hold real widgets, so the window is shown at a useful size before they are looked
    // up.
    window.window().resize(1100, 790);
    test::showActive(window.window());
    test::runPostedEvents();
    ASSERT_EQ(window.table().model()->rowCount(), 3);
    // Row 1 is steps.wav, the protected sound; it can be included or left out like the others.
    QWidget* soundCell = window.table().indexWidget(window.table().model()->index(1, 0));
    ASSERT_NE(soundCell, nullptr);
    auto* include = soundCell->findChild<NativeCheck*>();
    ASSERT_NE(include, nullptr);
    EXPECT_EQ(include->accessibleName(), "Include steps.wav");
    EXPECT_EQ(include->state(), CheckState::on);
    auto* pool = window.table().indexWidget(window.table().model()->index(1, 1))->findChild<NativePopup*>();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->accessibleName(), "Pool for steps.wav");
    // Asking for a place without a review cell gives null, not a cell of some other row.
    EXPECT_EQ(window.reviewCell(2, 3), nullptr);
    EXPECT_EQ(window.reviewCell(9, 0), nullptr);

    // Unticking a row takes it out of the plan.
    include->click();
    ASSERT_TRUE(drive([&] { return !window.planning(); }));
    EXPECT_EQ(operationColumn(window), (std::vector<std::string>{"Copy", "Excluded", "Copy"}));

    // A long name is cut in the middle and keeps its extension.
    auto* name = soundCell->findChild<NativeLabel*>(QStringLiteral("gatherSoundName"));
    ASSERT_NE(name, nullptr);
    // Text put straight into the label, so the cut can be tested without another scan.
    name->setText(QStringLiteral("a very long name of a recorded door slam in the old house.wav"));
    const QString shown = name->displayedLines(120).join(QString());
    EXPECT_TRUE(shown.endsWith(QStringLiteral(".wav"))) << shown.toStdString();
    // U+2026 is the ellipsis; together with the ending above it shows that the cut is not at the
    // end.
    EXPECT_TRUE(shown.contains(QChar(0x2026)));

    runGate.close();
    // The closed gate keeps the run going while the cells are checked.
    window.startCentralization(*window.plan(), false);
    test::runPostedEvents();
    // Columns 0 and 1 hold the include check and the pool popup. A change there during a run would
    // no longer match the plan being carried out.
    for (int column = 0; column < 2; ++column) {
        QWidget* cell = window.table().indexWidget(window.table().model()->index(0, column));
        ASSERT_NE(cell, nullptr);
        for (QWidget* control : cell->findChildren<QAbstractButton*>()) {
            EXPECT_FALSE(control->isEnabled());
        }
    }
    runGate.open();
    ASSERT_TRUE(drive([&] { return !window.busy(); }));
}

TEST_F(GatherSoundsWindow, approvalAsksFirstThenTheRunReportsAndTheLibraryIsCheckedOnce) {
    NativeDiscoveryController& window = ready();
    window.connectCheck().setState(CheckState::off);
    scanAndPlan(window);
    // The second button is Cancel: the question must be asked, yet no run may start.
    alertAnswer = kAlertFirstButtonResponse + 1;
    window.confirmApproval();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].messageText, "Centralize 3 reviewed sounds?");
    EXPECT_EQ(alerts[0].buttonTitles(), (std::vector<QString>{"Approve & centralize", "Cancel"}));
    EXPECT_EQ(runs.load(), 0);

    // The figures come from the receipts, not from the three planned sounds: one receipt kept its
    // original and one did not, giving 1 copied and 1 moved.
    runReport.receipts.resize(2);
    runReport.receipts[1].originalRemoved = true;
    runReport.journal = central / ".zav-centralization" / "result.json";
    alertAnswer = kAlertFirstButtonResponse;
    // Held so that the busy state can be seen after the click, before the report arrives.
    runGate.close();
    window.approveButton().click();
    EXPECT_TRUE(window.busy());
    EXPECT_TRUE(model->centralizingSounds);
    EXPECT_EQ(summaryText(), "Centralizing approved sounds…");
    // A second start while busy changes nothing.
    window.startCentralization(*window.plan(), false);
    runGate.open();
    ASSERT_TRUE(drive([&] { return !window.busy(); }));
    EXPECT_EQ(runs.load(), 1);
    EXPECT_FALSE(model->centralizingSounds);
    EXPECT_EQ(summaryText(), "1 copied · 1 moved · 0 empty folders removed");
    const auto& log = model->activity().log();
    // Looked up by title, since the scan before it leaves a log entry too.
    const auto run = std::find_if(log.begin(), log.end(), [](const auto& entry) { return entry.title == "Centralizing sounds"; });
    ASSERT_NE(run, log.end());
    EXPECT_EQ(run->message, "1 copied · 1 moved");
    EXPECT_EQ(run->outcome, NativeActivityCenter::LogEntry::Outcome::done);
    // A finished run uses up the plan and the selection, so the same sounds cannot be approved
    // twice by mistake.
    EXPECT_FALSE(window.plan());
    EXPECT_TRUE(window.selected().empty());
    EXPECT_EQ(operationColumn(window), (std::vector<std::string>{"Excluded", "Excluded", "Excluded"}));
    EXPECT_TRUE(window.logButton().isVisibleTo(&window.window()));
    window.logButton().click();
    EXPECT_EQ(revealed, std::vector<std::filesystem::path>{*runReport.journal});
    // The library is checked once for the sounds that arrived.
    EXPECT_TRUE(model->loading().scanTask().isValid());
}

TEST_F(GatherSoundsWindow, anEngineErrorKeepsThePlanAndTellsWhyAndProblemsKeepTheSource) {
    NativeDiscoveryController& window = ready();
    scanAndPlan(window);
    // Thrown by the engine, so there is no report. The plan and the selection stay and the run can
    // be tried again.
    runFailure = "The transfer record could not be started: " + central.string();
    window.startCentralization(*window.plan(), true);
    ASSERT_TRUE(drive([&] { return !window.busy(); }));
    // The second line is there because the run was asked to switch the library source, the true
    // above.
    EXPECT_EQ(summaryText(), *runFailure + "\nOriginal library source kept.");
    EXPECT_TRUE(window.plan());
    EXPECT_EQ(window.selected().size(), 3u);
    EXPECT_FALSE(model->activity().finished()->succeeded);

    runFailure.reset();
    // One sound arrived and one failed. This run does return a report, unlike the one before.
    runReport.receipts.resize(1);
    runReport.failures = {"rain.wav: The copy did not verify."};
    window.startCentralization(*window.plan(), true);
    ASSERT_TRUE(drive([&] { return !window.busy(); }));
    EXPECT_EQ(summaryText(), "1 copied · 0 moved · 0 empty folders removed\n1 transfers need attention. Library "
                             "source was kept; see the transfer record.");
    // The summary gives only the number of problems; the tool tip holds their texts.
    EXPECT_EQ(window.summary().toolTip(), "rain.wav: The copy did not verify.");
    // Neither run may switch the source although both were asked to: one threw and the other had a
    // failure.
    EXPECT_EQ(model->library().sourceRootURL(), std::nullopt);
}

TEST_F(GatherSoundsWindow, closingDuringARunWaitsForItsReportUnlessTheWindowIsShownAgain) {
    NativeDiscoveryController& window = ready();
    scanAndPlan(window);
    // A copy, because a finished run drops the window's own plan and the second run below needs it
    // again.
    const SoundCentralization::Plan approved = *window.plan();
    test::showActive(window.window());
    runGate.close();
    window.startCentralization(approved, false);
    ASSERT_TRUE(drive([&] { return runGate.waiting() == 1; }));
    // close() returns false when the window refuses its close event. The window stays until the
    // run has reported.
    EXPECT_FALSE(window.window().close());
    EXPECT_TRUE(window.window().isVisible());
    EXPECT_EQ(summaryText(), "Stopping after the current file…");
    EXPECT_TRUE(window.closeWhenFinished());
    // The gate is never opened for this run; it ends because closing asked it to stop.
    ASSERT_TRUE(drive([&] { return !window.busy(); }));
    EXPECT_FALSE(window.window().isVisible());
    EXPECT_TRUE(window.report()->cancelled);

    window.present();
    runGate.close();
    window.startCentralization(approved, false);
    ASSERT_TRUE(drive([&] { return runGate.waiting() == 1; }));
    EXPECT_FALSE(window.window().close());
    // Showing the window again withdraws the pending close, though the run it interrupted still
    // has to end.
    window.present();
    EXPECT_FALSE(window.closeWhenFinished());
    runGate.open();
    ASSERT_TRUE(drive([&] { return !window.busy(); }));
    EXPECT_TRUE(window.window().isVisible());
    // The window is still visible at this point, so it is hidden before the fixture takes it down.
    window.window().hide();
}

TEST_F(GatherSoundsWindow, quittingDuringARunWaitsForTheReportAndNeverSwitchesTheSource) {
    NativeDiscoveryController& window = ready();
    scanAndPlan(window);
    int quits = 0;
    // With no run going, quitting need not wait: the answer is false and the callback is left
    // uncalled, as the count of 0 below confirms.
    EXPECT_FALSE(window.requestTermination([&] { ++quits; }));
    runGate.close();
    // Three receipts and no failure would normally allow the source to be switched, so only the
    // quit can be what prevents it.
    runReport.receipts.resize(3);
    window.startCentralization(*window.plan(), true);
    ASSERT_TRUE(drive([&] { return runGate.waiting() == 1; }));
    const auto openBefore = access.openCount();
    // Without open access to begin with, the comparison after the tear-down would prove nothing.
    ASSERT_GT(openBefore, 0);
    // True means that the caller must wait; the callback then runs once the report is in.
    EXPECT_TRUE(window.requestTermination([&] { ++quits; }));
    EXPECT_EQ(summaryText(), "Finishing the current file before quitting…");
    // A tear-down while the run goes on keeps its access.
    window.tearDown();
    EXPECT_EQ(access.openCount(), openBefore);
    EXPECT_EQ(quits, 0);
    // The request stops the run, so it leaves the closed gate by itself and the callback comes
    // exactly once.
    ASSERT_TRUE(drive([&] { return quits == 1; }));
    EXPECT_EQ(model->library().sourceRootURL(), std::nullopt);
    // The access kept during the run is given back now, without a second tear-down call.
    EXPECT_EQ(access.openCount(), 0);
    EXPECT_TRUE(window.scopes().empty());
}

TEST_F(GatherSoundsWindow, closingAnIdleWindowGivesEveryAccessBackAndShowingItAgainReopensItAndReplans) {
    NativeDiscoveryController& window = ready();
    // Set before setRoots, which is where the window asks for access.
    access.refused = {folder / "refused"};
    window.setRoots({inbox, folder / "refused"});
    // Only the inbox and the central folder have scopes; the refused location has none, and the
    // scan still works.
    EXPECT_EQ(window.scopes().size(), 2u);
    EXPECT_EQ(access.refusedCount(), 1);
    scanAndPlan(window);
    test::showActive(window.window());
    // Holds a plan in progress. Planning does not count as busy, so the window closes at once.
    planGate.close();
    window.preparePlan();
    EXPECT_TRUE(window.window().close());
    EXPECT_EQ(access.openCount(), 0);
    EXPECT_FALSE(window.planning());
    planGate.open();
    // The held plan must really end before its effect can be checked; planning() is already false
    // and cannot tell.
    ASSERT_TRUE(drive([&] { return window.planTask().isDone(); }));
    // The late plan is dropped, and the one shown before it is gone as well.
    EXPECT_FALSE(window.plan());

    window.present();
    // Access that was given back on closing is opened again, for the same two folders.
    EXPECT_EQ(window.scopes().size(), 2u);
    // The sounds and the selection outlived the closing, so a new plan can start without another
    // scan.
    EXPECT_TRUE(window.planning());
    ASSERT_TRUE(drive([&] { return !window.planning(); }));
    EXPECT_TRUE(window.plan());
    window.window().hide();
}

TEST_F(GatherSoundsWindow, aPlanArrivingAfterTheWindowWentChangesNothing) {
    NativeDiscoveryController& window = ready();
    scanAndPlan(window);
    planGate.close();
    window.preparePlan();
    // A handle of its own, so the job can still be followed after the window that started it is
    // gone.
    const Job<void> task = window.planTask();
    // Destroys the window while its plan is held at the gate. The destructor must not wait for the
    // plan, and the window reference must not be used after this.
    discovery.reset();
    planGate.open();
    // The plan now finishes with no window to receive it. The engine's lambdas only need the
    // fixture, which is still alive.
    ASSERT_TRUE(drive([&] { return task.isDone(); }));
    EXPECT_EQ(access.openCount(), 0);
}

} // namespace
} // namespace zav::testing
