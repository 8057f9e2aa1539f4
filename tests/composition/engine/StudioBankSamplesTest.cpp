/*
 * Builds a small sample bank on disk and checks what StudioBankSamples prepares from it for a
 * range of pitches. The files and the manifest are written first, then the bank is opened on the
 * folder and the samples are asked for through it.
 */
#include "composition/engine/StudioBankSamples.h"
#include "composition/engine/StudioSampleBank.h"

#include "SampleBankFixture.h"

#include <gtest/gtest.h>

namespace zav {
namespace {

// The live player's samples come from the bank: one decoded buffer per playable pitch with the bank's
// root and velocity, the kit's lanes whatever the range, nothing for what the bank cannot play.
TEST(StudioBankSamples, theLivePlayerReadsTheBanksSamples) {
    const auto folder = test_bank::makeBankFolder();
    test_bank::writeSine(folder / "low.flac", 0.2, test_bank::hzOf(48));
    test_bank::writeSine(folder / "high.flac", 0.2, test_bank::hzOf(72));
    test_bank::writeConstant(folder / "kick.wav", 0.1);
    // The violin's missing.flac is listed here but never written, which sets up the unreadable
    // case at the end.
    test_bank::writeManifest(
        folder, {{"instruments",
                  {test_bank::instrument("piano", 21, 108,
                                         {test_bank::sample("low.flac", 48, 90), test_bank::sample("high.flac", 72, 90)}),
                   test_bank::instrument("drums", 35, 81, {test_bank::sample("kick.wav", 36, 90)}, true),
                   test_bank::instrument("violin", 55, 100, {test_bank::sample("missing.flac", 60, 90)})}}});
    StudioSampleBank bank(folder);
    StudioBankSamples samples(bank);

    const auto piano = samples.prepare("piano", 90, 58, 62, false);
    // Both ends of the range count: 58 to 62 is five pitches.
    ASSERT_EQ(piano.size(), 5u);
    EXPECT_EQ(piano.front().pitch, 58);
    EXPECT_EQ(piano.front().root, 48) << "10 semitones from 48, 14 from 72";
    EXPECT_EQ(piano.back().pitch, 62);
    // Pitch 62 is 14 semitones from 48 but 10 from 72, so the nearer root changes within the
    // range.
    EXPECT_EQ(piano.back().root, 72);
    ASSERT_TRUE(piano.front().buffer);
    EXPECT_EQ(piano.front().buffer->channels.size(), 2u);
    // 0.2 s at 48 kHz is 9,600 frames; the bound leaves some slack.
    EXPECT_GT(piano.front().buffer->frameLength(), 9000u);
    EXPECT_DOUBLE_EQ(piano.front().buffer->sampleRate, 48000);

    const auto kit = samples.prepare("drums", 90, 0, 0, false);
    ASSERT_FALSE(kit.empty()) << "a kit gives its lanes whatever the range";
    EXPECT_TRUE(std::all_of(kit.begin(), kit.end(), [](const PitchSample& s) { return s.buffer != nullptr; }));

    EXPECT_TRUE(samples.prepare("violin", 90, 55, 100, true).empty()) << "a sample that does not read is left out";
    EXPECT_TRUE(samples.prepare("theremin", 90, 0, 127, true).empty());
}

} // namespace
} // namespace zav
