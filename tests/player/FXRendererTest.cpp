/*
 * Renders whole edits from file to file and compares what can be read back. The FXRender fixture
 * writes a source into its scratch folder, calls renderFXEdit and reads the result, or returns the
 * text of the Failure; the FXResampler test calls the pitch resampler without files. DamagedReader
 * is passed in place of the normal reader to make reads fail or to ask for cancellation at a
 * chosen moment. Beyond the samples, the tests follow one rule through every way out: a finished
 * file appears at the destination, or what stood there is left alone and no temporary file stays.
 */
#include "player/FXRenderer.h"
#include "PlayerTestSupport.h"
#include "platform/AudioFileReader.h"
#include "platform/Failure.h"
#include "platform/Task.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace zav {
namespace {

using player_test::readAll;
using player_test::ScratchFolder;
using namespace test_sounds;

constexpr int kWav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
// Float sources hold the test's samples as they are. The edit comes out with 16 bits, so
// comparisons allow 1 / 32768, one step of that format.
constexpr int kWavFloat = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Returns the message so that a test can compare it, and a fixed text when nothing was thrown,
// which lets one table hold both outcomes. Exceptions that are not a Failure pass through and fail
// the test.
std::string failureText(const std::function<void()>& render) {
    try {
        render();
    } catch (const Failure& failure) {
        return failure.what();
    }
    return "(no failure)";
}

std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // The order in which a folder lists its entries is not specified, so the names are sorted
    // before a test compares them.
    std::sort(names.begin(), names.end());
    return names;
}

// A reader around a real one that fails reads where told: any read longer than `longestGoodRead` that
// covers `badFrame` throws; it can also ask for cancellation after its first read.
class DamagedReader final : public AudioFileReader {
public:
    // A badFrame of -1 lies in no read, so nothing fails. With longestGoodRead 1 the bad frame can
    // still be read alone; with 0 it cannot be read at all.
    DamagedReader(std::unique_ptr<AudioFileReader> inner, std::int64_t badFrame, std::size_t longestGoodRead)
        : inner_(std::move(inner))
        , badFrame_(badFrame)
        , longestGoodRead_(longestGoodRead) {}
    const AudioFileFormat& format() const override { return inner_->format(); }
    std::size_t read(std::span<float* const> channels, std::size_t frameCount) override {
        // Logged before the damage check, so failed attempts are in the list too.
        if (sizeLog != nullptr) {
            sizeLog->push_back(frameCount);
        }
        // The read still goes ahead after the stop request, so the render has to notice the
        // cancellation by its own check and not through a reading error.
        if (stopAfterRead != nullptr && !stopAtTheEnd) {
            stopAfterRead->request_stop();
        }
        const std::int64_t at = inner_->position();
        // The range is half open: a read of 8,192 frames at 8,192 covers 8,192 to 16,383 and so
        // meets a bad frame at 12,345.
        if (at <= badFrame_ && badFrame_ < at + static_cast<std::int64_t>(frameCount) &&
            frameCount > longestGoodRead_) {
            // Whoever retries must seek back to where the read began. Without that, a failed read
            // of 8,192 frames would lose the first 2,730.
            inner_->seek(at + static_cast<std::int64_t>(frameCount / 3)); // a failed read moves on
            throw AudioFileError("This sound file could not be decoded:", "damaged.wav", "told to fail");
        }
        const std::size_t got = inner_->read(channels, frameCount);
        // Looks at the position after the read, so the stop comes with the last frame and not
        // before it. It needs a source whose frame count is known.
        if (stopAfterRead != nullptr && stopAtTheEnd && inner_->position() >= *inner_->format().frameCount) {
            stopAfterRead->request_stop();
        }
        return got;
    }
    void seek(std::int64_t frame) override { inner_->seek(frame); }
    std::int64_t position() const override { return inner_->position(); }
    std::string_view decoderName() const override { return "damaged"; }

    std::vector<std::size_t>* sizeLog = nullptr; // outlives the reader
    std::stop_source* stopAfterRead = nullptr;
    bool stopAtTheEnd = false; // ask only once the last frame has been read

private:
    std::unique_ptr<AudioFileReader> inner_;
    std::int64_t badFrame_;
    std::size_t longestGoodRead_;
};

