/*
 * Runs the sending logic of the library model against generated sound files, with fake editors at
 * the far end, and compares the answers word for word. A test sets the switches and lined-up
 * answers on the fixture, opens the model, adds sounds, then either calls the sending tasks
 * directly or goes through the model's own entry. The fake senders record the jobs they receive
 * and reply from the fixture's fields, so a test can read back both what was sent and what was
 * reported. Work is driven by a test queue, which the helpers run until the awaited task or log
 * line is there. The fields that choose the workspace and the Premiere route are read when the
 * model is opened and must be set before that; the lined-up answers are read at each send.
 */
#include "model/tasks/SendingTasks.h"
#include "../../TestSounds.h"
#include "../../delivery/PremiereDropFixture.h"
#include "../ModelFixture.h"
#include "delivery/EditDescription.h"
#include "model/tasks/NativeModelTasks.h"
#include "model/tasks/PeakHitTime.h"
#include "platform/AtomicFile.h"
#include "platform/Failure.h"
#include "platform/NumberFormat.h"
#include "platform/Sha256.h"
#include "platform/Workspace.h"
#include "storage/app/NativeActivityCenter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace zav {
namespace {

namespace fs = std::filesystem;
using testing::itemAt;
using testing::makeTemporaryFolder;
using testing::ModelFixture;
using Outcome = NativeActivityCenter::LogEntry::Outcome;

// Shared by the tests in which the validity check turns false; they compare it exactly, so a new
// wording in the model has to be repeated here.
constexpr const char* kChanged = "The editor or source folder changed. Try Direct Drop again.";

// Wraps a ready answer as a task, because the senders must return something that can be awaited.
// The parameter is taken by value and so lives in the coroutine's own frame.
Task<SpotResult> answerNow(SpotResult result) {
    co_return result;
}

Task<std::vector<SpotResult>> answerAllNow(std::vector<SpotResult> results) {
    co_return results;
}

// The `co_return` after the throw is what makes this a coroutine. Without it the function would
// throw at the call, inside the fake sender; with it the failure travels in the task and comes out
// where the task is awaited.
Task<std::vector<SpotResult>> failBatch() {
    throw Failure("The script could not be started");
    co_return std::vector<SpotResult>{};
}

// The last flag is false here and true in `refused()`. That flag is what tells an edit the editor
// won't take, which is sent again as a finished file, from a plain failure.
SpotResult placed(std::string message = "Placed") {
    return SpotResult{true, std::move(message), false};
}

// The defaults describe an editor that can take a sound. Tests change the pid, the policy or the
// terminated flag one at a time to reach the different refusals.
RunningApplication afterEffectsProcess(std::int32_t pid, ActivationPolicy policy = ActivationPolicy::regular,
                                       bool terminated = false) {
    RunningApplication application;
    application.localizedName = "Adobe After Effects 2026";
    application.bundleIdentifier = "com.adobe.AfterEffects";
    application.pid = pid;
    application.activationPolicy = policy;
    application.terminated = terminated;
    return application;
}

// Lined up as an answer, this makes the sending code render the sound and try once more without
// the edit.
SpotResult refused() {
    return SpotResult{false, "Edits are not supported", true};
}

// The fake player's renders, written as real sound files so that the transfer can read them.
class SoundRenderingPlayer final : public PlayerServices {
public:
    explicit SoundRenderingPlayer(std::shared_ptr<fakes::FakePlayerServices> inner)
        : inner_(std::move(inner)) {}
    std::unique_ptr<AudioPreviewEngine> makePreviewEngine() override { return inner_->makePreviewEngine(); }
    std::unique_ptr<StreamPlayer> makeStreamPlayer(const std::string& url) override {
        return inner_->makeStreamPlayer(url);
    }
    std::unique_ptr<NativeOutputObserver> observeDefaultOutput(std::function<void()> onChange) override {
        return inner_->observeDefaultOutput(std::move(onChange));
    }
    std::string fxRenderToken(const fs::path& source, const NativeFXSettings& settings,
                              const std::optional<SoundRegion>& region) override {
        return inner_->fxRenderToken(source, settings, region);
    }
    // The inner fake goes first, so that the render is counted in its `renders()`. Then the
    // destination is overwritten with a readable sound of 4410 frames at 44100 Hz, which is 0.1 s.
    // Lengths expected for finished jobs are therefore worked out from the settings and don't
    // match this file.
    void renderFXEdit(const fs::path& source, const NativeFXSettings& settings,
                      const std::optional<SoundRegion>& region, const fs::path& destination,
                      std::stop_token stop) override {
        inner_->renderFXEdit(source, settings, region, destination, stop);
        test_sounds::writeSound(destination, test_sounds::sine(1, 4410, 44100, 440, 0.5f), 44100,
                                SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    }
    std::optional<fs::path> makeChannelCopy(const fs::path& source, std::optional<int> channel) override {
        return inner_->makeChannelCopy(source, channel);
    }

private:
    // Shared with the fixture's `fakes.player`, so a test can count the renders there although the
    // model only sees this wrapper.
    std::shared_ptr<fakes::FakePlayerServices> inner_;
};

// A model with the real sending bodies over a library of generated sounds; the editors are fakes: a batch
// sender and a one-job sender that answer what the test lines up, a workspace and a log in memory.
class SendingTasksTest : public ModelFixture {
protected:
    // Expected messages are compared as whole strings, so the formatting locale is fixed before
    // anything is sent.
    void SetUp() override { setFormattingLocale("en_US"); }
    void TearDown() override {
        ModelFixture::TearDown();
        setFormattingLocale("");
    }

    // `batch` false: no batch sender, so sounds are placed one at a time.
    void openModel(bool batch = true) {
        SendingServices sending;
        sending.workspace = editorWorkspace;
        sending.log = [this](const std::string& line) { logLines.push_back(line); };
        // The separate arguments are packed back into one `SpotJob`, so that a test can compare
        // the recorded job with the one it handed in.
        sending.spotSender = [this](SpotTarget target, fs::path file, std::optional<NativeAdobeEdit> edit,
                                    std::optional<SpotAnchor> anchor, std::optional<std::string> keepAs) {
            singleJobs.push_back(
                SpotJob{std::move(file), std::move(edit), std::move(anchor), std::move(keepAs)});
            singleTargets.push_back(target.id);
            // Answers are used up from the front, one for each job. Once the list is empty each
            // further job counts as placed, so a test lines up answers only as far as the last one
            // that matters.
            SpotResult answer = singleAnswers.empty() ? placed() : singleAnswers.front();
            if (!singleAnswers.empty()) {
                singleAnswers.erase(singleAnswers.begin());
            }
            return answerNow(std::move(answer));
        };
        if (batch) {
            sending.spotBatchSender = [this](SpotTarget, std::vector<SpotJob> jobs) {
                // Recorded before any answer is chosen, so a batch that then throws is still
                // counted as sent.
                batches.push_back(jobs);
                if (batchThrows) {
                    return failBatch();
                }
                // Runs while the send is still waiting for its answer, which lets a test change
                // the model in the middle of a send.
                if (onBatch) {
                    onBatch();
                }
                // A copy, so the same lined-up answers serve the next batch too. With
                // `answerEveryJob` off they are returned as they are, even if there are fewer or
                // more of them than jobs.
                std::vector<SpotResult> results = batchAnswers;
                if (!answerEveryJob) {
                    return answerAllNow(std::move(results));
                }
                // Replaces whatever was lined up with one success for each job, so by default a
                // batch succeeds at any size.
                results.assign(jobs.size(), placed());
                return answerAllNow(std::move(results));
            };
        } else {
            // An empty function stands for an editor without batches; the sending code then falls
            // back to `spotSender` for each sound.
            sending.spotBatchSender = SpotBatchSender{};
        }
        if (plugInStorage) {
            sending.premiereStorage = plugInStorage;
            // The exchange with the plug-in reads its time from the queue, so waiting passes by
            // `queue.advance` and not in real time.
            sending.premiereWallClock = [this] { return queue.date(); };
        } else {
            // Stands in for the whole hand-over to the plug-in. It notes the count and runs the
            // export step it is given, which is the model's own code; the validity check, the
            // status poster and the progress callback are ignored.
            sending.premiereDrop = [this](int count, std::function<void(int)>, std::optional<std::int32_t>,
                                          std::function<bool()>, NativePremiereHandoff::StatusPoster,
                                          NativePremiereHandoff::ExportStep exportSounds) {
                premiereCounts.push_back(count);
                return exportThenPlace(std::move(exportSounds), premiereExported);
            };
        }
        sending.editorSend.applicationFolder = folder;
        // Background steps go to the same queue the model runs on, so running that queue moves
        // both forward and no test has to wait for another thread here.
        sending.background = &queue;

        auto real = services();
        real.store.pool = &pool;
        real.player = std::make_shared<SoundRenderingPlayer>(fakes.player);
        // `sending` is captured by value, since the factory is stored in the services and may be
        // called after this function's local has changed or gone.
        real.makeTasks = [sending](LibraryModelContext& context) {
            return NativeModelTasks::make(context, sending);
        };
        model = NativeLibraryModel::make(queue, std::move(real), folder);
        model->onChange = [this] { ++changes; };
        model->activity().setCompletionSound([](bool) {});
        model->library().rootURLOverride = library;
        // With the app in front a failure is shown as an alert. Tests of the background case set
        // this to false themselves.
        fakes.desktop->active = true;
    }

