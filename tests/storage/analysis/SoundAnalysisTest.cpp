/*
 * Checks that decoding a sound once for three analyses gives the same profile, print and classes
 * as letting each analysis read the sound by itself. The expected side is computed at test time by
 * `separately` or from fresh readers, so most checks compare two paths through the code; a few
 * fixed values guard against both paths being wrong in the same way. Inputs are scratch files, or
 * a reader that computes its samples on demand where a length or a decode error is hard to put in
 * a file. A reader keeps a position, so one instance serves one analysis run.
 */
#include "storage/analysis/SoundAnalysis.h"

#include "../../TestSounds.h"
#include "AnalysisTestSupport.h"
#include "TestSignals.h"
#include "platform/AudioFileReader.h"
#include "platform/TestRun.h"

#include <cmath>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>
#include <sys/stat.h>
#include <unistd.h>

namespace zav {
namespace {

namespace fs = std::filesystem;

using analysis_test::scratch;

// What the three analyses give when each reads the file by itself.
SoundAnalysis separately(const fs::path& file) {
    // Each call gets the path alone, so no decoder state passes from one analysis to the next. The
    // braces fill the members by position: profile, print, classes.
    return {AcousticProfile::read(file), AudioPrint::read(file), SoundClassifier::classify(file)};
}

// A sound generated as it is read, never held whole: a tone with a slow tremolo in every channel.
// A read that touches [damageFrom, damageTo) throws and moves the position past the damage.
class GeneratedReader final : public AudioFileReader {
public:
    // `statedFrames` is what the format claims and `frames` is what the reads really deliver; the
    // two are separate so that a test can leave the length unstated.
    GeneratedReader(double rate, std::uint32_t channels, std::optional<std::int64_t> statedFrames,
                    std::int64_t frames, std::int64_t damageFrom = -1, std::int64_t damageTo = -1)
        : format_{rate, channels, statedFrames}
        , frames_(frames)
        , damageFrom_(damageFrom)
        , damageTo_(damageTo) {}

    const AudioFileFormat& format() const override { return format_; }

    std::size_t read(std::span<float* const> channels, std::size_t count) override {
        // The end is clipped to the sound, so the last read comes back short: at position 159000
        // of 160000, a request for 4096 frames gives 1000, and the next one gives 0.
        const std::int64_t end = std::min(frames_, position_ + static_cast<std::int64_t>(count));
        // Both ranges are half open. With damage at 3000 to 3100, a read of 0 to 4096 throws,
        // while one that ends at exactly 3000 or starts at 3100 passes.
        if (damageFrom_ >= 0 && position_ < damageTo_ && end > damageFrom_) {
            // The position moves before the throw, so a caller that reads on after the error gets
            // past the damage instead of meeting it again. Nothing has been written to the
            // channels at this point.
            position_ = std::max(position_, damageTo_);
            throw AudioFileError("This sound file could not be decoded", "generated.wav", "damaged");
        }
        for (std::int64_t i = position_; i < end; ++i) {
            // Time comes from the absolute frame number, so the samples are the same however the
            // reads are split and wherever a seek lands.
            const double t = static_cast<double>(i) / format_.sampleRate;
            // The peak level swings between 0.4 × 0.2 = 0.08 and 0.4 × 1.0 = 0.4. At a rate of 200
            // the 660 Hz tone folds down to 60 Hz, which is still a usable tone.
            const auto value =
                static_cast<float>(0.4 * (0.6 + 0.4 * std::sin(2 * std::numbers::pi * 0.7 * t)) *
                                   std::sin(2 * std::numbers::pi * 660 * t));
            for (std::size_t c = 0; c < channels.size(); ++c) {
                // Later channels carry half the level, so a mix of the channels differs from the
                // first channel alone.
                channels[c][i - position_] = c == 0 ? value : value * 0.5f;
            }
        }
        // After a seek past the end, `end` lies before the position. Without the clamp the
        // negative difference would turn into a huge unsigned count.
        const auto got = static_cast<std::size_t>(std::max<std::int64_t>(0, end - position_));
        position_ = std::max(position_, end);
        return got;
    }