class FXRender : public ::testing::Test {
protected:
    // A second sound in one test needs a name of its own, or it overwrites the first. The check is
    // an EXPECT because ASSERT cannot be used in a function that returns a value.
    std::filesystem::path sound(const Channels& channels, int rate = 48000, int format = kWavFloat,
                                const std::string& name = "source.wav") {
        const auto file = scratch / name;
        EXPECT_TRUE(writeSound(file, channels, rate, format));
        return file;
    }
    Channels render(const std::filesystem::path& source, const NativeFXSettings& settings,
                    std::optional<SoundRegion> region = std::nullopt) {
        // Each call writes to the same path and reads the result into memory, so a test can hold
        // several results although only the last file remains. The folder is left for renderFXEdit
        // to create.
        const auto out = scratch / "out" / "edit.wav";
        renderFXEdit(source, settings, region, out);
        return readAll(out);
    }
    std::string failure(const std::filesystem::path& source, const NativeFXSettings& settings,
                        std::optional<SoundRegion> region = std::nullopt) {
        return failureText([&] { renderFXEdit(source, settings, region, scratch / "out" / "edit.wav"); });
    }
    ScratchFolder scratch;
};

TEST_F(FXRender, aSoundWithoutEffectsIsRewrittenAsTheSame16BitSamples) {
    const Channels tone = sine(1, 30000, 44100, 440, 0.7f);
    const auto source = sound(tone, 44100, kWav16);
    // Neither of the two folders exists, so the render has to create both.
    const auto out = scratch / "deep" / "er" / "edit.wav";
    renderFXEdit(source, {}, std::nullopt, out);
    const auto reader = openAudioFile(out);
    EXPECT_EQ(reader->format(), (AudioFileFormat{44100, 1, 30000}));
    EXPECT_EQ(readAll(out), readAll(source));
    EXPECT_EQ(namesIn(out.parent_path()), std::vector<std::string>{"edit.wav"}) << "no temporary file left";
}

TEST_F(FXRender, regionsAreClampedRoundedAndRefusedAsTheRulesSay) {
    Channels ramp(1, std::vector<float>(144000));
    for (std::size_t i = 0; i < ramp[0].size(); ++i) {
        // Neighbouring frames differ by 0.001, about 33 steps of 16 bits, so a region that starts
        // one frame off is noticed, even though the ramp repeats every 1,000 frames.
        ramp[0][i] = static_cast<float>(i % 1000) / 1000.0f;
    }
    const auto source = sound(ramp); // 3 s at 48 kHz
    struct Case {
        double lower, upper;
        std::size_t frames, first;
    };
    // Bounds outside the 3 s sound are pulled in: -2 to 1 becomes 0 to 1, and 2 to 9 becomes 2 to
    // 3. The last region lies inside: 0.75 s is 36,000 frames, starting at 24,000.
    for (const Case& c : {Case{-2, 1, 48000, 0}, Case{2, 9, 48000, 96000}, Case{0.5, 1.25, 36000, 24000}}) {
        const Channels out = render(source, {}, SoundRegion{c.lower, c.upper});
        ASSERT_EQ(out[0].size(), c.frames) << c.lower;
        EXPECT_NEAR(out[0][0], ramp[0][c.first], 1.0 / 32768) << c.lower;
    }
    // Halves go away from zero: 0.5 frame → 1, 16.5 frames → 17 (exact at 16,384 Hz).
    const auto binary = sound(ramp, 16384, kWavFloat, "binary.wav");
    // 16,384 is a power of two, so both bounds are exact halves when multiplied back and no
    // rounding error decides the outcome. Frames 1 up to 17 leave 16.
    const Channels halves = render(binary, {}, SoundRegion{0.5 / 16384, 16.5 / 16384});
    ASSERT_EQ(halves[0].size(), 16u);
    EXPECT_NEAR(halves[0][0], ramp[0][1], 1.0 / 32768);
    // The renders above have left their output here. Removing it lets the last check show that a
    // refused edit does not even create the folder.
    std::filesystem::remove_all(scratch / "out");
    const std::string size = kFXSelectionSizeMessage;
    // Ten frames are too few. The next region begins exactly at the end of the sound, so clamping
    // leaves it nothing.
    EXPECT_EQ(failure(source, {}, SoundRegion{1, 1 + 10.0 / 48000}), size);
    EXPECT_EQ(failure(source, {}, SoundRegion{3, 4}), size);
    EXPECT_EQ(failure(source, {}, SoundRegion{5, 2}), size) << "a reversed region starts past the end";
    EXPECT_EQ(failure(source, {}, SoundRegion{1, 0.5}), size) << "a reversed region inside is empty";
    // Bounds that are not finite are refused as invalid values and not clamped, although infinity
    // could be read as the end of the sound.
    EXPECT_EQ(failure(source, {}, SoundRegion{0, kInf}), kFXInvalidValueMessage);
    EXPECT_EQ(failure(source, {}, SoundRegion{kNaN, 1}), kFXInvalidValueMessage);
    EXPECT_FALSE(std::filesystem::exists(scratch / "out")) << "nothing written after a refusal";
}

