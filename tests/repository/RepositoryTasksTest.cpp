#include "repository/RepositoryTasks.h"

#include "../LoopbackServer.h"
#include "RepositoryTestSupport.h"
#include "platform/AtomicFile.h"
#include "platform/FolderBookmark.h"
#include "platform/HttpClient.h"
#include "platform/ManualMainQueue.h"
#include "platform/ThreadPool.h"
#include "platform/UserDefaults.h"
#include "storage/app/NativeActivityCenter.h"
#include "storage/library/LibraryStore.h"

#include <gtest/gtest.h>

#include <numeric>

namespace zav {
namespace {

namespace fs = std::filesystem;
using testing::LoopbackServer;
using testing::TemporaryFolder;
using Outcome = NativeActivityCenter::LogEntry::Outcome;

class RecordingHost final : public RepositoryTasks::Host {
public:
    void pageMessageChanged(const std::string& message) override { messages.push_back(message); }
    void refresh(bool force) override { refreshes += force ? 1 : 0; }
    void scanLibrary(bool full) override { scans += full ? 100 : 1; }
    void presentError(const std::string& message) override { errors.push_back(message); }
    void updateControls(bool stopVisible) override { controls.push_back(stopVisible); }

    std::vector<std::string> messages;
    int refreshes = 0;
    int scans = 0;
    std::vector<std::string> errors;
    std::vector<bool> controls;
};

class RepositoryTasksTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(folder / "library");
        library.rootURLOverride = folder / "library";
        makeTasks();
    }
    void TearDown() override {
        tasks.reset();
        queue.runPending();
        pool.waitUntilIdle();
        queue.runPending();
        EXPECT_EQ(access.openCount(), 0) << "every folder access is closed";
    }

    void makeTasks(bool fakeDownloads = true) {
        RepositoryTasks::Services services;
        services.queue = &queue;
        services.activities = &activities;
        services.library = &library;
        services.host = &host;
        services.folderAccess = &access;
        services.session = client.get();
        services.background = &pool.executor(TaskPriority::userInitiated);
        services.send = [this](std::vector<NativeEditorAudio> sounds, NativeEditorDestination destination,
                               bool copies, std::optional<fs::path> root) {
            return fakeSend(this, sounds, destination, copies, root);
        };
        if (fakeDownloads) {
            services.download = [this](std::string link, fs::path downloads,
                                       DownloadManager::Request request) {
                return fakeDownload(this, std::move(link), std::move(downloads), std::move(request));
            };
        }
        tasks = std::make_unique<RepositoryTasks>(std::move(services));
    }

    // "fail:<message>" fails with that message; "wait" waits until stopped; anything else is saved as
    // "<link>.wav". Each call notes how many items the activity had counted as done.
    static Task<InboxEntry> fakeDownload(RepositoryTasksTest* test, std::string link, fs::path downloads,
                                         DownloadManager::Request) {
        test->doneAtCall.push_back(
            test->activities.activities().empty() ? -1 : test->activities.activities()[0].done);
        if (link.starts_with("fail:")) {
            throw DownloadManager::Failure(link.substr(5));
        }
        if (link == "wait") {
            auto wait = sleepFor(test->queue, MainQueue::Seconds(1000));
            co_await wait;
        }
        writeFileAtomically(downloads / (link + ".wav"), "sound");
        co_return InboxEntry{link + ".wav", link, link, 0, std::nullopt};
    }

    static Task<RepositoryTasks::SendOutcome> fakeSend(RepositoryTasksTest* test,
                                                       std::vector<NativeEditorAudio> sounds,
                                                       NativeEditorDestination destination, bool copies,
                                                       std::optional<fs::path> root) {
        test->sent.push_back(sounds);
        EXPECT_TRUE(copies);
        EXPECT_EQ(root, test->folder / "library");
        if (test->sendFailure) {
            throw Failure(*test->sendFailure);
        }
        co_return RepositoryTasks::SendOutcome{false,
                                               "Ready to drag into " + std::string(displayName(destination))};
    }

    void runTasks() {
        ASSERT_TRUE(queue.runUntil([&] { return tasks->downloadTasks().empty(); }));
        queue.runPending();
    }

    std::vector<std::string> logMessages() const {
        std::vector<std::string> messages;
        for (const auto& entry : activities.log()) {
            messages.push_back(entry.message);
        }
        return messages;
    }

    std::vector<RepositoryTasks::Item>
    items(std::initializer_list<std::pair<const char*, const char*>> list) {
        std::vector<RepositoryTasks::Item> result;
        for (const auto& [link, title] : list) {
            RepositoryTasks::Item item{link, RepositoryTasks::linkRequest()};
            item.request.title = title;
            result.push_back(item);
        }
        return result;
    }

