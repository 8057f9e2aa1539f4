/*
 * Runs tables of times, rates and expected texts through the time formatting, the snapping of
 * frame rates and the unit values built on them. A case without a rate is written in seconds, and
 * a case with a finite one as whole seconds, a colon and the frames left over. The unit tests then
 * repeat the formatting through objects that carry their own rate, and also compare their labels
 * and equality. Expected texts and snapped rates are compared exactly, so a change in rounding
 * shows up here.
 */
#include "composition/model/StudioTimeUnits.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace zav {
namespace {

TEST(StudioTimeUnits, writesSecondsOrFrames) {
    struct Case {
        bool fixedPrecision;
        std::optional<double> rate;
        double time;
        std::string text;
    };
    // Seconds have two decimals below 10 and one from 10 up, and without fixed precision the
    // trailing zeros go, so 2.004 becomes "2 s". Frames are counted over the whole time and then
    // split: 1.5 s at 24 is 36 frames, one second of 24 and 12 over, hence "1:12f". An infinite
    // rate gives no frame count and falls back to seconds.
    const std::vector<Case> cases{
        {true, std::nullopt, 2.5, "2.50 s"},
        {true, std::nullopt, 9.994, "9.99 s"},
        {true, std::nullopt, 12.34, "12.3 s"},
        {true, std::nullopt, 10, "10.0 s"},
        {false, std::nullopt, 2.5, "2.5 s"},
        {false, std::nullopt, 2.004, "2 s"},
        {false, std::nullopt, 0.126, "0.13 s"},
        {false, std::nullopt, 12.34, "12.3 s"},
        {true, 24.0, 1.5, "1:12f"},
        {true, 24.0, 0, "0:00f"},
        {true, 25.0, 2.0 + 3.0 / 25.0, "2:03f"},
        {true, 30000.0 / 1001.0, 1.0, "1:00f"}, // 29.97 frames round to 30, a second holds 30
        {true, 23.976, 10.0, "10:00f"},         // 239.76 rounds to 240 frames
        {true, 0.4, 5.0, "2:00f"},              // a rate rounding to 0 still has 1 frame a second
        {true, std::numeric_limits<double>::infinity(), 1.5, "1.50 s"},
    };
    for (const Case& c : cases) {
        // A case without a rate prints as -1 in the failure message.
        EXPECT_EQ(StudioTimeUnits::formatTime(c.fixedPrecision, c.rate, c.time), c.text)
            << c.time << " at " << c.rate.value_or(-1);
    }
}

TEST(StudioTimeUnits, aTimeWithMoreFramesThanCanBeCountedIsWrittenInSeconds) {
    const std::string text = StudioTimeUnits::formatTime(true, 24.0, 1e300);
    // 24 times 1e300 is beyond any integer type, so no colon may appear. Just the first and last
    // four characters are checked, which avoids spelling out some 300 digits.
    EXPECT_EQ(text.find(':'), std::string::npos);
    EXPECT_EQ(text.substr(0, 4), "1000");
    EXPECT_EQ(text.substr(text.size() - 4), ".0 s");
    // Splitting a negative count truncates toward zero: -36 frames are -1 second and -12 frames,
    // and both parts keep their sign.
    EXPECT_EQ(StudioTimeUnits::formatTime(true, 24.0, -1.5), "-1:-12f");
}

TEST(StudioTimeUnits, frameRatesSnapToTheRatesVideosUse) {
    struct Case {
        double rate;
        std::optional<double> snapped;
    };
    // Snapping has a narrow reach: 24.004 is pulled to 24, while 25.01 stays as it is. Zero,
    // negative and non-finite rates give no value, but a huge finite one passes through unchanged.
    const std::vector<Case> cases{
        {23.976, 24000.0 / 1001.0},
        {29.97, 30000.0 / 1001.0},
        {59.94, 60000.0 / 1001.0},
        {24.004, 24.0},
        {24.0, 24.0},
        {25.01, 25.01},
        {12.5, 12.5},
        {0, std::nullopt},
        {-24, std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
        {1e300, 1e300},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(snapFrameRate(c.rate), c.snapped) << c.rate;
    }
}

TEST(StudioTimeUnits, unitsFormatTheirTimesAndNameThemselves) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        StudioTimeUnits units;
        bool fixedPrecision;
        double time;
        std::string text;
    };
    // The number of decimals is chosen before rounding. 9.996 is below 10, so it becomes "10.00"
    // and is trimmed to "10 s", whereas 10 itself takes one decimal and keeps its zero. A time
    // that is not finite becomes a dash, while a NaN rate turns the unit into seconds.
    const std::vector<Case> cases{
        {StudioTimeUnits::seconds(), false, 9.996, "10 s"},
        {StudioTimeUnits::seconds(), true, 9.996, "10.00 s"},
        {StudioTimeUnits::seconds(), false, 10, "10.0 s"},
        {StudioTimeUnits::seconds(), false, 0.004, "0 s"},
        {StudioTimeUnits::seconds(), false, 3.4, "3.4 s"},
        {StudioTimeUnits::seconds(), true, 3.4, "3.40 s"},
        {StudioTimeUnits::frames(25), true, 0.04, "0:01f"},
        {StudioTimeUnits::frames(25), true, 1, "1:00f"},
        {StudioTimeUnits::frames(24000.0 / 1001.0), true, 1, "1:00f"},
        {StudioTimeUnits::frames(30000.0 / 1001.0), true, 10, "10:00f"},
        {StudioTimeUnits::frames(1.2), true, 7, "8:00f"}, // below 1.5 fps a second holds one frame
        {StudioTimeUnits::frames(25), true, nan, "\u2013"},
        {StudioTimeUnits::frames(25), false, infinity, "\u2013"},
        {StudioTimeUnits::frames(0), true, 42, "0:00f"},
        {StudioTimeUnits::frames(nan), true, 2.5, "2.50 s"},
        {StudioTimeUnits::frames(1e12), true, 1, "1:00f"},
    };
    for (const Case& c : cases) {
        // The member takes the time first and the flag second, the reverse of the static function,
        // and a swapped call would still compile because bool and double convert to each other.
        EXPECT_EQ(c.units.formatTime(c.time, c.fixedPrecision), c.text) << c.units.label() << " " << c.time;
    }