TEST_F(FXRender, pitchResamplesWithinItsLimits) {
    const auto source = sound(sine(1, 48000, 48000, 1000, 0.5f));
    NativeFXSettings up;
    up.pitch = 12;
    const Channels high = render(source, up);
    // Twelve semitones up is a ratio of 2: pitch is changed by resampling, so 48,000 frames become
    // 24,000 and twelve down makes 96,000.
    ASSERT_EQ(high[0].size(), 24000u);
    int crossings = 0;
    // The loop compares 19,999 pairs of neighbours, the number used as the length below. The ends
    // are left out, where the resampling window is cut off.
    for (std::size_t i = 2001; i < 22000; ++i) {
        crossings += (high[0][i - 1] < 0) != (high[0][i] < 0);
    }
    EXPECT_NEAR(crossings / 2.0 / (19999.0 / 48000), 2000, 10) << "an octave up";
    EXPECT_NEAR(player_test::rms(std::vector<float>(high[0].begin() + 1000, high[0].end() - 1000)), 0.3536,
                0.01);

    NativeFXSettings down;
    down.pitch = -12;
    EXPECT_EQ(render(source, down)[0].size(), 96000u);

    const auto shortSource = sound(noise(1, 4800, 0.5f), 48000, kWavFloat, "short.wav");
    struct Case {
        double pitch;
        std::string result;
    };
    // The limits themselves are allowed: 96 semitones are eight octaves, a ratio of 256. The short
    // source keeps that practical, as 4,800 frames at -96 already grow to 1,228,800.
    for (const Case& c : {Case{96, ""}, Case{-96, ""}, Case{96.0001, kFXInvalidValueMessage},
                          Case{-100, kFXInvalidValueMessage}, Case{kNaN, kFXInvalidValueMessage},
                          Case{kInf, kFXInvalidValueMessage}}) {
        NativeFXSettings s;
        s.pitch = c.pitch;
        EXPECT_EQ(failure(shortSource, s), c.result.empty() ? "(no failure)" : c.result) << c.pitch;
    }
    NativeFXSettings top;
    top.pitch = 96;
    EXPECT_EQ(render(shortSource, top)[0].size(), 19u) << "ceil(4800 / 256)";
    const auto tiny = sound(noise(1, 1600, 0.5f), 48000, kWavFloat, "tiny.wav");
    // The minimum size holds for the resampled sound as well: 1,600 frames are enough as a source
    // but not as the 7 that remain.
    EXPECT_EQ(failure(tiny, top), kFXSelectionSizeMessage) << "ceil(1600 / 256) = 7 frames out";
}

