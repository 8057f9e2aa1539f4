/*
 * Checks the text and data made from a sound's edit: the readable description, the JSON line, the
 * choice of how edits are sent, the editor-ready extensions, the peak level of a file and the size
 * of the render cache. The text tests compare whole strings, so order, signs, separators and
 * rounding all count. Those that could be upset by a decimal comma run under CommaLocale; the peak
 * and cache tests write real files into temporary folders.
 */
#include "delivery/EditDescription.h"
#include "delivery/RenderedFXCache.h"

#include "../TestSounds.h"
#include "DeliveryTestSupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>

namespace zav {
namespace {

// A locale whose decimal separator is a comma, when the machine has one; the texts must not change.
class CommaLocale {
public:
    // Stops at the first locale the machine has. C.UTF-8 is the last resort and uses a point, so
    // on such a machine the tests pass without trying a comma.
    CommaLocale() {
        for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE.utf8", "C.UTF-8"}) {
            if (std::setlocale(LC_NUMERIC, name) != nullptr) {
                break;
            }
        }
    }
    // setlocale changes the whole process, so without this the comma would reach later tests.
    ~CommaLocale() { std::setlocale(LC_NUMERIC, "C"); }
};

// Starts from default settings each time, so a case shows the effect of just the fields its
// callback sets.
NativeFXSettings edited(const std::function<void(NativeFXSettings&)>& change) {
    NativeFXSettings settings;
    change(settings);
    return settings;
}

TEST(DescribeEditTest, eachPhraseWithItsSignsAndNumbers) {
    // Needs a name: a temporary would be destroyed at the end of this statement and the locale
    // with it.
    const CommaLocale locale;
    struct Case {
        NativeFXSettings settings;
        std::optional<SoundRegion> region;
        std::string text;
    };
    // The signs differ by phrase: pitch uses the true minus sign U+2212, gain the plain hyphen. A
    // gain of −0.04 rounds to zero but keeps its sign and its phrase. Pitch and speed drop
    // trailing zeros and keep up to six digits, as 1/3 shows. A high cut turns to kHz at 1000, and
    // "left" has no phrase although it is not the default.
    const std::vector<Case> cases = {
        {{}, std::nullopt, ""},
        {{}, SoundRegion{0, 2}, "0.00\u20132.00 s"},
        {edited([](auto& s) { s.pitch = 12; }), std::nullopt, "+12 st"},
        {edited([](auto& s) { s.pitch = -0.5; }), std::nullopt, "\u22120.5 st"},
        {edited([](auto& s) { s.pitch = 1.0 / 3; }), std::nullopt, "+0.333333 st"},
        {edited([](auto& s) { s.speed = 1.25; }), std::nullopt, "1.25\u00D7 speed"},
        {edited([](auto& s) { s.speed = 0.5; }), std::nullopt, "0.5\u00D7 speed"},
        {edited([](auto& s) { s.gainDb = -0.04; }), std::nullopt, "-0.0 dB"},
        {edited([](auto& s) { s.gainDb = 3; }), std::nullopt, "+3.0 dB"},
        {edited([](auto& s) { s.highCut = 999; }), std::nullopt, "high cut 999 Hz"},
        {edited([](auto& s) { s.highCut = 1000; }), std::nullopt, "high cut 1.0 kHz"},
        {edited([](auto& s) { s.lowCut = 80.4; }), std::nullopt, "low cut 80 Hz"},
        {edited([](auto& s) { s.normalize = true; }), std::nullopt, "normalized -1 dB"},
        {edited([](auto& s) { s.channels = "mono"; }), std::nullopt, "mono"},
        {edited([](auto& s) { s.channels = "swap"; }), std::nullopt, "channels swapped"},
        {edited([](auto& s) { s.channels = "left"; }), std::nullopt, ""},
        {edited([](auto& s) { s.room = "hall"; }), std::nullopt, "hall room"},
        {edited([](auto& s) { s.echo = true; }), std::nullopt, "echo 0.25 s"},
        // The amounts alone never show.
        {edited([](auto& s) {
             s.fadeMs = 400;
             s.roomMix = 90;
             s.echoFeedback = 80;
             s.echoTime = 1;
         }),
         std::nullopt, ""},
        {edited([](auto& s) {
             // Phrases are joined by a middle dot, and the region comes first although it is
             // passed separately from the settings.
             s.pitch = -2;
             s.fade = true;
             s.room = "hall";
         }),
         SoundRegion{1.5, 3.25}, "1.50\u20133.25 s \u00B7 \u22122 st \u00B7 fades \u00B7 hall room"},
        {edited([](auto& s) {
             s.gainDb = 3;
             s.highCut = 12000;
         }),
         std::nullopt, "+3.0 dB \u00B7 high cut 12.0 kHz"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describeEdit(c.settings, c.region), c.text) << c.text;
    }
}

TEST(DescribeEditTest, allThirteenPhrasesComeInTheirOrder) {
    // The fields are set in a different order from the expected text, so the order can't come from
    // here. Two values test rounding: 0.005 is stored slightly above the half and becomes 0.01,
    // while 0.125 is an exact tie and goes to the even digit, 0.12.
    NativeFXSettings all;
    all.pitch = 3;
    all.reverse = true;
    all.channels = "mono";
    all.fade = true;
    all.normalize = true;
    all.peakDb = -0.5;
    all.gainDb = -6;
    all.speed = 2;
    all.lowCut = 120;
    all.highCut = 8000;
    all.room = "room";
    all.echo = true;
    all.echoTime = 0.125;
    EXPECT_EQ(
        describeEdit(all, SoundRegion{0.005, 10}),
        "0.01\u201310.00 s \u00B7 +3 st \u00B7 reversed \u00B7 mono \u00B7 fades \u00B7 normalized -0.5 dB "
        "\u00B7 "
        "-6.0 dB \u00B7 2\u00D7 speed \u00B7 low cut 120 Hz \u00B7 high cut 8.0 kHz \u00B7 room room \u00B7 "
        "echo 0.12 s");
}

TEST(AdobeEditTest, editJSONIsOneExactLine) {
    // A decimal comma would turn 1.000000 into 1,000000 and break the JSON, so the line must not
    // follow the locale.
    const CommaLocale locale;
    EXPECT_EQ(
        (NativeAdobeEdit{0, std::nullopt, 1, false, -3, 0.01}).editJSON(),
        R"({"start": 0.000000, "end": null, "speed": 1.000000, "reverse": false, "gain": -3.000000, "fade": 0.010000})");
    EXPECT_EQ(
        (NativeAdobeEdit{1.5, 3.25, 1.0594630943592953, true, 0, 0}).editJSON(),
        R"({"start": 1.500000, "end": 3.250000, "speed": 1.059463, "reverse": true, "gain": 0.000000, "fade": 0.000000})");
    EXPECT_EQ((NativeAdobeEdit{0, 2, 1, false, 0, 0}), (NativeAdobeEdit{0, 2, 1, false, 0, 0}));
    // An end of 2 and no end at all are different edits, even when the sound happens to be 2
    // seconds long.
    EXPECT_NE((NativeAdobeEdit{0, 2, 1, false, 0, 0}), (NativeAdobeEdit{0, std::nullopt, 1, false, 0, 0}));
}

TEST(AdobeEditTest, valuesThatAreNotFiniteAreWrittenAsNoChange) {
    const double nan = std::nan("");
    const double infinity = std::numeric_limits<double>::infinity();
    // 1e400 is beyond the range of a double, so strtod returns infinity: the value a parsed number
    // can bring in.
    const double tooLarge = std::strtod("1e400", nullptr);
    // No change means 0 for start, gain and fade, but 1 for speed and null for the end. The
    // reverse flag is not a number and stays true.
    const std::string neutral =
        R"({"start": 0.000000, "end": null, "speed": 1.000000, "reverse": true, "gain": 0.000000, "fade": 0.000000})";
    for (const double bad : {nan, infinity, -infinity, tooLarge}) {
        SCOPED_TRACE(bad);
        // The end here is an optional that holds a bad number, which is not the same as an empty
        // one, yet both must be written as null. JSON has no form for NaN or infinity.
        const std::string text = (NativeAdobeEdit{bad, bad, bad, true, bad, bad}).editJSON();
        EXPECT_EQ(text, neutral);
        EXPECT_TRUE(nlohmann::json::accept(text)); // what a script's JSON reader takes
    }
    // One bad value leaves the others as they are.
    EXPECT_EQ((NativeAdobeEdit{1.5, nan, 2, false, -infinity, 0.25}).editJSON(),
              R"({"start": 1.500000, "end": null, "speed": 2.000000, "reverse": false, "gain": 0.000000, "fade": 0.250000})");
}

TEST(EditSendingTest, onlyTheExactTextFinishedChoosesFinishedFiles) {
    // The inner double braces make a JSON object with one key. The last two cases lack the key,
    // and an array can't have one; both must give the default without throwing.
    const std::vector<std::pair<nlohmann::json, NativeEditSending>> cases = {
        {{{"native:edit-sending", "finished"}}, NativeEditSending::finished},
        {{{"native:edit-sending", "Finished"}}, NativeEditSending::adjustable},
        {{{"native:edit-sending", 1}}, NativeEditSending::adjustable},
        {{{"native:edit-sending", "adjustable"}}, NativeEditSending::adjustable},
        {nlohmann::json::object(), NativeEditSending::adjustable},
        {nlohmann::json::array(), NativeEditSending::adjustable},
    };
    for (const auto& [state, choice] : cases) {
        EXPECT_EQ(editSendingFromState(state), choice) << state.dump();
    }
    EXPECT_EQ(toString(NativeEditSending::finished), "finished");
    EXPECT_EQ(toString(NativeEditSending::adjustable), "adjustable");
}

TEST(EditSendingTest, theNineEditorReadyExtensionsInAnyCase) {
    for (const char* extension : {"wav", "WAVE", "aif", "Aiff", "mp3", "m4a", "AAC", "mp4", "mov"}) {
        EXPECT_TRUE(isEditorReadyExtension(extension)) << extension;
    }
    // The text is compared as given apart from case: neither a leading dot nor a trailing space is
    // removed.
    for (const char* extension : {"flac", "ogg", "caf", "", "wav ", ".wav"}) {
        EXPECT_FALSE(isEditorReadyExtension(extension)) << extension;
    }
}

TEST(PeakLevelTest, theLoudestSampleOfTheWholeFileOrOfARegion) {
    testing::TemporaryFolder folder;
    const std::filesystem::path clicks = folder / "clicks.wav";
    // Stereo at 1,000 Hz: a 0.5 click at 0.1 s, 0.75 at 2.0 s in the right channel only, and -0.9 at 3.5 s,
    // past the first 65,536-frame block of the longer file below.
    test_sounds::Channels channels = test_sounds::silence(2, 4000);
    channels[0][100] = 0.5f;
    channels[1][2000] = 0.75f;
    channels[0][3500] = -0.9f;
    ASSERT_TRUE(test_sounds::writeSound(clicks, channels, 1000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));

    // With the last argument true the two times are ignored, so 0 and 0 still read everything. The
    // sample is −0.9, so the level is an absolute value.
    EXPECT_FLOAT_EQ(*peakLevel(clicks, 0, 0, true), 0.9f);
    EXPECT_FLOAT_EQ(*peakLevel(clicks, 0, 1, false), 0.5f);
    EXPECT_FLOAT_EQ(*peakLevel(clicks, 1.5, 3, false), 0.75f);
    // Times are cut down to whole frames: 0.1015 s becomes frame 101, so frame 100 is still read.
    EXPECT_FLOAT_EQ(*peakLevel(clicks, -5, 0.1015, false), 0.5f);      // the start is clamped to 0
    EXPECT_EQ(peakLevel(clicks, 0, 0.1005, false), 0.0f);              // frames 0 to 99: the end is not read
    EXPECT_FLOAT_EQ(*peakLevel(clicks, 3.2, 100, false), 0.9f);        // the end is clamped to the length
    EXPECT_EQ(peakLevel(clicks, 0.1001, 0.1009, false), std::nullopt); // frames 100 to 100: empty
    EXPECT_EQ(peakLevel(clicks, 5, 6, false), std::nullopt);           // starts after the end
    EXPECT_EQ(peakLevel(clicks, 2, 1, false), std::nullopt);
    EXPECT_EQ(peakLevel(folder / "missing.wav", 0, 1, true), std::nullopt);

    const std::filesystem::path longer = folder / "long.wav";
    // Frame 150,000 lies in the third block of 65,536 and at 3.125 s, so it is found only if
    // reading goes on past the first block and the region starts at the right frame.
    test_sounds::Channels many = test_sounds::silence(1, 200'000);
    many[0][150'000] = 0.6f;
    ASSERT_TRUE(test_sounds::writeSound(longer, many, 48'000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    EXPECT_FLOAT_EQ(*peakLevel(longer, 0, 0, true), 0.6f);
    EXPECT_FLOAT_EQ(*peakLevel(longer, 3, 3.2, false), 0.6f);

    const std::filesystem::path quiet = folder / "silence.wav";
    ASSERT_TRUE(
        test_sounds::writeSound(quiet, test_sounds::silence(1, 100), 8000, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    // Silence is a level of 0, unlike the missing value given for an empty region or an unreadable
    // file.
    EXPECT_EQ(peakLevel(quiet, 0, 0, true), 0.0f);
}

TEST(PeakLevelTest, aDamagedFileKeepsTheLoudestSampleReadBeforeTheDamage) {
    testing::TemporaryFolder folder;
    const std::filesystem::path file = folder / "cut.wav";
    test_sounds::Channels channels = test_sounds::silence(1, 100'000);
    channels[0][10] = 0.4f;
    channels[0][99'000] = 1.0f;
    ASSERT_TRUE(test_sounds::writeSound(file, channels, 44'100, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    // A mono float sample takes 4 bytes, so at most 50,000 frames remain: the 0.4 at frame 10
    // survives and the 1.0 at frame 99,000 is gone.
    test_sounds::truncateTo(file, 44 + 4 * 50'000); // the header still claims 100,000 frames
    EXPECT_FLOAT_EQ(*peakLevel(file, 0, 0, true), 0.4f);
}

TEST(RenderedFXCacheTest, countsEntriesAndBytesAndClearsTheFolderButKeepsIt) {
    testing::TemporaryFolder root;
    const std::filesystem::path folder = root / "NativeFX";
    EXPECT_EQ(nativeFXCacheSize(folder), (NativeFXCacheSize{0, 0}));
    clearNativeFXCache(folder); // nothing there: nothing happens
    // Clearing must not create the folder as a side effect.
    EXPECT_FALSE(std::filesystem::exists(folder));
    std::filesystem::create_directories(folder);
    EXPECT_EQ(nativeFXCacheSize(folder), (NativeFXCacheSize{0, 0}));

    testing::writeText(folder / "a.wav", std::string(1000, 'a'));
    testing::writeText(folder / ".hidden", std::string(24, 'h'));
    testing::writeText(folder / "old" / "b.wav", std::string(500, 'b')); // a sub-folder is one entry
    const NativeFXCacheSize size = nativeFXCacheSize(folder);
    EXPECT_EQ(size.entries, 3);
    // 1000 + 24: the hidden file counts, but the 500 bytes inside the sub-folder do not, although
    // the sub-folder is one of the three entries.
    EXPECT_EQ(size.bytes, 1024);

    clearNativeFXCache(folder);
    // The contents go, the sub-folder with its file included, while the folder itself stays.
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(nativeFXCacheSize(folder), (NativeFXCacheSize{0, 0}));
    EXPECT_EQ(nativeFXCacheFolder().filename(), "NativeFX");
    EXPECT_EQ(nativeFXCacheFolder().parent_path().filename(), "com.zavlib.mac");
}

} // namespace
} // namespace zav
