/*
 * Checks how a part's notes become samples, by rendering small parts against a bank of synthetic
 * files and comparing single frames with worked-out values. The files are written once for the
 * suite, while each test opens its own bank on that folder, so nothing loaded by one test helps
 * another. Constant sounds make levels and edges exact, and the sine lets pitch be counted. The
 * figures rest on 48,000 frames a second and on a level of 0.6 × 0.7 = 0.42 for a note played at
 * its sample's own velocity.
 */
#include "composition/engine/StudioNoteRenderer.h"

#include "SampleBankFixture.h"
#include "TestNotes.h"
#include "composition/engine/StudioSampleBank.h"
#include "composition/model/StudioInstrumentInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace zav {
namespace {

using test_bank::instrument;
using test_bank::sample;
using Output = StudioRenderer::Output;

// A bank of plain test sounds: the piano is a constant (every sample reads 0.7 after normalisation), the
// glockenspiel a 440 Hz sine at its root A4, the drum kit a constant hit of 24,000 frames, the harp a
// file that is not there.
class NoteRendering : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = test_bank::makeBankFolder();
        test_bank::writeConstant(folder_ / "dc.wav", 8);
        test_sounds::writeSound(folder_ / "a4.wav", test_sounds::sine(1, 96000, 48000, 440, 0.5f), 48000,
                                SF_FORMAT_WAV | SF_FORMAT_FLOAT);
        test_bank::writeConstant(folder_ / "hit.wav", 0.5);
        // The last number of each sample is the velocity that a note's own is divided by: 90 for
        // the piano and 100 for the drums. The expected levels below depend on these figures.
        test_bank::writeManifest(folder_,
                                 {{"instruments",
                                   {instrument("piano", 21, 108, {sample("dc.wav", 60, 90)}),
                                    instrument("glockenspiel", 79, 108, {sample("a4.wav", 69, 100)}),
                                    instrument("harp", 24, 103, {sample("gone.flac", 60, 90)}),
                                    instrument("drums", 36, 70, {sample("hit.wav", 38, 100)}, true)}}});
    }

    void SetUp() override { bank_ = std::make_unique<StudioSampleBank>(folder_); }

    static StudioSound part(const std::string& id, double length, std::vector<StudioNote> notes) {
        StudioSound sound = StudioSound::makeInstrument(id);
        sound.length = length;
        sound.setNotes(std::move(notes));
        return sound;
    }

    static StudioNote note(std::int64_t pitch, double start, double length, std::int64_t velocity) {
        return test::testNote(pitch, start, length, velocity);
    }

    Output render(const StudioSound& sound) { return renderInstrumentNotes(sound, *bank_); }

    // Takes the largest magnitude over both channels, so a negative swing counts like a positive
    // one. The right channel is read up to the left one's size and must be at least as long.
    static float peakOf(const Output& output) {
        float peak = 0;
        for (std::size_t i = 0; i < output.left.size(); ++i) {
            peak = std::max({peak, std::fabs(output.left[i]), std::fabs(output.right[i])});
        }
        return peak;
    }

    static inline std::filesystem::path folder_;
    std::unique_ptr<StudioSampleBank> bank_;
};

TEST_F(NoteRendering, lengthBodyAndTail) {
    Output output = render(part("piano", 0.01, {}));
    EXPECT_EQ(output.body, 960) << "0.01 s counts as 0.02 s";
    EXPECT_EQ(output.left.size(), 961u) << "a part without notes is body + 1 frames of silence";
    EXPECT_EQ(output.right.size(), 961u);
    EXPECT_EQ(peakOf(output), 0.0f);

    // The note would hold for 240,000 frames, but the buffer ends 72,000 frames after the body:
    // 960 + 72,000 = 72,960. The extra frame of an empty part is not added on top.
    output = render(part("piano", 0.01, {note(60, 0, 5, 90)}));
    EXPECT_EQ(output.body, 960);
    EXPECT_EQ(output.left.size(), 72960u) << "the note rings through the whole 1.5 s tail";
    EXPECT_EQ(output.right.size(), output.left.size());

    EXPECT_EQ(render(part("piano", std::nan(""), {})).body, 24000)
        << "a length that is no number reads the default";
}

