/*
 * Checks a sample-rate converter on quality, on streaming and on the limits of what it accepts.
 * Sine tones show that sound inside the band survives and sound above it is suppressed, while
 * noise pushed in uneven pieces must equal the one-call conversion sample for sample. A converter
 * comes from between(), which yields nothing for rates it declines, so each test asserts the
 * result before using it.
 */
#include "search/WindowResampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

using zav::WindowResampler;

namespace {

// Sample i is taken at time i / rate, so the same tone made at two rates describes one sound with
// one phase. That lets a converted tone be compared with one made directly at the new rate.
std::vector<float> tone(double hz, double rate, std::size_t samples, double amplitude = 0.5) {
    std::vector<float> sound(samples);
    for (std::size_t i = 0; i < samples; ++i) {
        sound[i] = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / rate));
    }
    return sound;
}

// Root-mean-square level of `values` from `from` to `to`, in decibels relative to full scale.
double levelDB(const std::vector<float>& values, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) {
        sum += static_cast<double>(values[i]) * values[i];
    }
    // The tiny addend keeps silence at -300 dB instead of minus infinity. The range must not be
    // empty, since its length is the divisor. A tone of amplitude 0.5 measures about -9 dB.
    return 10 * std::log10(sum / static_cast<double>(to - from) + 1e-30);
}

} // namespace

TEST(WindowResamplerTest, TonesInTheBandComeOutAtTheNewRateAndTonesAboveItDoNot) {
    // A tone above the new half band would fold back if it were not filtered: 30,000 Hz taken to
    // 48,000 would appear at 18,000. Where the rate rises there is no such tone to test, hence the
    // 0.
    const struct {
        double from;
        double to;
        double hz; // a tone within 80 % of the lower rate's half band
        double above; // a tone past the lower rate's half band (0: none, the input cannot hold one)
    } cases[] = {
        {44'100, 48'000, 15'000, 0},      {22'050, 48'000, 8'000, 0},   {8'000, 48'000, 3'000, 0},
        {11'025, 48'000, 4'000, 0},       {96'000, 48'000, 18'000, 30'000}, {48'000, 44'100, 16'000, 23'000},
        {32'000, 48'000, 12'000, 0},
    };
    for (const auto& c : cases) {
        const auto resampler = WindowResampler::between(c.from, c.to);
        ASSERT_TRUE(resampler) << c.from;
        const auto input = static_cast<std::size_t>(c.from); // one second
        const std::vector<float> out = resampler->convert(tone(c.hz, c.from, input), 1'000'000);
        EXPECT_EQ(out.size(), static_cast<std::size_t>(c.to)) << c.from << " → " << c.to;
        // The tone the new rate should hold, away from the ends (where the filter reads silence).
        const std::vector<float> expected = tone(c.hz, c.to, out.size());
        std::vector<float> error(out.size());
        for (std::size_t i = 0; i < out.size(); ++i) {
            error[i] = out[i] - expected[i];
        }
        const std::size_t edge = out.size() / 10;
        // The difference is taken sample by sample, so a shift in time counts as error as well as
        // a wrong level. -60 dB means an error of at most a thousandth of the tone's amplitude.
        EXPECT_LT(levelDB(error, edge, out.size() - edge) - levelDB(expected, edge, out.size() - edge), -60)
            << c.from << " → " << c.to << ": " << c.hz << " Hz";
        if (c.above > 0) {
            const std::vector<float> folded = resampler->convert(tone(c.above, c.from, input), 1'000'000);
            EXPECT_LT(levelDB(folded, edge, folded.size() - edge), -85)
                << c.from << " → " << c.to << ": " << c.above << " Hz is not folded back into the band";
        }
    }
}

TEST(WindowResamplerTest, ASoundInPiecesComesOutAsTheWholeSoundDoes) {
    for (const double from : {22'050.0, 48'000.0, 44'100.0 * 2}) {
        const auto converter = WindowResampler::between(from, 44'100);
        ASSERT_TRUE(converter);
        std::vector<std::vector<float>> channels(2, std::vector<float>(30'011));
        // A fixed nonzero start gives the same noise on each run, and this generator would stay at
        // zero if started there. The state runs on from the first channel to the second, so the
        // two differ and a mix-up of channels shows.
        std::uint64_t state = 88172645463325252ull;
        for (auto& channel : channels) {
            for (float& sample : channel) {
                state ^= state << 13, state ^= state >> 7, state ^= state << 17;
                // Maps 0 to -1, 10,000 to 0 and 20,000 to 1.
                sample = static_cast<float>(static_cast<double>(state % 20'001) / 10'000.0 - 1.0);
            }
        }
        WindowResampler::Stream stream(*converter, 2);
        std::vector<float> interleaved;
        // One round covers 25,107 frames, so the list starts again and the final piece is cut from
        // 4,096 to 3,896. The empty piece must change nothing.
        const std::size_t pieces[] = {1, 7, 1'000, 4'096, 3, 0, 20'000};
        std::size_t at = 0;
        for (std::size_t piece = 0; at < channels[0].size(); piece = (piece + 1) % std::size(pieces)) {
            const std::size_t frames = std::min(pieces[piece], channels[0].size() - at);
            const float* planes[] = {channels[0].data() + at, channels[1].data() + at};
            stream.push(planes, frames, interleaved);
            at += frames;
        }
        // Must follow the last push and precede the size check, which expects the stream's whole
        // output.
        stream.finish(interleaved);
        for (std::size_t c = 0; c < 2; ++c) {
            const std::vector<float> whole = converter->convert(channels[c], 1'000'000);
            ASSERT_EQ(interleaved.size(), whole.size() * 2) << from;
            for (std::size_t i = 0; i < whole.size(); ++i) {
                // No tolerance: cutting the input into pieces must not alter a single sample
                // value.
                ASSERT_EQ(interleaved[i * 2 + c], whole[i]) << from << ": channel " << c << ", frame " << i;
            }
        }
    }
}

TEST(WindowResamplerTest, RatesItCannotConvertAreLeftToAnotherConverter) {
    EXPECT_FALSE(WindowResampler::between(44'100.5, 48'000)) << "not a whole number";
    EXPECT_FALSE(WindowResampler::between(0, 48'000));
    EXPECT_FALSE(WindowResampler::between(47'999, 48'000)) << "48,000 phases";
    const auto common = WindowResampler::between(44'100, 48'000);
    ASSERT_TRUE(common);
    // The rates share the divisor 300, and 48,000 / 300 is 160. 47,999 and 48,000 share none above
    // 1, so that pair would need all 48,000 phases.
    EXPECT_EQ(common->phases(), 160u);
    // 441 samples would become 480 at the new rate, so the capacity of 300 is what ends the
    // output.
    const std::vector<float> few = common->convert(std::vector<float>(441, 0.25f), 300);
    EXPECT_EQ(few.size(), 300u) << "never more than the capacity";
    EXPECT_TRUE(common->convert({}, 100).empty());
}
