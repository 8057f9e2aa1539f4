// Direct Drop to Premiere Pro against a fake plug-in and a fake running editor on a manual main queue.

#include "PremiereDropFixture.h"

#include <cctype>

namespace zav::testing {
namespace {

using premiere::dropInProgress;

constexpr const char* kOpenPremiere =
    "Open Premiere and a saved project, then try Direct Drop again. You can also drag sounds into Premiere.";
constexpr const char* kStillQueued =
    "Audio is queued for the original Premiere project. Reopen that project to finish placing the audio.";
constexpr const char* kAlreadyQueued = "Audio is already queued for this Premiere project.";
constexpr const char* kDestinationChanged =
    "The active Premiere destination changed. Try Direct Drop from the intended project.";
constexpr const char* kWaitingForPlacement = "Waiting for Premiere to organize and place the audio.";

bool isEmptyFolder(const std::filesystem::path& folder) {
    return std::filesystem::is_directory(folder) && std::filesystem::is_empty(folder);
}

using PremiereDropTest = PremiereDropFixture;

TEST_F(PremiereDropTest, APlacedDropWritesTheRequestForTheStatusDestinationAndKeepsTheTransfer) {
    plugin.start();
    const auto result = drop(1);

    EXPECT_EQ(result, (SpotResult{true, "1 sound placed on the Premiere timeline. Sources are in ZAV-Vorlek.",
                                  false}));
    EXPECT_EQ(posted, std::vector<std::string>{kWaitingForPlacement});
    EXPECT_EQ(progressCalls, (std::vector<int>{0, 1})) << "the copy step's report, then the placed count";

    const auto kept = transfers();
    ASSERT_EQ(kept.size(), 1u);
    const auto uuid = kept[0].filename().string();
    EXPECT_TRUE(premiere::isUuidText(uuid));
    EXPECT_EQ(uuid, [&] {
        std::string upper = uuid;
        std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
        return upper;
    }()) << "the platform's upper-case text form";
    EXPECT_TRUE(std::filesystem::exists(kept[0] / "receipt.json"));

    const auto request = premiere::readRequest(kept[0]);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->version, 3);
    EXPECT_EQ(request->project, kTrailer);
    EXPECT_EQ(request->timeline, kMainSequence);
    ASSERT_EQ(copyStep.copies.size(), 1u);
    EXPECT_EQ(request->files, std::vector<std::string>{copyStep.copies[0].string()});
    EXPECT_EQ(copyStep.copies[0].parent_path().parent_path(), places.media);
    EXPECT_EQ(plugin.requests, std::vector<premiere::Request>{*request});

