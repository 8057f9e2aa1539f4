/*
 * Drives the voice page's preset samples from the model's answer to playback, with fakes for the
 * host, library, speech backend and renderer. Work moves only when a test runs the manual main
 * queue or opens a held render's gate, so a test can look at the state between any two steps. A
 * sample's key names both its cache file and its entries in the samples and error tables, and many
 * checks therefore compare keys. The page and its samples are made together and reach each other
 * through hooks on the fake host. The last test leaves the fixture aside and uses a real engine
 * without a backend.
 */
#include "FakeSpeechBackend.h"
#include "FakeVoiceLibrary.h"
#include "FakeVoicePageHost.h"
#include "TemporaryFolder.h"
#include "VoiceTestSupport.h"
#include "platform/AtomicFile.h"
#include "platform/SerialQueue.h"
#include "voice/MonoWAV.h"
#include "voice/SpeechEngine.h"
#include "voice/VoicePageSamples.h"
#include "voice/VoiceSamples.h"

#include <gtest/gtest.h>

#include <fstream>

namespace zav {
namespace {

using testing::driveVoiceJob;
using testing::FakeSpeechBackend;
using testing::FakeVoiceLibrary;
using testing::FakeVoicePageHost;
using testing::HeldRenderer;

// The voice page's samples over a page with two catalogue presets, samples rendered by a renderer whose
// takes wait for the test, and a voice model that answers with the fake engine's voices.
struct VoiceSamplesFixture : ::testing::Test {
    // Declared first, and so destroyed last, because the library, the page and the samples are all
    // built on this queue.
    ManualMainQueue main;
    FakeVoicePageHost host;
    FakeVoiceLibrary library{main};
    std::shared_ptr<FakeSpeechBackend> backend = std::make_shared<FakeSpeechBackend>();
    HeldRenderer held;
    testing::TemporaryFolder cache{"voice-samples"};
    // Nested two levels below the temporary folder and not created here, so a test can put a plain
    // file where the cache folder should go.
    std::filesystem::path folder = cache.path() / "VoiceSamples" / "v2";
    std::unique_ptr<VoicePageModel> page;
    std::unique_ptr<VoicePageSamples> samples;
    // The lambda is a coroutine: its captured this lives in the closure object, not in the
    // coroutine frame, so the closure has to outlive any task made from it.
    VoicePageSamples::SpeechPreparer prepare = [this]() -> Task<SpeechResult<std::vector<SpeechVoice>>> {
        co_return backend->offered;
    };

    void SetUp() override {
        // These become presets 1 and 2 on the page, and index 0 means no preset. Pilot leaves
        // speed, pitch and place to the defaults, and Robot has no line of its own to speak.
        host.catalog = nlohmann::json::array({{{"name", "Pilot"}, {"text", "Cabin crew, seats."}, {"voice", 3}},
                                              {{"name", "Robot"}, {"voice", 7}, {"speed", 1.5}, {"place", "phone"}}});
        // The hooks look samples up when they fire, so they can be set before it exists. Nothing
        // may fire them until makePage has filled the pointer, nor after TearDown has reset it.
        host.onPrepareSample = [this](bool play) { samples->preparePresetSample(play); };
        host.onAbandonSample = [this] { samples->abandonPresetSample(); };
    }
    // A sample the test left rendering ends with the page, while the queue still runs.
    void TearDown() override {
        // The samples go before the page they refer to. Only then are the held renders released,
        // so their continuations run on a live queue after both owners are gone.
        samples.reset();
        page.reset();
        held.releaseAll();
        main.runPending();
    }

