/*
 * Runs sound drops into Premiere from start to result on a virtual clock, with no real application
 * behind them. A test adjusts the fixture's settings, starts the plug-in's beat if it wants
 * answers, and calls drop(), which makes sound files, gives premiere::send an Environment whose
 * callbacks lead back into the fixture, and advances the queue until the job ends. The plug-in and
 * the drop meet through files in places.pluginData: the status and receipts go one way, request
 * folders the other. Beats, copy delays and the drop share one ManualMainQueue.
 */
#pragma once

// A Premiere Pro that does not exist on this desktop, played by the test: a running application with a
// bundle and its "Info.plist", the panel plug-in rewriting its status file on the main queue's virtual
// clock and answering requests, and the steps a drop is given (export, prepared copies, the setup
// prompt, status texts).

#include "delivery/NativePremiereHandoff.h"
#include "delivery/SpotTarget.h"
#include "platform/AtomicFile.h"
#include "platform/Failure.h"
#include "platform/ManualMainQueue.h"
#include "platform/Sha256.h"
#include "platform/Workspace.h"
#include "storage/analysis/PropertyList.h"

#include "DeliveryTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>

namespace zav::testing {

namespace premiere = NativePremiereHandoff;

// Both are what FakePremierePlugin reports until a test sets its project or timeline to something
// else. The ticks are kept as text, not as a number.
inline const premiere::Destination kTrailer{"project-7", "/Users/editor/Films/Trailer.prproj"};
inline const premiere::Timeline kMainSequence{"sequence-3", "254016000000"};

// Only the version varies; the bundle identifier is fixed. The version goes into the XML
// unescaped, so it must not contain an ampersand or a less-than sign.
inline std::string infoPlist(const std::string& shortVersion) {
    // The raw string opens directly with the XML declaration, because XML allows nothing before
    // it, not even a line break.
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
<key>CFBundleIdentifier</key><string>com.adobe.PremierePro.25</string>
<key>CFBundleShortVersionString</key><string>)" +
           shortVersion + R"(</string>
</dict></plist>
)";
}

// Running applications as the test lists them; a bundle's version read from its "Contents/Info.plist".
class PremiereWorkspace final : public Workspace {
public:
    std::vector<RunningApplication> applications;
    // What openFile answers. The file is recorded either way, so a test can tell a refused opening
    // from one never tried.
    bool opens = true;
    std::vector<std::filesystem::path> openedFiles;

    std::vector<RunningApplication> runningApplications() const override { return applications; }
    // Looking up, listing and opening installed applications all come back empty or false, so the
    // list of running applications is the only way this workspace leads to a Premiere.
    std::optional<std::filesystem::path> applicationForBundleIdentifier(std::string_view) const override {
        return std::nullopt;
    }
    std::vector<std::filesystem::path> applicationFolders() const override { return {}; }
    bool openApplication(const std::filesystem::path&) override { return false; }
    bool openFile(const std::filesystem::path& file) override {
        openedFiles.push_back(file);
        return opens;
    }
    bool revealFiles(const std::vector<std::filesystem::path>&) override { return false; }
    std::optional<std::string> bundleShortVersion(const std::filesystem::path& location) const override {
        std::string bytes;
        try {
            // Read anew on every call, so a version written by setInstalledVersion during a test
            // counts from the next question on. A file that cannot be read becomes "no version"
            // instead of an exception.
            bytes = readFile(location / "Contents" / "Info.plist");
        } catch (const std::exception&) {
            return std::nullopt;
        }
        const auto list =
            parsePropertyList(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
        // Indexing a constant JSON object requires the key to exist, and get throws for a value
        // that is not a string, so both cases are ruled out before the value is read.
        if (!list || !list->is_object() || !list->contains("CFBundleShortVersionString") ||
            !(*list)["CFBundleShortVersionString"].is_string()) {
            return std::nullopt;
        }
        return (*list)["CFBundleShortVersionString"].get<std::string>();
    }
};

// The panel plug-in: while it runs it rewrites "status-v3.json" every 2 s of the queue's clock and
// answers each new request at its next beat.
class FakePremierePlugin {
public:
    // For a request of 3 files the receipt says placed 3 for complete, placed 2 for partial, and
    // placed 0 with a sentence for error. With none no receipt appears, so the drop is left
    // waiting.
    enum class Answer { complete, partial, error, none };