    ASSERT_EQ(copyStep.copiesFolders.size(), 1u);
    EXPECT_EQ(copyStep.copiesFolders[0], places.copiesFolder(uuid))
        << "both folders share the transfer's UUID";
    EXPECT_TRUE(isEmptyFolder(copyStep.copiesFolders[0]));
    EXPECT_FALSE(premiere::hasQueuedTransfer(places.pluginData, kTrailer));
}

TEST_F(PremiereDropTest, TheReceiptDecidesTheOutcome) {
    using Answer = FakePremierePlugin::Answer;
    struct Case {
        const char* what;
        int count;
        Answer answer;
        bool organizes;
        std::string errorText;
        SpotResult expected;
        double minimumWait;
    };
    const Case cases[] = {
        {"three placed and filed",
         3,
         Answer::complete,
         true,
         "",
         {true, "3 sounds placed on the Premiere timeline. Sources are in ZAV-Vorlek.", false},
         0},
        {"placed, sources already in bins",
         1,
         Answer::complete,
         false,
         "",
         {true, "1 sound placed on the Premiere timeline. Existing sources keep their original bins.", false},
         0},
        {"the plug-in's error",
         2,
         Answer::error,
         true,
         "Premiere could not open the bin.",
         {false, "2 imported; 0 placed. Premiere could not open the bin.", false},
         0},
        {"an empty error is still an error",
         1,
         Answer::error,
         true,
         "",
         {false, "1 imported; 0 placed. ", false},
         0},
        {"short counts keep the wait going", 3, Answer::partial, true, "", {false, kStillQueued, false}, 30},
        {"no receipt", 2, Answer::none, true, "", {false, kStillQueued, false}, 30},
    };
    int projectNumber = 0;
    plugin.start();
    for (const auto& c : cases) {
        // A project of its own per case, so that a queued one does not stop the next.
        plugin.project = premiere::Destination{"case-" + std::to_string(++projectNumber), kTrailer.path};
        plugin.answer = c.answer;
        plugin.organizes = c.organizes;
        plugin.errorText = c.errorText;
        plugin.writeStatus();
        progressCalls.clear();
        posted.clear();
        const auto start = queue.now();

        const auto result = drop(c.count);
        EXPECT_EQ(result, c.expected) << c.what;
        EXPECT_GE(elapsedSince(start), c.minimumWait) << c.what;
        EXPECT_LT(elapsedSince(start), c.minimumWait + 8) << c.what;
        EXPECT_EQ(posted, std::vector<std::string>{kWaitingForPlacement}) << c.what;
        const bool placedCall = !progressCalls.empty() && progressCalls.back() == c.count &&
                                progressCalls.size() == static_cast<std::size_t>(c.count) + 1;
        EXPECT_EQ(placedCall, c.expected.ok) << c.what;
        EXPECT_EQ(premiere::hasQueuedTransfer(places.pluginData, *plugin.project), c.answer == Answer::none)
            << c.what;
    }
    EXPECT_EQ(transfers().size(), std::size(cases)) << "every written transfer stays";
    EXPECT_EQ(copiesFolders().size(), std::size(cases));
}

// The edge list of the drop says a partial receipt keeps the project queued; the exchange's rule, that
// any version-3 receipt ends the queued state, is the one kept.
TEST_F(PremiereDropTest, AQueuedTransferBlocksTheProjectUntilTheVersionThreeReceipt) {
    plugin.answer = FakePremierePlugin::Answer::none;
    plugin.start();
    EXPECT_EQ(drop(2), (SpotResult{false, kStillQueued, false}));
    const auto queued = transfers();
    ASSERT_EQ(queued.size(), 1u);

    const int exportsBefore = exports;
    EXPECT_EQ(drop(1), (SpotResult{false, kAlreadyQueued, false}));
    EXPECT_EQ(exports, exportsBefore) << "nothing exported";
    EXPECT_EQ(transfers(), queued) << "nothing made";
    EXPECT_EQ(copiesFolders().size(), 1u);

    FakePremierePlugin::writeReceipt(queued[0], 2, FakePremierePlugin::Answer::partial, true, "");
    plugin.answer = FakePremierePlugin::Answer::complete;
    EXPECT_TRUE(drop(1).ok) << "a partial version-3 receipt ends the queued state";
}

TEST_F(PremiereDropTest, OneDropAtATimeAndTheFirstCheckLeavesTheFlagAlone) {
    plugin.answer = FakePremierePlugin::Answer::none;
    plugin.start();
    auto first = startDrop(1);
    queue.runPending();
    queue.advance(5);
    ASSERT_FALSE(first.isDone());
    ASSERT_TRUE(dropInProgress());

    auto second = startDrop(1);
    queue.runPending();
    ASSERT_TRUE(second.isDone());
    EXPECT_EQ(second.result(), (SpotResult{false, "A Premiere drop is already in progress.", false}));
    EXPECT_TRUE(dropInProgress()) << "the running drop keeps its flag";

    isCurrent = [] { return false; };
    auto third = startDrop(1);
    queue.runPending();
    ASSERT_TRUE(third.isDone());
    EXPECT_EQ(third.result(),
              (SpotResult{false, "The editor or source folder changed. Try Direct Drop again.", false}));
    EXPECT_TRUE(dropInProgress());

    runUntilDone(first);
    EXPECT_EQ(first.result().message, kStillQueued);
    EXPECT_FALSE(dropInProgress());
    EXPECT_EQ(transfers().size(), 1u) << "the refused drops made nothing";

    isCurrent = [] { return true; };
    EXPECT_EQ(drop(1).message, kAlreadyQueued) << "a new drop starts at once and reaches the queue check";
}

TEST_F(PremiereDropTest, PremiereIsTheFirstQualifyingApplicationInTheWorkspacesOrder) {
    auto named = [&](std::string name, std::optional<std::string> bundleID, std::int32_t pid) {
        auto application = premiereApplication(pid);
        application.localizedName = std::move(name);
        application.bundleIdentifier = std::move(bundleID);
        return application;
    };
    auto withoutLocation = premiereApplication(100);
    withoutLocation.location.reset();
    auto otherBundle = premiereApplication(200);
    otherBundle.location = root / "Applications" / "Old Premiere.app";

    struct Case {
        const char* what;
        std::vector<RunningApplication> applications;
        std::optional<std::int32_t> process;
        bool found;
    };
    const Case cases[] = {
        {"nothing runs", {}, std::nullopt, false},
        {"Premiere Rush is not Premiere Pro",
         {named("Adobe Premiere Rush", "com.adobe.PremiereRush", 300)},
         std::nullopt,
         false},
        {"by bundle identifier, whatever the name",
         {named("Video Editor", "com.adobe.premierepro.25", 4242)},
         std::nullopt,
         true},
        {"by name without a bundle identifier",
         {named("Adobe Premiere Pro 2025", std::nullopt, 4242)},
         std::nullopt,
         true},
        {"other editors first",
         {named("After Effects", "com.adobe.AfterEffects", 1), premiereApplication(4242)},
         std::nullopt,
         true},
        {"another process asked for", {premiereApplication(4242)}, 99, false},
        {"the process asked for", {withoutLocation, premiereApplication(4242)}, 4242, true},
        {"the first one has no bundle", {withoutLocation, premiereApplication(4242)}, std::nullopt, false},
        {"the first one's bundle has no information list",
         {otherBundle, premiereApplication(4242)},
         std::nullopt,
         false},
    };
    plugin.start();
    for (const auto& c : cases) {
        workspace.applications = c.applications;
        process = c.process;
        const auto result = drop(1);
        EXPECT_EQ(result.ok, c.found) << c.what;
        if (!c.found) {
            EXPECT_EQ(result, (SpotResult{false, kOpenPremiere, false})) << c.what;
        }
    }
    EXPECT_EQ(transfers().size(), 4u) << "one transfer per found Premiere, nothing for the others";
}

TEST_F(PremiereDropTest, TheMajorVersionOfTheBundleChoosesThePluginDataFolder) {
    struct Case {
        const char* version;
        bool found;
    };
    const Case cases[] = {{"25.1.0", true}, {"25", true},   {"25.x", true},
                          {"", false},      {"abc", false}, {"x.25", false}};
    plugin.start();
    int projectNumber = 0;
    for (const auto& c : cases) {
        plugin.project = premiere::Destination{"version-" + std::to_string(++projectNumber), kTrailer.path};
        plugin.writeStatus();
        setInstalledVersion(c.version);
        const auto result = drop(1);
        EXPECT_EQ(result.ok, c.found) << '"' << c.version << '"';
        if (!c.found) {
            EXPECT_EQ(result.message, kOpenPremiere) << '"' << c.version << '"';
        }
    }

    // A Premiere Pro 24 looks into its own folder, where no plug-in answers.
    setInstalledVersion("24.6.1");
    installer.reset();
    EXPECT_EQ(drop(1).message, "Premiere setup is unavailable. You can still drag sounds into Premiere.");
}

TEST_F(PremiereDropTest, SetupIsOfferedOnlyWhenThePluginIsNotInstalledAndAnInstallerExists) {
    // No installer in the bundle.
    EXPECT_EQ(drop(1),
              (SpotResult{false, "Premiere setup is unavailable. You can still drag sounds into Premiere.",
                          false}));
    EXPECT_TRUE(questions.empty());

    installer = root / "Resources" / "PremiereAutomatic.ccx";
    setupAnswer = premiere::kSetupAccepted + 1;
    const auto declined = SpotResult{
        false, "Drag sounds into Premiere. The plugin is only needed for automatic placement.", false};
    EXPECT_EQ(drop(1), declined);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].message, "Set up Direct Drop to Premiere Pro?");
    EXPECT_EQ(
        questions[0].informativeText,
        "The included plugin organizes sounds in a bin and adds them to your open timeline. Approve it once "
        "in Creative Cloud, or drag sounds into Premiere without setting it up.");
    EXPECT_EQ(questions[0].buttons, (std::vector<std::string>{"Open Creative Cloud", "Use Drag and Drop"}));
    EXPECT_TRUE(workspace.openedFiles.empty());
    EXPECT_EQ(drop(1), declined);
    EXPECT_EQ(questions.size(), 2u) << "declining remembers nothing: the next drop asks again";

    setupAnswer = premiere::kSetupAccepted;
    workspace.opens = false;
    EXPECT_EQ(drop(1), (SpotResult{false,
                                   "Creative Cloud could not open the installer. You can still drag sounds "
                                   "into Premiere.",
                                   false}));
    EXPECT_EQ(workspace.openedFiles, std::vector<std::filesystem::path>{*installer});
    EXPECT_TRUE(posted.empty());
    EXPECT_EQ(exports, 0);
    EXPECT_FALSE(std::filesystem::exists(places.transfers));
    EXPECT_FALSE(std::filesystem::exists(places.pluginData));
}