    // Both objects must exist before build, since the host hooks dereference samples. When this
    // returns, the model has answered and the first preset's render normally waits at gate 0;
    // tests that call finishRender(0) right away count on that.
    void makePage() {
        page = std::make_unique<VoicePageModel>(host, main, library, held.renderer());
        samples = std::make_unique<VoicePageSamples>(*page, host, library, main, prepare, held.renderer(), folder);
        page->build();
        samples->prepareVoiceModel();
        main.runPending();
    }
    // Makes the page with its voices but no answer from the model yet; the first preset's sample key.
    std::string makePageBeforeTheModel() {
        page = std::make_unique<VoicePageModel>(host, main, library, held.renderer());
        samples = std::make_unique<VoicePageSamples>(*page, host, library, main, prepare, held.renderer(), folder);
        // The voices are set by hand because the model has not answered. The recipe, and so the
        // key, must come out as it will after the answer, or a file stored under this key would
        // not be found.
        page->setVoices(backend->offered);
        page->build();
        // No sample has run yet to make the folder, and the callers write a file into it straight
        // away.
        std::filesystem::create_directories(folder);
        return selectedKey();
    }
    // Worked out from the page's settings at the moment of the call, so a test keeps a copy before
    // it changes one. Both optionals are dereferenced unchecked: a preset has to be chosen and its
    // recipe has to have a key.
    std::string selectedKey() const { return *voiceSampleKey(*samples->presetSampleRecipe()); }
    // Lets the oldest waiting render finish.
    void finishRender(std::size_t index) {
        // The index counts renders in the order they started, finished ones included. Opening the
        // gate is not enough: the queue must run before the result reaches the samples.
        held.gates.at(index).complete(true);
        main.runPending();
    }
    // Finds the nth activity with this title, counting from 0. The counter drops only on a title
    // match: with nth 1 the first match compares 1 with 0 and lowers it, and the second is
    // returned. The pointer refers into host.activities, so use it before more activities are
    // added.
    const FakeVoicePageHost::Activity* activityTitled(const std::string& title, std::size_t nth = 0) const {
        for (const auto& activity : host.activities) {
            if (activity.title == title && nth-- == 0) {
                return &activity;
            }
        }
        return nullptr;
    }
};

TEST_F(VoiceSamplesFixture, theReadyModelPreparesTheFirstPresetsSampleOnceAndQuietly) {
    makePage();
    EXPECT_TRUE(page->ready());
    EXPECT_FALSE(samples->preparingModel());
    // The whole list is searched because other messages may come after this one. The flag is false
    // for news and true for a failure.
    EXPECT_NE(std::find(host.messages.begin(), host.messages.end(),
                        std::pair<std::string, bool>{"Ready · 3 voices · offline", false}),
              host.messages.end());
    const auto* model = activityTitled("Preparing the voice model…");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->message, "Voice model ready");
    EXPECT_TRUE(model->succeeded);
    EXPECT_FALSE(model->announced);
    ASSERT_FALSE(host.overlays.empty());
    EXPECT_EQ(host.overlays.back().state, VoiceHistoryState::ready);
    EXPECT_EQ(host.overlays.back().text, "Local speech model ready");
    EXPECT_DOUBLE_EQ(host.overlays.back().delay, 0.18);

    // The first catalogue preset's sample is on its way: its button waits, and the same key never starts twice.
    ASSERT_EQ(held.files.size(), 1U);
    EXPECT_EQ(held.files[0], folder / (selectedKey() + ".wav"));
    EXPECT_EQ(samples->preparingSampleKey(), selectedKey());
    EXPECT_FALSE(samples->button().enabled);
    // Choosing the same preset again and asking for a preview both lead to the key that is already
    // rendering, so no second file may appear.
    page->choosePreset(1);
    samples->previewPresetSample();
    main.runPending();
    EXPECT_EQ(held.files.size(), 1U);

    finishRender(0);
    EXPECT_TRUE(std::filesystem::exists(held.files[0]));
    EXPECT_EQ(samples->samples().at(selectedKey()), held.files[0]);
    EXPECT_FALSE(samples->preparingSampleKey());
    const auto* sample = activityTitled("Preparing voice preset…");
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->message, "Voice preset ready");
    // This also covers the preview asked for above: a request made while the same key is rendering
    // does not turn the quiet preparation into playback.
    EXPECT_TRUE(library.played.empty()) << "prepared without playing";
    const VoicePageSamples::Button button = samples->button();
    EXPECT_TRUE(button.enabled);
    // Pilot sets only a voice, so speed, pitch and place show their defaults.
    EXPECT_EQ(button.toolTip, "Preview current voice and space: Nova · 1.00× · +0 st · No room");
}

TEST_F(VoiceSamplesFixture, aChangedSettingMakesANewSampleAndTheOldFileIsReusedWhenItReturns) {
    makePage();
    finishRender(0);
    const std::string first = selectedKey();
    // Speed is part of the key, so the selected sample is now one that was never rendered.
    page->setSpeed(1.5);
    const std::string faster = selectedKey();
    EXPECT_NE(faster, first);
    samples->previewPresetSample();
    main.runPending();
    ASSERT_EQ(held.files.size(), 2U);
    finishRender(1);
    ASSERT_EQ(library.played.size(), 1U);
    EXPECT_EQ(library.played[0], std::make_pair(folder / (faster + ".wav"), std::string("Pilot")));
    // The new sample gets a file of its own beside the first, which is what lets the old setting
    // be reused below.
    EXPECT_TRUE(std::filesystem::exists(folder / (first + ".wav")));

    page->setSpeed(1.0);
    // Back at speed 1.0 the key equals the first one again. The queue is not run before the
    // checks, so a cached sample has to play within this call.
    samples->previewPresetSample();
    EXPECT_EQ(held.files.size(), 2U) << "played from the cache";
    ASSERT_EQ(library.played.size(), 2U);
    EXPECT_EQ(library.played[1].first, folder / (first + ".wav"));
}