TEST_F(NoteRendering, aPitchedNoteHoldsForItsLengthThenFadesOverAQuarterSecond) {
    const Output output = render(part("piano", 1, {note(60, 0.25, 0.5, 90)}));
    ASSERT_EQ(output.body, 48000);
    ASSERT_EQ(output.left.size(), 48001u);
    // The 0.7 is the normalised constant and 0.6 the renderer's own factor. Velocity 90 on a layer
    // of 90 adds a factor of 1.
    const float level = 0.6f * 0.7f;
    const std::size_t start = 12000;
    EXPECT_EQ(output.left[start - 1], 0.0f);
    EXPECT_NEAR(output.left[start], level, 1e-6);
    EXPECT_NEAR(output.right[start + 23999], level, 1e-6) << "held for 24,000 frames";
    // Frame k of the release has the gain (11,999 − k) / 12,000, so the fade has already begun on
    // its first frame and reaches zero on its last. The note ends at 12,000 + 24,000 + 12,000 =
    // 48,000, just inside the buffer of 48,001 frames.
    EXPECT_NEAR(output.left[start + 24000], level * 11999.0f / 12000.0f, 1e-6);
    EXPECT_NEAR(output.left[start + 30000], level * 5999.0f / 12000.0f, 1e-6);
    EXPECT_NEAR(output.left[start + 35999], 0.0f, 1e-7);
    EXPECT_EQ(output.left[start + 36000], 0.0f) << "then released over 12,000 frames";

    // Velocity scales by the layer's velocity, at most by 1.35.
    EXPECT_NEAR(render(part("piano", 1, {note(60, 0, 0.5, 45)})).left[100], level * 0.5f, 1e-6);
    // 127 / 90 is about 1.41, so the cap applies and the level is 0.42 × 1.35 = 0.567.
    EXPECT_NEAR(render(part("piano", 1, {note(60, 0, 0.5, 127)})).left[100], level * 1.35f, 1e-6);
}

TEST_F(NoteRendering, notesStartingAtTheEndAreLeftOutAndLateOnesAreCutAtTheBuffersEnd) {
    // A start of 1.0 s is frame 48,000, the first one past the body, so the note adds neither
    // sound nor tail.
    Output output = render(part("piano", 1, {note(60, 1.0, 0.5, 90)}));
    EXPECT_EQ(output.left.size(), 48001u);
    EXPECT_EQ(peakOf(output), 0.0f);

    // 0.99 s is frame 47,520, still inside the body. Such a note may ring on into the tail, up to
    // its limit of 1.5 s.
    output = render(part("piano", 1, {note(60, 0.99, 5, 90)}));
    EXPECT_EQ(output.left.size(), 48000u + 72000u);
    EXPECT_NEAR(output.left.back(), 0.42f, 1e-6) << "still sounding where the buffer ends";
    EXPECT_EQ(output.left[47519], 0.0f);
    EXPECT_NEAR(output.left[47520], 0.42f, 1e-6);
}

TEST_F(NoteRendering, aKitNotePlaysItsWholeSample) {
    const Output output = render(part("drums", 1, {note(38, 0, 0.05, 100)}));
    EXPECT_NEAR(output.left[0], 0.42f, 1e-6);
    EXPECT_NEAR(output.left[23999], 0.42f, 1e-6) << "well past the note's 2,400 frames";
    EXPECT_EQ(output.left[24000], 0.0f) << "and stops at the end of the sample";

    // A document of an earlier version: one snare note in the choice.
    StudioSound legacy = StudioSound::makeInstrument("drums");
    // With the sequence removed, the renderer has only the choice to go by. The result must match
    // a note of velocity 90 on the kit's sample of 100: 0.42 × 0.9 = 0.378.
    legacy.instrument = StudioInstrumentChoice{"snare-drum", std::nullopt, std::nullopt, 1};
    legacy.instrumentSequence.reset();
    legacy.length = 1;
    EXPECT_NEAR(render(legacy).left[23999], 0.42f * 90.0f / 100.0f, 1e-6);
}

