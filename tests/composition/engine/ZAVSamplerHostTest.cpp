/*
 * Exercises a sampler that takes notes on one thread and renders them in an audio callback on
 * another. The host tests mostly play both threads in turn: they queue notes, then call
 * renderBlock, which runs one callback and returns the output, silence flag and status. A
 * generation number ties the sides together: stopping notes or changing the sample set moves it
 * on, and the callback acknowledges it, after which old samples can be freed. A queued note is
 * taken up only when a callback runs, so the order of queueing and rendering matters.
 */
#include "RealtimeGuard.h"

#include "composition/engine/ZAVSamplerHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

namespace zav {
namespace {

using test_realtime::RealtimeGuard;

// Frame i holds i * scale on the first channel and its negative on any other, so a read from the
// wrong place or channel shows in the value. With the default scale, frame 500 is 0.5 and -0.5.
std::shared_ptr<const DecodedSampleBuffer> rampBuffer(std::size_t frames, std::size_t channels = 2,
                                                      double rate = 48'000, float scale = 1.0f / 1'000) {
    auto buffer = std::make_shared<DecodedSampleBuffer>();
    buffer->sampleRate = rate;
    for (std::size_t c = 0; c < channels; ++c) {
        std::vector<float> channel(frames);
        for (std::size_t i = 0; i < frames; ++i) {
            channel[i] = static_cast<float>(i) * scale * (c == 0 ? 1.0f : -1.0f);
        }
        buffer->channels.push_back(std::move(channel));
    }
    return buffer;
}

// Interpolating between equal values gives the same value again, so in a single voice a different
// level comes from gain, envelope or crossfade.
std::shared_ptr<const DecodedSampleBuffer> constantBuffer(std::size_t frames, float value) {
    auto buffer = std::make_shared<DecodedSampleBuffer>();
    buffer->channels.assign(2, std::vector<float>(frames, value));
    return buffer;
}

// Plays the audio thread: one callback of `frames` frames.
struct Block {
    std::vector<float> left;
    std::vector<float> right;
    bool silence = false;
    int status = 0;
};

// Both channels start at 99, a level these samples do not reach, so a frame the callback leaves
// unwritten cannot pass for output or silence. The flag starts false, so a true one was set by the
// host.
Block renderBlock(ZAVSamplerHost& host, std::uint32_t frames) {
    Block block;
    // Room for one frame even when none is asked for, so the channels always have memory.
    block.left.assign(std::max<std::uint32_t>(frames, 1), 99.0f);
    block.right.assign(std::max<std::uint32_t>(frames, 1), 99.0f);
    float* pointers[] = {block.left.data(), block.right.data()};
    block.status = host.render(&block.silence, frames, std::span<float* const>(pointers, 2));
    block.left.resize(frames);
    block.right.resize(frames);
    return block;
}

TEST(SamplerVoiceArithmetic, startFollowsPitchVelocityAndLimits) {
    struct Case {
        const char* what;
        std::int32_t note, root, velocity, layer;
        double rate, hold, release;
        double wantRate;
        float wantGain;
        std::uint32_t wantHold, wantRelease;
    };
    const Case cases[] = {
        {"an octave up reads two frames", 72, 60, 80, 80, 48'000, 1, 0.25, 2.0, 1.0f, 48'000, 12'000},
        {"44.1 kHz at its root", 60, 60, 80, 80, 44'100, 1, 0.25, 0.91875, 1.0f, 48'000, 12'000},
        {"loud note on a soft layer is capped", 60, 60, 127, 80, 48'000, 30, 0.12, 1.0, 1.35f, 1'440'000, 5'760},
        {"a layer of 0 counts as 1", 60, 60, 1, 0, 48'000, 40, 0, 1.0, 1.0f, 1'440'000, 1},
        {"negative and endless times", 48, 60, 40, 80, 48'000, -1, INFINITY, 0.5, 0.5f, 0, 48'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SamplerVoiceState state =
            samplerVoiceStart(c.note, c.root, c.velocity, c.layer, c.rate, c.hold, c.release);
        EXPECT_NEAR(state.rate, c.wantRate, 1e-12);
        EXPECT_FLOAT_EQ(state.gain, c.wantGain);
        EXPECT_EQ(state.hold, c.wantHold);
        EXPECT_EQ(state.release, c.wantRelease);
        EXPECT_EQ(state.position, 0.0);
        EXPECT_EQ(state.played, 0u);
    }
}

// The voice ends by its envelope, not by the sample: at half speed, six frames only bring the
// position to 3 of 10. Frame n of the release has the level 1 - n / 4, so its first frame already
// plays at 0.75 and its fourth at 0.
TEST(SamplerVoiceArithmetic, framesInterpolateThenReleaseLinearlyToSilence) {
    const std::vector<float> left{0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f};
    const std::vector<float> right{0.0f, -1.0f, -2.0f, -3.0f, -4.0f, -5.0f, -6.0f, -7.0f, -8.0f, -9.0f};
    // Half speed: positions 0, 0.5, 1, 1.5 …; hold 2 frames, release 4 frames.
    SamplerVoiceState state = samplerVoiceStart(48, 60, 80, 80, 48'000, 2 / 48'000.0, 4 / 48'000.0);
    ASSERT_NEAR(state.rate, 0.5, 1e-12);
    ASSERT_EQ(state.hold, 2u);
    ASSERT_EQ(state.release, 4u);
    const float envelope[] = {1, 1, 0.75f, 0.5f, 0.25f, 0};
    for (int k = 0; k < 6; ++k) {
        float a = -1;
        float b = -1;
        ASSERT_TRUE(samplerVoiceRenderFrame(state, left.data(), right.data(), 10, a, b, 1.0)) << k;
        EXPECT_FLOAT_EQ(a, envelope[k] * 0.5f * static_cast<float>(k)) << k;
        EXPECT_FLOAT_EQ(b, -a) << k;
    }
    EXPECT_TRUE(samplerVoiceIsFinished(state, 10));
    float a = -1;
    float b = -1;
    EXPECT_FALSE(samplerVoiceRenderFrame(state, left.data(), right.data(), 10, a, b, 1.0));
    EXPECT_EQ(a, 0.0f);
    EXPECT_EQ(b, 0.0f);
}

TEST(SamplerVoiceArithmetic, releaseStartsAtTheNextFrameAndTheSampleEndFinishes) {
    const std::vector<float> ones(100, 1.0f);
    SamplerVoiceState state = samplerVoiceStart(60, 60, 80, 80, 48'000, 30, 4 / 48'000.0);
    float a = 0;
    float b = 0;
    samplerVoiceRenderFrame(state, ones.data(), ones.data(), 100, a, b, 1.0);
    samplerVoiceRenderFrame(state, ones.data(), ones.data(), 100, a, b, 1.0);
    // A release ends the hold at the frames played so far, here 2. The next frame is then the
    // first of the ramp, 1 - 1/4. By the second call 3 frames have been played; taking that as the
    // new hold would push the ramp back a step.
    samplerVoiceRelease(state);
    EXPECT_EQ(state.hold, 2u);
    samplerVoiceRenderFrame(state, ones.data(), ones.data(), 100, a, b, 1.0);
    EXPECT_FLOAT_EQ(a, 0.75f);
    samplerVoiceRelease(state); // releasing again keeps the ramp going
    EXPECT_EQ(state.hold, 2u);

    // Three frames at normal speed use up a three-frame sample, so the voice ends although its 30
    // s hold has barely begun. A NaN position counts as finished too, and it is still set when the
    // null channel is passed.
    SamplerVoiceState shortSample = samplerVoiceStart(60, 60, 80, 80, 48'000, 30, 1);
    for (int k = 0; k < 3; ++k) {
        EXPECT_TRUE(samplerVoiceRenderFrame(shortSample, ones.data(), ones.data(), 3, a, b, 1.0));
    }
    EXPECT_TRUE(samplerVoiceIsFinished(shortSample, 3));
    shortSample.position = NAN;
    EXPECT_TRUE(samplerVoiceIsFinished(shortSample, 3));
    EXPECT_FALSE(samplerVoiceRenderFrame(shortSample, nullptr, ones.data(), 3, a, b, 1.0));
}

// googletest builds a new fixture for each test, so a host starts untouched by callbacks and the
// generation numbers and ring indexes below can be checked as absolute values.
class SamplerHost : public ::testing::Test {
protected:
    std::shared_ptr<ZAVSamplerHost> host = ZAVSamplerHost::create();
};

TEST_F(SamplerHost, isBusyFromCreationUntilTheFirstCallback) {
    EXPECT_TRUE(host->isBusy());
    renderBlock(*host, 0);
    EXPECT_FALSE(host->isBusy());
    EXPECT_EQ(host->core().acknowledgedGeneration.load(), 1u);
}

TEST_F(SamplerHost, aNoteSoundsUntilReleasedAndTheRingIsDrained) {
    auto sample = std::make_shared<ZAVPreparedSample>(constantBuffer(48'000, 0.5f), 60, 90);
    host->prepareSamples({sample});
    ASSERT_TRUE(host->noteOn(sample, 60, 90, 7));
    const Block first = renderBlock(*host, 256);
    EXPECT_EQ(first.status, 0);
    EXPECT_FALSE(first.silence);
    EXPECT_FLOAT_EQ(first.left[0], 0.5f * (1.0f + (1.0f - 1.0f) * 0.007f));
    EXPECT_NEAR(first.left[255], 0.5f, 1e-6f);
    EXPECT_EQ(host->core().activeVoices.load(), 1u);
    EXPECT_TRUE(host->isBusy());

    host->noteOff(7);
    host->noteOff(8); // another tag releases nothing
    // The release of 0.12 s is 5,760 frames.
    const Block release = renderBlock(*host, 5'760);
    // The release is read before the block's first frame, which is therefore already one step down
    // the ramp. The last frame lands on 0, and the checks for silence and an idle host wait for
    // the next block.
    EXPECT_NEAR(release.left[0], 0.5f * 5'759 / 5'760, 1e-5f);
    EXPECT_NEAR(release.left[5'759], 0.0f, 1e-6f);
    const Block after = renderBlock(*host, 64);
    EXPECT_TRUE(after.silence);
    EXPECT_EQ(host->core().activeVoices.load(), 0u);
    EXPECT_FALSE(host->isBusy());
}

TEST_F(SamplerHost, aNoteFollowedByAllNotesOffBeforeTheCallbackNeverSounds) {
    auto sample = std::make_shared<ZAVPreparedSample>(constantBuffer(4'800, 0.5f), 60, 90);
    host->prepareSamples({sample});
    // This callback acknowledges the new set first. The note is then queued under the current
    // generation, allNotesOff moves that on, and the next callback finds an event from an older
    // generation and skips it. The read index still has to advance, or the event would keep its
    // place in the ring.
    renderBlock(*host, 16);
    ASSERT_TRUE(host->noteOn(sample, 60, 90, 2));
    host->allNotesOff();
    const Block block = renderBlock(*host, 512);
    EXPECT_TRUE(block.silence);
    EXPECT_EQ(*std::max_element(block.left.begin(), block.left.end()), 0.0f);
    EXPECT_EQ(host->core().readIndex.load(), host->core().writeIndex.load()) << "the stale event is consumed";
}

TEST_F(SamplerHost, aNewSampleSetSilencesTheOldAndIsReleasedAfterAcknowledgement) {
    auto old = std::make_shared<ZAVPreparedSample>(constantBuffer(48'000, 0.5f), 60, 90);
    std::weak_ptr<ZAVPreparedSample> watch = old;
    host->prepareSamples({old});
    ASSERT_TRUE(host->noteOn(old, 60, 90, 2));
    ASSERT_FALSE(renderBlock(*host, 64).silence);

    auto replacement = std::make_shared<ZAVPreparedSample>(constantBuffer(48'000, 0.25f), 60, 90);
    host->prepareSamples({replacement});
    EXPECT_FALSE(host->noteOn(old, 60, 90, 3)) << "a sample outside the current set is refused";
    old.reset();
    EXPECT_FALSE(watch.expired()) << "the audio thread may still read the old set";
    ASSERT_EQ(host->retired().size(), 1u);
    // A host starts at generation 1, the first set makes it 2 and the replacement 3, so the old
    // set has to stay until a callback acknowledges 3.
    EXPECT_EQ(host->retired()[0].after, 3u) << "read no more from the generation the swap began";

    // The callback acknowledges the swap but does not free the old set: that is still alive after
    // the block and goes only when collectRetiredSamples runs on the caller's thread.
    EXPECT_TRUE(renderBlock(*host, 64).silence) << "the generation change stops every voice at once";
    EXPECT_FALSE(watch.expired());
    host->collectRetiredSamples();
    EXPECT_TRUE(watch.expired());
    EXPECT_TRUE(host->retired().empty());
}

TEST_F(SamplerHost, sixteenHeldVoicesDropTheSeventeenthAndAReleasingVoiceIsStolenWithACrossfade) {
    std::vector<std::shared_ptr<ZAVPreparedSample>> samples;
    for (int i = 0; i < 17; ++i) {
        samples.push_back(std::make_shared<ZAVPreparedSample>(constantBuffer(96'000, 0.01f * (i + 1)), 60, 90));
    }
    host->prepareSamples(ZAVSamplerHost::SampleSet(samples.begin(), samples.end()));
    for (int i = 0; i < 16; ++i) {
        ASSERT_TRUE(host->noteOn(samples[i], 60, 90, 100 + i));
    }
    renderBlock(*host, 32);
    ASSERT_EQ(host->core().activeVoices.load(), 16u);

    // noteOn returns true once the event is in the ring. Whether a voice is free is decided later,
    // in the callback, so true does not mean that the note will sound.
    ASSERT_TRUE(host->noteOn(samples[16], 60, 90, 200));
    renderBlock(*host, 32);
    EXPECT_EQ(host->core().voices[0].tag, 100u) << "with every voice held, the new note is dropped";
    for (int i = 0; i < 16; ++i) {
        EXPECT_NE(host->core().voices[i].tag, 200u);
    }

    host->noteOff(105);
    host->noteOff(109);
    renderBlock(*host, 32);
    const float lastLeft = host->core().voices[5].lastLeft;
    ASSERT_GT(lastLeft, 0.0f);
    ASSERT_TRUE(host->noteOn(samples[16], 60, 90, 201));
    const Block steal = renderBlock(*host, 240);
    const SamplerVoice& voice = host->core().voices[5];
    EXPECT_EQ(voice.tag, 201u) << "the lowest-numbered releasing voice is taken";
    EXPECT_EQ(host->core().voices[9].tag, 109u);
    EXPECT_FLOAT_EQ(voice.fadeLeft, lastLeft);
    EXPECT_EQ(voice.fadeFrames, 0u);

    // After 240 frames the new voice has all but taken over.
    const float newLevel = 0.17f;
    // The old level weighs n / 240, with n counting down from 240 to 1. Voice 5 played 0.06 and
    // was 32 of 5,760 frames into its release, so lastLeft is about 0.05967 and the last frame is
    // 0.17 * 239 / 240 + 0.05967 / 240, about 0.16954.
    EXPECT_FLOAT_EQ(voice.lastLeft, newLevel * (1.0f - 1.0f / 240.0f) + lastLeft * (1.0f / 240.0f));
    EXPECT_EQ(steal.status, 0);
}

TEST_F(SamplerHost, theFirstFrameAfterAStealEqualsTheStolenVoicesLastOutput) {
    // One voice releasing among sixteen held ones; render a single frame after the steal and read voice 5.
    std::vector<std::shared_ptr<ZAVPreparedSample>> samples;
    for (int i = 0; i < 17; ++i) {
        samples.push_back(std::make_shared<ZAVPreparedSample>(constantBuffer(96'000, i == 16 ? 0.9f : 0.1f), 60, 90));
    }
    host->prepareSamples(ZAVSamplerHost::SampleSet(samples.begin(), samples.end()));
    for (int i = 0; i < 16; ++i) {
        host->noteOn(samples[i], 60, 90, 10 + i);
    }
    renderBlock(*host, 8);
    host->noteOff(15);
    renderBlock(*host, 100);
    // Tag 15 sits in voice 5, and 0.1 * (1 - 100 / 5,760) is about 0.0983. The new sample is at
    // 0.9, so starting with less than the full weight on the old level would show clearly.
    const float frozen = host->core().voices[5].lastLeft;
    host->noteOn(samples[16], 60, 90, 99);
    renderBlock(*host, 1);
    EXPECT_FLOAT_EQ(host->core().voices[5].lastLeft, frozen);
    EXPECT_EQ(host->core().voices[5].fadeFrames, 239u);
}

TEST_F(SamplerHost, aMonoSamplePlaysTheSameFramesOnBothChannels) {
    auto sample = std::make_shared<ZAVPreparedSample>(rampBuffer(1'000, 1), 60, 90);
    EXPECT_EQ(sample->sample()->l, sample->sample()->r);
    host->prepareSamples({sample});
    host->noteOn(sample, 64, 90, 2);
    const Block block = renderBlock(*host, 512);
    EXPECT_EQ(block.left, block.right);
    EXPECT_GT(block.left[500], 0.0f);
}

TEST_F(SamplerHost, aCallbackOfNoFramesDrainsAcknowledgesAndReportsSilence) {
    auto sample = std::make_shared<ZAVPreparedSample>(constantBuffer(4'800, 0.5f), 60, 90);
    host->prepareSamples({sample});
    host->noteOn(sample, 60, 90, 2);
    // With no frames to fill, the callback still has to read the ring and acknowledge the
    // generation. The one queued note accounts for the read index of 1.
    const Block block = renderBlock(*host, 0);
    EXPECT_EQ(block.status, 0);
    EXPECT_EQ(host->core().readIndex.load(), 1u);
    EXPECT_EQ(host->core().acknowledgedGeneration.load(), host->core().generation.load());
    EXPECT_EQ(host->core().layerMeter[2].load(), 0.0f);
    EXPECT_EQ(host->core().layerMeter[3].load(), 0.0f);
    EXPECT_TRUE(block.silence);
}

TEST_F(SamplerHost, aFullRingRefusesNotesAndTurnsReleasesIntoAllNotesOff) {
    auto sample = std::make_shared<ZAVPreparedSample>(constantBuffer(4'800, 0.5f), 60, 90);
    host->prepareSamples({sample});
    // No callback runs in this loop, so 256 events fill the ring. A refused note is reported to
    // the caller, but a lost release would leave its note held. noteOff therefore falls back to
    // moving the generation on, which takes no room in the ring: the write index stays at 256.
    for (int i = 0; i < 256; ++i) {
        ASSERT_TRUE(host->noteOn(sample, 60, 90, 2 + i)) << i;
    }
    EXPECT_FALSE(host->noteOn(sample, 60, 90, 999));
    const std::uint64_t generation = host->core().generation.load();
    host->noteOff(2);
    EXPECT_EQ(host->core().generation.load(), generation + 1) << "the release became all-notes-off";
    host->releaseAllNotes();
    EXPECT_EQ(host->core().generation.load(), generation + 2);
    EXPECT_EQ(host->core().writeIndex.load(), 256u);

    EXPECT_TRUE(renderBlock(*host, 64).silence) << "events of the old generation are discarded";
    EXPECT_TRUE(host->noteOn(sample, 60, 90, 1'000)) << "the drained ring takes events again";
}

TEST_F(SamplerHost, aBufferListOfTheWrongShapeIsRefusedUntouched) {
    std::vector<float> one(64, 5.0f);
    bool silence = false;
    float* single[] = {one.data()};
    // One channel, or a null second channel, is refused before anything is written or
    // acknowledged.
    EXPECT_EQ(host->render(&silence, 64, std::span<float* const>(single, 1)), kAudioParameterError);
    float* missing[] = {one.data(), nullptr};
    EXPECT_EQ(host->render(&silence, 64, std::span<float* const>(missing, 2)), kAudioParameterError);
    EXPECT_EQ(one[0], 5.0f);
    EXPECT_EQ(host->core().acknowledgedGeneration.load(), 0u);
}

TEST_F(SamplerHost, releasingAfterTheAudioStoppedClearsEverything) {
    auto sample = std::make_shared<ZAVPreparedSample>(constantBuffer(4'800, 0.5f), 60, 90);
    std::weak_ptr<ZAVPreparedSample> watch = sample;
    host->prepareSamples({sample});
    host->noteOn(sample, 60, 90, 2);
    renderBlock(*host, 16);
    sample.reset();
    // This call does not wait for an acknowledgement. It clears the voices and frees the samples
    // directly, so no callback may be running. It also moves the generation on, and with the audio
    // stopped nothing acknowledges that.
    host->releaseSamplesAfterAudioStopped();
    EXPECT_TRUE(watch.expired());
    EXPECT_TRUE(host->prepared().empty());
    EXPECT_FALSE(host->core().voices[0].active);
    EXPECT_TRUE(host->isBusy()) << "no callback has acknowledged the new generation";
}

TEST(RealtimeGuard, catchesAllocationsAndLocks) {
    std::mutex mutex;
    RealtimeGuard guard;
    // A control for the next test, where counts of zero mean something only if the guard does
    // count. Creating the vector allocates for the object and again for its ten ints. The counts
    // are copied before the delete and the checks.
    auto* leaked = new std::vector<int>(10);
    mutex.lock();
    mutex.unlock();
    const std::size_t allocations = guard.allocations();
    const std::size_t locks = guard.locks();
    delete leaked;
    EXPECT_GE(allocations, 2u);
    EXPECT_GE(locks, 1u);
}

TEST_F(SamplerHost, theRenderCallbackNeitherAllocatesNorLocks) {
    std::vector<std::shared_ptr<ZAVPreparedSample>> samples;
    // Mono and stereo samples alternate, and twenty notes meet sixteen voices, so the first block
    // also handles notes that find no voice. Queueing and the output buffers come before the
    // guard, which leaves only render to be counted.
    for (int i = 0; i < 20; ++i) {
        samples.push_back(std::make_shared<ZAVPreparedSample>(rampBuffer(48'000, 1 + i % 2), 48 + i, 80));
    }
    host->prepareSamples(ZAVSamplerHost::SampleSet(samples.begin(), samples.end()));
    for (int i = 0; i < 20; ++i) {
        host->noteOn(samples[i], 50 + i, 100, 2 + i);
    }
    for (int i = 0; i < 10; ++i) {
        host->noteOff(2 + i);
    }
    host->releaseAllNotes();
    std::vector<float> left(512);
    std::vector<float> right(512);
    float* pointers[] = {left.data(), right.data()};
    bool silence = false;
    RealtimeGuard guard;
    for (int block = 0; block < 8; ++block) {
        host->render(&silence, 512, std::span<float* const>(pointers, 2));
    }
    const std::size_t allocations = guard.allocations();
    const std::size_t locks = guard.locks();
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(locks, 0u);
}

// The main thread and the audio thread together, as they run in the application: notes, releases and
// set swaps while a second thread renders. Run under the address sanitizer it finds reads of freed sets.
TEST(SamplerHostThreads, notesAndSwapsWhileTheAudioThreadRenders) {
    auto host = ZAVSamplerHost::create();
    std::atomic<bool> running{true};
    std::atomic<std::uint64_t> blocks{0};
    std::thread audio([&] {
        std::vector<float> left(128);
        std::vector<float> right(128);
        float* pointers[] = {left.data(), right.data()};
        bool silence = false;
        while (running.load()) {
            host->render(&silence, 128, std::span<float* const>(pointers, 2));
            for (float value : left) {
                ASSERT_TRUE(std::isfinite(value));
            }
            blocks.fetch_add(1);
        }
    });
    std::uint64_t tag = 1;
    for (int round = 0; round < 200; ++round) {
        ZAVSamplerHost::SampleSet set;
        for (int i = 0; i < 4; ++i) {
            set.push_back(std::make_shared<ZAVPreparedSample>(rampBuffer(2'000 + 100 * i, 2), 60, 80));
        }
        host->prepareSamples(set);
        for (int i = 0; i < 24; ++i) {
            // The result is ignored because the ring can be full when the audio thread falls
            // behind.
            host->noteOn(set[static_cast<std::size_t>(i % 4)], 55 + i, 90, ++tag);
            if (i % 3 == 0) {
                host->noteOff(tag - 1);
            }
        }
        host->collectRetiredSamples();
        std::this_thread::yield();
    }
    // A block may already be under way when the target is taken, and may have begun before the
    // last set arrived. Waiting for four more makes sure that a later callback has acknowledged
    // the last generation before the final collection.
    const std::uint64_t target = blocks.load() + 4;
    while (blocks.load() < target) {
        std::this_thread::yield();
    }
    host->collectRetiredSamples();
    running.store(false);
    audio.join();
    EXPECT_LE(host->retired().size(), 1u);
}

} // namespace
} // namespace zav