TEST_F(PremiereDropTest, AfterApprovalTheDropWaitsForThePluginToConnect) {
    installer = root / "Resources" / "PremiereAutomatic.ccx";
    queue.after(MainQueue::Seconds(20), [this] { plugin.start(); });
    const auto start = queue.now();
    const auto result = drop(2);
    EXPECT_TRUE(result.ok) << result.message;
    EXPECT_GE(elapsedSince(start), 20);
    EXPECT_EQ(posted,
              (std::vector<std::string>{"Approve the included plugin in Creative Cloud to finish setup.",
                                        kWaitingForPlacement}));
    EXPECT_EQ(workspace.openedFiles.size(), 1u);
}

TEST_F(PremiereDropTest, AnInstalledPluginThatNeverConnectsEndsAfterNinetySeconds) {
    writeText(places.installedMarker, "{}");
    const auto start = queue.now();
    EXPECT_EQ(drop(1), (SpotResult{false,
                                   "Premiere did not connect. If you approved setup, reopen Premiere and try "
                                   "again. You can also drag sounds into Premiere.",
                                   false}));
    EXPECT_GE(elapsedSince(start), 90);
    EXPECT_LE(elapsedSince(start), 91);
    EXPECT_EQ(posted, std::vector<std::string>{
                          "Waiting for the Premiere connection. Reopen Premiere if it does not connect."});
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(exports, 0);

    // A status the plug-in stopped rewriting is as good as none; once it beats again the drop goes on.
    plugin.writeStatus();
    queue.advance(10);
    queue.after(MainQueue::Seconds(3), [this] { plugin.start(); });
    posted.clear();
    EXPECT_TRUE(drop(1).ok);
    EXPECT_EQ(posted.front(), "Waiting for the Premiere connection. Reopen Premiere if it does not connect.");
}