    // A static function with parameters by value, and not a capturing lambda: the coroutine keeps
    // its own copies of the export step and the shared list across the suspension. If the export
    // throws, the list stays as it was and no success is returned.
    static Task<SpotResult> exportThenPlace(NativePremiereHandoff::ExportStep exportSounds,
                                            std::shared_ptr<std::vector<NativeEditorAudio>> out) {
        Task<std::vector<NativeEditorAudio>> exporting = exportSounds();
        *out = co_await std::move(exporting);
        co_return placed("Placed in Premiere Pro");
    }

    // The cast holds because `openModel` installs a factory that makes `NativeModelTasks`. It
    // reads `model`, so it may be called only after `openModel`.
    SendingTasks& sending() { return static_cast<NativeModelTasks&>(model->tasks()).sending(); }

    // A one-second sine of `rel` in the library, with the given stored waveform (none: no peaks).
    LibrarySnapshot::Item addSound(const std::string& rel, std::optional<PeakSnapshot> peaks = std::nullopt,
                                   int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16, float amplitude = 0.5f) {
        fs::create_directories((library / rel).parent_path());
        EXPECT_TRUE(test_sounds::writeSound(library / rel, test_sounds::sine(1, 44100, 44100, 440, amplitude),
                                            44100, format));
        LibrarySnapshot::Item item = itemAt(rel);
        // Sounds pile up in `items` and the whole list is applied again each time, since a
        // snapshot describes the full library and not just the new sound.
        items.push_back(item);
        // Without stored peaks the scan holds nothing for this sound, which is how tests reach the
        // path that measures the file itself.
        if (peaks) {
            scanPeaks[item.id] = *peaks;
        }
        applyItems();
        return item;
    }

    void applyItems() {
        LibraryScanResult result;
        result.library.root = library.string();
        result.library.items = items;
        result.peaks = scanPeaks;
        model->applyLibrarySnapshot(std::move(result));
    }

    // 90 bins of a quiet sound with one loud bin.
    static PeakSnapshot hitAt(std::size_t bin, double seconds = 1) {
        // The bins share the duration evenly: bin 45 of 90 with 2 seconds begins at 45 / 90 * 2 =
        // 1 s. `bin` must be below 90. Tests ask `peakHitTime` for the exact hit rather than
        // repeat its rule. The duration given here needn't match the file, which lasts one second.
        PeakSnapshot peaks;
        peaks.d = seconds;
        peaks.r = 44100;
        peaks.c = 1;
        peaks.p.assign(90, 10);
        peaks.p[bin] = 100;
        return peaks;
    }

    // Makes the sound both the selection and the current one, then sets the region, which is
    // applied to that sound alone when jobs are made.
    void select(const LibrarySnapshot::Item& item, std::optional<SoundRegion> region) {
        model->setSelection({item.id}, {item.id});
        model->transport().setRegion(region);
    }

    // Runs the queue until the task is done and hands out its result. A failure inside the task
    // comes out of `result()`, so callers can use an ordinary try block or `EXPECT_THROW` around
    // the helpers built on this.
    template <class T>
    T await(Task<T> task) {
        Job<T> job = spawn(queue, std::move(task));
        EXPECT_TRUE(queue.runUntil([&] { return job.isDone(); }));
        return job.result();
    }

    // The defaults ask for the usual send: hit on the playhead, an adjustable edit allowed, no
    // distance from the playhead. Tests switch off one of them at a time.
    PreparedSpotJob makeJob(const LibrarySnapshot::Item& item, const SpotTarget& target, bool align = true,
                            bool allowAdjustable = true, double offset = 0) {
        return await(sending().makeSpotJob(item, target, align, allowAdjustable, offset));
    }

    // Progress calls are added to `progress`, which is not cleared between calls, so a test that
    // checks it does so after its first placement.
    SpotResult spot(std::vector<LibrarySnapshot::Item> sounds, const SpotTarget& target,
                    std::function<bool()> isValid = {}) {
        return await(sending().spotSounds(std::move(sounds), target, std::nullopt, std::move(isValid),
                                          [this](int done) { progress.push_back(done); }));
    }

    // Sends through the model's entry and waits until the outcome is on the status line.
    void sendToEditor(NativeEditorDestination destination, std::vector<LibrarySnapshot::Item> sounds,
                      std::function<bool()> isCurrent = {}) {
        // The count is taken before the send, because a line from an earlier send would otherwise
        // end the wait at once.
        const std::size_t logged = logLines.size();
        model->sendToEditor(destination, std::move(sounds), std::nullopt, std::move(isCurrent));
        // A failed `ASSERT` in a helper returns from the helper only; the test body goes on and
        // its own checks then fail as well.
        ASSERT_TRUE(queue.runUntil([&] { return logLines.size() > logged; }));
        // Runs what is still queued when the log line appears, so that status, alerts and activity
        // can be read right after the helper returns.
        queue.runPending();
    }

    // The project store may not have been opened yet when nothing was collected, so a null store
    // counts as zero sends.
    std::size_t collectedSends() const {
        return fakes.projects->opened != nullptr ? fakes.projects->opened->collected.size() : 0;
    }

    std::vector<std::string> activityMessages(Outcome outcome) const {
        std::vector<std::string> messages;
        for (const auto& entry : model->activity().log()) {
            if (entry.outcome == outcome) {
                messages.push_back(entry.message);
            }
        }
        return messages;
    }

    // The model's store gets a pointer to this pool, so the pool has to be there for as long as
    // the store uses it.
    ThreadPool pool{2};
    fs::path library = makeTemporaryFolder("library");
    FakeWorkspace workspace;
    // A pointer, so that a test can put another workspace in place of the plain fake before it
    // opens the model.
    Workspace* editorWorkspace = &workspace;
    // Set: Premiere Pro is reached through its plug-in exchange in these folders.
    std::optional<NativePremiereHandoff::Storage> plugInStorage;
    std::vector<LibrarySnapshot::Item> items;
    // Kept beside `items` and sent along with each snapshot, so adding a sound doesn't lose the
    // peaks of the earlier ones.
    PeaksByID scanPeaks;

