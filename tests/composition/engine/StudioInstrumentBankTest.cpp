// The sample bank this build renders from the General MIDI sound font: every instrument of the catalogue
// sounds, at the pitch asked for, within the render's peak limit.
#include "composition/engine/StudioNoteRenderer.h"
#include "composition/engine/StudioSampleBank.h"
#include "composition/model/StudioInstrumentInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace zav {
namespace {

using Output = StudioRenderer::Output;

// An empty instrument list stands for a build without a bank; both tests then skip instead of
// failing.
bool haveBank() {
    return !StudioSampleBank::shared().instruments().empty();
}

// Builds a sound of 1.5 s holding one note of 1.2 s from its start. At 48,000 frames a second that
// makes the body of 72,000 frames the pitch test asserts.
StudioSound onePart(const std::string& id, std::int64_t pitch) {
    StudioSound sound = StudioSound::makeInstrument(id);
    sound.length = 1.5;
    StudioNote note;
    note.pitch = pitch;
    note.start = 0;
    note.length = 1.2;
    note.velocity = 100;
    sound.setNotes({note});
    return sound;
}

// The fundamental by normalised autocorrelation over 4,096 frames of the left channel: the shortest lag
// that is a local maximum within 90% of the best one, for frequencies within 2.5 times the expected one,
// refined by a parabola.
double fundamental(const std::vector<float>& x, std::size_t at, double expected) {
    // The highest index read is at + 4095 + high + 1, so x must hold at least at + high + 4097
    // frames; the caller has to leave that room.
    constexpr std::size_t window = 4096;
    const auto correlation = [&](std::size_t lag) {
        double c = 0;
        double e1 = 0;
        double e2 = 0;
        for (std::size_t i = 0; i < window; ++i) {
            c += double{x[at + i]} * x[at + i + lag];
            e1 += double{x[at + i]} * x[at + i];
            e2 += double{x[at + i + lag]} * x[at + i + lag];
        }
        // The tiny term keeps silence from dividing zero by zero: the result is then 0 and not
        // NaN.
        return c / std::sqrt(e1 * e2 + 1e-30);
    };
    // For 440 Hz the lags run from 43 (1,100 Hz) to 272 (176 Hz). The floor of 2 keeps low - 1 at
    // 1 or more, so lag 0, which correlates perfectly with itself, is never a candidate.
    const auto low = std::max<std::size_t>(2, static_cast<std::size_t>(48000 / (expected * 2.5)));
    const auto high = static_cast<std::size_t>(48000 / (expected / 2.5));
    // Indexed by lag. The two extra entries make room for high + 1, the right neighbour of the
    // last candidate.
    std::vector<double> values(high + 2);
    double best = -1;
    for (std::size_t lag = low - 1; lag <= high + 1; ++lag) {
        values[lag] = correlation(lag);
        best = std::max(best, values[lag]);
    }
    // Multiples of the period correlate almost as well as the period, so taking the best value
    // could report a pitch an octave low. The first peak above 90% of it wins instead.
    for (std::size_t lag = low; lag <= high; ++lag) {
        if (values[lag] >= values[lag - 1] && values[lag] >= values[lag + 1] && values[lag] > 0.9 * best) {
            const double a = values[lag - 1];
            const double b = values[lag];
            const double c = values[lag + 1];
            // Vertex of the parabola through three points: for 0.8, 1.0 and 0.9 the denominator is
            // -0.3 and the shift 0.17, so lag 109 becomes 109.17. Three equal values give no
            // curve, and the lag stays whole.
            const double denominator = a - 2 * b + c;
            const double shift = denominator != 0 ? 0.5 * (a - c) / denominator : 0;
            return 48000 / (static_cast<double>(lag) + shift);
        }
    }
    // No peak was found. The caller's log2 of zero is minus infinity, which fails its 50 cent
    // limit.
    return 0;
}

// The RMS of the loudest tenth of a second, both channels.
double loudestTenth(const Output& output) {
    constexpr std::size_t window = 4800;
    double loudest = 0;
    // Windows overlap by half, so a short burst split by one window lies more fully in the next.
    // An output under 4,800 frames gives 0.
    for (std::size_t start = 0; start + window <= output.left.size(); start += window / 2) {
        double energy = 0;
        for (std::size_t i = start; i < start + window; ++i) {
            energy += double{output.left[i]} * output.left[i] + double{output.right[i]} * output.right[i];
        }
        loudest = std::max(loudest, std::sqrt(energy / (2.0 * window)));
    }
    return loudest;
}

TEST(StudioInstrumentBank, theBankCoversTheCatalogue) {
    if (!haveBank()) {
        GTEST_SKIP() << "no sample bank in this build (the sound font or FluidSynth is missing)";
    }
    StudioSampleBank& bank = StudioSampleBank::shared();
    std::set<std::string> files;
    for (const StudioInstrumentInfo& info : StudioInstrumentInfo::all()) {
        for (const std::int64_t pitch : info.pitches()) {
            for (const std::int64_t velocity : {1, 64, 127}) {
                const auto entry = bank.entry(info.id, pitch, velocity);
                ASSERT_TRUE(entry) << info.id << " " << pitch;
                // A melodic pitch may use a sample rooted up to two semitones away; a kit pitch
                // needs its own.
                EXPECT_LE(std::abs(entry->root - pitch), info.isKit() ? 0 : 2) << info.id << " " << pitch;
                // Several pitches can share a file; the set checks each one once.
                files.insert(entry->file);
            }
        }
    }
    for (const std::string& file : files) {
        const auto path = *StudioSampleBank::defaultFolder() / file;
        EXPECT_TRUE(std::filesystem::is_regular_file(path)) << file;
    }
    EXPECT_TRUE(
        std::filesystem::is_regular_file(*StudioSampleBank::defaultFolder() / "FluidR3_GM-LICENSE.txt"));
}

TEST(StudioInstrumentBank, oneNoteOfEveryInstrumentSoundsAtItsPitch) {
    if (!haveBank()) {
        GTEST_SKIP() << "no sample bank in this build (the sound font or FluidSynth is missing)";
    }
    for (const StudioInstrumentInfo& info : StudioInstrumentInfo::all()) {
        // Kits are tried at every pitch, other instruments only at the middle of their range,
        // rounded down: 55 to 100 gives 77.
        const std::vector<std::int64_t> pitches =
            info.isKit() ? info.pitches() : std::vector<std::int64_t>{(info.low + info.high) / 2};
        for (const std::int64_t pitch : pitches) {
            const StudioSound sound = onePart(info.id, pitch);
            const Output output = StudioRenderer::render(sound);
            EXPECT_EQ(output, renderInstrumentNotes(sound)) << "the renderer plays instrument parts as notes";
            ASSERT_EQ(output.body, 72000);
            float peak = 0;
            for (std::size_t i = 0; i < output.left.size(); ++i) {
                peak = std::max({peak, std::fabs(output.left[i]), std::fabs(output.right[i])});
            }
            EXPECT_LE(peak, 0.98f) << info.id << " " << pitch;
            EXPECT_GT(loudestTenth(output), 0.03) << info.id << " " << pitch << " is not audible";
            if (info.isKit()) {
                continue;
            }
            const double expected = 440.0 * std::exp2((static_cast<double>(pitch) - 69) / 12);
            // Frame 24,000 is half a second in, past the attack and well before the note ends at
            // frame 57,600.
            const double measured = fundamental(output.left, 24000, expected);
            // A semitone is 100 cents, so a limit of 50 means the note is nearer the pitch asked
            // for than either neighbour.
            const double cents = 1200 * std::log2(measured / expected);
            EXPECT_LT(std::fabs(cents), 50)
                << info.id << " " << pitch << ": " << measured << " Hz for " << expected;
        }
    }
}

} // namespace
} // namespace zav