TEST_F(VoiceSamplesFixture, choosingAnotherPresetCancelsPlayWhenReady) {
    makePage();
    finishRender(0);
    page->setPitch(3);
    samples->previewPresetSample(); // not cached: prepared, to play when ready
    main.runPending();
    ASSERT_EQ(held.files.size(), 2U);
    // Copied now, because the activity in progress changes when the next preset's sample starts.
    const std::string waitingActivity = *samples->sampleActivity();
    page->choosePreset(2);
    main.runPending();
    ASSERT_EQ(held.files.size(), 3U) << "the new preset's sample starts";
    EXPECT_EQ(samples->preparingSampleKey(), selectedKey());
    // The abandoned render ends first, while the new one is still waiting, so its late result
    // arrives at the worst moment. It must neither play nor clear the newer sample.
    finishRender(1);
    finishRender(2);
    EXPECT_TRUE(library.played.empty());
    const auto cancelled = std::find_if(host.activities.begin(), host.activities.end(),
                                        [&](const auto& activity) { return activity.id == waitingActivity; });
    ASSERT_NE(cancelled, host.activities.end());
    EXPECT_TRUE(cancelled->cancelled);
    // A cancelled activity is closed without a result text, unlike one that succeeded or failed.
    EXPECT_FALSE(cancelled->message);
    EXPECT_FALSE(samples->preparingSampleKey());
}

TEST_F(VoiceSamplesFixture, aFileFromAnEarlierRunIsTakenAtOnceWithoutRendering) {
    const std::string key = makePageBeforeTheModel();
    // A complete WAV of 1600 samples, 0.1 s at 16 kHz. It has to be in place before the model
    // answers, since the answer is what starts the first sample.
    writeFileAtomically(folder / (key + ".wav"), writeMonoWAV16(std::vector<float>(1600, 0.1F), 16000));
    samples->prepareVoiceModel();
    main.runPending();
    EXPECT_TRUE(held.files.empty());
    EXPECT_EQ(samples->samples().count(key), 1U);
    const auto* sample = activityTitled("Preparing voice preset…");
    ASSERT_NE(sample, nullptr);
    // The activity is shown and finished even though nothing was rendered.
    EXPECT_EQ(sample->message, "Voice preset ready");

    samples->previewPresetSample();
    EXPECT_TRUE(held.files.empty());
    ASSERT_EQ(library.played.size(), 1U);
    EXPECT_EQ(library.played[0].first, folder / (key + ".wav"));
}

TEST_F(VoiceSamplesFixture, aCutFileFromAnEarlierRunIsRenderedAgain) {
    const std::string key = makePageBeforeTheModel();
    const std::string whole = writeMonoWAV16(std::vector<float>(1600, 0.1F), 16000);
    // Twenty bytes do not even hold the 44-byte header, so the file exists under the right name
    // but cannot be read as audio. Finding the name alone must not count as a hit.
    writeFileAtomically(folder / (key + ".wav"), whole.substr(0, 20));
    samples->prepareVoiceModel();
    main.runPending();
    ASSERT_EQ(held.files.size(), 1U);
    finishRender(0);
    // The size proves the replacement: the uncut file would have had 44 + 1600 × 2 = 3244 bytes,
    // while the held renderer's take has 16044.
    EXPECT_EQ(std::filesystem::file_size(folder / (key + ".wav")), 16000 + 44U);
}

