/*
 * Checks the 16-bit mono WAV writer and reader, the resamplers, the names made from spoken text
 * and the number formats. Float samples go through the writer into a byte string, which the tests
 * then inspect at fixed header offsets, or damage before giving it to the reader. The name and
 * format tests are tables of inputs with their expected texts.
 */
#include "voice/MonoWAV.h"
#include "voice/VoiceFormat.h"
#include "voice/VoiceName.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace zav {
namespace {

// Reads a sample behind the 44-byte header: index 2 starts at byte 48. The copy uses the machine's
// own byte order, which matches the file's low-byte-first order only on a little-endian machine.
// The index is not checked, so callers confirm the length first.
std::int16_t storedSample(const std::string& bytes, std::size_t index) {
    std::int16_t value = 0;
    std::memcpy(&value, bytes.data() + 44 + 2 * index, 2);
    return value;
}

// Stores the low byte first whatever the machine: 8 becomes the bytes 08 00 00 00. The four bytes
// must already exist in the string.
void putU32At(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFFU);
    }
}

TEST(MonoWAV, theWriterWritesTheCanonicalHeaderAndRoundsHalvesAwayFromZero) {
    const std::vector<float> samples{0.5F,  -0.5F, 1.0F, 7.0F,
                                     -1.0F, -3.0F, 0.0F, std::numeric_limits<float>::quiet_NaN()};
    const std::string bytes = writeMonoWAV16(samples, 48000);
    // Eight samples give 44 + 16 = 60 bytes. The test stops here on a mismatch, since the reads
    // below depend on that length.
    ASSERT_EQ(bytes.size(), 44 + 2 * samples.size());
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(bytes.substr(36, 4), "data");
    std::uint32_t chunk = 0;
    std::uint32_t byteRate = 0;
    std::memcpy(&chunk, bytes.data() + 4, 4);
    std::memcpy(&byteRate, bytes.data() + 28, 4);
    // The RIFF size leaves out its own first eight bytes: 60 - 8 = 52, which is 36 + 16.
    EXPECT_EQ(chunk, 36 + 2 * samples.size());
    // One channel of two-byte samples at 48000 per second is 96000 bytes per second.
    EXPECT_EQ(byteRate, 96000U);
    // The scale is 32767: 0.5 gives 16383.5, which rounds to 16384, and -0.5 mirrors it. Values
    // beyond 1 or -1 are clamped first, so 7 and -3 store the same as 1 and -1, and NaN is stored
    // as silence.
    const std::vector<std::int16_t> expected{16384, -16384, 32767, 32767, -32767, -32767, 0, 0};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(storedSample(bytes, i), expected[i]) << "sample " << i;
    }
}

TEST(MonoWAV, theReaderTakesOnlyTheWritersLayout) {
    const std::string good = writeMonoWAV16(std::vector<float>{0.25F, -0.25F, 0.5F}, 22050);
    const auto read = readMonoWAV16(good);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->sampleRate, 22050);
    ASSERT_EQ(read->samples.size(), 3U);
    // Writing scales by 32767 and reading divides by 32768. 0.25 becomes 8191.75, is stored as
    // 8192 and reads back as exactly 0.25.
    EXPECT_FLOAT_EQ(read->samples[0], 8192.0F / 32768.0F);
    EXPECT_FLOAT_EQ(read->samples[1], -8192.0F / 32768.0F);

    struct Damage {
        const char* what;
        std::size_t at;
        std::string bytes;
    };
    // Strings that contain zero bytes are given an explicit length, because construction from a
    // plain literal would stop at the first zero.
    const std::vector<Damage> refused{
        {"8-bit", 34, std::string("\x08\x00", 2)},
        {"stereo", 22, std::string("\x02\x00", 2)},
        {"float format", 20, std::string("\x03\x00", 2)},
        {"rate 0", 24, std::string(4, '\0')},
        {"rate past 2^31 - 1", 24, std::string(4, '\xFF')},
        {"not RIFF", 0, "RIFX"},
        {"not WAVE", 8, "AVI "},
        {"another chunk at 36", 36, "LIST"},
    };
    for (const Damage& damage : refused) {
        std::string bytes = good;
        // The replacement is as long as what it overwrites, so the other fields keep their offsets
        // and a refusal can come only from the damaged one.
        bytes.replace(damage.at, damage.bytes.size(), damage.bytes);
        EXPECT_FALSE(readMonoWAV16(bytes).has_value()) << damage.what;
    }
    EXPECT_FALSE(readMonoWAV16(writeMonoWAV16({}, 48000)).has_value()) << "an empty take is 44 bytes";
    EXPECT_FALSE(readMonoWAV16(good.substr(0, 45)).has_value()) << "half a sample is no sample";
    EXPECT_FALSE(readMonoWAV16("").has_value());
}

TEST(MonoWAV, aShortOrOversizedDataChunkGivesTheSamplesPresent) {
    std::string bytes = writeMonoWAV16(std::vector<float>(10, 0.1F), 8000);
    // Offset 40 is the size field behind the "data" tag at 36. The reader limits it to the 21
    // bytes present, and 21 / 2 leaves ten whole samples.
    putU32At(bytes, 40, 0xFFFFFFFFU); // a data size of 4 GB
    bytes.push_back('\x01');          // odd size: the last byte is half a sample
    const auto read = readMonoWAV16(bytes);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->samples.size(), 10U);
    putU32At(bytes, 40, 8); // a smaller size than the bytes hold counts
    // Eight declared bytes are four samples, although more follow.
    EXPECT_EQ(readMonoWAV16(bytes)->samples.size(), 4U);
}

