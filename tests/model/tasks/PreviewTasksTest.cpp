#include "model/tasks/PreviewTasks.h"
#include "../../TestSounds.h"
#include "../ModelFixture.h"
#include "model/PreviewTransport.h"
#include "model/tasks/NativeModelTasks.h"
#include "platform/FolderBookmark.h"
#include "platform/ThreadPool.h"
#include "storage/library/FileNameText.h"
#include "storage/library/LibraryScan.h"
#include "storage/library/WaveformPeaks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace zav {
namespace {

namespace fs = std::filesystem;
using testing::itemAt;
using testing::makeTemporaryFolder;
using testing::ModelFixture;
using Kind = NativePreviewPreparation::Case;

NativeFXSettings louder() {
    NativeFXSettings settings;
    settings.gainDb = 3;
    return settings;
}

NativeFXSettings reversed() {
    NativeFXSettings settings;
    settings.reverse = true;
    return settings;
}

// A model with the real preview bodies over a library of small sounds, fake players and renders.
class PreviewTasksTest : public ModelFixture {
protected:
    void SetUp() override {
        auto serviceSet = services();
        serviceSet.store.folderAccess = &access;
        PreviewFolders folders;
        folders.renders = renders;
        folders.peakFetch.temporaryFolder = makeTemporaryFolder("preview-temporary");
        serviceSet.makeTasks = [folders](LibraryModelContext& context) {
            return NativeModelTasks::make(context, folders);
        };
        model = NativeLibraryModel::make(queue, std::move(serviceSet), folder);
        model->onChange = [this] {
            ++changes;
            calls.push_back(kindName("change"));
        };
        model->onTransport = [this] { calls.push_back(kindName("transport")); };
        fakes.player->channelFolder = makeTemporaryFolder("channels");
        // One second of mono tone, two seconds of stereo noise, and a file that is not audio.
        test_sounds::writeSound(library / "tone.wav", test_sounds::sine(1, 44'100, 44'100, 440, 0.5f), 44'100,
                                SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        fs::create_directories(library / "Pack");
        test_sounds::writeSound(library / "Pack/noise.wav", test_sounds::noise(2, 96'000, 0.3f), 48'000,
                                SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        writeFileAtomically(library / "text.wav", "no sound in here");
        model->library().rootURLOverride = library;
        model->content().setItems({tone, noise, text, gone});
    }

    void TearDown() override {
        ModelFixture::TearDown();
        EXPECT_EQ(access.openCount(), 0) << "folder access left open";
    }

    fakes::FakePreviewEngine& engine() { return *fakes.player->engines.front(); }
    fs::path file(const std::string& rel) const { return fs::canonical(library) / rel; }

    // Plays a sound and runs the main queue until its preparation has ended and background work is done.
    void play(const LibrarySnapshot::Item& item, bool useRegion = false,
              std::optional<double> start = std::nullopt) {
        calls.clear();
        model->playSound(item, useRegion, false, start, std::nullopt);
        settle();
    }
    void settle() {
        ASSERT_TRUE(queue.runUntil([this] { return model->previewPreparation().kind != Kind::preparing; }));
        drain();
    }
    // Lets background work and what it posts back end.
    void drain() {
        do {
            ThreadPool::shared().waitUntilIdle();
        } while (queue.runPending() > 0);
    }
    // The callback's name and the preparation's case when it was called.
    std::string kindName(const std::string& callback) const {
        return callback + (model->previewPreparation().kind == Kind::ready ? " ready" : "");
    }
    std::vector<fs::path> renderFiles() const {
        std::vector<fs::path> found;
        if (fs::exists(renders)) {
            for (const auto& entry : fs::directory_iterator(renders)) {
                found.push_back(entry.path());
            }
        }
        return found;
    }

    FolderAccess access; // counts starts and stops like the system's
    const fs::path library = makeTemporaryFolder("library");
    const fs::path renders = makeTemporaryFolder("renders") / "NativeFX";
    const LibrarySnapshot::Item tone = itemAt("tone.wav");
    const LibrarySnapshot::Item noise = itemAt("Pack/noise.wav");
    const LibrarySnapshot::Item text = itemAt("text.wav");
    const LibrarySnapshot::Item gone = itemAt("gone.wav");
    std::vector<std::string> calls;
};

TEST_F(PreviewTasksTest, aPlainSoundPlaysItsOwnFileAndIsPublishedReady) {
    model->postStatus("An older sentence");
    const auto statusBefore = model->statusRevision();
    play(tone);
    EXPECT_EQ(model->previewPreparation(), NativePreviewPreparation::ready(tone.id));
    ASSERT_FALSE(engine().loads.empty());
    EXPECT_EQ(engine().loads.back(), file("tone.wav"));
    EXPECT_TRUE(engine().playing);
    EXPECT_NEAR(model->transport().rawDuration(), 1.0, 1e-9);
    EXPECT_FALSE(model->transport().loadedEffects());
    EXPECT_EQ(model->status(), "");
    EXPECT_GT(model->statusRevision(), statusBefore);
    EXPECT_TRUE(renderFiles().empty()) << "no render without effects or region";
    EXPECT_TRUE(model->transport().previewRenders().empty());
    EXPECT_TRUE(fakes.player->renders().empty());
    const auto readyChange = std::find(calls.begin(), calls.end(), "change ready");
    ASSERT_NE(readyChange, calls.end());
    ASSERT_NE(readyChange + 1, calls.end());
    EXPECT_EQ(*(readyChange + 1), "transport ready") << "published with onChange, then onTransport";
    EXPECT_TRUE(std::find(calls.begin(), readyChange, "transport ready") == readyChange);
    EXPECT_EQ(model->recentSoundIDs().front(), tone.id);
    // The waveform of the file that plays, measured off the main thread.
    ASSERT_TRUE(model->transport().playbackPeak());
    EXPECT_EQ(model->transport().playbackPeak(), computePeaks(file("tone.wav"), kDetailWaveformSlices));
}

TEST_F(PreviewTasksTest, aSoundWhoseNameIsNotUTF8PlaysFromTheFileTheScanListed) {
    const std::string name = "Caf\xE9 \xFF.wav";
    test_sounds::writeSound(library / "Pack" / name, test_sounds::sine(1, 22'050, 44'100, 440, 0.5f), 44'100,
                            SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    const ScanOutput scanned = performScan(library, nullptr);
    const auto found = std::find_if(scanned.result.library.items.begin(), scanned.result.library.items.end(),
                                    [](const LibrarySnapshot::Item& item) { return item.name.starts_with("Caf"); });
    ASSERT_NE(found, scanned.result.library.items.end()) << "the scan lists the file";
    const LibrarySnapshot::Item odd = *found;
    EXPECT_EQ(odd.rel, fileNameText("Pack/" + name));
    model->content().setItems({tone, noise, odd});
    play(odd);
    EXPECT_EQ(model->previewPreparation(), NativePreviewPreparation::ready(odd.id));
    ASSERT_FALSE(engine().loads.empty());
    EXPECT_EQ(engine().loads.back(), file("Pack/" + name));
    EXPECT_TRUE(engine().playing);
    EXPECT_NEAR(model->transport().rawDuration(), 0.5, 1e-9) << "measured from the file itself";
    ASSERT_TRUE(model->transport().playbackPeak());
    EXPECT_EQ(model->transport().playbackPeak(), computePeaks(file("Pack/" + name), kDetailWaveformSlices));
}

TEST_F(PreviewTasksTest, anEditIsRenderedOnceIntoTheCacheAndPlayedFromThereAfter) {
    model->setSavedEffects(noise.id, louder());
    play(noise);
    ASSERT_EQ(model->previewPreparation(), NativePreviewPreparation::ready(noise.id));
    ASSERT_EQ(fakes.player->renders().size(), 1u);
    const auto token = fakes.player->fxRenderToken(file("Pack/noise.wav"), louder(), std::nullopt);
    const fs::path render = renders / (token + ".wav");
    EXPECT_EQ(fakes.player->renders().front().destination, render);
    EXPECT_TRUE(fs::exists(render));
    EXPECT_EQ(engine().loads.back(), render);
    EXPECT_TRUE(model->transport().loadedEffects());
    EXPECT_EQ(model->transport().loadedFX(), louder());
    ASSERT_TRUE(model->transport().previewRenders().contains(noise.id));
    EXPECT_EQ(model->transport().previewRenders().at(noise.id).url, render);

    play(tone);
    play(noise);
    EXPECT_EQ(fakes.player->renders().size(), 1u) << "the cached render plays without rendering";
    EXPECT_EQ(engine().loads.back(), render);
}

TEST_F(PreviewTasksTest, regionsAreClampedToTheSoundOrRefused) {
    struct Case {
        SoundRegion chosen;
        std::optional<SoundRegion> effective;
    };
    for (const Case& c : {Case{{-1, 0.5}, SoundRegion{0, 0.5}}, Case{{0.25, 99}, SoundRegion{0.25, 1.0}},
                          Case{{0.1, 0.2}, SoundRegion{0.1, 0.2}}, Case{{5, 6}, std::nullopt}}) {
        model->transport().setRegion(c.chosen);
        play(tone, true);
        if (c.effective) {
            EXPECT_EQ(model->previewPreparation(), NativePreviewPreparation::ready(tone.id))
                << c.chosen.lower;
            EXPECT_EQ(model->transport().region(), c.effective);
            EXPECT_EQ(model->transport().loadedRegion(), c.effective);
            EXPECT_EQ(fakes.player->renders().back().region, c.effective);
        } else {
            EXPECT_EQ(model->previewPreparation(),
                      NativePreviewPreparation::failed(tone.id, PreviewTasks::kRegionOutside));
            EXPECT_EQ(model->status(), PreviewTasks::kRegionOutside);
            EXPECT_EQ(model->transport().region(), c.chosen) << "the chosen region stays after this failure";
            EXPECT_FALSE(engine().hasPlayer());
            EXPECT_FALSE(model->transport().wantsPlayback());
        }
    }
}

TEST_F(PreviewTasksTest, clampingFollowsTheMeasuredDuration) {
    model->transport().setPreviewSpan(2, std::nullopt);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        SoundRegion region;
        std::optional<SoundRegion> clamped;
    };
    for (const Case& c :
         {Case{{-3, 1}, SoundRegion{0, 1}}, Case{{1, 5}, SoundRegion{1, 2}}, Case{{1.5, 0.5}, std::nullopt},
          Case{{2, 3}, std::nullopt}, Case{{1, 1}, std::nullopt}, Case{{nan, 1}, std::nullopt},
          Case{{0, nan}, std::nullopt}}) {
        EXPECT_EQ(model->transport().clampedRegion(c.region), c.clamped)
            << c.region.lower << "…" << c.region.upper;
    }
    model->transport().setPreviewSpan(nan, std::nullopt);
    EXPECT_EQ(model->transport().rawDuration(), 0);
    EXPECT_EQ(model->transport().clampedRegion({0, 1}), std::nullopt);
}

TEST_F(PreviewTasksTest, aSoundThatIsNotAudioTakesItsLengthFromItsStoredWaveformOrHasNone) {
    model->transport().setRegion(SoundRegion{0.1, 0.4});
    play(text, true);
    EXPECT_EQ(model->previewPreparation().kind, Kind::failed) << "no length: any region is outside";
    EXPECT_EQ(model->status(), PreviewTasks::kRegionOutside);

    PeakSnapshot stored;
    stored.d = 3;
    model->setPeaks({{text.id, stored}});
    model->transport().setRegion(SoundRegion{0.1, 0.4});
    play(text, true);
    EXPECT_EQ(model->transport().rawDuration(), 3);
    EXPECT_EQ(model->transport().region(), (SoundRegion{0.1, 0.4}));

    stored.d = std::numeric_limits<double>::quiet_NaN();
    model->setPeaks({{text.id, stored}});
    play(text);
    EXPECT_EQ(model->transport().rawDuration(), 0) << "a duration that is not a number counts as none";
}

// A click on a sound cut short says it cannot be read, and its row keeps showing it so: no waveform and
// no length are stored for it from what part of it decodes.
TEST_F(PreviewTasksTest, aSoundCutShortIsCalledUnreadableAndItsRowGetsNoWaveform) {
    const LibrarySnapshot::Item cutWav = itemAt("Cut Take.wav");
    const LibrarySnapshot::Item cutFlac = itemAt("Cut Ambience.flac");
    ASSERT_TRUE(test_sounds::writeCutSound(library / cutWav.rel, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    ASSERT_TRUE(test_sounds::writeCutSound(library / cutFlac.rel, SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
    model->content().setItems({tone, cutWav, cutFlac});
    for (const LibrarySnapshot::Item& cut : {cutWav, cutFlac}) {
        SCOPED_TRACE(cut.rel);
        const auto peaksRevision = model->peaksRevision();
        play(cut);
        EXPECT_EQ(model->previewPreparation(),
                  NativePreviewPreparation::failed(cut.id, PreviewTasks::unreadableSentence(cut.file)));
        EXPECT_FALSE(model->transport().wantsPlayback());
        EXPECT_FALSE(model->peaks().contains(cut.id)) << "the row would show its waveform and length";
        EXPECT_EQ(model->peaksRevision(), peaksRevision);
        EXPECT_FALSE(model->transport().playbackPeak());
    }
    // A whole sound's waveform is stored for its row as before.
    play(tone);
    EXPECT_EQ(model->previewPreparation(), NativePreviewPreparation::ready(tone.id));
    ASSERT_TRUE(model->peaks().contains(tone.id));
    EXPECT_NEAR(model->peaks().at(tone.id).d, 1.0, 1e-9);
}

TEST_F(PreviewTasksTest, aMissingSoundFailsWithoutTouchingThePlayer) {
    play(tone);
    model->playSound(gone, false, false, std::nullopt, std::nullopt);
    const int stops = engine().stops;
    settle();
    EXPECT_EQ(model->previewPreparation(),
              NativePreviewPreparation::failed(gone.id, PreviewTasks::kInaccessible));
    EXPECT_EQ(model->status(), PreviewTasks::kInaccessible);
    EXPECT_EQ(engine().stops, stops) << "the preview start stopped it already";
    EXPECT_FALSE(model->transport().wantsPlayback());
    EXPECT_FALSE(model->transport().pendingSourcePosition());
    EXPECT_EQ(model->recentSoundIDs().front(), tone.id) << "the recent list keeps its value";
}

TEST_F(PreviewTasksTest, aRenderThatThrowsShowsTheRenderersSentenceAndKeepsTheEffectiveRegion) {
    model->setSavedEffects(tone.id, louder());
    play(tone); // a render that succeeds first
    const auto rendersBefore = model->transport().previewRenders();
    const auto recentBefore = model->recentSoundIDs();
    fakes.player->renderFailure = "This selection is too short for these effects.";
    model->transport().setRegion(SoundRegion{-1, 0.5});
    play(tone, true);
    EXPECT_EQ(model->previewPreparation(),
              NativePreviewPreparation::failed(tone.id, "This selection is too short for these effects."));
    EXPECT_EQ(model->status(), "This selection is too short for these effects.");
    EXPECT_EQ(model->transport().region(), (SoundRegion{0, 0.5})) << "the effective region";
    EXPECT_EQ(model->transport().previewRenders().at(tone.id).url, rendersBefore.at(tone.id).url);
    EXPECT_EQ(model->recentSoundIDs(), recentBefore);
    EXPECT_FALSE(engine().hasPlayer());
}

TEST_F(PreviewTasksTest, theChannelIsReadWhenTheCopyIsMadeAndAFailedCopyIsReported) {
    model->playSound(noise, false, false, std::nullopt, std::nullopt);
    model->transport().setChannel(1); // chosen while the sound is prepared
    settle();
    ASSERT_EQ(model->previewPreparation(), NativePreviewPreparation::ready(noise.id));
    ASSERT_FALSE(fakes.player->channelRequests().empty());
    EXPECT_EQ(fakes.player->channelRequests().back().channel, 1);
    EXPECT_EQ(engine().loads.back(), fakes.player->channelFolder / "noise.ch1.wav");

    // With a render, the copy is made of the render, and the render is what a drag may reuse.
    model->setSavedEffects(noise.id, louder());
    play(noise);
    const fs::path render = fakes.player->renders().back().destination;
    EXPECT_EQ(fakes.player->channelRequests().back().source, render);
    EXPECT_EQ(model->transport().previewRenders().at(noise.id).url, render);

    fakes.player->channelCopyFails = true;
    play(noise);
    EXPECT_EQ(model->previewPreparation(),
              NativePreviewPreparation::failed(noise.id, PreviewTasks::kChannelFailed));
    EXPECT_EQ(model->status(), PreviewTasks::kChannelFailed);
}

TEST_F(PreviewTasksTest, aRenderThePlayerCannotOpenIsRemovedSoTheNextRequestRendersAgain) {
    model->setSavedEffects(tone.id, louder());
    const auto token = fakes.player->fxRenderToken(file("tone.wav"), louder(), std::nullopt);
    const fs::path render = renders / (token + ".wav");
    engine().unplayable.insert(render);
    play(tone);
    EXPECT_EQ(model->previewPreparation(),
              NativePreviewPreparation::failed(tone.id, "The file could not be played."));
    EXPECT_TRUE(model->transport().loadedEffects()) << "what was recorded describes the file that failed";
    EXPECT_FALSE(fs::exists(render));
    EXPECT_FALSE(model->transport().previewRenders().contains(tone.id));

    engine().unplayable.clear();
    play(tone);
    EXPECT_EQ(model->previewPreparation(), NativePreviewPreparation::ready(tone.id));
    EXPECT_EQ(fakes.player->renders().size(), 2u) << "rendered again instead of failing for good";
}

TEST_F(PreviewTasksTest, aReversedEditStartsAtTheEndUnlessASeekCameMeanwhile) {
    model->setSavedEffects(tone.id, reversed());
    play(tone);
    ASSERT_EQ(model->previewPreparation().kind, Kind::ready);
    EXPECT_NEAR(engine().time, 0, 1e-9) << "the end of the sound is the start of the reversed render";
    EXPECT_NEAR(model->transport().sourcePosition(), 1.0, 1e-9);

    model->transport().setRegion(SoundRegion{0.2, 0.6});
    play(tone, true);
    EXPECT_NEAR(model->transport().sourcePosition(), 0.6, 1e-9);

    model->transport().setRegion(SoundRegion{0.2, 0.6});
    model->playSound(tone, true, false, std::nullopt, std::nullopt);
    model->seek(0.3);
    settle();
    EXPECT_NEAR(model->transport().sourcePosition(), 0.3, 1e-9) << "the seek made while preparing wins";
    EXPECT_NEAR(engine().time, 0.3, 1e-9);
}

TEST_F(PreviewTasksTest, onlyTheNewestOfManyRequestsReachesTheModel) {
    model->setSavedEffects(noise.id, louder());
    model->setSavedEffects(tone.id, louder());
    fakes.player->renderDelay = std::chrono::milliseconds(30);
    std::vector<NativePreviewPreparation> seen;
    model->onChange = [&] { seen.push_back(model->previewPreparation()); };
    for (int round = 0; round < 10; ++round) {
        model->playSound(round % 2 == 0 ? noise : tone, false, false, std::nullopt, std::nullopt);
        queue.runPending();
    }
    model->playSound(text, false, false, std::nullopt, std::nullopt);
    settle();
    EXPECT_EQ(model->previewPreparation(), NativePreviewPreparation::ready(text.id));
    for (const auto& preparation : seen) {
        EXPECT_TRUE(preparation.kind != Kind::ready || preparation.soundID == text.id) << preparation.soundID;
        EXPECT_NE(preparation.kind, Kind::failed);
    }
    EXPECT_EQ(engine().loads.back(), file("text.wav"));
    EXPECT_EQ(model->recentSoundIDs().front(), text.id);
    EXPECT_TRUE(model->transport().previewRenders().empty()) << "a superseded request records nothing";
}

TEST_F(PreviewTasksTest, aSupersededRendersFailureIsNeverShown) {
    model->setSavedEffects(noise.id, louder());
    fakes.player->renderFailure = "Could not decode the selected audio";
    fakes.player->renderDelay = std::chrono::milliseconds(100);
    model->playSound(noise, false, false, std::nullopt, std::nullopt);
    ASSERT_TRUE(queue.runUntil([&] { return !fakes.player->renders().empty(); }));
    model->playSound(tone, false, false, std::nullopt, std::nullopt);
    settle();
    EXPECT_EQ(model->previewPreparation(), NativePreviewPreparation::ready(tone.id));
    EXPECT_EQ(model->status(), "");
}

TEST_F(PreviewTasksTest, theRecentListHoldsEachSoundOnceNewestFirstAndAtMostFifty) {
    nlohmann::json stored = nlohmann::json::array();
    for (int index = 0; index < 120; ++index) {
        stored.push_back("sound " + std::to_string(index / 2)); // each twice
    }
    stored.push_back(tone.id);
    stored.push_back(42);
    model->setStateValue("zavlib:recent", stored);
    play(tone);
    const auto recent = model->recentSoundIDs();
    ASSERT_EQ(recent.size(), 50u);
    EXPECT_EQ(recent.front(), tone.id);
    EXPECT_EQ(recent[1], "sound 0");
    EXPECT_EQ(std::set<std::string>(recent.begin(), recent.end()).size(), recent.size());
}

TEST_F(PreviewTasksTest, aStopCancelsTheRenderButCancellingThePlayTaskDoesNot) {
    model->setSavedEffects(noise.id, louder());
    fakes.player->renderDelay = std::chrono::milliseconds(100);
    model->playSound(noise, false, false, std::nullopt, std::nullopt);
    ASSERT_TRUE(queue.runUntil([&] { return fakes.player->renders().size() == 1; }));
    model->transport().playTask().cancel();
    drain();
    EXPECT_EQ(fakes.player->stoppedRenders.load(), 0) << "the render went on";
    EXPECT_TRUE(fs::exists(fakes.player->renders().front().destination));
    EXPECT_EQ(model->previewPreparation(), NativePreviewPreparation::preparing(noise.id))
        << "nothing published";
    EXPECT_TRUE(engine().loads.empty());

    fs::remove(fakes.player->renders().front().destination);
    model->playSound(noise, false, false, std::nullopt, std::nullopt);
    ASSERT_TRUE(queue.runUntil([&] { return fakes.player->renders().size() == 2; }));
    model->stopPlayback();
    drain();
    EXPECT_EQ(fakes.player->stoppedRenders.load(), 1) << "the stop reached the render";
    EXPECT_EQ(model->previewPreparation(), NativePreviewPreparation::idle());
    EXPECT_FALSE(engine().hasPlayer());
    EXPECT_FALSE(model->transport().previewRenders().contains(noise.id));
}

TEST_F(PreviewTasksTest, nothingIsPublishedAfterShutDown) {
    model->setSavedEffects(noise.id, louder());
    fakes.player->renderDelay = std::chrono::milliseconds(50);
    model->playSound(noise, false, false, std::nullopt, std::nullopt);
    ASSERT_TRUE(queue.runUntil([&] { return !fakes.player->renders().empty(); }));
    model->shutDown();
    drain();
    EXPECT_NE(model->previewPreparation().kind, Kind::ready);
    EXPECT_TRUE(engine().loads.empty());
}

// ---- Variation drags -------------------------------------------------------------------------------

NativeDragRequest dragRequest(const LibrarySnapshot::Item& item, NativeFXSettings settings,
                              std::optional<SoundRegion> region = std::nullopt) {
    NativeDragRequest request;
    request.id = item.id;
    request.settings = std::move(settings);
    request.region = region;
    return request;
}

TEST_F(PreviewTasksTest, editedVariationsArePreparedInOrderAndAFailureKeepsWhatWasMade) {
    for (const auto& item : {tone, noise, text}) {
        model->setSavedEffects(item.id, louder());
    }
    fakes.player->renderFailuresByName["noise.wav"] = "Could not decode the selected audio";
    EXPECT_FALSE(model->dragFileURLs({tone, noise, text}));
    EXPECT_EQ(model->status(), LibrarySending::kPreparingVariations);
    ASSERT_TRUE(queue.runUntil([&] { return !model->dragPreparation().isValid(); }));
    EXPECT_EQ(model->status(), "Could not decode the selected audio");
    EXPECT_TRUE(model->preparedExports().contains(tone.id));
    EXPECT_FALSE(model->preparedExports().contains(noise.id));
    EXPECT_FALSE(model->preparedExports().contains(text.id)) << "nothing after the failure";
    std::vector<std::string> rendered;
    for (const auto& render : fakes.player->renders()) {
        rendered.push_back(render.source.filename().string());
    }
    EXPECT_EQ(rendered, (std::vector<std::string>{"tone.wav", "noise.wav"})) << "one at a time, in order";

    fakes.player->renderFailuresByName.clear();
    EXPECT_FALSE(model->dragFileURLs({tone, noise, text}));
    ASSERT_TRUE(queue.runUntil([&] { return !model->dragPreparation().isValid(); }));
    EXPECT_EQ(model->status(), LibrarySending::kVariationsReady);
    EXPECT_EQ(fakes.player->renders().size(), 4u) << "only the rest was prepared";
    const auto files = model->dragFileURLs({tone, noise, text});
    ASSERT_TRUE(files);
    for (const auto& item : {tone, noise, text}) {
        EXPECT_EQ(files->at(item.id), model->preparedExports().at(item.id).url);
    }
}

TEST_F(PreviewTasksTest, onlyPairsThatNeedSomethingArePreparedUnderDragged) {
    auto job = spawn(queue, model->tasks().prepareDragVariations(
                                {tone, noise, text},
                                {dragRequest(tone, NativeFXSettings()), dragRequest(noise, louder())}));
    ASSERT_TRUE(queue.runUntil([&] { return job.isDone(); }));
    drain();
    EXPECT_EQ(model->status(), LibrarySending::kVariationsReady);
    EXPECT_FALSE(model->preparedExports().contains(tone.id)) << "a request that needs nothing is skipped";
    EXPECT_TRUE(model->preparedExports().contains(noise.id));
    EXPECT_FALSE(model->preparedExports().contains(text.id)) << "a sound without a request";
    ASSERT_EQ(fakes.player->renders().size(), 1u);

    auto regionOnly =
        spawn(queue, model->tasks().prepareDragVariations(
                         {tone}, {dragRequest(tone, NativeFXSettings(), SoundRegion{0.1, 0.5})}));
    ASSERT_TRUE(queue.runUntil([&] { return regionOnly.isDone(); }));
    drain();
    ASSERT_TRUE(model->preparedExports().contains(tone.id)) << "a region alone needs a render";
    EXPECT_EQ(model->preparedExports().at(tone.id).region, (SoundRegion{0.1, 0.5}));
}

TEST_F(PreviewTasksTest, aDragPreparationEndedByShutDownShowsNothing) {
    model->setSavedEffects(noise.id, louder());
    model->setSavedEffects(tone.id, louder());
    fakes.player->renderDelay = std::chrono::milliseconds(100);
    EXPECT_FALSE(model->dragFileURLs({noise, tone}));
    ASSERT_TRUE(queue.runUntil([&] { return !fakes.player->renders().empty(); }));
    const auto statusRevision = model->statusRevision();
    model->shutDown();
    drain();
    EXPECT_EQ(model->statusRevision(), statusRevision) << "no cancellation text after shut-down";
    EXPECT_EQ(model->status(), LibrarySending::kPreparingVariations);
    EXPECT_EQ(fakes.player->renders().size(), 1u) << "stopped before its next sound";
}

} // namespace
} // namespace zav
