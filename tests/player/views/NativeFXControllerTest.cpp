/*
 * Drives the effects controller without widgets, against a fake model, a clock moved by hand, and
 * recorded prompts and errors. A change of a control updates the settings at once and schedules an
 * apply a quarter second after the last change, while preview, bypass, reset and a finished snap
 * reach the model without that wait. What reached it is read from the fake's `plays`, each entry
 * holding the effects, the region and whether playback resumes. Snapping and saving run as jobs on
 * a real WAV file, so those tests run the queue until the job is done.
 */
#include "player/views/NativeFXController.h"

#include "SoundFXTestSupport.h"
#include "design/NativePalette.h"
#include "platform/ManualMainQueue.h"
#include "platform/WavFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace zav {
namespace {

using Control = NativeFXController::Control;
using fx_test::FakeSoundFXModel;
using fx_test::sound;

// Sound "a" has stored peaks of two seconds and is what `make` uses by default; "b" has none. The
// controllers hold a pointer to `queue_` and callbacks that capture the fixture, so they must not
// outlive it. As locals of a test body they are gone before TearDown.
class NativeFXControllerTest : public ::testing::Test {
protected:
    // `model_` already exists here, because member initialisers run before the constructor's body.
    NativeFXControllerTest() { model_->storedPeaks["a"] = fx_test::peaksOf(2.0); }

    std::unique_ptr<NativeFXController> make(const std::string& id = "a") {
        NativeFXController::Environment environment;
        environment.queue = &queue_;
        environment.askForName = [this](const QString& title, const QString& preset) {
            // Recorded before answering, so a test can check what was asked even when the answer
            // leads to nothing.
            prompts_.emplace_back(title, preset);
            return answer_;
        };
        environment.showError = [this](const Failure& failure) { errors_.push_back(failure.message()); };
        return std::make_unique<NativeFXController>(model_, sound(id), environment);
    }
    // The test's controllers are gone by now: an apply they still had scheduled was cancelled, and its
    // wait ends on the queue.
    void TearDown() override { queue_.runPending(); }

