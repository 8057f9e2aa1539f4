// "Gather sounds" over the real centralization engine on a temporary folder: scan, review, plan and a
// run that moves what may move and copies what must stay, with a transfer record and balanced access.
#include "MaintenanceWindowFixture.h"

#include "../MaintenanceTestSupport.h"
#include "controls/buttons/NativeCheck.h"
#include "controls/buttons/NativePopup.h"

#include <gtest/gtest.h>

namespace zav::testing {
namespace {

// Runs the window's whole path on real files, in the order a person takes: locations, central
// folder, options, scan, one exclusion, approval, run. The waits between the steps matter, because
// the scan, each plan and the run finish on the main queue later than the call that starts them.
TEST_F(MaintenanceWindowFixture, theRealEngineGathersAnInboxIntoTheCentralFolder) {
    const std::filesystem::path inbox = folder / "Inbox";
    const std::filesystem::path central = folder / "Central";
    writeBytes(inbox / "Foley" / "door.wav", noiseBytes(40000, 1));
    writeBytes(inbox / "Foley" / "steps.wav", noiseBytes(30000, 2));
    writeBytes(inbox / "Rain" / "roof.flac", noiseBytes(20000, 3));
    // A file that is no sound: the scan must find three files, not four, and this one must keep
    // the inbox from becoming empty.
    writeBytes(inbox / "notes.txt", "not a sound");
    std::filesystem::create_directories(central);

    // The engine stays the desktop one. Only the services that would open a panel, ask a question
    // or show a file are swapped for the fixture's recording ones, and folder access is counted.
    NativeDiscoveryController::Services services = NativeDiscoveryController::desktopServices(queue);
    const NativeDiscoveryController::Services fakes = discoveryServices();
    services.folderAccess = &access;
    services.chooseFolders = fakes.chooseFolders;
    services.presentAlert = fakes.presentAlert;
    services.reveal = fakes.reveal;
    // Kept in the fixture's member so that its TearDown destroys the window before the model.
    discovery = std::make_unique<NativeDiscoveryController>(*model, std::move(services));
    NativeDiscoveryController& window = *discovery;
    chosenFolders = {inbox};
    window.chooseLocations();
    chosenFolders = {central};
    window.chooseCentralFolder();
    // The second policy moves what is unprotected, hence 0 copies and 3 moves below.
    window.policyChoice().choose(1);
    window.connectCheck().setState(CheckState::off);
    window.startScan();
    ASSERT_TRUE(drive([&] { return !window.busy() && !window.planning() && window.plan(); }));
    ASSERT_EQ(window.discovery()->files.size(), 3u);
    EXPECT_EQ(window.summary().text().toStdString(), "3 selected · 0 copies · 3 moves");

    const std::string roof = (inbox / "Rain" / "roof.flac").string();
    // Leaving out one sound makes a new plan; approving before it arrives would not test the
    // two-entry plan.
    window.setIncluded(roof, false);
    ASSERT_TRUE(drive([&] { return !window.planning() && window.plan(); }));
    EXPECT_EQ(window.plan()->entries.size(), 2u);

    // The fixture answers the alert with its first button at once, so the run starts inside this
    // call.
    window.confirmApproval();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].messageText, "Centralize 2 reviewed sounds?");
    ASSERT_TRUE(drive([&] { return !window.busy() && window.report(); }));
    const Report& report = *window.report();
    EXPECT_TRUE(report.failures.empty());
    ASSERT_EQ(report.receipts.size(), 2u);
    // Both sounds were moves: each must exist at its destination and be gone from its source.
    for (const auto& receipt : report.receipts) {
        EXPECT_TRUE(std::filesystem::exists(receipt.destination)) << receipt.destination;
        EXPECT_FALSE(std::filesystem::exists(receipt.source)) << receipt.source;
    }
    EXPECT_TRUE(std::filesystem::exists(roof));
    // Foley lost both its sounds and was removed. Rain still holds the excluded roof.flac, and the
    // inbox still holds notes.txt, so one folder is the right count.
    EXPECT_EQ(window.summary().text().toStdString(), "0 copied · 2 moved · 1 empty folders removed");
    ASSERT_TRUE(report.journal);
    EXPECT_TRUE(std::filesystem::exists(*report.journal));
    window.revealTransferRecord();
    EXPECT_EQ(revealed, std::vector<std::filesystem::path>{*report.journal});

    // Access is given back by the tear-down; afterwards every grant must have been matched by one
    // stop.
    window.tearDown();
    EXPECT_EQ(access.openCount(), 0);
    EXPECT_EQ(access.grantedCount(), access.stoppedCount());
}

} // namespace
} // namespace zav::testing