    std::vector<std::string> logLines;
    std::vector<SpotJob> singleJobs;
    std::vector<std::string> singleTargets;
    std::vector<SpotResult> singleAnswers;
    std::vector<std::vector<SpotJob>> batches;
    std::vector<SpotResult> batchAnswers;
    // While this is true `batchAnswers` is ignored. A test that lines up batch answers must turn
    // it off first.
    bool answerEveryJob = true;
    bool batchThrows = false;
    std::function<void()> onBatch;
    std::vector<int> progress;
    std::vector<int> premiereCounts;
    std::shared_ptr<std::vector<NativeEditorAudio>> premiereExported =
        std::make_shared<std::vector<NativeEditorAudio>>();
};

// ---- Jobs ------------------------------------------------------------------------------------------------

TEST_F(SendingTasksTest, aSoundWithoutAnEditGoesAsItsOwnFileWithItsHitOnThePlayhead) {
    openModel();
    // The peaks say 2 seconds while the file lasts one. A job length of 2 therefore shows that the
    // stored duration is taken and the file isn't measured.
    const PeakSnapshot peaks = hitAt(45, 2);
    const auto item = addSound("Hits/Door.wav", peaks);
    const PreparedSpotJob job = makeJob(item, SpotTarget::afterEffects());
    EXPECT_FALSE(job.adjustable);
    EXPECT_FALSE(job.job.edit);
    EXPECT_EQ(job.job.fileURL, library / "Hits/Door.wav");
    EXPECT_DOUBLE_EQ(job.length, 2);
    const double hit = *peakHitTime(peaks);
    EXPECT_DOUBLE_EQ(job.lead, hit);
    ASSERT_TRUE(job.job.anchor);
    EXPECT_EQ(*job.job.anchor, (SpotAnchor{std::nullopt, 0, hit, std::nullopt, 0}));
    EXPECT_FALSE(job.job.keepAs);

    // Without peaks the length is measured on the file, and there is no hit to place.
    const auto unmeasured = addSound("Hits/Knock.wav");
    // The measured length is 44100 frames / 44100 Hz = 1 s. With a lead of 0 and no offset there
    // is nothing to tell the editor, so the job has no anchor at all.
    const PreparedSpotJob measured = makeJob(unmeasured, SpotTarget::afterEffects());
    EXPECT_NEAR(measured.length, 1.0, 1e-9);
    EXPECT_EQ(measured.lead, 0);
    EXPECT_FALSE(measured.job.anchor);
}

TEST_F(SendingTasksTest, afterEffectsTakesAnAdjustableEditOnlyWithinItsLimits) {
    openModel();
    struct Case {
        const char* name;
        std::function<void(NativeFXSettings&)> change;
        bool adjustable;
    };
    // The pitch limit is inclusive: 24 semitones either way stay adjustable and 24.5 doesn't. Each
    // of the other rows changes one kind of setting, apart from the last, which shows that two
    // allowed changes together are still allowed.
    const std::vector<Case> cases = {
        {"pitch +24", [](NativeFXSettings& s) { s.pitch = 24; }, true},
        {"pitch -24", [](NativeFXSettings& s) { s.pitch = -24; }, true},
        {"pitch 24.5", [](NativeFXSettings& s) { s.pitch = 24.5; }, false},
        {"speed 1.5", [](NativeFXSettings& s) { s.speed = 1.5; }, false},
        {"low cut", [](NativeFXSettings& s) { s.lowCut = 80; }, false},
        {"high cut", [](NativeFXSettings& s) { s.highCut = 8000; }, false},
        {"room", [](NativeFXSettings& s) { s.room = "hall"; }, false},
        {"echo", [](NativeFXSettings& s) { s.echo = true; }, false},
        {"one channel", [](NativeFXSettings& s) { s.channels = "left"; }, false},
        {"reverse and gain",
         [](NativeFXSettings& s) {
             s.reverse = true;
             s.gainDb = -3;
         },
         true},
    };
    const auto item = addSound("Hits/Door.wav", hitAt(30));
    for (const Case& c : cases) {
        // Fresh settings for each case, so a change from one row can't carry over into the next.
        NativeFXSettings settings;
        c.change(settings);
        model->setSavedEffects(item.id, settings);
        const PreparedSpotJob job = makeJob(item, SpotTarget::afterEffects());
        EXPECT_EQ(job.adjustable, c.adjustable) << c.name;
        EXPECT_EQ(job.job.edit.has_value(), c.adjustable) << c.name;
        if (c.adjustable) {
            EXPECT_EQ(job.job.fileURL, library / "Hits/Door.wav") << c.name;
            // Pitch reaches the editor as a speed of 2^(pitch / 12): +24 gives 4 and -24 gives
            // 0.25. The file sent is the untouched source, because the editor applies the edit
            // itself.
            EXPECT_DOUBLE_EQ(job.job.edit->speed, std::pow(2.0, settings.pitch / 12)) << c.name;
            EXPECT_EQ(job.job.edit->reverse, settings.reverse) << c.name;
            EXPECT_EQ(job.job.edit->gainDb, settings.gainDb) << c.name;
        } else {
            // The path differs from the source because the effects are already in the file; the
            // job then carries no edit, or they would be applied twice.
            EXPECT_NE(job.job.fileURL, library / "Hits/Door.wav") << c.name; // a rendered copy
        }
    }
    NativeFXSettings pitched;
    pitched.pitch = 24;
    model->setSavedEffects(item.id, pitched);
    EXPECT_DOUBLE_EQ(makeJob(item, SpotTarget::afterEffects()).job.edit->speed, 4);
    // Refused edits and the finished choice both give a finished file.
    EXPECT_FALSE(makeJob(item, SpotTarget::afterEffects(), true, false).adjustable);
    // The same saved edit that was adjustable just above now gives a finished file, so the user's
    // choice outranks what the editor could take.
    model->setStateValue("native:edit-sending", "finished");
    EXPECT_FALSE(makeJob(item, SpotTarget::afterEffects()).adjustable);
}

TEST_F(SendingTasksTest, onlyFormatsTheEditorImportsGoAdjustableWhateverTheCase) {
    openModel();
    // A gain alone is within the limits for After Effects, so the format is the only thing that
    // can decide between the two sounds.
    NativeFXSettings louder;
    louder.gainDb = 2;
    const auto flac = addSound("Hits/Door.flac", hitAt(30), SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    const auto upper = addSound("Hits/Knock.WAV", hitAt(30));
    model->setSavedEffects(flac.id, louder);
    model->setSavedEffects(upper.id, louder);
    EXPECT_FALSE(makeJob(flac, SpotTarget::afterEffects()).adjustable);
    // The extension is compared without regard to case; otherwise `.WAV` would be rendered for no
    // reason.
    EXPECT_TRUE(makeJob(upper, SpotTarget::afterEffects()).adjustable);
}

TEST_F(SendingTasksTest, premiereTakesTrimsOnlyAndARegionAppliesOnlyToTheCurrentSound) {
    openModel();
    const auto item = addSound("Hits/Door.wav", hitAt(60));
    const auto other = addSound("Hits/Knock.wav", hitAt(60));
    select(item, SoundRegion{0.25, 0.75});
    const PreparedSpotJob trim = makeJob(item, SpotTarget::premiere());
    ASSERT_TRUE(trim.adjustable);
    // Only the two ends of the region differ from a neutral edit. The length is 0.75 - 0.25 = 0.5
    // s, whatever the file's own duration.
    EXPECT_EQ(*trim.job.edit, (NativeAdobeEdit{0.25, 0.75, 1, false, 0, 0}));
    EXPECT_DOUBLE_EQ(trim.length, 0.5);
    // Another selected sound does not take the region: nothing to change, its own file.
    const PreparedSpotJob plain = makeJob(other, SpotTarget::premiere());
    EXPECT_FALSE(plain.adjustable);
    EXPECT_EQ(plain.job.fileURL, library / "Hits/Knock.wav");

    // The region is still selected here, so the trim alone would be adjustable; normalizing is
    // what pushes the job to a finished file.
    NativeFXSettings normalized;
    normalized.normalize = true;
    model->setSavedEffects(item.id, normalized);
    EXPECT_FALSE(makeJob(item, SpotTarget::premiere()).adjustable);
}

TEST_F(SendingTasksTest, normalizingMeasuresThePeakAndSilenceGoesFinished) {
    openModel();
    NativeFXSettings normalized;
    normalized.normalize = true;
    // The wanted gain is the target minus the measured peak. Half amplitude is 20 * log10(0.5),
    // about -6.02 dB, so reaching -1 dB takes about +5.02 dB. The float format keeps 16-bit
    // rounding out of the measurement.
    normalized.peakDb = -1;
    const auto tone = addSound("Tones/Half.wav", hitAt(30), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0.5f);
    model->setSavedEffects(tone.id, normalized);
    const PreparedSpotJob job = makeJob(tone, SpotTarget::afterEffects());
    ASSERT_TRUE(job.adjustable);
    EXPECT_NEAR(job.job.edit->gainDb, -1 - 20 * std::log10(0.5), 0.01);

    // Silence has no peak in decibels: the logarithm of 0 is minus infinity and no finite gain
    // could reach the target. Such a sound goes as a finished file instead of with an endless
    // gain.
    const auto quiet = addSound("Tones/Silent.wav", hitAt(30), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0.0f);
    model->setSavedEffects(quiet.id, normalized);
    EXPECT_FALSE(makeJob(quiet, SpotTarget::afterEffects()).adjustable);
}

TEST_F(SendingTasksTest, lengthAndLeadFollowTheSpeedOfEachWay) {
    openModel();
    const PeakSnapshot peaks = hitAt(60, 2);
    const auto item = addSound("Hits/Door.wav", peaks);
    select(item, SoundRegion{0.5, 1.5});
    // The hit is looked for inside the region only. Bin 60 of 90 over 2 seconds begins at about
    // 1.33 s, which lies between 0.5 and 1.5.
    const double hit = *peakHitTime(peaks, PeakHitRegion{0.5, 1.5});

    // Adjustable: the edit's speed divides.
    NativeFXSettings octaveUp;
    octaveUp.pitch = 12;
    model->setSavedEffects(item.id, octaveUp);
    const PreparedSpotJob adjustable = makeJob(item, SpotTarget::afterEffects());
    ASSERT_TRUE(adjustable.adjustable);
    // The region lasts 1 s and an octave up doubles the speed, so 1 / 2 = 0.5 s remain. The lead
    // is counted from the start of the region and shrinks by the same factor.
    EXPECT_DOUBLE_EQ(adjustable.length, 0.5);
    EXPECT_DOUBLE_EQ(adjustable.lead, (hit - 0.5) / 2);

    // Finished and reversed: pitch times the speed as the renderer clamps it (8 counts as 4).
    NativeFXSettings fastBackwards;
    // The speed setting is what rules out an adjustable edit here, so this case takes the finished
    // path with every factor at work.
    fastBackwards.pitch = 12;
    fastBackwards.speed = 8;
    fastBackwards.reverse = true;
    model->setSavedEffects(item.id, fastBackwards);
    const PreparedSpotJob finished = makeJob(item, SpotTarget::afterEffects());
    ASSERT_FALSE(finished.adjustable);
    // An octave gives 2 and the clamped speed gives 4, together 8, so 1 s becomes 0.125 s.
    // Reversed, the end of the region plays first, which is why the lead is counted back from 1.5.
    // With the unclamped 8 the length would be half of this.
    EXPECT_DOUBLE_EQ(finished.length, 1.0 / 8);
    EXPECT_DOUBLE_EQ(finished.lead, (1.5 - hit) / 8);
}

TEST_F(SendingTasksTest, theAnchorCarriesTheLeadOnlyWhenTheHitMayGoOnThePlayhead) {
    openModel();
    const auto item = addSound("Hits/Door.wav", hitAt(45));
    // With alignment off the lead must be 0 while the offset of 1.25 s is kept. This is the form
    // used for the later sounds in a row, whose place depends on the sound before them.
    const PreparedSpotJob following = makeJob(item, SpotTarget::afterEffects(), false, true, 1.25);
    ASSERT_TRUE(following.job.anchor);
    EXPECT_EQ(following.job.anchor->lead, 0);
    EXPECT_EQ(following.job.anchor->offset, 1.25);
    // Lead and offset are both 0, so the anchor is left out and not sent as an empty one.
    EXPECT_FALSE(makeJob(item, SpotTarget::afterEffects(), false, true, 0).job.anchor);

    model->setStateValue("native:send-hit-on-playhead", false);
    EXPECT_FALSE(makeJob(item, SpotTarget::afterEffects()).job.anchor);

    // The playhead setting is still off from the step above, so the kept name is shown not to
    // depend on the anchor.
    model->setStateValue("native:send-keep-with-project", true);
    const PreparedSpotJob kept = makeJob(item, SpotTarget::afterEffects());
    EXPECT_EQ(kept.job.keepAs, keepAsName(library / "Hits/Door.wav"));
}

TEST_F(SendingTasksTest, badDurationsAndRegionsGiveNoNegativeOrEndlessLengths) {
    openModel();
    PeakSnapshot broken = hitAt(45);
    // A duration that isn't a number counts as 0 and isn't passed on. The file could be measured
    // as 1 s, but stored peaks, even broken ones, are what is used.
    broken.d = std::nan("");
    const auto item = addSound("Hits/Door.wav", broken);
    const PreparedSpotJob plain = makeJob(item, SpotTarget::afterEffects());
    EXPECT_EQ(plain.length, 0);
    EXPECT_EQ(plain.lead, 0);

    // A region past the end of the file: the edit keeps it, the hit is not found there.
    select(item, SoundRegion{5, 6});
    NativeFXSettings louder;
    louder.gainDb = 1;
    model->setSavedEffects(item.id, louder);
    const PreparedSpotJob late = makeJob(item, SpotTarget::afterEffects());
    EXPECT_TRUE(late.adjustable);
    // The length is 6 - 5 = 1 s, taken from the region alone. Since no hit is found there the lead
    // stays 0, where a plain subtraction from the region's start could have gone below zero.
    EXPECT_DOUBLE_EQ(late.length, 1);
    EXPECT_EQ(late.lead, 0);
}

TEST_F(SendingTasksTest, aLinkInTheLibraryNeverSendsAnEditOfAFileOutsideIt) {
    openModel();
    const fs::path outside = makeTemporaryFolder("outside");
    test_sounds::writeSound(outside / "Secret.wav", test_sounds::sine(1, 44100, 44100, 440, 0.5f), 44100,
                            SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    fs::create_directories(library / "Links");
    // The link's own path lies inside the library; only its target doesn't. A check of the path
    // text alone would let this through, so the link has to be followed.
    fs::create_symlink(outside / "Secret.wav", library / "Links/Secret.wav");
    const LibrarySnapshot::Item item = itemAt("Links/Secret.wav");
    items.push_back(item);
    // The link is entered in the snapshot with peaks like a normal sound, so the refusal can't
    // come from a missing item or missing peaks.
    scanPeaks[item.id] = hitAt(30);
    applyItems();
    NativeFXSettings louder;
    louder.gainDb = 2;
    model->setSavedEffects(item.id, louder);
    try {
        makeJob(item, SpotTarget::afterEffects());
        // Reached only if no failure was thrown; without it the test would pass when the job is
        // made after all.
        ADD_FAILURE() << "the job was made";
    } catch (const Failure& failure) {
        EXPECT_STREQ(failure.what(), "Sound file is unavailable");
    }
}

// Needs no model, as the name depends only on the file. The eight hex digits are the first four
// bytes of the digest of the contents, so two different files called `Door Slam.wav` get different
// names. A file without an extension gets no trailing dot, and one that can't be read gives no
// name.
TEST(KeepAsName, isTheStemTheDigestsFirstBytesAndTheExtension) {
    const fs::path folder = makeTemporaryFolder("keep-as");
    writeFileAtomically(folder / "Door Slam.wav", "some bytes");
    writeFileAtomically(folder / "README", "other bytes");
    const std::string digest = hexEncodeDigest(sha256("some bytes"));
    EXPECT_EQ(keepAsName(folder / "Door Slam.wav"), "Door Slam " + digest.substr(0, 8) + ".wav");
    EXPECT_EQ(keepAsName(folder / "README"), "README " + hexEncodeDigest(sha256("other bytes")).substr(0, 8));
    EXPECT_EQ(keepAsName(folder / "missing.wav"), std::nullopt);
}

// ---- Prepared edits --------------------------------------------------------------------------------------

TEST_F(SendingTasksTest, aPreparedEditIsCopiedOnceAndRecordedAfterTheCopy) {
    openModel();
    const auto item = addSound("Hits/Door.wav");
    const fs::path renders = makeTemporaryFolder("renders");
    // The stem of the render's file name is its token, here 64 letters, and the record is later
    // found by that token.
    const fs::path render = renders / (std::string(64, 'a') + ".wav");
    writeFileAtomically(render, "rendered edit");
    NativeFXSettings reversed;
    reversed.reverse = true;

    const fs::path copy = sending().exportPreparedEdit(item, render, reversed, std::nullopt);
    EXPECT_EQ(test_sounds::readBytes(copy), "rendered edit");
    auto& store = *fakes.delivery->opened;
    ASSERT_EQ(store.records().size(), 1u);
    EXPECT_EQ(store.records()[0].token, std::string(64, 'a'));
    // Found again by its token: no second copy, even once the render is gone.
    fs::remove(render);
    // The lookup by token comes before the render is read; the other order would fail here because
    // the render has been removed.
    EXPECT_EQ(sending().exportPreparedEdit(item, render, reversed, std::nullopt), copy);
    EXPECT_EQ(store.records().size(), 1u);

    // Another edit whose render is gone.
    const fs::path gone = renders / (std::string(64, 'b') + ".wav");
    // A new token has no record to fall back on, so this time the absent render is an error.
    try {
        sending().exportPreparedEdit(item, gone, reversed, std::nullopt);
        ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_STREQ(failure.what(), "The edit is no longer prepared");
    }
}

TEST_F(SendingTasksTest, aSentCopyNeverReplacesAFileAtItsName) {
    openModel();
    const auto item = addSound("Hits/Door.wav");
    const fs::path render = makeTemporaryFolder("renders") / (std::string(64, 'c') + ".wav");
    writeFileAtomically(render, "rendered edit");
    NativeFXSettings reversed;
    reversed.reverse = true;
    NativeSentAudio& store = model->sending().sentAudio();
    // Asks the store for the name the export is going to use. Token, display name and description
    // must match those of the export below, or the file would be put somewhere else and nothing
    // would collide.
    const fs::path name = store.newCopyURL(std::string(64, 'c'), model->displayName(item),
                                           fakes.delivery->describeEdit(reversed, std::nullopt));
    writeFileAtomically(name, "somebody else's file");
    EXPECT_ANY_THROW(sending().exportPreparedEdit(item, render, reversed, std::nullopt));
    EXPECT_EQ(test_sounds::readBytes(name), "somebody else's file");
    // The record is written only after the copy has succeeded. A record made earlier would point
    // at somebody else's file.
    EXPECT_TRUE(store.records().empty());
    // No partial file is left beside it.
    std::size_t files = 0;
    // Counts the entries in the folder: only the file placed by the test may be there, so a
    // temporary file left by the failed copy would show as a second one.
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(name.parent_path())) {
        ++files;
    }
    EXPECT_EQ(files, 1u);
}

// ---- Hooks -----------------------------------------------------------------------------------------------

TEST_F(SendingTasksTest, postedStatusReachesTheLineTheLogAndTheWindowButBlankTextSkipsTheLog) {
    openModel();
    // The three counts are taken after opening, since the model may already have set a status or
    // changed by then; the checks below look at the difference.
    const auto revision = model->statusRevision();
    const auto logged = model->activity().log().size();
    const int before = changes;
    sending().postStatus("Waiting for the Premiere connection. Reopen Premiere if it does not connect.");
    EXPECT_EQ(model->status(),
              "Waiting for the Premiere connection. Reopen Premiere if it does not connect.");
    EXPECT_EQ(model->statusRevision(), revision + 1);
    ASSERT_EQ(model->activity().log().size(), logged + 1);
    EXPECT_EQ(model->activity().log().back().outcome, Outcome::notice);
    EXPECT_EQ(changes, before + 1);

    // Blank text still replaces the line, raises the revision and tells the window, which is how a
    // status can be cleared. Only the activity log skips it, so its size stays at one more than
    // before.
    sending().postStatus("   ");
    EXPECT_EQ(model->status(), "   ");
    EXPECT_EQ(model->statusRevision(), revision + 2);
    EXPECT_EQ(model->activity().log().size(), logged + 1);
    EXPECT_EQ(changes, before + 2);
}

TEST_F(SendingTasksTest, exportForHandoffChecksEachSoundBeforePreparingIt) {
    openModel();
    int checks = 0;
    // Passes on the first and second call and fails from the third on.
    const auto check = [&checks](const LibrarySnapshot::Item&) { return ++checks < 3; };
    EXPECT_TRUE(await(sending().exportForHandoff({}, check, SpotTarget::premiere())).empty());
    EXPECT_EQ(checks, 0);

    NativeFXSettings louder;
    // Premiere takes no gain as an adjustable edit, so each of these sounds needs a render. The
    // number of renders therefore shows how far the export got.
    louder.gainDb = 3;
    std::vector<LibrarySnapshot::Item> five;
    for (int index = 0; index < 5; ++index) {
        five.push_back(addSound("Hits/Hit " + std::to_string(index) + ".wav"));
        model->setSavedEffects(five.back().id, louder);
    }
    try {
        await(sending().exportForHandoff(five, check, SpotTarget::premiere()));
        ADD_FAILURE() << "the export went through";
    } catch (const Failure& failure) {
        EXPECT_STREQ(failure.what(), kChanged);
    }
    // Check and preparation alternate: check 1, render, check 2, render, check 3 fails. Three
    // checks with only two renders show that the third sound wasn't prepared first and that the
    // last two weren't looked at.
    EXPECT_EQ(checks, 3);
    EXPECT_EQ(fakes.player->renders().size(), 2u);

    // Far enough below the limit that the two calls to come return true; the counter is shared
    // with the export above.
    checks = -10;
    const auto files = await(sending().exportForHandoff({five[0], five[1]}, check, SpotTarget::premiere()));
    ASSERT_EQ(files.size(), 2u);
    // The files come back in the order of the sounds, which the placement relies on.
    EXPECT_EQ(files[0].title, "Hit 0");
    EXPECT_EQ(files[1].title, "Hit 1");
}

TEST_F(SendingTasksTest, jobsGoToTheSenderOrToTheVeryProcessThatWasNamed) {
    openModel();
    SpotTarget unavailable = SpotTarget::afterEffects();
    unavailable.unavailable = "This editor takes no sounds here.";
    const SpotJob job{library / "Door.wav", std::nullopt, std::nullopt, std::nullopt};

    // Without a process: the model's sender, whatever the target says.
    EXPECT_EQ(await(sending().sendSpotJob(job, SpotTarget::afterEffects(), std::nullopt)), placed());
    ASSERT_EQ(singleJobs.size(), 1u);
    // The job arrives unchanged in all its parts, which the fake can show because it puts the
    // arguments together again.
    EXPECT_EQ(singleJobs[0], job);

    // With a process: unavailable first, then the process must be the running editor.
    workspace.applications = {afterEffectsProcess(41),
                              afterEffectsProcess(42, ActivationPolicy::regular, true)};
    // Process 41 is running, so the answer can only come from the target's own message, which is
    // looked at before the process is.
    EXPECT_EQ(await(sending().sendSpotJob(job, unavailable, 41)).message,
              "This editor takes no sounds here.");
    // Pid 7 belongs to no application in the list, which counts as not running, although another
    // After Effects is open. The sound must not go to that other process.
    EXPECT_EQ(await(sending().sendSpotJob(job, SpotTarget::afterEffects(), 7)).message,
              SpotTarget::afterEffects().notRunning);
    // Process 42 is found but has ended, which is a different answer from not being found.
    EXPECT_EQ(await(sending().sendSpotJob(job, SpotTarget::afterEffects(), 42)).message,
              "After Effects is not available");
    // Still the one job from the first send, so none of the three refusals reached the sender.
    EXPECT_EQ(singleJobs.size(), 1u);

    // The default sender looks the editor up by itself.
    EXPECT_EQ(await(sending().defaultSpotSender(unavailable, job.fileURL, {}, {}, {})).message,
              "This editor takes no sounds here.");
    // An application that may not come to the front is found but can't be used. With the list
    // emptied below, the answer changes to not running.
    workspace.applications = {afterEffectsProcess(41, ActivationPolicy::prohibited)};
    EXPECT_EQ(await(sending().defaultSpotSender(SpotTarget::afterEffects(), job.fileURL, {}, {}, {})).message,
              "After Effects is not available");
    workspace.applications.clear();
    EXPECT_EQ(await(sending().defaultSpotSender(SpotTarget::afterEffects(), job.fileURL, {}, {}, {})).message,
              SpotTarget::afterEffects().notRunning);
}

// ---- Sent-sound record -----------------------------------------------------------------------------------

TEST_F(SendingTasksTest, deliveredFilesKeepOneRecordEachWithEveryEditorOnce) {
    openModel();
    const auto item = addSound("Hits/Door.wav");
    // The folder is what matters: the record made for this sound at the end is marked as a voice,
    // and the one for the sound in `Hits` isn't.
    const auto voice = addSound("Imports/Voice Designer/Hello.wav");
    NativeSentAudio& store = model->sending().sentAudio();
    const fs::path copy = folder / "Editor Transfers/1234/Door.wav";
    writeFileAtomically(copy, "copy");

    sending().recordSentSound(0, copy, {item}, NativeEditorDestination::capCut);
    const auto first = queue.date();
    // Time moves between the two deliveries, so that the creation date, which must stay, can be
    // told from the date of last use, which must move.
    queue.advance(60);
    sending().recordSentSound(0, copy, {item}, NativeEditorDestination::capCut);
    ASSERT_EQ(store.records().size(), 1u);
    // A reference into the list. It is used only up to the `push_back` below, which may move the
    // records and leave it dangling.
    const NativeSentRecord& record = store.records()[0];
    EXPECT_EQ(record.path, "Editor Transfers/1234/Door.wav");
    EXPECT_EQ(record.uses, std::vector<std::string>{"CapCut"});
    EXPECT_EQ(record.created, first);
    EXPECT_EQ(record.lastUsed, queue.date());
    EXPECT_EQ(record.soundID, item.id);
    EXPECT_EQ(record.token, std::nullopt);
    EXPECT_FALSE(record.voice);

    // A rendered copy recorded before keeps its token and edit.
    NativeSentRecord rendered;
    rendered.path = "Sent Audio/Door – reversed abcdef.wav";
    rendered.token = std::string(64, 'd');
    rendered.edit = "reversed";
    rendered.uses = {"Dragged"};
    // Put straight into the list to stand for an earlier send. The file itself doesn't exist, so
    // the record must be found by its path.
    store.records().push_back(rendered);
    sending().recordSentSound(0, folder / rendered.path, {item}, NativeEditorDestination::capCut);
    EXPECT_EQ(store.records()[1].token, rendered.token);
    EXPECT_EQ(store.records()[1].edit, "reversed");
    // The new editor is added at the end and the earlier use is kept; sending to CapCut again
    // would add nothing, as the first record shows.
    EXPECT_EQ(store.records()[1].uses, (std::vector<std::string>{"Dragged", "CapCut"}));

    // The library's own file is not the store's.
    const auto saves = fakes.delivery->opened->saves;
    sending().recordSentSound(0, library / "Hits/Door.wav", {item}, NativeEditorDestination::capCut);
    EXPECT_EQ(store.records().size(), 2u);
    // The number of saves must not change either: a file outside the store's folders leaves no
    // trace, not even a needless write.
    EXPECT_EQ(fakes.delivery->opened->saves, saves);

    // The first argument is the index of the file among the sounds sent. Index 1 picks the voice,
    // so a mix-up with the first sound would show in the flag below.
    sending().recordSentSound(1, folder / "Editor Transfers/1234/Hello.wav", {item, voice},
                              NativeEditorDestination::capCut);
    ASSERT_EQ(store.records().size(), 3u);
    EXPECT_TRUE(store.records()[2].voice);
}

// ---- Placement -------------------------------------------------------------------------------------------

TEST_F(SendingTasksTest, soundsInARowFollowEachOtherFromThePlayheadInOneRun) {
    openModel();
    const PeakSnapshot peaks = hitAt(45, 2);
    std::vector<LibrarySnapshot::Item> three = {addSound("A.wav", peaks), addSound("B.wav", peaks),
                                                addSound("C.wav", peaks)};
    const SpotResult answer = spot(three, SpotTarget::afterEffects());
    EXPECT_EQ(answer, placed("3 sounds placed one after another from the playhead in After Effects (one Undo "
                             "step there)"));
    ASSERT_EQ(batches.size(), 1u);
    const auto& jobs = batches[0];
    ASSERT_EQ(jobs.size(), 3u);
    // Only the first sound puts its hit on the playhead. If the hit is at 1 s in each 2 s sound,
    // the first begins 1 s before the playhead and ends 1 s after it, so the second starts at
    // offset 2 - 1 = 1 and the third at 1 + 2 = 3.
    const double lead = *peakHitTime(peaks);
    EXPECT_EQ(jobs[0].anchor->lead, lead);
    EXPECT_EQ(jobs[0].anchor->offset, 0);
    EXPECT_EQ(jobs[1].anchor->lead, 0);
    EXPECT_DOUBLE_EQ(jobs[1].anchor->offset, 2 - lead);
    EXPECT_DOUBLE_EQ(jobs[2].anchor->offset, 2 - lead + 2);
    EXPECT_EQ(progress, (std::vector<int>{0, 1, 1, 3}));

    model->setStateValue("native:send-in-a-row", false);
    // Emptied so that `batches[0]` below is the new run and not the one just checked.
    batches.clear();
    EXPECT_EQ(spot(three, SpotTarget::afterEffects()).message,
              "3 sounds placed at the playhead in After Effects (one Undo step there)");
    for (const SpotJob& job : batches[0]) {
        // Out of a row the sounds don't depend on each other, so each one puts its own hit on the
        // playhead with offset 0.
        EXPECT_EQ(job.anchor->lead, lead);
        EXPECT_EQ(job.anchor->offset, 0);
    }
    EXPECT_EQ(spot({three[0]}, SpotTarget::afterEffects()).message,
              "1 sounds placed at the playhead in After Effects (one Undo step there)");
    // An empty selection is answered before anything is sent, as a failure and not as zero sounds
    // placed.
    EXPECT_EQ(spot({}, SpotTarget::afterEffects()), SpotResult::failure("Select a sound first"));
}

TEST_F(SendingTasksTest, refusedEditsAreSentAgainAsFinishedFilesOneRunEach) {
    openModel();
    NativeFXSettings louder;
    louder.gainDb = 4;
    const auto a = addSound("A.wav", hitAt(30));
    const auto b = addSound("B.wav", hitAt(30));
    model->setSavedEffects(a.id, louder);
    model->setSavedEffects(b.id, louder);
    answerEveryJob = false;
    // Both sounds come back refused, so both are sent again singly. The batch is one run and each
    // retry is another: 1 + 2 = 3 Undo steps.
    batchAnswers = {refused(), refused()};
    const SpotResult answer = spot({a, b}, SpotTarget::afterEffects());
    EXPECT_EQ(answer.message,
              "2 sounds placed one after another from the playhead in After Effects (3 Undo steps there)");
    ASSERT_EQ(singleJobs.size(), 2u);
    EXPECT_FALSE(singleJobs[0].edit);
    // The retry differs in its file as well as in the absent edit: it is a rendered copy, since
    // the plain source would lose the gain.
    EXPECT_NE(singleJobs[0].fileURL, library / "A.wav");

    // A check that turns false during a retry fails only that sound.
    singleJobs.clear();
    int checks = 0;
    // Three checks pass before the batch of two goes out. The fourth belongs to the retry of A and
    // fails, and the fifth lets B through. The batch and B's retry make the 2 Undo steps in the
    // message.
    const SpotResult partly = spot({a, b}, SpotTarget::afterEffects(), [&checks] { return ++checks != 4; });
    EXPECT_EQ(partly.message,
              "1 of 2 sounds placed in After Effects (2 Undo steps there); not placed: \u201cA\u201d "
              "\u2014 The editor or source folder changed");
}

TEST_F(SendingTasksTest, missingOrFailedResultsAreNamedInTheAnswer) {
    openModel();
    std::vector<LibrarySnapshot::Item> five;
    for (const char* name : {"A", "B", "C", "D", "E"}) {
        five.push_back(addSound(std::string(name) + ".wav", hitAt(30)));
    }
    answerEveryJob = false;
    // One answer for five jobs: answers belong to jobs by position, so B to E have none. The
    // message names three of them and counts the rest, hence "and 1 more".
    batchAnswers = {placed()};
    EXPECT_EQ(spot(five, SpotTarget::afterEffects()).message,
              "1 of 5 sounds placed in After Effects (one Undo step there); not placed: \u201cB\u201d, "
              "\u201cC\u201d, "
              "\u201cD\u201d and 1 more \u2014 After Effects didn't answer");

    // Six answers for five jobs: the one too many is ignored, or the message would speak of more
    // sounds than were sent.
    batchAnswers = {placed(), SpotResult::failure("No comp is open"), placed(), placed(), placed(), placed()};
    EXPECT_EQ(spot(five, SpotTarget::afterEffects()).message,
              "4 of 5 sounds placed in After Effects (one Undo step there); not placed: \u201cB\u201d \u2014 "
              "No comp "
              "is open");

    // With a single sound there is nothing to count, so the editor's own reason is passed on
    // unchanged. The same goes for several sounds when none was placed and the reason is shared.
    batchAnswers = {SpotResult::failure("No comp is open")};
    EXPECT_EQ(spot({five[0]}, SpotTarget::afterEffects()), SpotResult::failure("No comp is open"));
    batchAnswers = {};
    EXPECT_EQ(spot({five[0], five[1]}, SpotTarget::afterEffects()),
              SpotResult::failure("After Effects didn't answer"));

    // A batch that couldn't run at all is thrown on to the caller and isn't turned into an answer
    // that names sounds.
    batchThrows = true;
    EXPECT_THROW(spot(five, SpotTarget::afterEffects()), Failure);
}

TEST_F(SendingTasksTest, aChangedCheckStopsThePlacementAtAnyStep) {
    openModel();
    std::vector<LibrarySnapshot::Item> three = {addSound("A.wav"), addSound("B.wav"), addSound("C.wav")};
    // With three sounds there are at least four checks before the batch leaves. Each round lets a
    // different one fail, and the number of batches must stay the same in all of them.
    for (int failing = 1; failing <= 4; ++failing) {
        int checks = 0;
        const std::size_t sent = batches.size();
        try {
            spot(three, SpotTarget::afterEffects(), [&] { return ++checks != failing; });
            ADD_FAILURE() << "placed with the check failing at " << failing;
        } catch (const Failure& failure) {
            EXPECT_STREQ(failure.what(), kChanged);
        }
        EXPECT_EQ(batches.size(), sent) << failing;
    }
}

TEST_F(SendingTasksTest, oneAtATimeStopsAtTheFirstFailure) {
    openModel(false);
    std::vector<LibrarySnapshot::Item> four = {addSound("A.wav"), addSound("B.wav"), addSound("Cymbal.wav"),
                                               addSound("D.wav")};
    // The third answer fails, so the fourth sound isn't tried: four sounds, three jobs, and two
    // reported as placed. Going on would leave a gap in the row.
    singleAnswers = {placed(), placed(), SpotResult::failure("No comp is open")};
    EXPECT_EQ(spot(four, SpotTarget::afterEffects()),
              SpotResult::failure(
                  "2 of 4 sounds placed in After Effects; \u201cCymbal\u201d wasn't: No comp is open"));
    EXPECT_EQ(singleJobs.size(), 3u);
    EXPECT_EQ(progress, (std::vector<int>{1, 2, 3}));

    singleJobs.clear();
    // The lined-up answers are used up, so both jobs succeed. Each job is a run of its own, which
    // gives 2 Undo steps where a batch would give one.
    EXPECT_EQ(spot({four[0], four[1]}, SpotTarget::afterEffects()).message,
              "2 sounds placed one after another from the playhead in After Effects (2 Undo steps there)");
    // A single sound returns the sender's answer as it is, without the sentence about counts and
    // Undo steps.
    EXPECT_EQ(spot({four[0]}, SpotTarget::afterEffects()), placed());

    // A refused edit is sent again, finished.
    NativeFXSettings louder;
    louder.gainDb = 4;
    model->setSavedEffects(four[0].id, louder);
    singleJobs.clear();
    // The first answer is for the adjustable edit and the second for the finished file. The caller
    // sees only the second, so the refusal stays hidden when the retry works.
    singleAnswers = {refused(), placed("Placed the finished file")};
    EXPECT_EQ(spot({four[0]}, SpotTarget::afterEffects()), placed("Placed the finished file"));
    ASSERT_EQ(singleJobs.size(), 2u);
    EXPECT_TRUE(singleJobs[0].edit);
    EXPECT_FALSE(singleJobs[1].edit);
}

TEST_F(SendingTasksTest, premiereAlwaysGoesToThePlugInAndOtherTargetsMayBeUnavailable) {
    openModel();
    const auto a = addSound("A.wav");
    SpotTarget premiere = SpotTarget::premiere();
    // Premiere is reached through its plug-in, so a target that is marked unavailable for scripts
    // must not stop the send.
    premiere.unavailable = "Premiere Pro takes no scripts here.";
    EXPECT_EQ(spot({a}, premiere), placed("Placed in Premiere Pro"));
    EXPECT_EQ(premiereCounts, std::vector<int>{1});
    ASSERT_EQ(premiereExported->size(), 1u);
    // A sound without an edit is exported as the library's own file; no copy is made for the
    // hand-over.
    EXPECT_EQ((*premiereExported)[0].url, library / "A.wav");

    SpotTarget unavailable = SpotTarget::afterEffects();
    unavailable.unavailable = "After Effects takes no scripts here.";
    EXPECT_EQ(spot({a}, unavailable), SpotResult::failure("After Effects takes no scripts here."));
    EXPECT_TRUE(batches.empty());
}

// ---- Direct Drop -----------------------------------------------------------------------------------------

TEST_F(SendingTasksTest, aDropToPremiereGoesThroughThePlugInWithTheModelsExportAndStatus) {
    testing::TemporaryFolder root{"premiere-plug-in"};
    testing::PremiereWorkspace premiere;
    // The bundle's Info.plist gives version 25.1.0, and the exchange folders below are asked for
    // with its major number, 25. The two must agree, or the fake plug-in would watch other folders
    // than the model writes to.
    const fs::path bundle = root.path() / "Applications" / "Adobe Premiere Pro 2025.app";
    testing::writeText(bundle / "Contents" / "Info.plist", testing::infoPlist("25.1.0"));
    RunningApplication application;
    application.localizedName = "Adobe Premiere Pro 2025";
    application.bundleIdentifier = "com.adobe.PremierePro.25";
    application.pid = 4242;
    application.location = bundle;
    premiere.applications = {application};
    plugInStorage =
        NativePremiereHandoff::Storage{root.path() / "Support", root.path() / "Support" / "ZAV Library"};
    const auto places = NativePremiereHandoff::folders(*plugInStorage, 25);
    // The marker has to be there before the send, since it is what shows the plug-in as installed.
    testing::writeText(places.installedMarker, "{}");
    testing::FakePremierePlugin plugin(queue, places.pluginData);
    // Set before `openModel`, which copies the pointer into the services.
    editorWorkspace = &premiere;
    openModel();
    plugin.start();

    const std::vector<LibrarySnapshot::Item> two = {addSound("A.wav"), addSound("B.wav")};
    model->sendToEditor(NativeEditorDestination::premiere, two, std::nullopt, {});
    // The `sendToEditor` helper isn't enough here, as it neither waits for the shared pool nor
    // advances the clock as this exchange needs. Each round runs the queue, lets the pool finish
    // and then moves time by 0.25 s, so the limit of 2000 rounds allows 500 s of queue time before
    // the test gives up.
    for (int step = 0; step < 2000 && logLines.empty(); ++step) {
        queue.runPending();
        ThreadPool::shared().waitUntilIdle();
        queue.advance(0.25);
    }
    plugin.stop();
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_TRUE(logLines[0].starts_with("Send result (Premiere Pro, 2): ok \u2014 ")) << logLines[0];
    // Both sounds travel in one request; a request for each would mean separate placements.
    ASSERT_EQ(plugin.requests.size(), 1u);
    EXPECT_EQ(plugin.requests[0].files.size(), 2u);
    EXPECT_EQ(collectedSends(), 1u);
}

TEST_F(SendingTasksTest, aPlacedDropIsLoggedCollectedCountedAndFinished) {
    openModel();
    std::vector<LibrarySnapshot::Item> three = {addSound("A.wav"), addSound("B.wav"), addSound("C.wav")};
    sendToEditor(NativeEditorDestination::afterEffects, three);
    const std::string message =
        "3 sounds placed one after another from the playhead in After Effects (one Undo step "
        "there)";
    EXPECT_EQ(logLines, std::vector<std::string>{"Send result (After Effects, 3): ok \u2014 " + message});
    EXPECT_EQ(model->status(), message);
    EXPECT_EQ(activityMessages(Outcome::done), std::vector<std::string>{message});
    ASSERT_EQ(collectedSends(), 1u);
    EXPECT_EQ(fakes.projects->opened->collected[0].second, "After Effects");
    // Counts sounds and not sends: one send of three sounds adds 3, while the project collects the
    // send once.
    EXPECT_EQ(model->stateValue("native:sounds-used")->at("sent"), 3);
    EXPECT_TRUE(fakes.desktop->alerts.empty());
}

// A failure is told everywhere a send's outcome shows: the status line, the activity log entry with its
// notice, the problem sound and the dialog (in the background, its notice and the system notification).
TEST_F(SendingTasksTest, aFailedDropIsLoggedAndShownButNotCollected) {
    openModel();
    const auto a = addSound("A.wav");
    // Every notice set from here on, by its text, and every completion sound (held by the observer and
    // the hook, which outlive this body).
    struct Seen {
        std::string last;
        std::vector<std::string> messages;
        std::vector<bool> sounds;
    };
    // Held by the two callbacks as well as by this body, because the activity center keeps them
    // after the body has ended.
    const auto seen = std::make_shared<Seen>();
    NativeActivityCenter& center = model->activity();
    // Remembers a notice that is already showing, so that it isn't taken for a new one at the
    // first change.
    seen->last = center.notice() ? center.notice()->id : std::string();
    center.addObserver([seen, &center] {
        const auto& current = center.notice();
        // The observer also runs for changes that leave the notice alone. Comparing ids counts
        // each notice once and still tells two notices with the same text apart.
        if (current && current->id != seen->last) {
            seen->last = current->id;
            seen->messages.push_back(current->message);
        }
    });
    center.setCompletionSound([seen](bool succeeded) { seen->sounds.push_back(succeeded); });
    const std::vector<std::string>& notices = seen->messages;
    answerEveryJob = false;
    batchAnswers = {SpotResult::failure("No comp is open")};
    sendToEditor(NativeEditorDestination::afterEffects, {a});
    EXPECT_EQ(logLines,
              std::vector<std::string>{"Send result (After Effects, 1): failed \u2014 No comp is open"});
    EXPECT_EQ(collectedSends(), 0u);
    // Null and not 0: a failed send doesn't even create the counter.
    EXPECT_EQ(model->stateValue("native:sounds-used"), nullptr);
    EXPECT_EQ(activityMessages(Outcome::failed), std::vector<std::string>{"No comp is open"});
    ASSERT_EQ(fakes.desktop->alerts.size(), 1u);
    EXPECT_EQ(fakes.desktop->alerts[0],
              (std::pair<std::string, std::string>{"Direct Drop to After Effects didn't happen",
                                                   "No comp is open"}));
    EXPECT_EQ(model->status(), "No comp is open");
    EXPECT_EQ(notices, std::vector<std::string>{"No comp is open"}) << "the activity's notice, beside the dialog";
    EXPECT_EQ(seen->sounds, std::vector<bool>{false}) << "the problem sound";

    // In the background the dialog's notice and the system notification take the alert's place.
    fakes.desktop->active = false;
    batchAnswers = {SpotResult::failure("No comp is open")};
    sendToEditor(NativeEditorDestination::afterEffects, {a});
    EXPECT_EQ(fakes.desktop->alerts.size(), 1u);
    // The second send adds two notices, the activity's own and the one that replaces the alert,
    // which puts title and reason in one sentence. The number of alerts stays at 1.
    EXPECT_EQ(notices, (std::vector<std::string>{"No comp is open", "No comp is open",
                                                 "Direct Drop to After Effects didn't happen. No comp is open"}));
    ASSERT_EQ(fakes.desktop->notifications.size(), 1u);
    fakes.desktop->active = true;

    // The check failing at the start: the error form, told the same ways.
    logLines.clear();
    // A check that is false from the start ends in a failure and not in an answer, so the log line
    // reads "Send error" and carries no count of sounds.
    sendToEditor(NativeEditorDestination::afterEffects, {a}, [] { return false; });
    EXPECT_EQ(logLines, std::vector<std::string>{std::string("Send error (After Effects): ") + kChanged});
    EXPECT_EQ(model->status(), kChanged);
    EXPECT_EQ(fakes.desktop->alerts.back().second, kChanged);
    EXPECT_EQ(notices.back(), kChanged);
    EXPECT_EQ(activityMessages(Outcome::failed),
              (std::vector<std::string>{"No comp is open", "No comp is open",
                                        "Direct Drop to After Effects didn't happen. No comp is open", kChanged}));
    // Three failed sends give three sounds. The extra notice in the background has its own log
    // entry but makes no sound of its own.
    EXPECT_EQ(seen->sounds, (std::vector<bool>{false, false, false}));
}

TEST_F(SendingTasksTest, anOutcomeAfterTheActivityWentStillReachesStatusLogAndDialog) {
    openModel();
    const auto a = addSound("A.wav");
    answerEveryJob = false;
    batchAnswers = {SpotResult::failure("No comp is open")};
    // Cancels the send's activity after the batch has left, so the outcome arrives when its entry
    // is already gone. The `return` straight after is needed, since `cancel` changes the list the
    // loop is walking.
    onBatch = [this] {
        for (const auto& activity : model->activity().activities()) {
            if (activity.id.starts_with("task:")) {
                const std::string id = activity.id; // the entry goes while `cancel` still reads its id
                model->activity().cancel(id);
                return;
            }
        }
    };
    sendToEditor(NativeEditorDestination::afterEffects, {a});
    EXPECT_EQ(model->status(), "No comp is open");
    EXPECT_EQ(logLines.size(), 1u);
    // There is no entry left to mark as failed, so the activity log stays empty. The status line,
    // the log line and the alert don't depend on the entry and must still appear.
    EXPECT_TRUE(activityMessages(Outcome::failed).empty());
    EXPECT_EQ(fakes.desktop->alerts.size(), 1u);
}

TEST_F(SendingTasksTest, capCutConvertsOnlyFormatsItDoesNotTakeUnlessEditsGoFinished) {
    openModel();
    const auto mp3 = addSound("Music/Theme.mp3", std::nullopt, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III);
    const auto flac = addSound("Music/Pad.flac", std::nullopt, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    sendToEditor(NativeEditorDestination::capCut, {mp3, flac});
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_EQ(logLines[0], "Send result (CapCut, 2): ok \u2014 2 sounds ready for CapCut");
    const auto renders = fakes.player->renders();
    // One render for two sounds: CapCut takes the MP3 as it is, and only the FLAC is converted.
    ASSERT_EQ(renders.size(), 1u);
    EXPECT_EQ(collectedSends(), 1u);

    // Finished edits: nothing converted here; the transfer makes the copies and records them.
    model->setStateValue("native:edit-sending", "finished");
    sendToEditor(NativeEditorDestination::capCut, {mp3, flac});
    // Still the one render from the first send, so the second send didn't convert the FLAC again.
    EXPECT_EQ(fakes.player->renders().size(), 1u);
    EXPECT_EQ(logLines.back(), "Send result (CapCut, 2): ok \u2014 2 sounds ready for CapCut");
    std::size_t transferred = 0;
    for (const auto& record : model->sending().sentAudio().records()) {
        // The store may hold records from the first send as well, so only the paths of the
        // transfer folder are counted, one for each of the two sounds.
        if (record.path.starts_with("Editor Transfers/")) {
            ++transferred;
            EXPECT_EQ(record.uses, std::vector<std::string>{"CapCut"});
        }
    }
    EXPECT_EQ(transferred, 2u);
}

} // namespace
} // namespace zav