    TemporaryFolder folder;
    ManualMainQueue queue;
    NativeActivityCenter activities{queue};
    UserDefaults defaults{folder / "defaults.json"};
    FolderAccess access;
    ThreadPool pool{2};
    LibraryStore library{LibraryStore::Services{&defaults, &access, &pool, {}}};
    std::unique_ptr<HttpClient> client = makeCurlHttpClient();
    RecordingHost host;
    std::vector<int> doneAtCall;
    std::vector<std::vector<NativeEditorAudio>> sent;
    std::optional<std::string> sendFailure;
    std::unique_ptr<RepositoryTasks> tasks;
};

TEST_F(RepositoryTasksTest, aLinkIsDownloadedIntoTheLibraryAndScannedWithOneToast) {
    LoopbackServer server([](const std::string&, const LoopbackServer::Send& send, const std::atomic<bool>&) {
        send(LoopbackServer::response("200 OK", "Content-Type: audio/wav\r\n", "RIFFdata"));
    });
    makeTasks(false);
    tasks->startDownload(server.url("/Rain.wav"), RepositoryTasks::linkRequest());

    ASSERT_EQ(activities.activities().size(), 1u);
    EXPECT_TRUE(activities.activities()[0].id.starts_with("download:"));
    EXPECT_EQ(activities.activities()[0].title, "Downloading sound…");
    EXPECT_EQ(activities.activities()[0].total, 0);
    EXPECT_TRUE(activities.hasStopper(activities.activities()[0].id));
    EXPECT_TRUE(tasks->isStopButtonVisible());
    runTasks();

    EXPECT_EQ(readFile(folder / "library/Downloads/Rain.wav"), "RIFFdata");
    const auto record = Provenance::decode(readFile(folder / "library/Downloads/Rain.provenance.json"));
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->source, "url");
    EXPECT_EQ(record->licenseName, "unknown");
    EXPECT_EQ(activities.finished(), (NativeActivityCenter::Finished{"Downloaded Rain", true}));
    EXPECT_EQ(logMessages(), std::vector<std::string>{"Downloaded Rain"}) << "shown once";
    EXPECT_EQ(tasks->pageMessage(), "");
    EXPECT_EQ(host.refreshes, 1);
    EXPECT_EQ(host.scans, 1);
    EXPECT_EQ(host.controls, (std::vector<bool>{true, false}));
    EXPECT_FALSE(tasks->isStopButtonVisible());
}

TEST_F(RepositoryTasksTest, aRejectedLinkFailsWithItsMessageOnceAndScansNothing) {
    makeTasks(false);
    tasks->startDownload("ftp://127.0.0.1/x.wav", RepositoryTasks::linkRequest());
    runTasks();
    EXPECT_EQ(activities.finished(),
              (NativeActivityCenter::Finished{DownloadManager::kNotHttpMessage, false}));
    EXPECT_EQ(logMessages(), std::vector<std::string>{DownloadManager::kNotHttpMessage});
    EXPECT_EQ(tasks->pageMessage(), DownloadManager::kNotHttpMessage);
    EXPECT_EQ(host.scans, 0);
    EXPECT_EQ(host.refreshes, 0);
}

TEST_F(RepositoryTasksTest, pageMessagesPostOneToastPerNewTextAndNoneForStreaming) {
    tasks->showMessage("Could not save the key in the keyring.");
    tasks->showMessage("Could not save the key in the keyring.");
    tasks->showMessage("Streaming preview · Rain");
    queue.runPending();
    EXPECT_EQ(logMessages(), std::vector<std::string>{"Could not save the key in the keyring."});
    EXPECT_EQ(tasks->pageMessage(), "Streaming preview · Rain") << "one message text for the page";
    EXPECT_EQ(host.messages.back(), "Streaming preview · Rain") << "the hidden label still follows it";

    tasks->showMessage("");
    tasks->showMessage("Could not save the key in the keyring.");
    queue.runPending();
    EXPECT_EQ(logMessages().size(), 2U) << "the same text again after a clear posts again";
}