TEST_F(PremiereDropTest, TheStatusMustNameAProjectAndASequence) {
    struct Case {
        std::optional<premiere::Destination> project;
        std::optional<premiere::Timeline> timeline;
        const char* message;
    };
    const Case cases[] = {
        {std::nullopt, kMainSequence, "Open and save a Premiere project before using Direct Drop."},
        {std::nullopt, std::nullopt, "Open and save a Premiere project before using Direct Drop."},
        {kTrailer, std::nullopt, "Open a Premiere sequence before using Direct Drop."},
    };
    plugin.start();
    for (const auto& c : cases) {
        plugin.project = c.project;
        plugin.timeline = c.timeline;
        plugin.writeStatus();
        EXPECT_EQ(drop(1), (SpotResult{false, c.message, false}));
    }
    EXPECT_EQ(exports, 0);
    EXPECT_TRUE(transfers().empty());
}

TEST_F(PremiereDropTest, ExportFailuresAndWrongCountsLeaveNothingBehind) {
    plugin.start();

    exportFailure = "The sound file is missing. Scan again.";
    auto failing = startDrop(2);
    runUntilDone(failing);
    EXPECT_FALSE(dropInProgress());
    try {
        failing.result();
        ADD_FAILURE() << "the export's failure was not thrown";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.message(), "The sound file is missing. Scan again.");
    }
    EXPECT_FALSE(std::filesystem::exists(places.transfers));
    exportFailure.reset();

    struct Case {
        const char* what;
        int count;
        std::optional<int> exported;
    };
    const Case cases[] = {
        {"fewer files than sounds", 3, 2},
        {"more files than sounds", 1, 2},
        {"51 sounds", 51, std::nullopt},
        {"no sounds", 0, std::nullopt},
    };
    for (const auto& c : cases) {
        exportedCount = c.exported;
        const int exportsBefore = exports;
        EXPECT_EQ(drop(c.count), (SpotResult{false, "Choose 1 to 50 sounds for Direct Drop.", false}))
            << c.what;
        EXPECT_EQ(exports, exportsBefore + 1) << c.what << ": setup and export passed";
    }
    EXPECT_TRUE(transfers().empty());
    EXPECT_TRUE(copyStep.copiesFolders.empty());

    exportedCount.reset();
    EXPECT_TRUE(drop(50).ok) << "fifty is allowed";
}