    std::optional<premiere::Destination> project = kTrailer;
    std::optional<premiere::Timeline> timeline = kMainSequence;
    Answer answer = Answer::complete;
    bool organizes = true;                   // files every source in its own bin
    std::string errorText;                   // the sentence of an `error` answer
    std::vector<premiere::Request> requests; // every request answered or seen, in order

    FakePremierePlugin(ManualMainQueue& queue, std::filesystem::path data)
        : queue_(queue)
        , data_(std::move(data)) {}
    // The timer's callback holds this object's address, so it must not fire once the object is
    // gone.
    ~FakePremierePlugin() { timer_.cancel(); }

    void start() {
        // The first beat comes at once, so a status is on disk before start returns; the next
        // follows 2 s later.
        beat();
        timer_ = queue_.every(MainQueue::Seconds(2.0), [this] { beat(); });
    }
    // The last status file stays on disk with its old time, so it grows stale as the virtual clock
    // moves on.
    void stop() { timer_.cancel(); }

    void beat() {
        writeStatus();
        answerRequests();
    }

    void writeStatus() const {
        using nlohmann::json;
        // The time is the queue's date, not the computer's: after the queue advances by 2 s, the
        // next status carries a value 2000 higher.
        const auto milliseconds =
            std::chrono::duration_cast<std::chrono::milliseconds>(queue_.date().time_since_epoch()).count();
        json status{{"version", 3}, {"receiver", "0.5.0"}, {"time", milliseconds}};
        // Without a project or timeline the key stays and holds null instead of being left out.
        status["project"] = project ? json{{"id", project->id}, {"path", project->path}} : json(nullptr);
        status["timeline"] =
            timeline ? json{{"id", timeline->id}, {"ticks", timeline->ticks}} : json(nullptr);
        writeFileAtomically(data_ / "status-v3.json", status.dump());
    }

    // Writes a receipt for `transfer` as `kind` says (none: nothing).
    static void writeReceipt(const std::filesystem::path& transfer, std::int64_t count, Answer kind,
                             bool organizes, const std::string& errorText) {
        using nlohmann::json;
        json receipt{
            {"version", 3}, {"imported", count}, {"placed", count}, {"organized", organizes ? count : 0}};
        switch (kind) {
        case Answer::complete:
            break;
        case Answer::partial:
            receipt["placed"] = count - 1;
            break;
        case Answer::error:
            // The imported count keeps its full value, so an error receipt says that the files
            // came in but none was placed.
            receipt["placed"] = 0;
            receipt["error"] = errorText;
            break;
        case Answer::none:
            return;
        }
        writeFileAtomically(transfer / "receipt.json", receipt.dump());
    }

private:
    void answerRequests() {
        // With an error code, a data folder that cannot be opened gives a loop with nothing to
        // visit instead of an exception.
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(data_, error)) {
            const auto& folder = entry.path();
            if (!premiere::isUuidText(folder.filename().native()) || seen_.contains(folder)) {
                continue;
            }
            const auto request = premiere::readRequest(folder);
            // A request that cannot be read yet is not marked as seen, so a folder still being
            // filled is tried again at the next beat.
            if (!request) {
                continue;
            }
            // Marked even when the answer is none, so a request is recorded once and handled with
            // the settings of the beat that found it. Changing the answer later does not reach it.
            seen_.insert(folder);
            requests.push_back(*request);
            writeReceipt(folder, static_cast<std::int64_t>(request->files.size()), answer, organizes,
                         errorText);
        }
    }

    ManualMainQueue& queue_;
    std::filesystem::path data_;
    TimerHandle timer_;
    std::set<std::filesystem::path> seen_;
};

// The arguments are taken by value so that they live in the coroutine itself. The failure is
// thrown inside it and so comes out through the task, as a failing export step would show it.
inline Task<std::vector<NativeEditorAudio>> exportedSounds(std::vector<NativeEditorAudio> sounds,
                                                           std::optional<std::string> failure) {
    if (failure) {
        throw Failure(*failure);
    }
    co_return sounds;
}