TEST(FXResampler, weightsAreSharedByAllChannelsAndNormalisedByTheirSum) {
    // A constant stays constant wherever the window is cut by the ends: the weights are normalised.
    FXChannels input{std::vector<float>(1000, 0.25f), std::vector<float>(1000, -0.5f)};
    // Five semitones up give a ratio of about 1.3348, and 1000 / 1.3348 = 749.2 is rounded up to
    // 750 frames.
    const double ratio = std::exp2(5.0 / 12);
    const FXChannels out = resampleForPitch(input, ratio, static_cast<std::size_t>(std::ceil(1000 / ratio)));
    ASSERT_EQ(out[0].size(), 750u);
    for (std::size_t n = 0; n < out[0].size(); ++n) {
        ASSERT_NEAR(out[0][n], 0.25f, 1e-6) << n;
        ASSERT_NEAR(out[1][n], -0.5f, 1e-6) << n;
    }
    // The stepped weights agree with the window and sinc written out, up and down in pitch.
    const FXChannels sound = noise(1, 3000, 0.8f, 3);
    // One ratio above 1 and one below, because the filter width is chosen differently for the two.
    for (const double r : {std::exp2(3.0 / 12), std::exp2(-7.0 / 12)}) {
        const auto frames = static_cast<std::size_t>(std::ceil(3000 / r));
        const FXChannels stepped = resampleForPitch(sound, r, frames);
        // Going up in pitch lowers the cutoff to 1 / r, here about 0.84, so that what would lie
        // above Nyquist is removed instead of folding back. Going down needs no lowering and s
        // stays 1.
        const double s = std::min(1 / r, 1.0);
        for (std::size_t n = 0; n < frames; n += 37) {
            const double t = r * static_cast<double>(n);
            const auto c = static_cast<std::int64_t>(t);
            double weights = 0, values = 0;
            // Up to 32 input frames around t take part, fewer where the sound begins or ends.
            // Dividing by the sum of the weights makes up for the missing ones.
            for (std::int64_t k = std::max<std::int64_t>(c - 15, 0);
                 k <= std::min<std::int64_t>(c + 16, 2999); ++k) {
                // When t is a whole number, the frame at c + 16 is exactly 16 away, where the
                // window has reached zero.
                if (std::fabs(t - static_cast<double>(k)) >= 16) {
                    continue;
                }
                const double x = (t - static_cast<double>(k)) * kPi;
                // At the centre sin(x) / x would be 0 / 0; its limit is 1.
                const double sinc = std::fabs(s * x) < 0.000001 ? 1 : std::sin(s * x) / (s * x);
                const double weight = (0.5 + 0.5 * std::cos(x / 16)) * s * sinc;
                weights += weight;
                values += weight * sound[0][static_cast<std::size_t>(k)];
            }
            ASSERT_NEAR(stepped[0][n], values / weights, 1e-6) << r << " " << n;
        }
    }
    // Each channel comes out as it would alone, bit for bit.
    const FXChannels mixed = noise(3, 5000, 0.8f);
    // 5000 / 0.7 = 7142.9, rounded up to 7,143 frames.
    const FXChannels together = resampleForPitch(mixed, 0.7, 7143);
    for (std::size_t c = 0; c < mixed.size(); ++c) {
        EXPECT_EQ(resampleForPitch({mixed[c]}, 0.7, 7143)[0], together[c]) << c;
    }
}

TEST_F(FXRender, channelTreatmentsSwapOrAverage) {
    Channels four = silence(4, 4800);
    for (std::size_t c = 0; c < 4; ++c) {
        // 0.125, 0.25, 0.375 and 0.5 are exact in 16 bits, so the swapped channels can be compared
        // without a tolerance.
        std::fill(four[c].begin(), four[c].end(), 0.125f * static_cast<float>(c + 1));
    }
    const auto source = sound(four);
    NativeFXSettings swap;
    // Only the first two channels change places; a third and fourth stay where they are.
    swap.channels = "swap";
    const Channels swapped = render(source, swap);
    ASSERT_EQ(swapped.size(), 4u);
    EXPECT_EQ(swapped[0][10], 0.25f);
    EXPECT_EQ(swapped[1][10], 0.125f);
    EXPECT_EQ(swapped[2][10], 0.375f);
    EXPECT_EQ(swapped[3][10], 0.5f);

    NativeFXSettings mono;
    mono.channels = "mono";
    Channels stereo = noise(2, 4800, 0.6f);
    const Channels averaged = render(sound(stereo, 48000, kWavFloat, "stereo.wav"), mono);
    ASSERT_EQ(averaged.size(), 1u);
    for (std::size_t j = 0; j < 4800; j += 97) {
        EXPECT_NEAR(averaged[0][j], (stereo[0][j] + stereo[1][j]) / 2, 1.0 / 32768 + 1e-7) << j;
    }
    const Channels single = noise(1, 4800, 0.6f);
    const auto monoSource = sound(single, 48000, kWav16, "mono.wav");
    // Averaging a single channel must give it back sample for sample.
    EXPECT_EQ(render(monoSource, mono), readAll(monoSource));
    NativeFXSettings other;
    // A treatment that is not known leaves the channels as they are instead of failing.
    other.channels = "left";
    EXPECT_EQ(render(source, other).size(), 4u);
}