    void seek(std::int64_t frame) override { position_ = frame; }
    std::int64_t position() const override { return position_; }
    std::string_view decoderName() const override { return "generated"; }

private:
    AudioFileFormat format_;
    std::int64_t frames_;
    std::int64_t damageFrom_;
    std::int64_t damageTo_;
    std::int64_t position_ = 0;
};

TEST(SoundAnalysis, OneDecodeGivesWhatEachAnalysisReadsByItself) {
    struct Case {
        const char* name;
        test_sounds::Channels channels;
        int rate;
        int format;
    };
    const int rate = 16000;
    const auto stereo = [](std::vector<float> left, float gain) {
        // The copy has to be made before `left` is moved into the result below.
        std::vector<float> right = left;
        for (float& s : right) {
            s *= gain;
        }
        return test_sounds::Channels{std::move(left), std::move(right)};
    };
    // The cases vary channel count, sample format, container and length. The 40 s one is longer
    // than the 15 s that classification listens to, so the analyses need not want the same stretch
    // of it.
    const std::vector<Case> cases{
        {"short speech", {test_signals::speechLike(2, rate)}, rate, SF_FORMAT_WAV | SF_FORMAT_FLOAT},
        {"10 s stereo music", stereo(test_signals::musicLike(10, rate), 0.3f), rate,
         SF_FORMAT_WAV | SF_FORMAT_PCM_16},
        {"40 s of noise", {test_signals::whiteNoise(40, 8000)}, 8000, SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
        {"knocks in three channels",
         {test_signals::knocks(3, rate), test_signals::knocks(3, rate), test_signals::silence(3, rate)},
         rate,
         SF_FORMAT_WAV | SF_FORMAT_FLOAT},
        {"one sample", {{0.25f}}, 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16},
        {"silence", {test_signals::silence(2, rate)}, rate, SF_FORMAT_WAV | SF_FORMAT_PCM_16},
    };
    for (const Case& c : cases) {
        const fs::path file = scratch("sound.wav");
        ASSERT_TRUE(test_sounds::writeSound(file, c.channels, c.rate, c.format)) << c.name;
        const SoundAnalysis together = analyzeSoundFile(file);
        // The comparison is exact, with no tolerance: sharing the decode must not change a single
        // value.
        EXPECT_EQ(together, separately(file)) << c.name;
        // Each kind alone is the same as well.
        EXPECT_EQ(analyzeSoundFile(file, {true, false, false}).profile, together.profile) << c.name;
        // The three flags ask for profile, print and classes, in that order.
        EXPECT_EQ(analyzeSoundFile(file, {false, true, false}).print, together.print) << c.name;
        EXPECT_EQ(analyzeSoundFile(file, {false, false, true}).classes, together.classes) << c.name;
    }
}

TEST(SoundAnalysis, CompressedFilesAgreeToo) {
    const fs::path file = scratch("speech.m4a");
    if (!test_sounds::writeM4a(file, {test_signals::speechLike(3, 44100)}, 44100)) {
        GTEST_SKIP() << "no AAC encoder";
    }
    // Lossy coding does not matter here, since both sides decode the same encoded file.
    EXPECT_EQ(analyzeSoundFile(file), separately(file));
}

TEST(SoundAnalysis, NaNHoldingFilesGiveFiniteResults) {
    std::vector<float> samples = test_signals::whiteNoise(3, 16000);
    // 48000 samples with every 50th replaced, the first included, make 960 NaNs. The file has to
    // be written as float, because integer samples cannot hold a NaN.
    for (std::size_t i = 0; i < samples.size(); i += 50) {
        samples[i] = std::numeric_limits<float>::quiet_NaN();
    }
    const fs::path file = scratch("nan.wav");
    ASSERT_TRUE(test_sounds::writeSound(file, {samples}, 16000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    const SoundAnalysis analysis = analyzeSoundFile(file);
    EXPECT_EQ(analysis, separately(file));
    ASSERT_TRUE(analysis.profile && analysis.print && analysis.classes);
    EXPECT_TRUE(std::isfinite(analysis.profile->level) && std::isfinite(analysis.profile->flatness));
    EXPECT_TRUE(analysis.classes->confidences().contains("noise"));
}

TEST(SoundAnalysis, UnreadableFilesGiveNothingAndNeverHang) {
    const fs::path text = scratch("text.wav");
    test_sounds::writeBytes(text, "no sound in here");
    const fs::path pipe = scratch("pipe.wav");
    // A plain blocking open of a pipe for reading waits for a writer, and none comes here, so an
    // analysis that simply opened it would hang the test.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const fs::path folder = scratch("folder.wav");
    fs::create_directory(folder);
    const fs::path truncated = scratch("truncated.wav");
    // The header states 1000000 bytes of data and only 10 follow.
    test_sounds::writeBytes(truncated, test_sounds::wavBytes(1, 44100, 1000000, 10));
    for (const fs::path& file : {text, pipe, folder, scratch("missing.wav")}) {
        EXPECT_EQ(analyzeSoundFile(file), SoundAnalysis{}) << file;
        EXPECT_EQ(separately(file), SoundAnalysis{}) << file;
    }
    // Five samples of a header that promised much more.
    EXPECT_EQ(analyzeSoundFile(truncated), separately(truncated));
    // Agreement alone would not show what the result is, so this pins down that five samples are
    // too few for a profile.
    EXPECT_FALSE(analyzeSoundFile(truncated).profile);
}

TEST(SoundAnalysis, ASixHourFileIsReadOnlyAtItsStart) {
    // A 16-bit 8 kHz WAV that states six hours: 35 s of tone are written and the rest of the file is a
    // hole (silence) that takes no disk space.
    const int rate = 8000;
    const std::int64_t frames = std::int64_t{6} * 3600 * rate;
    const fs::path file = scratch("six-hours.wav");
    const auto tone = test_sounds::sine(1, 35 * rate, rate, 500, 0.5f);
    // The header states the full 345600000 data bytes, which fit in 32 bits, but no data is
    // written with it; the tone is appended next.
    std::string bytes = test_sounds::wavBytes(1, rate, static_cast<std::uint32_t>(frames * 2), 0);
    for (const float sample : tone[0]) {
        // The sample goes through a signed 16-bit value first, so that a negative one keeps its
        // two's complement bits: -1 becomes 0xFFFF.
        test_sounds::putLE(
            bytes, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(sample * 32767))), 2);
    }
    test_sounds::writeBytes(file, bytes);
    // 44 bytes of header and two for each frame. Growing the file after the tone is written leaves
    // the added part reading as zeros.
    fs::resize_file(file, 44 + static_cast<std::uintmax_t>(frames) * 2);

    const SoundAnalysis analysis = analyzeSoundFile(file);
    ASSERT_TRUE(analysis.profile);
    // The duration covers all six hours, while the centroid below still sits at the 500 Hz tone of
    // the first 35 s.
    EXPECT_DOUBLE_EQ(analysis.profile->seconds, 6.0 * 3600);
    EXPECT_NEAR(analysis.profile->centroid, 500, 30);
    ASSERT_TRUE(analysis.print);
    EXPECT_EQ(analysis.print->values.size(), 400u * 8);
    ASSERT_TRUE(analysis.classes);
    EXPECT_TRUE(analysis.classes->confidences().contains("beep"));
    EXPECT_EQ(analysis, separately(file));
}

TEST(SoundAnalysis, AGeneratedSixHourSoundWithoutStatedLengthIsCountedNotHeld) {
    const double rate = 200; // low, so that counting six hours stays quick
    const std::int64_t frames = std::int64_t{6} * 3600 * 200;
    // With no stated length, the duration can only come from counting frames: 4320000 ÷ 200 =
    // 21600 s.
    GeneratedReader reader(rate, 2, std::nullopt, frames);
    const SoundAnalysis analysis = analyzeSound(reader);
    ASSERT_TRUE(analysis.profile);
    EXPECT_DOUBLE_EQ(analysis.profile->seconds, 6.0 * 3600);
    // A second reader is needed because the first one's position has moved.
    GeneratedReader alone(rate, 2, std::nullopt, frames);
    EXPECT_EQ(analysis.profile, AcousticProfile::read(alone));
}

TEST(SoundAnalysis, AReadErrorMakesEachAnalysisReadByItself) {
    struct Case {
        const char* name;
        std::int64_t from;
        std::int64_t to;
    };
    const double rate = 8000;
    const std::int64_t frames = 20 * 8000;
    // At 8 kHz the damage starts at 0.375 s, 8.75 s and about 15.6 s. The last lies beyond the 15
    // s that classification hears, so the error need not touch every analysis.
    for (const Case c : {Case{"in the first second", 3000, 3100}, Case{"after eight seconds", 70000, 70500},
                         Case{"after fifteen seconds", 125000, 126000}}) {
        GeneratedReader shared(rate, 2, frames, frames, c.from, c.to);
        const SoundAnalysis together = analyzeSound(shared);
        // One reader for each analysis: with a shared one, the second analysis would start
        // wherever the first had stopped, perhaps already past the damage.
        GeneratedReader a(rate, 2, frames, frames, c.from, c.to);
        GeneratedReader b(rate, 2, frames, frames, c.from, c.to);
        GeneratedReader d(rate, 2, frames, frames, c.from, c.to);
        const SoundAnalysis apart{AcousticProfile::read(a), AudioPrint::read(b),
                                  SoundClassifier::classify(d)};
        EXPECT_EQ(together, apart) << c.name;
        // Two empty results would also be equal, so this makes sure that a profile survives the
        // damage.
        EXPECT_TRUE(together.profile) << c.name;
    }
}

} // namespace
} // namespace zav