// The prepared-copy step as the drop uses it: the copies folder made and left empty, one copy per
// source content digest in the cache folder (reused when there), a copy every `secondsPerCopy`.
struct FakeCopyStep {
    MainQueue* queue = nullptr;
    double secondsPerCopy = 1.0;
    std::function<void(const std::filesystem::path& copiesFolder)> afterFirstCopy;
    std::optional<std::string> failure; // thrown after the last copy
    std::vector<std::filesystem::path> copiesFolders;
    std::vector<std::filesystem::path> copies;
};

inline FakeCopyStep makeCopyStep(MainQueue& queue) {
    FakeCopyStep step;
    step.queue = &queue;
    return step;
}

// The step is passed by pointer so that what is recorded here can be read in the fixture; it must
// outlive the task. The other arguments are values because the coroutine is suspended between
// copies.
inline Task<std::vector<NativeEditorAsset>>
makeCopies(FakeCopyStep* step, std::vector<NativeEditorAudio> sounds, std::filesystem::path copiesFolder,
           std::filesystem::path cacheFolder, std::function<void(int)> progress) {
    step->copiesFolders.push_back(copiesFolder);
    std::filesystem::create_directories(copiesFolder);
    std::vector<NativeEditorAsset> assets;
    for (std::size_t index = 0; index < sounds.size(); ++index) {
        // The wait is spent even when the copy is already in the cache: 3 sounds at 1 s each take
        // 3 s of virtual time.
        co_await sleepFor(*step->queue, MainQueue::Seconds(step->secondsPerCopy));
        const auto& sound = sounds[index];
        const auto digest = hexEncodeDigest(sha256OfFile(sound.url));
        const auto copy = cacheFolder / digest / (sound.url.stem().string() + ".wav");
        if (!std::filesystem::exists(copy)) {
            writeFileAtomically(copy, readFile(sound.url));
        }
        step->copies.push_back(copy);
        if (progress) {
            // Integer division: 4 sounds report 0, 1, 1, 2.
            progress(static_cast<int>((index + 1) / 2));
        }
        // With more than one sound this runs while copies are still to come, which lets a test
        // change isCurrent or another setting in the middle of a drop.
        if (index == 0 && step->afterFirstCopy) {
            step->afterFirstCopy(copiesFolder);
        }
        // The measurements are fixed, not read from the file: the fixture's sounds are short texts
        // that no audio reader could measure.
        assets.push_back(NativeEditorAsset{sound.title, copy, 48000, 48000, 2});
    }
    // The copies are in the cache and recorded by now, so a failing step still leaves files behind
    // for the test to look at.
    if (step->failure) {
        throw Failure(*step->failure);
    }
    co_return assets;
}