TEST_F(RepositoryTasksTest, withoutASourceFolderDownloadsAndSendsFailOnce) {
    library.rootURLOverride.reset();
    tasks->startDownload("a", RepositoryTasks::linkRequest());
    runTasks();
    EXPECT_EQ(logMessages(), std::vector<std::string>{RepositoryTasks::kNoSourceFolderMessage});
    EXPECT_EQ(tasks->pageMessage(), RepositoryTasks::kNoSourceFolderMessage);

    tasks->showMessage("");
    tasks->sendSelectedDownload(DownloadRecord{"a.wav", "a", 0, std::nullopt},
                                NativeEditorDestination::finalCut);
    ASSERT_TRUE(queue.runUntil([&] { return activities.activities().empty(); }));
    queue.runPending();
    EXPECT_EQ(logMessages(), (std::vector<std::string>{RepositoryTasks::kNoSourceFolderMessage,
                                                       RepositoryTasks::kNoSourceFolderMessage}));
    EXPECT_EQ(activities.log().back().outcome, Outcome::failed);
    EXPECT_EQ(tasks->pageMessage(), "") << "a send leaves the page message";
    EXPECT_TRUE(doneAtCall.empty());
    EXPECT_TRUE(sent.empty());
}

TEST_F(RepositoryTasksTest, aBatchCountsEveryItemAndNamesItsFailures) {
    struct Case {
        std::vector<RepositoryTasks::Item> items;
        std::string result;
        bool succeeded;
    };
    const Case cases[] = {
        {items({{"one", ""}, {"fail:gone", ""}, {"three", ""}}),
         "Downloaded 2 of 3 sounds · could not download fail:gone", false},
        {items({{"fail:x", "a"}, {"fail:y", "b"}, {"fail:z", "c"}}),
         "Downloaded 0 of 3 sounds · could not download a, b, c", false},
        {items({{"p", "P"}, {"q", "Q"}}), "Downloaded 2 sounds", true},
    };
    for (const Case& c : cases) {
        activities.begin("reset", "reset", 0);
        activities.cancel("reset");
        const auto logged = activities.log().size();
        const int scans = host.scans;
        doneAtCall.clear();
        const auto count = c.items.size();
        tasks->startBatchDownload(c.items, std::nullopt);
        EXPECT_EQ(activities.activities()[0].title, "Downloading " + std::to_string(count) + " sounds…");
        EXPECT_EQ(activities.activities()[0].total, static_cast<std::int64_t>(count));
        runTasks();
        std::vector<int> expectedDone(count);
        std::iota(expectedDone.begin(), expectedDone.end(), 0);
        EXPECT_EQ(doneAtCall, expectedDone) << "progress counts failed items as done";
        ASSERT_EQ(activities.log().size(), logged + 1) << c.result;
        EXPECT_EQ(activities.log().back().message, c.result);
        EXPECT_EQ(activities.log().back().outcome, c.succeeded ? Outcome::done : Outcome::failed);
        EXPECT_EQ(tasks->pageMessage(), c.succeeded ? "" : c.result);
        EXPECT_EQ(host.scans, scans + 1);
    }
}

TEST_F(RepositoryTasksTest, stoppingABatchKeepsWhatWasSaved) {
    tasks->startBatchDownload(items({{"one", ""}, {"two", ""}, {"wait", ""}, {"four", ""}, {"five", ""}}),
                              NativeEditorDestination::finalCut);
    ASSERT_TRUE(queue.runUntil([&] { return doneAtCall.size() == 3; }));
    queue.advance(1.0); // long enough to be logged when cancelled
    tasks->stopDownloads();
    runTasks();
    EXPECT_EQ(tasks->pageMessage(), "Stopped · kept 2 of 5 sounds");
    ASSERT_TRUE(activities.notice().has_value());
    EXPECT_EQ(activities.notice()->message, "Stopped · kept 2 of 5 sounds");
    EXPECT_TRUE(activities.activities().empty());
    EXPECT_EQ(activities.log().back().message, "Stopped · kept 2 of 5 sounds");
    EXPECT_EQ(activities.log()[activities.log().size() - 2].message, "Cancelled");
    EXPECT_EQ(host.scans, 1);
    EXPECT_TRUE(sent.empty()) << "a stopped batch is not sent";
    EXPECT_TRUE(fs::exists(folder / "library/Downloads/two.wav"));

    // Stopped before anything was saved: nothing to tell.
    tasks->showMessage("");
    const auto logged = activities.log().size();
    tasks->startBatchDownload(items({{"wait", ""}, {"never", ""}}), std::nullopt);
    ASSERT_TRUE(queue.runUntil([&] { return doneAtCall.size() == 4; }));
    tasks->stopDownloads();
    runTasks();
    EXPECT_EQ(tasks->pageMessage(), "");
    EXPECT_EQ(activities.log().size(), logged) << "a quick cancel is not logged";
    EXPECT_EQ(host.scans, 1);
}