TEST_F(FXRender, fadesNormalisingAndGainShapeTheLevel) {
    const auto flat = sound(Channels(1, std::vector<float>(48000, 0.5f)));
    NativeFXSettings faded;
    faded.fade = true;
    faded.fadeMs = 10;
    const Channels out = render(flat, faded);
    // A raised cosine over 480 samples, which are 10 ms at 48 kHz: gain 0 at k = 0, and one half
    // at k = 240, so 0.25 there. The fade out is its mirror image, read from the last frame
    // backwards.
    const auto expected = [](std::size_t k) {
        return 0.5 * (0.5 - 0.5 * std::cos(3.14159265358979323846 * static_cast<double>(k) / 480));
    };
    for (const std::size_t k : {0u, 1u, 240u, 479u}) {
        EXPECT_NEAR(out[0][k], expected(k), 1.0 / 32768) << k;
        EXPECT_NEAR(out[0][47999 - k], expected(k), 1.0 / 32768) << k;
    }
    // Frame 480 is the first after the fade in and 47,519 the last before the fade out; both have
    // the full level.
    EXPECT_NEAR(out[0][480], 0.5, 1.0 / 32768);
    EXPECT_NEAR(out[0][47519], 0.5, 1.0 / 32768);
    // 0.02 ms is 0.96 of a sample. With no room for a curve the fade is left out, otherwise the
    // first sample would be 0.
    faded.fadeMs = 0.02;
    EXPECT_NEAR(render(flat, faded)[0][0], 0.5, 1.0 / 32768) << "fewer than 2 fade samples";

    // On a sound shorter than two fades both curves apply to every sample.
    const auto shortFlat = sound(Channels(1, std::vector<float>(100, 0.5f)), 48000, kWavFloat, "short.wav");
    // 1,000 ms would be 48,000 samples; the fade is cut to the 100 that exist. Frame 10 is then at
    // 10 in the fade in and at 99 - 10 = 89 in the fade out, and both gains are multiplied: 0.5 ×
    // 0.024 × 0.970, about 0.012.
    faded.fadeMs = 1000;
    const Channels both = render(shortFlat, faded);
    const double g10 = 0.5 - 0.5 * std::cos(3.14159265358979323846 * 10 / 100);
    const double g89 = 0.5 - 0.5 * std::cos(3.14159265358979323846 * 89 / 100);
    EXPECT_NEAR(both[0][10], 0.5 * g10 * g89, 1.0 / 32768);

    NativeFXSettings normalised;
    normalised.normalize = true;
    // -6 dB is 10^(-6 / 20), about 0.501, so the quiet tone with a peak of 0.1 is raised about
    // five times.
    normalised.peakDb = -6;
    const auto quiet = sound(sine(1, 4800, 48000, 300, 0.1f), 48000, kWavFloat, "quiet.wav");
    float peak = 0;
    const Channels lifted = render(quiet, normalised);
    for (const float sample : lifted[0]) {
        peak = std::max(peak, std::fabs(sample));
    }
    EXPECT_NEAR(peak, std::pow(10.0, -6.0 / 20), 1.0 / 16384);
    const auto silent = sound(silence(2, 4800), 48000, kWavFloat, "silent.wav");
    // A silent sound has a peak of 0, and scaling by target / peak would turn its samples into
    // NaN.
    EXPECT_EQ(render(silent, normalised), silence(2, 4800)) << "silence stays silence";

    normalised.peakDb = 0;
    // Full scale raised by 6 dB is about twice what fits, so the samples are clamped. 16 bits
    // reach -32,768 but only +32,767, hence the two different limits.
    normalised.gainDb = 6;
    const Channels loud = render(quiet, normalised);
    EXPECT_EQ(*std::max_element(loud[0].begin(), loud[0].end()), 32767.0f / 32768);
    EXPECT_EQ(*std::min_element(loud[0].begin(), loud[0].end()), -1.0f);
}