TEST_F(NoteRendering, theSumIsLimitedToPeak098) {
    const Output two = render(part("piano", 1, {note(60, 0, 0.5, 90), note(60, 0, 0.5, 90)}));
    EXPECT_NEAR(peakOf(two), 0.84f, 1e-6) << "not scaled";
    // Five notes add up to 2.1, so everything is scaled by 0.98 / 2.1, about 0.47. Frame 30,000
    // lies half way through the release, where the sum is still 1.05: clipping sample by sample
    // would flatten it to 0.98 and spoil the ratio checked next.
    const Output five = render(part("piano", 1, std::vector<StudioNote>(5, note(60, 0, 0.5, 90))));
    EXPECT_NEAR(peakOf(five), 0.98f, 1e-6);
    EXPECT_NEAR(five.left[30000] / five.left[100], two.left[30000] / two.left[100], 1e-5)
        << "scaled as a whole";
}

TEST_F(NoteRendering, notesPlayAtTheirPitch) {
    // Counts sign changes from 0.1 s to 0.9 s, two for each period. At 880 Hz that is 1,408
    // changes, and 1,408 / 2 / 0.8 = 880. One change more or less moves the result by 0.625 Hz, so
    // a tolerance of 2 allows about three.
    const auto hzOf = [](const Output& output) {
        std::size_t crossings = 0;
        for (std::size_t i = 4800; i < 43200; ++i) {
            crossings += (output.left[i - 1] < 0) != (output.left[i] < 0) ? 1 : 0;
        }
        return static_cast<double>(crossings) / 2.0 / 0.8;
    };
    EXPECT_NEAR(hzOf(render(part("glockenspiel", 1, {note(81, 0, 1, 100)}))), 880, 2)
        << "an octave above the root";
    // Pitch 70 lies below the 79 to 108 given for this instrument in the manifest, yet it must
    // sound at its own pitch, about 466 Hz, and not be dropped or moved into the range.
    EXPECT_NEAR(hzOf(render(part("glockenspiel", 1, {note(70, 0, 1, 100)}))), test_bank::hzOf(70), 2);
}

TEST_F(NoteRendering, missingInstrumentsPitchesAndFilesAreLeftOutSilently) {
    StudioSound noChoice = part("piano", 1, {note(60, 0, 0.5, 90)});
    noChoice.instrument.reset();
    EXPECT_NEAR(render(noChoice).left[0], 0.42f, 1e-6) << "a part without a choice plays the piano";

    const StudioSound silent[] = {
        part("harp", 1, {note(60, 0, 0.5, 90)}),  // its file is missing
        part("flute", 1, {note(60, 0, 0.5, 90)}), // not in the bank
        part("drums", 1, {note(80, 0, 0.5, 90)}), // no percussion object covers 80
        part("no-such-thing", 1, {note(60, 0, 0.5, 90)}),
    };
    // Each case must give the same 48,001 frames of silence as a part without notes, so a missing
    // sound never changes a part's length.
    for (const StudioSound& sound : silent) {
        const Output output = render(sound);
        EXPECT_EQ(output.left.size(), 48001u) << sound.instrument->instrument;
        EXPECT_EQ(peakOf(output), 0.0f) << sound.instrument->instrument;
    }
    // A bank without a folder has nothing to play, and rendering must still return a buffer of the
    // usual length.
    StudioSampleBank empty(std::nullopt);
    EXPECT_EQ(renderInstrumentNotes(part("piano", 1, {note(60, 0, 0.5, 90)}), empty).left.size(), 48001u);
}

TEST_F(NoteRendering, renderingIsDeterministic) {
    const StudioSound sound = part("glockenspiel", 2, {note(81, 0, 1, 100), note(70, 0.5, 0.2, 40)});
    // The outputs are compared for exact equality. The part mixes two pitches and velocities with
    // overlapping notes, so resampling, scaling and summing all have to repeat to the bit.
    EXPECT_EQ(render(sound), render(sound));
    StudioSampleBank other(folder_);
    EXPECT_EQ(render(sound), renderInstrumentNotes(sound, other)) << "a cold bank renders the same";
}

} // namespace
} // namespace zav