TEST_F(RepositoryTasksTest, savedSoundsGoOnToTheEditor) {
    tasks->startBatchDownload(items({{"kick", "Kick"}, {"fail:snare", "Snare"}}),
                              NativeEditorDestination::finalCut);
    runTasks();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (std::vector<NativeEditorAudio>{{"kick", folder / "library/Downloads/kick.wav"}}));
    EXPECT_EQ(activities.log().back().message,
              "Downloaded 1 of 2 sounds · could not download Snare · Ready to drag into Final Cut Pro");

    tasks->startDownload("hat", RepositoryTasks::linkRequest(), NativeEditorDestination::resolve);
    runTasks();
    EXPECT_EQ(activities.finished(),
              (NativeActivityCenter::Finished{"Ready to drag into DaVinci Resolve", true}));
    EXPECT_EQ(tasks->pageMessage(), "");
    EXPECT_EQ(host.scans, 2);

    // A send that throws fails the download task with its text, and nothing is scanned.
    sendFailure = "The editor is not running";
    tasks->startDownload("tom", RepositoryTasks::linkRequest(), NativeEditorDestination::resolve);
    runTasks();
    EXPECT_EQ(activities.finished(), (NativeActivityCenter::Finished{"The editor is not running", false}));
    EXPECT_EQ(host.scans, 2);
}

TEST_F(RepositoryTasksTest, sendingADownloadReportsMissingFilesAndErrors) {
    tasks->sendSelectedDownload(std::nullopt, NativeEditorDestination::premiere);
    EXPECT_TRUE(activities.activities().empty());

    tasks->sendSelectedDownload(DownloadRecord{"gone.wav", "gone", 0, std::nullopt},
                                NativeEditorDestination::premiere);
    ASSERT_EQ(activities.activities().size(), 1u);
    EXPECT_TRUE(activities.activities()[0].id.starts_with("task:"));
    EXPECT_EQ(activities.activities()[0].title, "Sending to Premiere Pro…");
    EXPECT_FALSE(activities.hasStopper(activities.activities()[0].id));
    EXPECT_TRUE(tasks->downloadTasks().empty());
    ASSERT_TRUE(queue.runUntil([&] { return activities.activities().empty(); }));
    EXPECT_EQ(activities.finished(),
              (NativeActivityCenter::Finished{"That download is no longer on disk", false}));
    EXPECT_EQ(host.errors, std::vector<std::string>{"That download is no longer on disk"});

    writeFileAtomically(folder / "library/Downloads/Door.wav", "door");
    tasks->sendSelectedDownload(DownloadRecord{"Door.wav", "Door", 0, std::nullopt},
                                NativeEditorDestination::premiere);
    ASSERT_TRUE(queue.runUntil([&] { return activities.activities().empty(); }));
    EXPECT_EQ(sent.back(), (std::vector<NativeEditorAudio>{{"Door", folder / "library/Downloads/Door.wav"}}));
    EXPECT_EQ(activities.finished(),
              (NativeActivityCenter::Finished{"Ready to drag into Premiere Pro", true}));
    EXPECT_EQ(tasks->pageMessage(), "Ready to drag into Premiere Pro");

    sendFailure = "Premiere Pro is not running";
    tasks->sendSelectedDownload(DownloadRecord{"Door.wav", "Door", 0, std::nullopt},
                                NativeEditorDestination::premiere);
    ASSERT_TRUE(queue.runUntil([&] { return activities.activities().empty(); }));
    EXPECT_EQ(activities.finished(), (NativeActivityCenter::Finished{"Premiere Pro is not running", false}));
    EXPECT_EQ(host.errors.back(), "Premiere Pro is not running");
}

TEST_F(RepositoryTasksTest, theStopButtonShowsWhileAnyDownloadRunsAndShutdownCancelsThem) {
    tasks->startDownload("wait", RepositoryTasks::linkRequest());
    tasks->startBatchDownload(items({{"wait", ""}, {"x", ""}}), std::nullopt);
    EXPECT_EQ(tasks->downloadTasks().size(), 2u);
    EXPECT_EQ(host.controls, (std::vector<bool>{true, true}));
    ASSERT_TRUE(queue.runUntil([&] { return doneAtCall.size() == 2; }));

    tasks->cancelTasks();
    EXPECT_TRUE(tasks->downloadTasks().empty());
    EXPECT_TRUE(activities.activities().empty());
    queue.runPending();
    EXPECT_EQ(tasks->pageMessage(), "");
    EXPECT_EQ(host.scans, 0);
    EXPECT_EQ(host.controls.size(), 2u) << "shutdown tells the controls nothing";
}

} // namespace
} // namespace zav