TEST_F(FXRender, amountsThatAreNotFiniteActAsTheirDefaults) {
    const auto source = sound(noise(2, 4800, 0.4f));
    const Channels plain = render(source, {});
    NativeFXSettings strange;
    strange.speed = kNaN;
    strange.gainDb = kNaN;
    strange.lowCut = kNaN;
    // Minus infinity must mean no cut. Held to the lowest allowed corner instead, it would remove
    // most of the noise.
    strange.highCut = -kInf;
    EXPECT_EQ(render(source, strange), plain);
    strange.fade = true;
    strange.fadeMs = kInf;
    strange.normalize = true;
    strange.peakDb = kNaN;
    NativeFXSettings defaults;
    defaults.fade = true;
    defaults.normalize = true;
    // Both renders have the fade and normalising switched on, so they match only if the strange
    // amounts fall back to the values a fresh NativeFXSettings holds.
    EXPECT_EQ(render(source, strange), render(source, defaults));
    NativeFXSettings huge;
    // 1e300 is finite and so is not replaced by a default. As a factor, a gain of 1e300 dB
    // overflows to infinity, and infinity times a sample or fade gain of 0 is NaN, which must not
    // reach the conversion to 16 bits.
    huge.fade = true;
    huge.fadeMs = 1e300;
    huge.gainDb = 1e300;
    const Channels saturated = render(source, huge);
    for (const float sample : saturated[0]) {
        ASSERT_TRUE(sample == 0.0f || std::fabs(sample) >= 32767.0f / 32768) << "clamped, NaN written as 0";
    }
}

TEST_F(FXRender, theChainRunsOnlyWhenNeededAndAtEveryShapeOfSource) {
    const auto source = sound(sine(2, 4800, 48000, 300, 0.5f));
    NativeFXSettings pitchOnly;
    pitchOnly.pitch = 3;
    pitchOnly.reverse = true;
    // The exact length, 4800 / 1.189 rounded up to 4,037, shows that pitch and reverse bring no
    // tail with them.
    EXPECT_EQ(render(source, pitchOnly)[0].size(),
              static_cast<std::size_t>(std::ceil(4800 / std::exp2(0.25))));
    NativeFXSettings echo;
    echo.echo = true;
    EXPECT_GT(render(source, echo)[0].size(), 4800u);

    struct Shape {
        std::size_t channels;
        int rate;
    };
    NativeFXSettings everything;
    everything.speed = 1.5;
    everything.lowCut = 100;
    everything.highCut = 20000;
    everything.room = "hall";
    everything.echo = true;
    everything.pitch = -2;
    everything.fade = true;
    everything.normalize = true;
    // Both sounds last 0.1 s: 800 frames on one channel and 19,200 on eight. At 8 kHz the high cut
    // of 20 kHz lies far above Nyquist.
    for (const Shape& shape : {Shape{1, 8000}, Shape{8, 192000}}) {
        const auto file = sound(noise(shape.channels, shape.rate / 10, 0.3f), shape.rate, kWav16,
                                "shape" + std::to_string(shape.channels) + ".wav");
        const auto out = scratch / "out" / "edit.wav";
        renderFXEdit(file, everything, std::nullopt, out);
        const auto reader = openAudioFile(out);
        EXPECT_EQ(reader->format().sampleRate, shape.rate);
        EXPECT_EQ(reader->format().channelCount, shape.channels);
        // A lower bound without the tails: 800 frames at two semitones down become 898, and speed
        // 1.5 leaves 598. Echo and hall can only add to that.
        EXPECT_GE(*reader->format().frameCount,
                  static_cast<std::int64_t>(std::ceil(shape.rate / 10 * std::exp2(2.0 / 12)) / 1.5));
    }
    const auto sixteen = sound(noise(1, 16, 0.3f), 48000, kWavFloat, "sixteen.wav");
    EXPECT_EQ(render(sixteen, {})[0].size(), 16u);
    const auto empty = sound(silence(1, 0), 48000, kWavFloat, "empty.wav");
    // A file with a valid header and no frames must be reported as a Failure; which text it
    // carries is left open.
    EXPECT_NE(failure(empty, {}), "(no failure)");
}