TEST_F(VoiceSamplesFixture, aCacheFolderThatIsAFileFailsTheSampleAndItsTextBecomesTheToolTip) {
    std::filesystem::create_directories(folder.parent_path());
    // With a file at the folder's path the cache folder cannot be created, and the sample fails
    // before the renderer is asked for anything.
    std::ofstream(folder) << "not a folder";
    makePage();
    EXPECT_TRUE(held.files.empty());
    const auto* sample = activityTitled("Preparing voice preset…");
    ASSERT_NE(sample, nullptr);
    ASSERT_TRUE(sample->message);
    EXPECT_FALSE(sample->succeeded);
    EXPECT_TRUE(sample->announced);
    // The error is stored under the sample's key, so it belongs to these exact settings. The
    // activity and the tooltip must show the same text.
    const std::string failure = samples->sampleErrors().at(selectedKey());
    EXPECT_EQ(*sample->message, failure);
    EXPECT_EQ(samples->button().toolTip, failure);
    EXPECT_TRUE(samples->button().enabled) << "a failed key may be tried again";
}

TEST_F(VoiceSamplesFixture, aTakeDropsTheSampleInProgress) {
    makePage();
    ASSERT_TRUE(samples->preparingSampleKey());
    // Copied first, because starting the take clears the sample's activity.
    const std::string activity = *samples->sampleActivity();
    page->setScript("Now boarding");
    page->startGeneration(false);
    EXPECT_FALSE(samples->preparingSampleKey());
    EXPECT_FALSE(samples->sampleActivity());
    EXPECT_FALSE(samples->button().enabled) << "busy";
    const auto dropped = std::find_if(host.activities.begin(), host.activities.end(),
                                      [&](const auto& entry) { return entry.id == activity; });
    EXPECT_TRUE(dropped->cancelled);
    // Ends the take, so that the page is not torn down while busy.
    page->cancelGeneration();
}

TEST_F(VoiceSamplesFixture, withoutAPresetTheButtonIsOffAndTheMenuExplainsItself) {
    makePage();
    // The first preset's render is still waiting at its gate here; TearDown releases it.
    page->choosePreset(0);
    const VoicePageSamples::Button button = samples->button();
    EXPECT_FALSE(button.hasRecipe);
    EXPECT_FALSE(button.enabled);
    EXPECT_EQ(button.toolTip, "Choose a voice preset, or use the controls below to make your own.");
}

TEST(VoicePageSamplesShipped, theShippedEngineLeavesTheModelUnavailableWithOneFailedActivity) {
    ManualMainQueue main;
    FakeVoicePageHost host;
    FakeVoiceLibrary library{main};
    host.catalog = nlohmann::json::array({{{"name", "Pilot"}}});
    // A null backend stands for a build without a voice engine. Being declared before the samples,
    // the engine outlives the preparer that refers to it.
    SpeechEngine engine{nullptr, std::make_shared<SpeechWorkQueue>(std::make_shared<SerialQueue>("speech-shipped"))};
    HeldRenderer held;
    testing::TemporaryFolder cache{"voice-samples-shipped"};
    VoicePageModel page(host, main, library, held.renderer());
    VoicePageSamples samples(page, host, library, main, [&engine] { return engine.prepare(); }, held.renderer(),
                             cache.path());
    // Set after samples is constructed because the hook captures it by reference.
    host.onPrepareSample = [&](bool play) { samples.preparePresetSample(play); };
    page.build();
    samples.prepareVoiceModel();
    EXPECT_TRUE(samples.preparingModel());
    // The engine works through its own serial queue, so a single pass over the main queue might
    // come too early; the model task is driven to its end instead.
    driveVoiceJob(main, samples.modelTask());
    main.runPending();

    EXPECT_FALSE(samples.preparingModel());
    EXPECT_FALSE(page.ready());
    EXPECT_EQ(host.messages.back(), std::make_pair(std::string(kNoVoiceEngineMessage), true));
    // Exactly one: the failed preparation. The count is checked again at the end, to show that
    // choosing a preset and previewing added no sample activity.
    ASSERT_EQ(host.activities.size(), 1U);
    EXPECT_EQ(host.activities[0].message, std::string(kNoVoiceEngineMessage));
    EXPECT_FALSE(host.activities[0].succeeded);
    EXPECT_EQ(host.overlays.back().state, VoiceHistoryState::error);
    EXPECT_EQ(host.overlays.back().text, kNoVoiceEngineMessage);
    EXPECT_FALSE(page.buttons().generateEnabled);
    EXPECT_FALSE(page.buttons().previewEnabled);

    // Previews and presets never start a sample.
    page.choosePreset(1);
    samples.previewPresetSample();
    main.runPending();
    EXPECT_TRUE(held.files.empty());
    EXPECT_FALSE(samples.button().enabled);
    EXPECT_EQ(host.activities.size(), 1U);
}

} // namespace
} // namespace zav