TEST_F(PremiereDropTest, AFailedCopyStepRemovesBothFoldersButKeepsTheMediaCopies) {
    plugin.start();
    copyStep.failure = "The prepared audio is empty";
    auto job = startDrop(2);
    runUntilDone(job);
    EXPECT_FALSE(dropInProgress());
    EXPECT_THROW(job.result(), Failure);
    ASSERT_EQ(copyStep.copiesFolders.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(copyStep.copiesFolders[0]));
    EXPECT_TRUE(transfers().empty());
    ASSERT_EQ(copyStep.copies.size(), 2u);
    for (const auto& copy : copyStep.copies) {
        EXPECT_TRUE(std::filesystem::exists(copy));
    }

    copyStep.failure.reset();
    EXPECT_TRUE(drop(1).ok) << "a new drop starts at once";
}

TEST_F(PremiereDropTest, TheDestinationIsCheckedAgainAfterTheCopies) {
    struct Case {
        const char* what;
        std::function<void()> change;
        bool stillCurrent;
    };
    const Case cases[] = {
        {"the playhead moved", [&] { plugin.timeline->ticks = "508032000000"; }, true},
        {"another project",
         [&] {
             plugin.project = premiere::Destination{"project-8", "/Films/Teaser.prproj"};
         },
         false},
        {"the project saved elsewhere", [&] { plugin.project->path = "/Films/Trailer v2.prproj"; }, false},
        {"another sequence", [&] { plugin.timeline->id = "sequence-4"; }, false},
        {"the sequence closed", [&] { plugin.timeline.reset(); }, false},
        {"Premiere quit", [&] { workspace.applications[0].terminated = true; }, false},
        {"Premiere gone", [&] { workspace.applications.clear(); }, false},
        {"the library changed", [&] { isCurrent = [] { return false; }; }, false},
        {"the plug-in stopped",
         [&] {
             plugin.stop();
             copyStep.secondsPerCopy = 8;
         },
         false},
    };
    for (const auto& c : cases) {
        plugin.project = kTrailer;
        plugin.timeline = kMainSequence;
        workspace.applications = {premiereApplication(4242)};
        isCurrent = [] { return true; };
        copyStep.secondsPerCopy = 1;
        copyStep.copiesFolders.clear();
        copyStep.afterFirstCopy = [&](const std::filesystem::path&) {
            c.change();
            plugin.writeStatus();
        };
        plugin.start();
        const auto before = transfers();

        auto job = startDrop(2);
        runUntilDone(job);
        EXPECT_FALSE(dropInProgress()) << c.what;
        plugin.stop();
        if (c.stillCurrent) {
            ASSERT_TRUE(job.result().ok) << c.what;
            ASSERT_EQ(plugin.requests.size(), 1u);
            EXPECT_EQ(plugin.requests.back().timeline, kMainSequence)
                << "the request keeps the ticks of the start";
            continue;
        }
        try {
            job.result();
            ADD_FAILURE() << c.what << ": no failure";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.message(), kDestinationChanged) << c.what;
        }
        EXPECT_EQ(transfers(), before) << c.what << ": no transfer left behind";
        ASSERT_EQ(copyStep.copiesFolders.size(), 1u) << c.what;
        EXPECT_FALSE(std::filesystem::exists(copyStep.copiesFolders[0])) << c.what;
    }
}