TEST_F(FXRender, failedReadsAreHalvedDownToSingleFrames) {
    const Channels tone = sine(2, 20000, 48000, 440, 0.5f);
    const auto source = sound(tone, 48000, kWav16);
    const auto expected = readAll(source);
    // Reads are at most 8,192 frames long, so these frames lie at the start of the sound, on both
    // sides of a block boundary, inside a block and at the very end.
    for (const std::int64_t bad : {0, 1, 8191, 8192, 12345, 19999}) {
        // Declared before the render, because the reader writes to it through a plain pointer for
        // as long as it lives.
        std::vector<std::size_t> sizes;
        const auto out = scratch / "halved.wav";
        renderFXEdit(source, {}, std::nullopt, out, {}, [&](const std::filesystem::path& path) {
            auto reader = std::make_unique<DamagedReader>(openAudioFile(path), bad, 1);
            reader->sizeLog = &sizes;
            return reader;
        });
        EXPECT_EQ(readAll(out), expected) << bad;
        // From 8,192 it takes 13 halvings to get down to 1. A read of a single frame in the log
        // shows that the retries went all the way.
        EXPECT_GE(std::count(sizes.begin(), sizes.end(), 1u), 1) << bad;
        EXPECT_LE(*std::max_element(sizes.begin(), sizes.end()), 8192u) << bad;
    }
    const std::string text = failureText([&] {
        renderFXEdit(source, {}, std::nullopt, scratch / "never.wav", {},
                     [](const std::filesystem::path& path) {
                         // Not even a read of one frame succeeds here, so halving has to end in a
                         // failure instead of trying forever or leaving the frame out.
                         return std::make_unique<DamagedReader>(openAudioFile(path), 5000, 0);
                     });
    });
    EXPECT_EQ(text, kFXDecodeMessage);
    EXPECT_FALSE(std::filesystem::exists(scratch / "never.wav"));
}

TEST_F(FXRender, damagedAndMislabelledFilesFailWithoutLeavingAFile) {
    const auto source = sound(noise(2, 48000, 0.5f), 48000, kWav16);
    const auto truncated = scratch / "truncated.wav";
    std::filesystem::copy_file(source, truncated);
    // 44 bytes of header and 30,000 frames of two 16-bit channels remain, while the header still
    // announces 48,000 frames.
    truncateTo(truncated, 44 + 2 * 2 * 30000);
    const std::string truncatedText = failure(truncated, {});
    // Whether the decoder believes the header or the real length is its own affair. The edit may
    // fail with the decoding text or render what is there.
    EXPECT_TRUE(truncatedText == kFXDecodeMessage || truncatedText == "(no failure)") << truncatedText;
    const auto mislabelled = scratch / "text.wav";
    writeBytes(mislabelled, "this is not a sound at all, only words");
    EXPECT_THROW(renderFXEdit(mislabelled, {}, std::nullopt, scratch / "out" / "edit.wav"), AudioFileError);
    EXPECT_THROW(renderFXEdit(scratch / "missing.wav", {}, std::nullopt, scratch / "out" / "edit.wav"),
                 AudioFileError);
    // If the shortened file did render, its output is rightly still there, so the check makes
    // sense only after a failure.
    if (truncatedText != "(no failure)") {
        EXPECT_FALSE(std::filesystem::exists(scratch / "out" / "edit.wav"));
    }
}