    ManualMainQueue queue_;
    std::shared_ptr<FakeSoundFXModel> model_ = std::make_shared<FakeSoundFXModel>();
    // What the name prompt returns. It stays without a value until a test sets it, and can be
    // changed between two saves.
    std::optional<QString> answer_;
    std::vector<std::pair<QString, QString>> prompts_;
    std::vector<std::string> errors_;
};

// ---- Starting ----------------------------------------------------------------------------------------

TEST_F(NativeFXControllerTest, ASavedEditWinsOverTheLastSettingsAndNothingIsAppliedUntilTheUserActs) {
    NativeFXSettings saved;
    saved.pitch = 3;
    // The table holds the edits stored per sound. The saved edit has no echo and the last settings
    // do, so the equality below also shows that the two are not merged.
    model_->table["a"] = saved;
    NativeFXSettings last;
    last.echo = true;
    model_->setStateValue(NativeFXController::kLastSettingsKey, *lastFXSettingsStateValue(last));

    const auto controller = make();
    EXPECT_EQ(controller->settings(), saved);
    EXPECT_EQ(controller->valueText(Control::pitch), "+3 st");
    EXPECT_EQ(controller->valueText(Control::speed), "1.00×");
    EXPECT_EQ(controller->valueText(Control::highCut), "Off");
    // Four times the debounce, so an apply scheduled by the constructor would have shown up.
    queue_.advance(1);
    EXPECT_TRUE(model_->plays.empty());
}

TEST_F(NativeFXControllerTest, LastSettingsWithEffectsArePreviewedAfterTheDebounce) {
    NativeFXSettings last;
    last.room = "hall";
    last.lowCut = 250;
    model_->setStateValue(NativeFXController::kLastSettingsKey, *lastFXSettingsStateValue(last));

    const auto controller = make();
    EXPECT_EQ(controller->settings(), last);
    EXPECT_EQ(controller->valueText(Control::lowCut), "250 Hz");
    // 0.2 s falls short of the quarter second; the next 0.1 s brings it to 0.3 s and past it.
    queue_.advance(0.2);
    EXPECT_TRUE(model_->plays.empty());
    queue_.advance(0.1);
    ASSERT_EQ(model_->plays.size(), 1u);
    EXPECT_TRUE(model_->plays[0].resume);
    EXPECT_EQ(model_->plays[0].effects, last);
}

TEST_F(NativeFXControllerTest, NeutralOrUnreadableLastSettingsStartFromTheDefaultsQuietly) {
    // A valid stored value is a JSON string whose text is itself JSON. The rows therefore fail at
    // different depths: a wrong type inside the object, a missing closing brace, and a value that
    // is no string at all.
    const nlohmann::json stored[] = {
        *lastFXSettingsStateValue(NativeFXSettings()), // no effect: shown, not applied
        nlohmann::json(R"({"pitch":"high"})"),         // a text for a number
        nlohmann::json(R"({"pitch":40)"),              // malformed
        nlohmann::json(7),                             // not a text
    };
    // Every row gets a fresh controller, since the stored value is read when one is built. The
    // previous one ends with its loop pass.
    for (const auto& value : stored) {
        SCOPED_TRACE(value.dump());
        model_->setStateValue(NativeFXController::kLastSettingsKey, value);
        const auto controller = make();
        EXPECT_EQ(controller->settings(), NativeFXSettings());
        queue_.advance(1);
        EXPECT_TRUE(model_->plays.empty());
    }
}

TEST_F(NativeFXControllerTest, TheRegionStartsFromTheModelOnlyForItsCurrentSound) {
    model_->selectedRegion = SoundRegion{0.5, 1.25};
    // The selected region belongs to the model's current sound. It stays set while "b" is opened
    // further down, which must ignore it.
    model_->current = sound("a");
    const auto current = make("a");
    EXPECT_EQ(current->crop(), (SoundRegion{0.5, 1.25}));
    EXPECT_EQ(current->waveformRegion(), current->crop());
    EXPECT_DOUBLE_EQ(current->startValue(), 0.5);
    EXPECT_DOUBLE_EQ(current->endValue(), 1.25);
    EXPECT_EQ(current->valueText(Control::start), "0.500 s");
    EXPECT_EQ(current->accessibilityValue(Control::end), "1.250 seconds");
    // The length of the stored peaks, not the end of the region, sets the sliders' range.
    EXPECT_DOUBLE_EQ(current->regionMaximum(), 2.0);

    // Another sound, without stored peaks: no region, sliders over 0 … 0.01.
    const auto other = make("b");
    EXPECT_FALSE(other->crop());
    EXPECT_DOUBLE_EQ(other->regionMaximum(), 0.01);
    // Without a region the end slider rests at its maximum, here the fallback 0.01.
    EXPECT_DOUBLE_EQ(other->endValue(), 0.01);
}

// ---- Changes and the debounce ------------------------------------------------------------------------

TEST_F(NativeFXControllerTest, ABurstOfChangesAppliesOnceAQuarterSecondAfterTheLast) {
    const auto controller = make();
    for (int step = 0; step < 8; ++step) {
        // The positions run 0, 0.7, … 4.9. The pauses of 0.1 s are shorter than the debounce, so
        // each change puts the apply off again, although 0.8 s pass in the loop.
        controller->setPitch(step * 0.7);
        queue_.advance(0.1);
    }
    EXPECT_TRUE(model_->plays.empty());
    EXPECT_TRUE(controller->hasPendingApply());
    // The loop already waited 0.1 s after the last change; 0.16 s more makes 0.26 s, just past the
    // quarter second.
    queue_.advance(0.16);
    ASSERT_EQ(model_->plays.size(), 1u);
    EXPECT_FALSE(controller->hasPendingApply());
    const fx_test::Play& play = model_->plays[0];
    EXPECT_TRUE(play.resume);
    EXPECT_EQ(play.effects->pitch, 5); // 4.9 to the nearest semitone
    EXPECT_EQ(controller->valueText(Control::pitch), "+5 st");
    // The applied settings are also the last ones, as compact unsorted JSON.
    EXPECT_EQ(lastFXSettings(model_->stateValue(NativeFXController::kLastSettingsKey)),
              controller->settings());
    // The apply runs once and does not schedule itself again.
    queue_.advance(2);
    EXPECT_EQ(model_->plays.size(), 1u);
}

TEST_F(NativeFXControllerTest, PreviewAppliesAtOnceFromTheStartAndThePendingApplyNeverRuns) {
    const auto controller = make();
    controller->setGain(3.3);
    queue_.advance(0.1);
    // Called 0.1 s into the debounce, so a scheduled apply exists that the preview has to cancel.
    // Otherwise a second play would follow and resume the sound.
    controller->preview();
    ASSERT_EQ(model_->plays.size(), 1u);
    EXPECT_FALSE(model_->plays[0].resume);
    // The model gets the stepped value: 3.3 goes to the nearest half decibel, 3.5.
    EXPECT_EQ(model_->plays[0].effects->gainDb, 3.5);
    queue_.advance(1);
    EXPECT_EQ(model_->plays.size(), 1u);
}

TEST_F(NativeFXControllerTest, RoomAndChannelChoicesFollowTheirTables) {
    const auto controller = make();
    EXPECT_FALSE(controller->roomAmountEnabled());
    controller->setRoom(3);
    EXPECT_EQ(controller->settings().room, "hall");
    EXPECT_TRUE(controller->roomAmountEnabled());
    controller->setRoom(0);
    EXPECT_EQ(controller->settings().room, "none");
    EXPECT_FALSE(controller->roomAmountEnabled());
    // An index outside the table is ignored and leaves the choice as it was.
    controller->setRoom(9);
    EXPECT_EQ(controller->settings().room, "none");

    controller->setChannels(2);
    EXPECT_EQ(controller->settings().channels, "mono");
    controller->setChannels(3);
    // Neither 3 nor -1 is in the table. Since "mono" is not the first entry, staying on it shows
    // that a bad index is ignored and not turned into index 0.
    controller->setChannels(-1);
    EXPECT_EQ(controller->settings().channels, "mono");
    EXPECT_EQ(controller->selectedChannelIndex(), 2);
}

TEST_F(NativeFXControllerTest, AnUnknownRoomOrChannelShowsTheFirstEntry) {
    NativeFXSettings saved;
    saved.room = "stadium";
    saved.channels = "left";
    // Stored names are not limited to the tables, so a name without an entry must still give the
    // pickers a valid index, 0. The room amount goes by the stored name, not by that index, and
    // stays enabled.
    model_->table["a"] = saved;
    const auto controller = make();
    EXPECT_EQ(controller->selectedRoomIndex(), 0);
    EXPECT_EQ(controller->selectedChannelIndex(), 0);
    EXPECT_TRUE(controller->roomAmountEnabled()); // a room other than "none" is still a room
}

TEST_F(NativeFXControllerTest, BypassPlaysTheUnchangedSoundAndTheTeardownPutsTheSettingsBack) {
    const auto controller = make();
    controller->setEcho(true);
    // Bypass takes the place of the scheduled echo apply: it plays at once, resuming, with no
    // effects at all. The settings keep the echo, so they can be restored.
    controller->toggleBypass();
    EXPECT_TRUE(controller->bypassed());
    EXPECT_FALSE(controller->hasPendingApply());
    ASSERT_EQ(model_->plays.size(), 1u);
    EXPECT_TRUE(model_->plays[0].resume);
    EXPECT_FALSE(model_->plays[0].effects);
    EXPECT_TRUE(controller->settings().echo);

    // Leaving while bypassed must not lose the edit: the teardown ends the bypass and stores the
    // settings for the sound again.
    controller->teardown();
    EXPECT_FALSE(controller->bypassed());
    ASSERT_TRUE(model_->effects("a"));
    EXPECT_TRUE(model_->effects("a")->echo);

    // A second teardown changes nothing more.
    model_->removeEffects("a");
    controller->teardown();
    EXPECT_FALSE(model_->effects("a"));
    EXPECT_TRUE(controller->tornDown());
}

TEST_F(NativeFXControllerTest, ResetReturnsToTheDefaultsAndStoresThem) {
    model_->current = sound("a");
    model_->selectedRegion = SoundRegion{0.2, 0.4};
    const auto controller = make();
    controller->setPitch(-7);
    controller->toggleBypass();
    // A change after the bypass, so the reset has to deal with a bypass and an edit made since
    // then. The final count of two plays shows that no late apply follows.
    controller->setSpeed(0.5);
    controller->resetAll();
    EXPECT_FALSE(controller->hasPendingApply());
    EXPECT_FALSE(controller->bypassed());
    EXPECT_FALSE(controller->crop());
    EXPECT_EQ(controller->settings(), NativeFXSettings());
    EXPECT_EQ(controller->valueText(Control::pitch), "+0 st");
    EXPECT_DOUBLE_EQ(controller->endValue(), 2.0);
    // The defaults are stored as an entry of their own. A missing entry would not compare equal,
    // so a reset differs from removing the edit.
    EXPECT_EQ(model_->effects("a"), NativeFXSettings());
    EXPECT_FALSE(model_->selectedRegion);
    EXPECT_EQ(lastFXSettings(model_->stateValue(NativeFXController::kLastSettingsKey)), NativeFXSettings());
    queue_.advance(1);
    EXPECT_EQ(model_->plays.size(), 2u); // bypass and reset, nothing after
}

// ---- The region --------------------------------------------------------------------------------------

TEST_F(NativeFXControllerTest, RegionSlidersKeepAGapAndNeverHandOverAnEmptyRegion) {
    const auto controller = make();
    // The first argument picks the slider: true is the start, false the end. Moving the end alone
    // creates a region from 0.
    controller->regionSliderChanged(false, 1.0);
    EXPECT_EQ(controller->crop(), (SoundRegion{0, 1.0}));
    controller->regionSliderChanged(true, 1.5); // past the end: held a millisecond before it
    EXPECT_NEAR(controller->startValue(), 0.999, 1e-12);
    EXPECT_NEAR(controller->crop()->lower, 0.999, 1e-12);
    EXPECT_EQ(controller->valueText(Control::start), "0.999 s");
    queue_.advance(0.3);
    // Both slider moves fall within one debounce, so the model sees a single play, with the
    // corrected start.
    ASSERT_EQ(model_->plays.size(), 1u);
    EXPECT_NEAR(model_->plays[0].region->lower, 0.999, 1e-12);

    // Both at zero: the end is pushed a millisecond after the start.
    controller->regionSliderChanged(true, 0);
    // The start is already 0, so an end of 0 would leave an empty region. The slider that moves
    // gives way: the end becomes 0 + 0.001.
    controller->regionSliderChanged(false, 0);
    EXPECT_NEAR(controller->endValue(), 0.001, 1e-12);
    EXPECT_EQ(controller->crop(), (SoundRegion{0, controller->endValue()}));
}

TEST_F(NativeFXControllerTest, ATinySoundsRegionCanCollapseWithoutReachingTheModel) {
    // A sound without stored peaks: the sliders run to 0.01, the gap is 0.001.
    const auto controller = make("b");
    controller->regionSliderChanged(false, 0.004);
    // The end is at 0.004, so the start stops at 0.004 - 0.001 = 0.003. Moving the end to 0 then
    // puts it at 0.003 + 0.001 = 0.004, back where it was.
    controller->regionSliderChanged(true, 0.01); // clamped to end − gap
    EXPECT_NEAR(controller->startValue(), 0.003, 1e-12);
    controller->regionSliderChanged(false, 0); // pushed back to start + gap
    EXPECT_NEAR(controller->endValue(), 0.004, 1e-12);
    // Whatever the order of the moves, the upper bound has to stay strictly above the lower one.
    EXPECT_GT(controller->crop()->upper, controller->crop()->lower);
}

TEST_F(NativeFXControllerTest, TheWaveformSetsTheRegionButClearingItThereKeepsIt) {
    const auto controller = make();
    controller->waveformRegionChanged(SoundRegion{0.25, 0.75});
    EXPECT_EQ(controller->crop(), (SoundRegion{0.25, 0.75}));
    EXPECT_DOUBLE_EQ(controller->startValue(), 0.25);
    EXPECT_EQ(controller->valueText(Control::end), "0.750 s");
    // An empty region from the waveform is ignored; removing the region takes `clearRegion`.
    controller->waveformRegionChanged(std::nullopt);
    EXPECT_EQ(controller->crop(), (SoundRegion{0.25, 0.75}));

    controller->clearRegion();
    EXPECT_FALSE(controller->crop());
    EXPECT_FALSE(controller->waveformRegion());
    EXPECT_DOUBLE_EQ(controller->startValue(), 0);
    EXPECT_DOUBLE_EQ(controller->endValue(), 2.0);
    // No time has passed on the clock, so the clearing is applied without the debounce. A play
    // without a region covers the whole sound.
    ASSERT_FALSE(model_->plays.empty());
    EXPECT_FALSE(model_->plays.back().region);
    EXPECT_TRUE(model_->plays.back().resume);
}

// ---- Snap to zero ------------------------------------------------------------------------------------

class SnapTest : public NativeFXControllerTest {
protected:
    SnapTest() {
        // The search looks for the sound's file under this folder; the file written below is the
        // one for sound "a".
        model_->root = scratch_.path();
        // A 100 Hz sine shifted by half a frame at 8 kHz: sign changes between frames 39/40 and 79/80.
        std::vector<float> samples(4000);
        for (std::size_t n = 0; n < samples.size(); ++n) {
            // Eighty frames make one period, 100 Hz at 8 kHz. The half frame keeps samples off
            // zero: frame 39 is at 39.5/40 of the first half wave and still positive, frame 40 at
            // 40.5/40 is negative.
            samples[n] = static_cast<float>(0.5 * std::sin(M_PI * (static_cast<double>(n) + 0.5) / 40));
        }
        WavFileWriter writer(scratch_.path() / "a.wav", 8000, 1, WavSampleFormat::float32);
        const float* channels[] = {samples.data()};
        writer.write(channels, samples.size());
        // Closed here so that the file is complete before a controller opens it.
        writer.close();
    }
    void finish(NativeFXController& controller) {
        // The snap finishes through the queue, so the queue has to run for the job to get done.
        // Its clock stays put, which leaves a debounced apply waiting.
        ASSERT_TRUE(queue_.runUntil([&] { return controller.snapTask().isDone(); }));
    }
    fx_test::ScratchFolder scratch_;
};

TEST_F(SnapTest, WithoutARegionItAsksForOne) {
    const auto controller = make();
    controller->snapToZero();
    EXPECT_EQ(controller->message(), "Select a region first.");
    // No job was started, so there is nothing to wait for and `finish` has no place here.
    EXPECT_FALSE(controller->snapTask().isValid());
}

TEST_F(SnapTest, TheRegionExpandsToCrossingsAndIsApplied) {
    const auto controller = make();
    // From frame 45 to frame 53, as 0.001 s is 8 frames. No sign change lies between them, so both
    // bounds have to move outward, to 40 and 79.
    controller->waveformRegionChanged(SoundRegion{45.0 / 8000, 45.0 / 8000 + 0.001});
    controller->snapToZero();
    finish(*controller);
    EXPECT_EQ(controller->crop(), (SoundRegion{40.0 / 8000, 79.0 / 8000}));
    EXPECT_EQ(controller->waveformRegion(), controller->crop());
    // Frame 79 is at 0.009875 s, which the message rounds to 0.010.
    EXPECT_EQ(controller->message(), "Region expanded to 0.005–0.010 s");
    EXPECT_EQ(model_->accessCount, 1);
    ASSERT_FALSE(model_->plays.empty());
    // The snapped region is what gets played, not the one the waveform had set.
    EXPECT_EQ(model_->plays.back().region, controller->crop());

    // Snapping again finds nothing closer, and still applies.
    const std::size_t plays = model_->plays.size();
    // The bounds already lie on crossings, so the region stays the same and the message changes.
    // The one extra play comes without advancing the clock.
    controller->snapToZero();
    finish(*controller);
    EXPECT_EQ(controller->message(), "No closer zero crossing within 50 ms.");
    EXPECT_EQ(model_->plays.size(), plays + 1);
}

TEST_F(SnapTest, NoFolderOrRefusedAccessEndsSilentlyAndABadFileIsShown) {
    const auto controller = make();
    controller->waveformRegionChanged(SoundRegion{0.1, 0.2});
    // Refused access and, below, a missing root both end the job before any file is read. Neither
    // reports an error nor moves the region.
    model_->refuseAccess = true;
    controller->snapToZero();
    finish(*controller);
    model_->refuseAccess = false;
    model_->root.reset();
    controller->snapToZero();
    finish(*controller);
    EXPECT_TRUE(errors_.empty());
    EXPECT_EQ(controller->crop(), (SoundRegion{0.1, 0.2}));

    model_->root = scratch_.path();
    // Overwrites the sine with bytes that are no sound. The temporary stream closes at the end of
    // the statement, so the text is on disk before the search starts.
    std::ofstream(scratch_.path() / "a.wav", std::ios::trunc) << "not a sound at all";
    controller->snapToZero();
    finish(*controller);
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(controller->crop(), (SoundRegion{0.1, 0.2}));
}

TEST_F(SnapTest, AControllerGoneDuringTheSearchIsLeftAlone) {
    auto controller = make();
    controller->waveformRegionChanged(SoundRegion{0.1, 0.2});
    controller->snapToZero();
    // A copy of the handle, because the controller that holds the original is destroyed on the
    // next line while the search may still run.
    const Job<void> task = controller->snapTask();
    controller.reset();
    ASSERT_TRUE(queue_.runUntil([&] { return task.isDone(); }));
    // The job still ends, but its result must not reach the controller or its callbacks.
    EXPECT_TRUE(errors_.empty());
}

// ---- Save variation ----------------------------------------------------------------------------------

TEST_F(SnapTest, SaveVariationRendersStoresAndRescans) {
    // The path the fake hands back as its render; the bytes saved later are compared with this
    // file.
    model_->rendered = scratch_.path() / "a.wav";
    const auto controller = make();
    controller->setFade(true);
    controller->waveformRegionChanged(SoundRegion{0.1, 0.3});

    // The name is trimmed first, so blanks alone count as no name: no activity starts and nothing
    // is rendered.
    answer_ = QStringLiteral("   "); // cleared in the prompt: nothing happens
    controller->saveVariation();
    ASSERT_EQ(prompts_.size(), 1u);
    EXPECT_EQ(prompts_[0], (std::pair(QStringLiteral("Save variation"), QStringLiteral("Door slam edited"))));
    EXPECT_TRUE(model_->activities.empty());
    EXPECT_TRUE(model_->effects("a")->fade); // the settings are stored for the sound before asking

    // The spaces around the name are dropped, both in the activity's message and in the stored
    // variation.
    answer_ = QStringLiteral(" Slam short ");
    controller->saveVariation();
    ASSERT_TRUE(queue_.runUntil([&] { return controller->saveTask().isDone(); }));
    ASSERT_EQ(model_->activities.size(), 1u);
    const fx_test::Activity& activity = model_->activities[0];
    EXPECT_TRUE(activity.id.starts_with("task:"));
    EXPECT_EQ(activity.title, "Saving variation…");
    EXPECT_EQ(activity.message, "Saved variation “Slam short”");
    EXPECT_TRUE(activity.succeeded);
    ASSERT_EQ(model_->renders.size(), 1u);
    EXPECT_EQ(model_->renders[0].region, (SoundRegion{0.1, 0.3}));
    ASSERT_EQ(model_->savedVariations.size(), 1u);
    EXPECT_EQ(model_->savedVariations[0].first, "Slam short");
    // Opened as binary and read to the end, to show that the variation holds the rendered file
    // byte for byte.
    std::ifstream file(model_->rendered, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(model_->savedVariations[0].second, bytes);
    // One rescan, requested with false, follows the successful save.
    EXPECT_EQ(model_->scans, std::vector<bool>{false});
}

TEST_F(SnapTest, AFailedSaveFinishesTheActivityAsFailedAndShowsTheError) {
    const auto controller = make();
    answer_ = QStringLiteral("Take two");
    // The render itself fails. The same text has to end the activity and reach the error callback,
    // and neither the store nor the rescan may follow.
    model_->renderFailure = "Choose a source folder first";
    controller->saveVariation();
    ASSERT_TRUE(queue_.runUntil([&] { return controller->saveTask().isDone(); }));
    ASSERT_EQ(model_->activities.size(), 1u);
    EXPECT_FALSE(model_->activities[0].succeeded);
    EXPECT_EQ(model_->activities[0].message, "Choose a source folder first");
    EXPECT_EQ(errors_, std::vector<std::string>{"Choose a source folder first"});
    EXPECT_TRUE(model_->savedVariations.empty());
    EXPECT_TRUE(model_->scans.empty());

    // The rendered file gone before it is read: the same path, nothing saved.
    model_->renderFailure.reset();
    // This time the render succeeds but names a file that is not there, so the failure comes one
    // step later, on reading it.
    model_->rendered = scratch_.path() / "gone.wav";
    controller->saveVariation();
    ASSERT_TRUE(queue_.runUntil([&] { return controller->saveTask().isDone(); }));
    // Each attempt has its own activity: index 0 is the failed render, index 1 this one.
    EXPECT_FALSE(model_->activities[1].succeeded);
    EXPECT_EQ(errors_.size(), 2u);
    EXPECT_TRUE(model_->savedVariations.empty());
}

// ---- Preview status ----------------------------------------------------------------------------------

TEST_F(NativeFXControllerTest, ThePreviewStatusFollowsThePreparationOfThisSoundOnly) {
    using Kind = NativeLoadingView::State::Kind;
    const auto controller = make();
    // The fake tells its observers directly, so the status is checked without running the queue.
    model_->setPreparation(NativePreviewPreparation::preparing("a"));
    EXPECT_EQ(controller->previewFeedback(), NativeLoadingView::State::loading("Preparing FX preview"));
    EXPECT_EQ(controller->message(), "Preparing preview…");

    model_->setPreparation(NativePreviewPreparation::failed("a", "The file is gone."));
    EXPECT_EQ(controller->previewFeedback().kind, Kind::error);
    EXPECT_EQ(controller->previewFeedback().text, "FX preview could not start. The file is gone.");
    // The reason is the same as in the view, but the opening words differ: the view says "FX
    // preview", the message just "Preview".
    EXPECT_EQ(controller->message(), "Preview could not start. The file is gone.");
    EXPECT_TRUE(controller->messageShowsProblem());
    // The colour is resolved per appearance, so one message gives a different red when the first
    // flag changes.
    EXPECT_EQ(controller->messageColour().resolve(Appearance{false, false}), QColor("#D70015"));
    EXPECT_EQ(controller->messageColour().resolve(Appearance{true, false}), QColor("#FF6961"));

    // Another sound's states leave the view and the text alone.
    model_->setPreparation(NativePreviewPreparation::failed("b", "Other."));
    EXPECT_EQ(controller->message(), "Preview could not start. The file is gone.");
    EXPECT_EQ(controller->previewFeedback().kind, Kind::error);

    // Success for this sound clears the earlier failure from the message and the problem flag; the
    // view keeps a text of its own.
    model_->setPreparation(NativePreviewPreparation::ready("a"));
    EXPECT_EQ(controller->previewFeedback(), NativeLoadingView::State::ready("FX preview ready"));
    EXPECT_TRUE(controller->message().isEmpty());
    EXPECT_FALSE(controller->messageShowsProblem());
    model_->setPreparation(NativePreviewPreparation::idle());
    EXPECT_EQ(controller->previewFeedback().kind, Kind::idle);
}

TEST_F(NativeFXControllerTest, APendingApplyOfAControllerThatIsGoneDoesNothing) {
    auto controller = make();
    controller->setPitch(4);
    // Destroyed while its apply is still scheduled; moving the clock past the debounce would run
    // it if it had not been cancelled.
    controller.reset();
    queue_.advance(1);
    EXPECT_TRUE(model_->plays.empty());
    model_->setPreparation(NativePreviewPreparation::preparing("a")); // its observer is gone too
}

} // namespace
} // namespace zav