TEST_F(PremiereDropTest, CancellationThrowsBeforeTheRequestAndEndsTheWaitAfterIt) {
    // While waiting for the connection.
    writeText(places.installedMarker, "{}");
    auto waiting = startDrop(1);
    queue.runPending();
    queue.advance(10);
    waiting.cancel();
    runUntilDone(waiting);
    EXPECT_FALSE(dropInProgress());
    EXPECT_THROW(waiting.result(), CancellationError);
    EXPECT_EQ(exports, 0);

    // While the copies are made.
    plugin.start();
    copyStep.secondsPerCopy = 2;
    auto copying = startDrop(3);
    queue.runPending();
    queue.advance(3);
    ASSERT_EQ(copyStep.copiesFolders.size(), 1u);
    copying.cancel();
    runUntilDone(copying);
    EXPECT_FALSE(dropInProgress());
    EXPECT_THROW(copying.result(), CancellationError);
    EXPECT_FALSE(std::filesystem::exists(copyStep.copiesFolders[0]));
    EXPECT_TRUE(transfers().empty());

    // While waiting for the receipt: the transfer is the plug-in's now.
    plugin.answer = FakePremierePlugin::Answer::none;
    copyStep.secondsPerCopy = 0;
    auto placing = startDrop(1);
    queue.runPending();
    queue.advance(5);
    ASSERT_EQ(transfers().size(), 1u);
    placing.cancel();
    runUntilDone(placing);
    EXPECT_FALSE(dropInProgress());
    EXPECT_EQ(placing.result(), (SpotResult{false, kStillQueued, false}));
    EXPECT_TRUE(premiere::readRequest(transfers()[0]));
    EXPECT_TRUE(isEmptyFolder(copyStep.copiesFolders.back()));
}

TEST_F(PremiereDropTest, ATransferFolderThatCannotBeMadeIsThrownAndCleanedUp) {
    plugin.start();
    // Something already stands where the transfer folder goes.
    copyStep.afterFirstCopy = [&](const std::filesystem::path& copiesFolder) {
        writeText(places.pluginData / copiesFolder.filename(), "in the way");
    };
    auto job = startDrop(1);
    runUntilDone(job);
    EXPECT_FALSE(dropInProgress());
    EXPECT_THROW(job.result(), std::filesystem::filesystem_error);
    EXPECT_TRUE(transfers().empty());
    EXPECT_FALSE(std::filesystem::exists(copyStep.copiesFolders[0]));
    EXPECT_TRUE(plugin.requests.empty());
}

TEST_F(PremiereDropTest, ADataFolderThatVanishesBeforeTheQueueCheckIsThrown) {
    plugin.start();
    // The clock is asked once the status has been read: the folder goes right after the last reading.
    int readings = 0;
    wallClock = [&] {
        if (++readings == 2) {
            plugin.stop();
            std::filesystem::remove_all(places.pluginData);
        }
        return queue.date();
    };
    auto job = startDrop(1);
    runUntilDone(job);
    EXPECT_FALSE(dropInProgress());
    EXPECT_THROW(job.result(), std::filesystem::filesystem_error);
    EXPECT_EQ(exports, 0);
    EXPECT_FALSE(std::filesystem::exists(places.transfers));
}

} // namespace
} // namespace zav::testing