TEST_F(FXRender, theDestinationIsReplacedOnSuccessAndUntouchedOtherwise) {
    const auto source = sound(noise(1, 4800, 0.5f));
    const auto folder = scratch / "out";
    std::filesystem::create_directories(folder);
    const auto out = folder / "edit.wav";
    // These bytes are not a sound, so reading 4,800 frames back proves that the file was replaced.
    writeBytes(out, "old");
    renderFXEdit(source, {}, std::nullopt, out);
    EXPECT_EQ(readAll(out)[0].size(), 4800u);
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"edit.wav"});

    writeBytes(out, "old");
    NativeFXSettings wrong;
    wrong.pitch = 100;
    EXPECT_EQ(failureText([&] { renderFXEdit(source, wrong, std::nullopt, out); }), kFXInvalidValueMessage);
    EXPECT_EQ(readBytes(out), "old");

    // Root may write despite the permission bits, so this part would prove nothing there. Mode
    // 0500 lets the owner list and enter the folder but not create files in it.
    if (::geteuid() != 0) {
        const auto locked = scratch / "locked";
        std::filesystem::create_directories(locked);
        ::chmod(locked.c_str(), 0500);
        EXPECT_ANY_THROW(renderFXEdit(source, {}, std::nullopt, locked / "edit.wav"));
        EXPECT_TRUE(std::filesystem::is_empty(locked));
    }
    // A destination that cannot be written to (a folder stands there): the temporary file goes away.
    const auto blocked = folder / "blocked.wav";
    // The folder has something in it, so a finished file cannot take its place at the last step.
    std::filesystem::create_directories(blocked / "inside");
    EXPECT_ANY_THROW(renderFXEdit(source, {}, std::nullopt, blocked));
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"blocked.wav", "edit.wav"}));
}

TEST_F(FXRender, cancellationAtEachCheckLeavesNoFile) {
    const auto source = sound(noise(2, 48000, 0.5f), 48000, kWav16);
    const auto folder = scratch / "out";
    const auto out = folder / "edit.wav";
    NativeFXSettings s;
    // Pitch and room give the render work to do after decoding, so the stops below come well
    // before its end.
    s.pitch = 5;
    s.room = "small";

    std::stop_source before;
    before.request_stop();
    EXPECT_THROW(renderFXEdit(source, s, std::nullopt, out, before.get_token()), CancellationError);

    std::stop_source duringDecode;
    EXPECT_THROW(renderFXEdit(source, s, std::nullopt, out, duringDecode.get_token(),
                              [&](const std::filesystem::path& path) {
                                  auto reader = std::make_unique<DamagedReader>(openAudioFile(path), -1, 0);
                                  // 48,000 frames need six reads of at most 8,192, so a stop asked
                                  // for at the first one falls in the middle of decoding.
                                  reader->stopAfterRead = &duringDecode;
                                  return reader;
                              }),
                 CancellationError);
    // Asked once everything is decoded, with nothing left to do but fade: the check before writing.
    NativeFXSettings fadeOnly;
    fadeOnly.fade = true;
    std::stop_source beforeWriting;
    EXPECT_THROW(renderFXEdit(source, fadeOnly, std::nullopt, out, beforeWriting.get_token(),
                              [&](const std::filesystem::path& path) {
                                  auto reader = std::make_unique<DamagedReader>(openAudioFile(path), -1, 0);
                                  reader->stopAfterRead = &beforeWriting;
                                  reader->stopAtTheEnd = true;
                                  return reader;
                              }),
                 CancellationError);
    // Only the reader asks for this stop, and only at the last frame, so it shows that decoding
    // had been finished.
    EXPECT_TRUE(beforeWriting.stop_requested());
    std::stop_source duringResampling;
    duringResampling.request_stop();
    // Called directly, so that the exception can come only from the resampler's own check.
    EXPECT_THROW(
        resampleForPitch(FXChannels(1, std::vector<float>(100000)), 1.5, 60000, duringResampling.get_token()),
        CancellationError);
    EXPECT_FALSE(std::filesystem::exists(out));
    // The stops come at different stages, so the folder may or may not have been created. If it
    // was, no temporary file may be left in it.
    if (std::filesystem::exists(folder)) {
        EXPECT_TRUE(std::filesystem::is_empty(folder));
    }
}

} // namespace
} // namespace zav
