/*
 * Runs the whole separation with fake models and checks the signal that comes back. The input is
 * taken from 48,000 to 44,100 Hz, cut into segments, handed to the model one segment at a time,
 * joined and taken back to 48,000 Hz. Models that echo their input make the right answer known: it
 * is what `roundTrip` gives. The shared `Calls` record counts the predictions and keeps the last
 * channels the model saw, which shows how far a run got. Other tests use failing loaders, unusable
 * answers and broken samples, cancel between segments, and measure memory on the longest input.
 */
#include "StudioEngineTestSupport.h"
#include "composition/engine/StudioSeparator.h"

#include "FakeSeparationModels.h"
#include "composition/engine/SeparationResampler.h"
#include "platform/Task.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <stdexcept>
#include <stop_token>
#include <vector>

namespace zav {
namespace {

using namespace fake_separation;
using Output = StudioRenderer::Output;
using FailureKind = StudioSeparatorFailure::Kind;
using engine_test::seededNoise;
using engine_test::tones;

// `frames` frames of a sine at `frequency` Hz, at 48,000 Hz.
std::vector<float> toneFrames(std::size_t frames, double frequency, double amplitude = 0.4) {
    std::vector<float> samples(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        samples[i] = static_cast<float>(
            amplitude * std::sin(2 * std::numbers::pi * frequency * static_cast<double>(i) / 48000));
    }
    return samples;
}

// A render of `frames` frames: 440 Hz on the left, a quieter 1250 Hz on the right.
Output twoTones(std::size_t frames, std::int64_t body = 0) {
    return Output{toneFrames(frames, 440), toneFrames(frames, 1250, 0.3), body};
}

// What the pipeline must give when the model hands the input back as its time-domain part: the input
// taken to 44,100 Hz and back, fitted to its length; the joins of the segments must add nothing.
std::vector<float> roundTrip(const std::vector<float>& x) {
    std::vector<float> back =
        SeparationResampler(44100, 48000).resample(SeparationResampler(48000, 44100).resample(x));
    // Lengths need not convert to whole numbers: 4801 frames are about 4410.9 samples at 44,100
    // Hz, so the way back can miss the length by a little. `resize` cuts the excess or adds zeros.
    back.resize(x.size());
    return back;
}

void expectNear(const std::vector<float>& made, const std::vector<float>& expected, double tolerance,
                const std::string& what) {
    // A fatal assertion ends only this helper, not the calling test. The size check comes first
    // because the loop reads `expected` by the index of `made`.
    ASSERT_EQ(made.size(), expected.size()) << what;
    for (std::size_t i = 0; i < made.size(); ++i) {
        ASSERT_NEAR(made[i], expected[i], tolerance) << what << ", frame " << i;
    }
}

StudioSeparatorFailure::Kind failureOf(const Output& input, const SeparationModelLoader& loader) {
    try {
        StudioSeparator::separate(input, {}, {}, loader);
    } catch (const StudioSeparatorFailure& failure) {
        EXPECT_EQ(failure.message(), StudioSeparatorFailure::sentence(failure.kind()));
        return failure.kind();
    }
    // The value returned below is there only because the function needs one. The failure recorded
    // here fails the test even where `modelMissing` is what the caller expects.
    ADD_FAILURE() << "no failure";
    return FailureKind::modelMissing;
}

TEST(StudioSeparator, theShippedBuildSaysTheModelIsNotInIt) {
    EXPECT_FALSE(StudioSeparator::isAvailable());
    int progressCalls = 0;
    try {
        // No loader is passed, so this takes the build's own default. The absence of the model
        // must be noticed before the first progress report.
        StudioSeparator::separate(twoTones(4800), [&](double) { ++progressCalls; });
        FAIL() << "separated without a model";
    } catch (const StudioSeparator::Failure& failure) {
        EXPECT_EQ(failure.kind(), FailureKind::modelMissing);
        EXPECT_EQ(failure.message(), "The voice separation model isn't in this build.");
    }
    EXPECT_EQ(progressCalls, 0);
    EXPECT_EQ(failureOf(twoTones(10), [] { return std::unique_ptr<SeparationModel>(); }),
              FailureKind::modelMissing);
}

TEST(StudioSeparator, loadAndModelErrorsEndTheSeparationUnchanged) {
    const SeparationModelLoader failingLoad = []() -> std::unique_ptr<SeparationModel> {
        throw std::runtime_error("the model file is damaged");
    };
    EXPECT_THROW(
        {
            try {
                // The inner handler checks the text and throws again, so the outer check still
                // sees the type. Together they show that the loader's error arrives unwrapped.
                StudioSeparator::separate(twoTones(10), {}, {}, failingLoad);
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "the model file is damaged");
                throw;
            }
        },
        std::runtime_error);
    const auto calls = std::make_shared<Calls>();
    const auto failingPrediction =
        loaderOf<AnswerModel>(calls, std::function<SeparationFeatures()>([]() -> SeparationFeatures {
                                  throw std::logic_error("prediction failed");
                              }));
    // 600,000 frames make three segments, so a count of 1 means that the two later ones were not
    // tried after the error.
    EXPECT_THROW(StudioSeparator::separate(twoTones(600'000), {}, {}, failingPrediction), std::logic_error);
    EXPECT_EQ(calls->predictions, 1) << "the first error ends the run";
}

TEST(StudioSeparator, answersWithoutUsableOutputsGiveNoResult) {
    using Make = std::function<SeparationFeatures()>;
    const auto spec = [](std::vector<std::size_t> shape) { return broadcastZeros(std::move(shape)); };
    // In the cases after the first, a faulty or absent output is paired with a good one, so a
    // rejection can only come from the part that the case names.
    const auto goodSpec = [&] { return spec({1, 16, kBins, kFrames}); };
    const auto goodWave = [] { return broadcastZeros({1, 8, kSegmentLength}); };
    const struct {
        const char* answer;
        Make make;
    } cases[] = {
        {"nothing", [] { return SeparationFeatures{}; }},
        {"no wave",
         [&] {
             return SeparationFeatures{{"spec", goodSpec()}};
         }},
        {"no spec",
         [&] {
             return SeparationFeatures{{"wave", goodWave()}};
         }},
        {"wave is a number",
         [&] {
             return SeparationFeatures{{"spec", goodSpec()}, {"wave", 0.5}};
         }},
        {"spec is a text",
         [&] {
             return SeparationFeatures{{"spec", std::string("voice")}, {"wave", goodWave()}};
         }},
        {"spec with 15 planes",
         [&] {
             return SeparationFeatures{{"spec", spec({1, 15, kBins, kFrames})}, {"wave", goodWave()}};
         }},
        {"spec with 2,047 bins",
         [&] {
             return SeparationFeatures{{"spec", spec({1, 16, kBins - 1, kFrames})}, {"wave", goodWave()}};
         }},
        {"spec with 3 dimensions",
         [&] {
             return SeparationFeatures{{"spec", spec({1, 16, kBins})}, {"wave", goodWave()}};
         }},
        {"wave one sample short",
         [&] {
             return SeparationFeatures{{"spec", goodSpec()}, {"wave", spec({1, 8, kSegmentLength - 1})}};
         }},
        {"wave with 7 planes",
         [&] {
             return SeparationFeatures{{"spec", goodSpec()}, {"wave", spec({1, 7, kSegmentLength})}};
         }},
        {"wave strides past its values",
         [&] {
             // The shape still promises 8 * kSegmentLength values while the storage holds one
             // fewer. A check of the shape alone would accept this and read past the end.
             SeparationArray wave = SeparationArray::zeros({1, 8, kSegmentLength});
             std::get<std::vector<float>>(wave.values).resize(8 * kSegmentLength - 1);
             return SeparationFeatures{{"spec", goodSpec()}, {"wave", std::move(wave)}};
         }},
    };
    for (const auto& example : cases) {
        const auto calls = std::make_shared<Calls>();
        EXPECT_EQ(failureOf(twoTones(100), loaderOf<AnswerModel>(calls, example.make)), FailureKind::noResult)
            << example.answer;
        EXPECT_EQ(calls->predictions, 1) << example.answer;
    }
}

// The edges of the segment plan (lengths at 48,000 Hz whose 44,100 Hz length is one segment hop, or one
// sample more), with output length, body, the number of model passes and the progress reports.
TEST(StudioSeparator, everyLengthComesBackWholeInItsSegments) {
    const struct {
        std::size_t frames;
        // The count is the 44,100 Hz length divided by the hop, rounded up, and at least 1.
        // 280,800 frames are 280,800 * 147 / 160 = 257,985 samples, exactly one hop; 280,801
        // frames go just over it and need a second segment.
        std::size_t segments;
    } cases[] = {{0, 1}, {1, 1}, {2, 1}, {4801, 1}, {280'800, 1}, {280'801, 2}, {561'600, 2}, {561'601, 3}};
    for (const auto& example : cases) {
        const auto calls = std::make_shared<Calls>();
        const Output input{seededNoise(example.frames, 1, 0.3f), seededNoise(example.frames, 2, 0.3f), 77};
        std::vector<double> progress;
        const Output voice = StudioSeparator::separate(
            input, [&](double done) { progress.push_back(done); }, {}, loaderOf<WaveEchoModel>(calls));
        const std::string what = std::to_string(example.frames) + " frames";
        EXPECT_EQ(calls->predictions, static_cast<int>(example.segments)) << what;
        ASSERT_EQ(progress.size(), example.segments) << what;
        for (std::size_t k = 0; k < progress.size(); ++k) {
            // Reports come after finished segments: three segments give 1/3, 2/3 and 1. The last
            // report is compared exactly further down, so it may not fall short of 1.0 by a
            // rounding error.
            EXPECT_DOUBLE_EQ(progress[k], static_cast<double>(k + 1) / static_cast<double>(example.segments))
                << what;
        }
        EXPECT_EQ(progress.back(), 1.0) << what;
        EXPECT_EQ(voice.body, 77) << what;
        expectNear(voice.left, roundTrip(input.left), 1e-6, what + ", left");
        expectNear(voice.right, roundTrip(input.right), 1e-6, what + ", right");
    }
}

TEST(StudioSeparator, anEmptySignalIsOnePassOverSilence) {
    const auto calls = std::make_shared<Calls>();
    const Output voice = StudioSeparator::separate(Output{{}, {}, 5}, {}, {}, loaderOf<WaveEchoModel>(calls));
    EXPECT_EQ(calls->predictions, 1);
    EXPECT_EQ(calls->lastLeft, std::vector<float>(kSegmentLength, 0.0f));
    EXPECT_TRUE(voice.left.empty());
    EXPECT_TRUE(voice.right.empty());
    EXPECT_EQ(voice.body, 5);
}

// With a model that gives the input back as the voice's spectrogram, the voice is the input again, apart
// from the first 1,536 samples at 44,100 Hz, which lie under the silent frames of the first segment. The
// joins of the three segments must not show.
TEST(StudioSeparator, aVoiceSpectrogramComesBackAsTheSignal) {
    for (const SpecLayout layout : {SpecLayout::packedFloat, SpecLayout::frameMajorDouble}) {
        const auto calls = std::make_shared<Calls>();
        const std::size_t frames = 12 * 48000;
        const Output input{tones(frames, 3, 48000), tones(frames, 4, 48000), 0};
        const Output voice =
            StudioSeparator::separate(input, {}, {}, loaderOf<SpectrumEchoModel>(calls, layout));
        ASSERT_EQ(calls->predictions, 3);
        ASSERT_EQ(voice.left.size(), frames);
        ASSERT_EQ(voice.right.size(), frames);
        const std::vector<float> leftReference = roundTrip(input.left);
        const std::vector<float> rightReference = roundTrip(input.right);
        double worst = 0;
        // 1,536 samples at 44,100 Hz are about 1,672 frames at 48,000 Hz. Starting at 2000 leaves
        // room for the resampler to spread that edge; the last 100 frames are left out as well.
        for (std::size_t i = 2000; i < frames - 100; ++i) {
            worst = std::max({worst, std::abs(static_cast<double>(voice.left[i]) - leftReference[i]),
                              std::abs(static_cast<double>(voice.right[i]) - rightReference[i])});
        }
        EXPECT_LT(worst, 1e-3) << (layout == SpecLayout::packedFloat ? "packed floats"
                                                                     : "frame-major doubles");
    }
}

TEST(StudioSeparator, identicalChannelsGiveIdenticalChannels) {
    const std::size_t frames = 300'000;
    const std::vector<float> mono = seededNoise(frames, 4, 0.3f);
    for (const bool spectral : {false, true}) {
        const auto calls = std::make_shared<Calls>();
        const SeparationModelLoader loader = spectral
                                                 ? loaderOf<SpectrumEchoModel>(calls, SpecLayout::packedFloat)
                                                 : loaderOf<WaveEchoModel>(calls);
        const Output voice = StudioSeparator::separate(Output{mono, mono, 0}, {}, {}, loader);
        EXPECT_EQ(voice.left, voice.right);
        // This must come before the second run, which uses the same `calls` and overwrites the
        // last channels with two different signals.
        EXPECT_EQ(calls->lastLeft, calls->lastRight) << "the model sees the same signal twice";
        // The mono path gives each channel what the stereo path gives it.
        const Output apart =
            StudioSeparator::separate(Output{mono, seededNoise(frames, 5, 0.3f), 0}, {}, {}, loader);
        // Only the left channels can be compared, since the second run has other noise on the
        // right.
        expectNear(voice.left, apart.left, 1e-6, spectral ? "spectral" : "wave");
    }
}

TEST(StudioSeparator, stopsBetweenSegmentsWhenCancelled) {
    const auto calls = std::make_shared<Calls>();
    std::stop_source stop;
    std::vector<double> progress;
    EXPECT_THROW(StudioSeparator::separate(
                     twoTones(600'000),
                     [&](double done) {
                         // The stop is requested from inside the first report, after segment 1 of
                         // 3. The run has to see it before the next segment, so that no second
                         // prediction or report follows.
                         progress.push_back(done);
                         stop.request_stop();
                     },
                     stop.get_token(), loaderOf<WaveEchoModel>(calls)),
                 CancellationError);
    EXPECT_EQ(calls->predictions, 1);
    EXPECT_EQ(progress, std::vector<double>{1.0 / 3});

    const auto idle = std::make_shared<Calls>();
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_THROW(
        StudioSeparator::separate(twoTones(100), {}, stopped.get_token(), loaderOf<WaveEchoModel>(idle)),
        CancellationError);
    EXPECT_EQ(idle->predictions, 0);
}

TEST(StudioSeparator, notANumberAndInfinityAreSeparatedAsSilence) {
    const auto calls = std::make_shared<Calls>();
    const std::size_t frames = 300'000;
    Output clean = twoTones(frames);
    Output broken = clean;
    // The positions cover the start, the middle, the last frame and 280,800, the first frame after
    // one hop. The clean copy holds zeros at the same places, so both runs must agree. A NaN that
    // reached the resampler would turn every sum it enters into NaN and fail the comparison around
    // it.
    for (const std::size_t i : {0u, 1u, 150'000u, 280'800u, 299'999u}) {
        clean.left[i] = 0;
        clean.right[i] = 0;
        broken.left[i] = std::numeric_limits<float>::quiet_NaN();
        broken.right[i] =
            i % 2 == 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    }
    const Output expected = StudioSeparator::separate(clean, {}, {}, loaderOf<WaveEchoModel>(calls));
    const Output voice = StudioSeparator::separate(broken, {}, {}, loaderOf<WaveEchoModel>(calls));
    expectNear(voice.left, expected.left, 1e-6, "left");
    expectNear(voice.right, expected.right, 1e-6, "right");
}

TEST(StudioSeparator, aShorterRightChannelIsReadAsEndingInSilence) {
    const auto calls = std::make_shared<Calls>();
    Output uneven{seededNoise(5000, 6, 0.3f), seededNoise(3000, 7, 0.3f), 0};
    const Output voice = StudioSeparator::separate(uneven, {}, {}, loaderOf<WaveEchoModel>(calls));
    // The right channel is padded with zeros to 5000 only after the run, to make the reference;
    // the separator itself saw 3000. The result takes its length from the longer left channel.
    uneven.right.resize(5000);
    EXPECT_EQ(voice.right.size(), 5000u);
    expectNear(voice.right, roundTrip(uneven.right), 1e-6, "right");
}

// Linux gives `ru_maxrss` in kilobytes. It is a high-water mark that never falls, so the
// difference of two readings counts only memory above the earlier peak.
long peakResidentKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The longest mix: a correct voice in 103 segments, and no more memory than the result and about one
// segment's worth of work (a whole-signal pipeline would hold four more signals at 44,100 Hz).
TEST(StudioSeparator, sixHundredSecondsAreSeparatedOneSegmentAtATime) {
    const std::size_t frames = 600 * 48000;
    const Output input = twoTones(frames);
    // Read after the input is made, so the input is not counted in the growth.
    const long before = peakResidentKilobytes();
    const auto calls = std::make_shared<Calls>();
    int reports = 0;
    const Output voice = StudioSeparator::separate(
        input, [&](double) { ++reports; }, {}, loaderOf<WaveEchoModel>(calls));
    const long grown = peakResidentKilobytes() - before;
    // 600 seconds are 26,460,000 samples at 44,100 Hz; divided by the hop of 257,985 that is about
    // 102.6, hence 103 segments.
    EXPECT_EQ(calls->predictions, 103);
    EXPECT_EQ(reports, 103);
    ASSERT_EQ(voice.left.size(), frames);
    ASSERT_EQ(voice.right.size(), frames);
    // The steady tones lie far below 22,050 Hz and survive the resampling, so the input itself
    // serves as the reference, with a wider tolerance. The step of 99,991 visits 288 frames in
    // each channel.
    for (std::size_t i = 5000; i < frames - 100; i += 99'991) {
        ASSERT_NEAR(voice.left[i], input.left[i], 2e-3) << i;
        ASSERT_NEAR(voice.right[i], input.right[i], 2e-3) << i;
    }
#if !defined(__SANITIZE_ADDRESS__)
    // The result takes 2 * 28,800,000 * 4 / 1024 = 225,000 KB, so the limit is 388,840 KB. Four
    // whole signals at 44,100 Hz would add about 413,000 KB to the result and break it.
    // AddressSanitizer needs memory of its own, so this check is left out of such builds.
    const long resultKilobytes = static_cast<long>(2 * frames * sizeof(float) / 1024);
    EXPECT_LT(grown, resultKilobytes + 160 * 1024) << "grew by " << grown / 1024 << " MB";
#else
    (void)grown;
#endif
}

} // namespace
} // namespace zav
