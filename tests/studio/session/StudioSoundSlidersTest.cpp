/*
 * Checks the text and number rules behind the Studio sound sliders, the length slider and the
 * sound summary by calling free and static functions directly, with no session or window. Most
 * slider tests go one way from typed text to a position between 0 and 1, and the other way from a
 * position to a label or a stored value, so the two directions are held to the same range. Tables
 * carry the edge cases: text that is no number, overflow, values past the ends and NaN. Tests
 * share no state, so they can run in any order.
 */
#include "composition/model/StudioKind.h"
#include "composition/model/StudioTimeUnits.h"
#include "studio/session/viewmodels/StudioLengthSlider.h"
#include "studio/session/viewmodels/StudioSoundCharacter.h"
#include "studio/session/viewmodels/StudioSoundSliders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace zav {
namespace {

// Tolerance for results that pass through a division or a decimal text. Values expected to come
// out exact use EXPECT_DOUBLE_EQ instead.
constexpr double kNear = 1e-9;

// A plain number up to 1 is a position and a larger one a percent, so "1" gives 1.0, "50" gives
// 0.5 and "1%" gives 0.01. The reading does not clamp: "150" comes back as 1.5. A comma works as
// the decimal point, while a number too large for a double and the typographic minus sign (U+2212)
// give no value.
TEST(StudioSoundSliders, theCommonReadingTakesPercentsPositionsAndOff) {
    struct Case {
        std::string typed;
        std::optional<double> position;
    };
    const Case cases[] = {
        {"50", 0.5},  {"50%", 0.5}, {"0.5", 0.5},   {"0,5", 0.5}, {" 25 % ", 0.25}, {"1", 1.0},
        {"1%", 0.01}, {"OFF", 0.0}, {"oFf", 0.0},   {"150", 1.5}, {"loud", std::nullopt},
        {"", std::nullopt}, {"nan", std::nullopt}, {"1e309", std::nullopt}, {"\xE2\x88\x92" "3", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto read = readStudioSoundSlider(&StudioSound::punch, c.typed);
        // Must stay an ASSERT: past this line both optionals are dereferenced on the strength of
        // read alone.
        ASSERT_EQ(read.has_value(), c.position.has_value()) << c.typed;
        if (read) {
            EXPECT_NEAR(*read, *c.position, kNear) << c.typed;
        }
    }
    EXPECT_FALSE(readStudioSliderText(std::string(1 << 20, '7')).has_value()) << "a megabyte of digits";
}

// Labels at the edges of each range. Repeats shows 1 + 11 × position, so 2/11 reads "3×". Percents
// round half up: 0.004 is 0.4% and reads "Off", 0.005 reads "1%" and 0.335 reads "34%". Natural
// includes both of its ends, 0.45 and 0.55. NaN reads as "Off" rather than reaching the label.
TEST(StudioSoundSliders, eachDetailSliderWritesItsOwnText) {
    struct Case {
        // The slider is named by a pointer to its StudioSound member, so the same position gets
        // different words: 0 is "Once" for repeats and "Off" for steps.
        double StudioSound::*amount;
        double position;
        std::string text;
    };
    const Case cases[] = {
        {&StudioSound::repeats, 0, "Once"},        {&StudioSound::repeats, 1, "12×"},
        {&StudioSound::repeats, 2.0 / 11, "3×"},   {&StudioSound::steps, 0, "Off"},
        {&StudioSound::steps, 1, "4"},             {&StudioSound::space, 0.04, "Dry"},
        {&StudioSound::space, 0.3, "Room 30%"},    {&StudioSound::space, 0.55, "Hall 55%"},
        {&StudioSound::tone, 0.44, "Muffled"},     {&StudioSound::tone, 0.45, "Natural"},
        {&StudioSound::tone, 0.55, "Natural"},     {&StudioSound::tone, 0.56, "Clear"},
        {&StudioSound::punch, 0.004, "Off"},       {&StudioSound::punch, 0.005, "1%"},
        {&StudioSound::detune, 0.335, "34%"},      {&StudioSound::wobble, std::nan(""), "Off"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(studioSoundSliderText(c.amount, c.position), c.text) << c.position;
    }
}

// These two sliders read a count, not a percent, and clamp it before turning it into a position.
// Steps divides by 4, so "2" gives 0.5 and "9" is held to 4. Repeats uses (count − 1) / 11, so
// "3×" gives 2/11 and "40×" is held to 12. The × sign is accepted after a count, but a word such
// as "steps" makes the text unreadable.
TEST(StudioSoundSliders, stepsAndRepeatReadCountsWithinTheirRanges) {
    EXPECT_DOUBLE_EQ(*readStudioSoundSlider(&StudioSound::steps, "9"), 1.0);
    EXPECT_EQ(studioSoundSliderText(&StudioSound::steps, *readStudioSoundSlider(&StudioSound::steps, "9")), "4");
    EXPECT_DOUBLE_EQ(*readStudioSoundSlider(&StudioSound::steps, "-2"), 0.0);
    EXPECT_DOUBLE_EQ(*readStudioSoundSlider(&StudioSound::steps, "2"), 0.5);
    EXPECT_FALSE(readStudioSoundSlider(&StudioSound::steps, "2 steps").has_value());
    EXPECT_NEAR(*readStudioSoundSlider(&StudioSound::repeats, "3×"), 2.0 / 11, kNear);
    EXPECT_DOUBLE_EQ(*readStudioSoundSlider(&StudioSound::repeats, "1"), 0.0);
    EXPECT_DOUBLE_EQ(*readStudioSoundSlider(&StudioSound::repeats, "40×"), 1.0);
    EXPECT_FALSE(readStudioSoundSlider(&StudioSound::repeats, "twice").has_value());
}

// Reset looks the kind up by its id. An id not in the catalogue falls back to the default sound's
// values, not to the ones the sound holds now.
TEST(StudioSoundSliders, resetGivesTheKindAsDesignedOrTheDefaultSound) {
    StudioSound unknown;
    unknown.kind = "no-such-kind";
    unknown.tone = 0.9;
    unknown.punch = 0.7;
    EXPECT_DOUBLE_EQ(studioSoundSliderReset(unknown, &StudioSound::tone), 0.5);
    EXPECT_DOUBLE_EQ(studioSoundSliderReset(unknown, &StudioSound::punch), 0.0);
    const StudioKind& kind = StudioKind::catalogue().front();
    StudioSound made = kind.makeSound(1, 3);
    // Moves the value away from the design, so the check below would fail if reset simply returned
    // the sound's current space.
    made.space = 0.99;
    EXPECT_DOUBLE_EQ(studioSoundSliderReset(made, &StudioSound::space), kind.sound.space);
}

// The slider spans 12 semitones either way, so "+3" gives (3 + 12) / 24 = 0.625. A pitch key
// covers 48 semitones, which puts the first key at 0.5 + 3/48 = 0.5625. The other keys shift by
// the same −0.0375, so 0.3 becomes 0.2625 and the curve keeps its shape.
TEST(StudioSoundSliders, voicePitchMovesTheWholeCurveAndStopsAtTheBounds) {
    const auto position = readStudioVoicePitch("+3");
    ASSERT_TRUE(position);
    EXPECT_DOUBLE_EQ(*position, 0.625);
    EXPECT_DOUBLE_EQ(*readStudioVoicePitch("-20 st"), 0.0);
    EXPECT_DOUBLE_EQ(*readStudioVoicePitch("40"), 1.0);
    EXPECT_FALSE(readStudioVoicePitch("up").has_value());

    StudioSound sound;
    sound.pitchKeys = {{0, 0.6}, {0.5, 0.98}, {1, 0.3}};
    const auto moved = studioVoicePitchMoved(sound, *position);
    ASSERT_TRUE(moved);
    EXPECT_NEAR(moved->pitchKeys[0].v, 0.5625, kNear);
    EXPECT_NEAR(moved->pitchKeys[2].v, 0.2625, kNear);
    // Position 1 puts the first key at 0.75, a shift of +0.15. The middle key would reach 1.13 and
    // is held at 1.
    EXPECT_DOUBLE_EQ(studioVoicePitchMoved(sound, 1.0)->pitchKeys[1].v, 1.0) << "clamped at the top";
    EXPECT_DOUBLE_EQ(moved->pitchKeys[1].t, 0.5);
    EXPECT_NEAR(studioVoicePitchPosition(*moved), 0.625, kNear);
    // Without keys there is no curve to move, so the result is empty and the caller has to handle
    // that.
    sound.pitchKeys.clear();
    EXPECT_FALSE(studioVoicePitchMoved(sound, 0.7).has_value());
}

// The position scales over the file length less 0.05 s. For a 2 s file, position 1 gives 1.95, and
// 0.25 gives 0.4875, stored as 0.49. The length shrinks only when less than that is left after the
// new start: 0.05 s in the first case, while 1.51 s in the second leaves the length of 1 alone.
TEST(StudioSoundSliders, startAtNeverSkipsTheLastFiftyMilliseconds) {
    StudioSound sound = StudioSound::recording("Take", 2);
    sound.length = 1;
    const StudioSound moved = studioTrimStartMoved(sound, 2, 1);
    EXPECT_DOUBLE_EQ(moved.trimStart, 1.95);
    EXPECT_NEAR(moved.length, 0.05, kNear);
    const StudioSound early = studioTrimStartMoved(sound, 2, 0.25);
    EXPECT_DOUBLE_EQ(early.trimStart, 0.49);
    EXPECT_DOUBLE_EQ(early.length, 1.0) << "enough left: the length stays";
    // The file is shorter than the 50 ms reserve, and the length still stops at the 20 ms minimum.
    EXPECT_DOUBLE_EQ(studioTrimStartMoved(sound, 0.01, 1).length, 0.02);
}

// Tempo runs from 60 to 180 BPM and bars from 1 to 4, with typed values clamped to those ends.
// Bars keeps just the digits, which is why "2.5" becomes 25 and then 4, and why a megabyte of
// nines gives 4 instead of being refused.
TEST(StudioSoundSliders, tempoAndBarsReadTheirTexts) {
    EXPECT_DOUBLE_EQ(*readStudioTempo("200 BPM"), 1.0);
    EXPECT_DOUBLE_EQ(studioTempoAtPosition(*readStudioTempo("200 BPM")), 180);
    EXPECT_DOUBLE_EQ(studioTempoAtPosition(*readStudioTempo("30")), 60);
    EXPECT_FALSE(readStudioTempo("fast").has_value());
    EXPECT_FALSE(readStudioTempo("1e309").has_value());
    EXPECT_DOUBLE_EQ(studioTempoPosition(0), 0.0) << "a stored tempo of 0 shows at the slow end";

    EXPECT_EQ(studioBarsAtPosition(*readStudioBars("3 bars")), 3);
    EXPECT_EQ(studioBarsAtPosition(*readStudioBars("2.5")), 4) << "the point is dropped: 25";
    EXPECT_FALSE(readStudioBars("bars").has_value());
    EXPECT_EQ(studioBarsAtPosition(*readStudioBars(std::string(1 << 20, '9'))), 4);
    // Round trip: 2/3 is 1 + 3 × 2/3 = 3 bars, and (3 − 1) / 3 is 2/3 again.
    EXPECT_DOUBLE_EQ(studioBarsPosition(studioBarsAtPosition(2.0 / 3)), 2.0 / 3);
}

// Equal slider steps multiply the length by equal factors, so the middle is the geometric mean of
// both ends: √(0.02 × 30) ≈ 0.7746 s. The minimum top of 0.0202 keeps the range wider than zero,
// since the logarithm of a ratio of 1 is 0 and could not be divided by.
TEST(StudioLengthSlider, theScaleIsLogarithmicFromTwentyMilliseconds) {
    const double middle = StudioLengthSlider::secondsAt(0.5, 30);
    EXPECT_NEAR(middle, std::sqrt(0.02 * 30), 1e-12);
    EXPECT_NEAR(middle, 0.7746, 1e-4);
    const double stored = StudioLengthSlider::rounded(middle, std::nullopt);
    EXPECT_DOUBLE_EQ(stored, 0.77);
    EXPECT_EQ(StudioTimeUnits::seconds().formatTime(stored, false), "0.77 s");
    EXPECT_NEAR(StudioLengthSlider::positionOf(middle, 30), 0.5, 1e-12);
    EXPECT_DOUBLE_EQ(StudioLengthSlider::secondsAt(0, 30), 0.02);
    EXPECT_NEAR(StudioLengthSlider::secondsAt(1, 0.001), 0.0202, 1e-12) << "the top is at least 0.0202 s";
}

// Without a frame rate, 0.456 rounds to hundredths and 1.234 to tenths. With one, the length snaps
// to whole frames: 0.456 × 30 = 13.68 becomes 14 frames, and 1.234 × 25 = 30.85 becomes 31, or
// 1.24 s. The 20 ms floor is applied after that, so the result may be less than one frame.
TEST(StudioLengthSlider, changesRoundToHundredthsTenthsOrWholeFrames) {
    EXPECT_DOUBLE_EQ(StudioLengthSlider::rounded(0.456, std::nullopt), 0.46);
    EXPECT_DOUBLE_EQ(StudioLengthSlider::rounded(0.456, 30.0), 14.0 / 30);
    EXPECT_DOUBLE_EQ(StudioLengthSlider::rounded(1.234, std::nullopt), 1.2);
    EXPECT_DOUBLE_EQ(StudioLengthSlider::rounded(1.234, 25.0), 1.24);
    EXPECT_DOUBLE_EQ(StudioLengthSlider::rounded(0.001, 25.0), 0.02) << "never below 20 ms";
}

// With a rate, "2:12" is 2 + 12/24 = 2.5 s and a bare "36" is 36 frames, or 1.5 s. Without one, a
// colon text is refused. A part that holds no number is dropped, so "1:x:12" reads as "1:12", but
// three numbers are refused. Readable values are held between 0.02 s and the longest length;
// unreadable text gives no value.
TEST(StudioLengthSlider, typedLengthsReadSecondsOrSecondsAndFrames) {
    struct Case {
        std::string typed;
        std::optional<double> rate;
        std::optional<double> seconds;
    };
    const Case cases[] = {
        {"2:12", 24.0, 2.5},      {"36", 24.0, 1.5},          {"0.5s", 24.0, 0.5},
        {"1:12", 25.0, 1.48},     {"1:12f", 25.0, 1.48},      {"1:x:12", 25.0, 1.48},
        {"1:2:3", 25.0, std::nullopt}, {"48", 25.0, 1.92},    {"2s", 25.0, 2.0},
        {"0:30", std::nullopt, std::nullopt}, {"1,5", std::nullopt, 1.5}, {" 2 S ", std::nullopt, 2.0},
        {"0", std::nullopt, 0.02}, {"100", std::nullopt, 30.0}, {"-1", std::nullopt, 0.02},
        {"", std::nullopt, std::nullopt}, {"nan", std::nullopt, std::nullopt},
        {"1e309", std::nullopt, std::nullopt}, {"\xE2\x88\x92" "3", std::nullopt, std::nullopt},
        {"2", 0.0, 2.0}, // a rate that is not positive counts as seconds
        // In frame units a plain number counts frames, a fraction included; seconds need an "s".
        {"2.5", 24.0, 2.5 / 24}, {"0,6", 25.0, 0.024}, {"36.", 24.0, 1.5}, {"2.5s", 24.0, 2.5},
        {"2,5 S", 24.0, 2.5}, {"720", 24.0, 30.0},
    };
    for (const Case& c : cases) {
        const auto read = StudioLengthSlider::parse(c.typed, c.rate, 30);
        ASSERT_EQ(read.has_value(), c.seconds.has_value()) << c.typed;
        if (read) {
            EXPECT_NEAR(*read, *c.seconds, 1e-9) << c.typed;
        }
    }
    EXPECT_DOUBLE_EQ(*StudioLengthSlider::parse("3", std::nullopt, 1.5), 1.5) << "held to the longest length";
    EXPECT_FALSE(StudioLengthSlider::parse(std::string(1 << 20, 'x'), std::nullopt, 30).has_value());
}

// At 25 frames a second the first marks are frames 1, 2, 6 and 12, followed by whole seconds. A
// mark has to lie below the longest length, so 0.03 s leaves no room even for one frame of 0.04 s.
// Marks are slider positions, not seconds.
TEST(StudioLengthSlider, marksSitAtFramesOrRoundSecondsBelowTheLongestLength) {
    const auto marks = StudioLengthSlider::ticks(25.0, 3);
    const double expected[] = {0.04, 0.08, 0.24, 0.48, 1, 2};
    ASSERT_EQ(marks.size(), std::size(expected));
    for (std::size_t i = 0; i < marks.size(); ++i) {
        EXPECT_NEAR(marks[i], StudioLengthSlider::positionOf(expected[i], 3), 1e-12);
        EXPECT_NEAR(StudioLengthSlider::secondsAt(marks[i], 3), expected[i], 1e-9);
    }
    EXPECT_TRUE(StudioLengthSlider::ticks(25.0, 0.03).empty());
    EXPECT_EQ(StudioLengthSlider::ticks(std::nullopt, 30).size(), 9u);
    EXPECT_EQ(StudioLengthSlider::ticks(std::nullopt, 0.5).size(), 3u) << "0.05, 0.1 and 0.25";
}

TEST(StudioSoundCharacter, textureLookAndVariationTiles) {
    EXPECT_EQ(studioTextureCharacter(3), StudioSound::Character::noisy);
    EXPECT_FALSE(studioTextureCharacter(4).has_value());
    EXPECT_EQ(studioTextureSegment(StudioSound::Character::bright), 1u);

    StudioSound::Look chosen = StudioSound::Look::none;
    // The callback captures chosen by reference, so chosen has to outlive the menu's use. An empty
    // callback is enough for the robot menu further down because none of its entries is run.
    const StudioMenuModel menu = studioLookMenu(std::nullopt, [&](StudioSound::Look look) { chosen = look; });
    ASSERT_EQ(menu.size(), 9u);
    EXPECT_EQ(menu.front().title, "Original");
    EXPECT_EQ(menu.front().state, StudioMenuEntry::State::on) << "nothing selected checks Original";
    EXPECT_EQ(menu[7].title, "Far away");
    EXPECT_EQ(menu[1].title, "Radio");
    menu[2].run();
    EXPECT_EQ(chosen, StudioSound::Look::telephone);
    const StudioMenuModel robot = studioLookMenu(StudioSound::Look::robot, {});
    EXPECT_EQ(robot[6].state, StudioMenuEntry::State::on);
    EXPECT_EQ(robot[0].state, StudioMenuEntry::State::off);

    const auto tiles = studioVariationTiles(StudioSound{}, 42);
    ASSERT_EQ(tiles.size(), 6u);
    EXPECT_EQ(tiles[0].title, "Variation 1");
    EXPECT_EQ(tiles[5].tip, "Use Variation 6");
    // Tiles take their sounds from variants with the same count and seed, so one seed must keep
    // giving the same six sounds in the same order.
    EXPECT_EQ(tiles[2].sound, StudioSound::variants(StudioSound{}, 6, 42)[2]);
}

// The peak time is the loudest key's place times the length: 0.2 × 0.5 s = 100 ms. The hertz
// figures agree with 30 × 200^key, which gives 424 at 0.5 and 1595 at 0.75. The middle pitch key
// is counted but its pitch is not printed.
TEST(StudioSoundCharacter, theSummaryNamesPitchKeysLengthAndFormat) {
    StudioSound synth;
    synth.length = 0.5;
    synth.repeats = 0;
    synth.pitchKeys = {{0, 0.5}, {0.5, 0.6}, {1, 0.75}};
    synth.loudKeys = {{0, 0.2}, {0.2, 1}};
    EXPECT_EQ(studioOutputSummary(synth, std::nullopt),
              "424 Hz → 1595 Hz · peak at 100 ms · 3 pitch keys · 2 loudness keys · 0.50 s · 48 kHz · 24-bit stereo");

    // A recording has no pitch of its own in hertz, so its keys print as semitones from the
    // centre: (0.45 − 0.5) × 48 = −2.4.
    StudioSound recording = StudioSound::recording("Take", 2);
    recording.pitchKeys = {{0, 0.5}, {1, 0.45}};
    EXPECT_TRUE(studioOutputSummary(recording, std::nullopt).starts_with("Pitch +0.0 → -2.4 semitones · "));

    StudioSound flat;
    // With no pitch keys the summary behaves as if the pitch stayed at the centre, 0.5.
    flat.pitchKeys.clear();
    EXPECT_TRUE(studioOutputSummary(flat, 25.0).starts_with("424 Hz → 424 Hz · "));

    // A negative length and NaN in every key must still give a readable line, with the keys
    // counted in full.
    StudioSound odd;
    odd.length = -1;
    odd.pitchKeys.assign(1024, StudioKey{0.5, std::nan("")});
    const std::string text = studioOutputSummary(odd, std::nullopt);
    EXPECT_NE(text.find("1024 pitch keys"), std::string::npos);
    EXPECT_EQ(text.find("nan"), std::string::npos) << text;
    EXPECT_EQ(studioOutputSummary(std::nullopt, std::nullopt), studioOutputSummary(StudioSound{}, std::nullopt));
}

// The overview sound takes only its length from the mix, here the end of the last audible layer,
// and keeps the default kind. A mix with no layers gets 0.05 s instead of zero.
TEST(StudioSoundCharacter, theOverviewSoundLastsTheMixAtLeastFiftyMilliseconds) {
    StudioMix empty;
    empty.layers.clear();
    EXPECT_DOUBLE_EQ(studioOverviewSound(empty).length, 0.05);
    StudioMix one;
    StudioLayer layer;
    layer.sound.length = 1.5;
    layer.offset = 0.5;
    one.layers = {layer};
    EXPECT_NEAR(studioOverviewSound(one).length, one.audibleEnd(), 1e-12);
    EXPECT_EQ(studioOverviewSound(one).kind, StudioSound{}.kind);
}

} // namespace
} // namespace zav