    std::vector<std::string> labels;
    for (const StudioTimeUnits& units : StudioTimeUnits::choices()) {
        labels.push_back(units.label());
    }
    // The order of the choices is compared as well as their texts.
    EXPECT_EQ(labels, (std::vector<std::string>{"Seconds", "23.976 fps", "24 fps", "25 fps", "29.97 fps",
                                                "30 fps", "60 fps"}));
    EXPECT_EQ(StudioTimeUnits::frames(59.94).label(), "59.94 fps");
    // Labels are rounded, so different rates can share one: 24.00005 and 24.0002 both read "24
    // fps".
    EXPECT_EQ(StudioTimeUnits::frames(24.00005).label(), "24 fps");
    EXPECT_EQ(StudioTimeUnits::frames(24.0002).label(), "24 fps");
    EXPECT_EQ(StudioTimeUnits::frames(12.5).label(), "12.5 fps");
    EXPECT_EQ(StudioTimeUnits::frames(1e12).label(), "1000000000000 fps");
    EXPECT_EQ(StudioTimeUnits::frames(nan).label(), "Seconds");
}

TEST(StudioTimeUnits, unitsAreEqualOnlyWithTheSameRate) {
    EXPECT_EQ(StudioTimeUnits::seconds(), StudioTimeUnits());
    EXPECT_EQ(StudioTimeUnits::frames(25), StudioTimeUnits::frames(25));
    // Equality looks at the rate as given, with neither the rounding of labels nor any snapping.
    EXPECT_NE(StudioTimeUnits::frames(25), StudioTimeUnits::frames(25.0001));
    EXPECT_NE(StudioTimeUnits::frames(25), StudioTimeUnits::seconds());
    EXPECT_FALSE(StudioTimeUnits::seconds().rate());
    EXPECT_EQ(StudioTimeUnits::frames(30).rate(), 30.0);
}

} // namespace
} // namespace zav