class PremiereDropFixture : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse. The storage paths need root, and
    // the plug-in needs the queue and places, so moving them would use objects not yet built or
    // cancel the plug-in's timer after its queue is gone.
    TemporaryFolder root{"premiere-drop"};
    ManualMainQueue queue;
    PremiereWorkspace workspace;
    premiere::Storage storage{root / "Application Support", root / "Application Support" / "ZAV Library"};
    premiere::Folders places = premiere::folders(storage, 25);
    std::filesystem::path bundle = root / "Applications" / "Adobe Premiere Pro 2025.app";
    FakePremierePlugin plugin{queue, places.pluginData};
    FakeCopyStep copyStep = makeCopyStep(queue);

    // What the next drop is given and what it reports.
    std::function<bool()> isCurrent = [] { return true; };
    std::optional<std::int32_t> process;
    std::optional<std::filesystem::path> installer;
    int setupAnswer = premiere::kSetupAccepted;
    std::optional<std::string> exportFailure;
    std::optional<int> exportedCount; // none: as many as dropped
    std::function<std::chrono::system_clock::time_point()> wallClock = [this] { return queue.date(); };
    std::vector<premiere::SetupQuestion> questions;
    std::vector<std::string> posted;
    std::vector<int> progressCalls;
    int exports = 0;
    int soundsMade = 0;

    void SetUp() override {
        // The version and the application are ready before each test, but the plug-in is silent
        // until the test calls plugin.start().
        setInstalledVersion("25.1.0");
        workspace.applications = {premiereApplication(4242)};
    }

    RunningApplication premiereApplication(std::int32_t pid) const {
        return RunningApplication{"Adobe Premiere Pro 2025",
                                  "com.adobe.PremierePro.25",
                                  pid,
                                  ActivationPolicy::regular,
                                  false,
                                  bundle};
    }

    void setInstalledVersion(const std::string& version) {
        writeText(bundle / "Contents" / "Info.plist", infoPlist(version));
    }

    // Sound files of distinct content in the test's library folder.
    std::vector<NativeEditorAudio> makeSounds(int count) {
        std::vector<NativeEditorAudio> sounds;
        for (int index = 0; index < count; ++index) {
            // The number keeps rising across the drops of one test, so a second drop gets new
            // names and new bytes, and with them digests that miss the first drop's cached copies.
            const int number = ++soundsMade;
            const auto file = root / "Library" / ("Sound " + std::to_string(number) + ".aif");
            writeText(file, "FORM audio " + std::to_string(number));
            sounds.push_back({"Sound " + std::to_string(number), file});
        }
        return sounds;
    }

    Job<SpotResult> startDrop(int count) {
        // The drop is told count, while the export yields exportedCount sounds when that is set:
        // with 3 and 2, send hears of three sounds and receives two.
        auto sounds = makeSounds(exportedCount.value_or(count));
        // The export failure is copied when the drop starts. In contrast, setupAnswer, installer
        // and isCurrent are read at the moment they are asked for, so a test can change them
        // during a drop.
        premiere::ExportStep exportStep = [this, sounds, failure = exportFailure] {
            ++exports;
            return exportedSounds(sounds, failure);
        };
        premiere::Environment environment{
            queue,
            workspace,
            [this](const premiere::SetupQuestion& question) {
                questions.push_back(question);
                return setupAnswer;
            },
            [this](std::vector<NativeEditorAudio> exported, std::filesystem::path copies,
                   std::filesystem::path cache, std::function<void(int)> progress) {
                return makeCopies(&copyStep, std::move(exported), std::move(copies), std::move(cache),
                                  std::move(progress));
            },
            wallClock,
            storage,
            [this] { return installer; }};
        // The callbacks and the copy step point into the fixture, so the job must not outlive it.
        auto task = premiere::send(
            count, [this](int value) { progressCalls.push_back(value); }, process,
            [this] { return isCurrent(); }, [this](const std::string& text) { posted.push_back(text); },
            std::move(exportStep), std::move(environment));
        return spawn(queue, std::move(task));
    }

    // Moves the virtual clock until the drop ends (or `limit` seconds have passed).
    void runUntilDone(const Job<SpotResult>& job, double limit = 400) {
        // Work that needs no waiting finishes here, before the clock has moved.
        queue.runPending();
        // The step limits how exactly a drop can be timed: an end due at 3.1 s is noticed at 3.25
        // s. The default limit allows 1600 steps.
        for (double waited = 0; !job.isDone() && waited < limit; waited += 0.25) {
            queue.advance(0.25);
        }
        ASSERT_TRUE(job.isDone()) << "the drop did not end within " << limit << " s";
    }

    SpotResult drop(int count) {
        auto job = startDrop(count);
        runUntilDone(job);
        // The in-progress mark belongs to no single job, so one left set would carry over into the
        // next drop.
        EXPECT_FALSE(premiere::dropInProgress());
        return job.result();
    }

    // The start must come from queue.now(); the result is virtual time and does not depend on the
    // machine's speed.
    double elapsedSince(MainQueue::Clock::time_point start) const {
        return std::chrono::duration<double>(queue.now() - start).count();
    }

    // The transfer folders in the plug-in data folder.
    std::vector<std::filesystem::path> transfers() const {
        std::vector<std::filesystem::path> result;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(places.pluginData, error)) {
            // Everything except the status file counts, whatever its name, so a stray file in the
            // data folder shows up too.
            if (entry.path().filename() != "status-v3.json") {
                result.push_back(entry.path());
            }
        }
        // Directory order is unspecified; sorting lets two listings be compared directly.
        std::sort(result.begin(), result.end());
        return result;
    }

    // The copies folders under "Premiere Transfers".
    std::vector<std::filesystem::path> copiesFolders() const {
        std::vector<std::filesystem::path> result;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(places.transfers, error)) {
            result.push_back(entry.path());
        }
        return result;
    }
};

} // namespace zav::testing