TEST(MonoWAV, theWriterRefusesWhatItsHeaderCannotHold) {
    EXPECT_THROW(writeMonoWAV16(std::vector<float>{0}, -1), std::invalid_argument);
    EXPECT_THROW(writeMonoWAV16(std::vector<float>{0}, std::int64_t{1} << 31), std::invalid_argument);
    // The writer accepts rate 0 although the reader refuses such a file, so not everything written
    // can be read back.
    EXPECT_NO_THROW(writeMonoWAV16(std::vector<float>{0}, 0));
}

TEST(Resampling, linearStepsAndThePitchStepsBounds) {
    const std::vector<float> ramp{0, 1, 2, 3, 4, 5, 6, 7};
    // The step is the distance moved in the input for each output sample, so 8 samples at step 2
    // give 4, and at step 0.5 give 16. Output 3 at step 0.5 reads position 1.5, halfway between 1
    // and 2.
    EXPECT_EQ(resampleLinear(ramp, 2.0), (std::vector<float>{0, 2, 4, 6}));
    EXPECT_EQ(resampleLinear(ramp, 0.5).size(), 16U);
    EXPECT_FLOAT_EQ(resampleLinear(ramp, 0.5)[3], 1.5F);
    EXPECT_EQ(resampleLinear(ramp, 0.5).back(), 7.0F) << "past the last input: the last sample";
    EXPECT_EQ(resampleLinear(ramp, 100.0), (std::vector<float>{0})) << "at least one sample";
    // A step that is not positive and finite returns the input unchanged.
    for (const double step : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        EXPECT_EQ(resampleLinear(ramp, step), ramp) << step;
    }
    EXPECT_EQ(resampleSemitones(ramp, 12).size(), 4U) << "an octave up reads twice as fast";
    EXPECT_EQ(resampleSemitones(ramp, -12).size(), 16U);
    // The bounds themselves are outside the range: 24 and -24 already return the input unchanged,
    // as do values that are not finite.
    for (const double semitones :
         {24.0, -24.0, 30.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        EXPECT_EQ(resampleSemitones(ramp, semitones), ramp) << semitones;
    }
}

TEST(VoiceName, namesFromSpokenText) {
    struct Case {
        std::string text;
        std::string name;
    };
    // Separators and control characters become spaces, runs of spaces shrink to one, and leading
    // dots go. At most six words and then 48 characters are kept, and an empty result becomes
    // "Voice". The character cut comes last, so 47 y's keep the space after them. An e with its
    // combining accents counts as one character and is not split.
    const std::vector<Case> cases{
        {"  Welcome:back/to the\nshow  ", "Welcome back to the show"},
        {"one two three four five six seven", "one two three four five six"},
        {"", "Voice"},
        {" \t\n ", "Voice"},
        {"back\\slash stays", "back\\slash stays"},
        {"a*b?c\"d<e>f|g", "a b c d e f"},
        {".hidden take", "hidden take"},
        {". . .. dots", "dots"},
        {"...", "Voice"},
        {std::string("nul\0inside", 11), "nul inside"},
        {"tab\tand\x7f"
         "delete",
         "tab and delete"},
        {"non\u00A0breaking stays", "non\u00A0breaking stays"},
        {std::string(60, 'x'), std::string(48, 'x')},
        {std::string(47, 'y') + " z tail", std::string(47, 'y') + " "},
        {std::string(47, 'e') + "e\u0301\u0301 more", std::string(47, 'e') + "e\u0301\u0301"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(voiceNameFromText(c.text), c.name) << c.text;
    }
}

TEST(VoiceName, aHundredThousandCharacterScriptGivesItsFirstWords) {
    std::string script;
    for (int i = 0; i < 20'000; ++i) {
        script += "word/";
    }
    ASSERT_EQ(script.size(), 100'000U);
    // The script meets the six-word limit, while the single long word below meets the 48-character
    // limit.
    EXPECT_EQ(voiceNameFromText(script), "word word word word word word");
    EXPECT_EQ(voiceNameFromText(std::string(100'000, 'a')), std::string(48, 'a'));
}

TEST(VoiceFormat, numbersAndElapsedTimes) {
    // The double nearest to 1.005 lies slightly below it, so two decimals give 1.00 and not 1.01.
    EXPECT_EQ(formatDouble("%.2f×", 1.005), "1.00×");
    EXPECT_EQ(formatDouble("%+.0f semitones", -2), "-2 semitones");
    EXPECT_EQ(formatDouble("%+.0f st", 0), "+0 st");
    // Seconds are rounded before they are split: 59.9 becomes 60 and shows 1:00, and 3599.6
    // becomes 3600 and shows 1:00:00. From one hour on, the minutes take two digits. Negative and
    // non-finite times show 0:00.
    const std::vector<std::pair<double, std::string>> elapsed{
        {0, "0:00"}, {59.4, "0:59"}, {59.9, "1:00"}, {75.4, "1:15"}, {3599.6, "1:00:00"}, {65, "1:05"}, {3599, "59:59"}, {3600, "1:00:00"}, {36005, "10:00:05"},
        {-4, "0:00"}, {std::nan(""), "0:00"}, {std::numeric_limits<double>::infinity(), "0:00"}};
    for (const auto& [seconds, text] : elapsed) {
        EXPECT_EQ(formatElapsed(seconds), text) << seconds;
    }
}

} // namespace
} // namespace zav
