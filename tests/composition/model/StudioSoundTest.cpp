/*
 * Checks the StudioSound model: its defaults, its JSON form, the accessors that edit its curves
 * and the limits applied before rendering. Reading is tolerant, so a value that cannot be used
 * falls back to its default while the others are kept, and numbers out of range are stored as they
 * are. Limits come in a separate step, boundedForRender, which returns a bounded copy. The
 * envelope and pitch accessors keep no state of their own: they read and rewrite the loudKeys and
 * pitchKeys lists, so the order of calls can matter.
 */
#include "StudioModelTestSupport.h"
#include "composition/model/StudioCoding.h"
#include "composition/model/StudioSound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace zav {
namespace {

using Ease = StudioKey::Ease;
using Keys = std::vector<StudioKey>;

using studio_model_test::keysOf;

// Takes the same route as stored data, from text to JSON to sound. A failure to read reaches the
// caller as an exception.
StudioSound read(const char* text) {
    return StudioSound::fromJson(nlohmann::json::parse(text));
}

TEST(StudioSound, theDefaultSound) {
    const StudioSound sound = StudioSound::makeDefault();
    EXPECT_EQ(sound.name, "Sound");
    EXPECT_EQ(sound.kind, "custom");
    EXPECT_EQ(sound.character, StudioSound::Character::smooth);
    EXPECT_EQ(sound.look, StudioSound::Look::none);
    EXPECT_EQ(sound.length, 0.5);
    // In each key the three values are time, value and ease, with time running from 0 to 1 across
    // the sound. A value of 0.5 throughout leaves the pitch curve flat.
    EXPECT_EQ(sound.pitchKeys,
              (Keys{{0, 0.5, Ease::smooth}, {0.5, 0.5, Ease::smooth}, {1, 0.5, Ease::smooth}}));
    EXPECT_EQ(
        sound.loudKeys,
        (Keys{
            {0, 0, Ease::linear}, {0.02, 1, Ease::smooth}, {0.6, 0.7, Ease::smooth}, {1, 0, Ease::smooth}}));
    EXPECT_EQ(sound.tone, 0.5);
    for (const double amount :
         {sound.trimStart, sound.wobble, sound.retro, sound.swirl, sound.steps, sound.repeats, sound.space,
          sound.punch, sound.weight, sound.pass, sound.detune}) {
        EXPECT_EQ(amount, 0);
    }
    EXPECT_EQ(sound.seed, 1u);
    EXPECT_FALSE(sound.reverse);
    EXPECT_FALSE(sound.instrument);
    EXPECT_FALSE(sound.instrumentSequence);
}

// The written order is part of the format. keysOf needs an ordered object for this, as a sorted
// one would hide a change in field order.
TEST(StudioSound, writesTheTwentyOneKeysInFieldOrderAndReadsThemBack) {
    const auto written = StudioSound::makeDefault().toJson();
    EXPECT_EQ(keysOf(written),
              (std::vector<std::string>{"name",     "kind",    "character", "look",  "length", "pitchKeys",
                                        "loudKeys", "reverse", "trimStart", "tone",  "wobble", "retro",
                                        "swirl",    "steps",   "repeats",   "space", "punch",  "weight",
                                        "pass",     "detune",  "seed"}));
    EXPECT_EQ(StudioSound::fromJson(nlohmann::json::parse(written.dump())), StudioSound::makeDefault());
    // An empty object lacks each key, so this holds the fallback values of the reader to the same
    // values that makeDefault gives.
    EXPECT_EQ(read("{}"), StudioSound::makeDefault());
}

TEST(StudioSound, instrumentKeysAreWrittenLastAndOnlyWhenPresent) {
    StudioSound sound = StudioSound::makeInstrument("piano");
    sound.setNotes({StudioNote{"0F9E5D3C-1B2A-4C8D-9E0F-A1B2C3D4E5F6", 64, 0.25, 1.5, 100}});
    const auto written = sound.toJson();
    const auto keys = keysOf(written);
    // The 21 usual keys take the indices 0 to 20, so the two instrument keys land at 21 and 22.
    ASSERT_EQ(keys.size(), 23u);
    EXPECT_EQ(keys[21], "instrument");
    EXPECT_EQ(keys[22], "instrumentSequence");
    EXPECT_EQ(StudioSound::fromJson(nlohmann::json::parse(written.dump())), sound);

    // The choice and the sequence are written independently; removing one must not drop the other.
    sound.instrument.reset();
    EXPECT_FALSE(sound.toJson().contains("instrument"));
    EXPECT_TRUE(sound.toJson().contains("instrumentSequence"));
}

TEST(StudioSound, theWholeSeedRangeTravelsExactly) {
    // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold. A seed passing
    // through a double would come back as 9007199254740992.
    for (const std::uint64_t seed : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{9007199254740993ull},
                                     std::numeric_limits<std::uint64_t>::max()}) {
        StudioSound sound;
        sound.seed = seed;
        const std::string text = studioJsonText(sound.toJson(), StudioJsonStyle::pretty, true);
        // Looks at the text itself, so a seed written in exponent form or rounded is noticed even
        // if reading it back happened to hide it.
        EXPECT_NE(text.find("\"seed\": " + std::to_string(seed)), std::string::npos) << text;
        EXPECT_EQ(StudioSound::fromJson(parseStudioJson(text)).seed, seed);
    }
}

TEST(StudioSound, readingIsTolerantKeyByKey) {
    struct Case {
        const char* text;
        std::function<void(const StudioSound&)> check;
    };
    // Lambdas that compare with these defaults capture by reference; the cases run before the
    // object goes out of scope.
    const StudioSound defaults;
    const Case cases[] = {
        {R"({"length":"long","tone":0.8})",
         [](const StudioSound& s) {
             // The unusable length falls back alone, and the tone beside it is still read.
             EXPECT_EQ(s.length, 0.5);
             EXPECT_EQ(s.tone, 0.8);
         }},
        {R"({"character":"buzy","name":"Laser"})",
         [](const StudioSound& s) {
             // "buzy" is not a known character, since names must match exactly. The look "FarAway"
             // below fails in the same way because of its capital letter.
             EXPECT_EQ(s.character, StudioSound::Character::smooth);
             EXPECT_EQ(s.name, "Laser");
         }},
        {R"({"character":"noisy","look":"farAway"})",
         [](const StudioSound& s) {
             EXPECT_EQ(s.character, StudioSound::Character::noisy);
             EXPECT_EQ(s.look, StudioSound::Look::farAway);
         }},
        {R"({"look":"FarAway"})", [](const StudioSound& s) { EXPECT_EQ(s.look, StudioSound::Look::none); }},
        {R"({"pitchKeys":[{"t":0,"v":0.2,"ease":"linear"},{"t":1,"v":0.3}],"swirl":0.4})",
         [&](const StudioSound& s) {
             // The second key has no "ease", and that rejects the whole list, including the good
             // first key. This differs from note sequences, where only the bad element is dropped.
             EXPECT_EQ(s.pitchKeys, defaults.pitchKeys);
             EXPECT_EQ(s.swirl, 0.4);
         }},
        {R"({"loudKeys":[],"pitchKeys":[{"t":0,"v":0.2,"ease":"hold"}]})",
         [](const StudioSound& s) {
             // An empty list is a valid value and does not fall back to the default curve, so code
             // that uses the keys has to cope with none.
             EXPECT_TRUE(s.loudKeys.empty());
             EXPECT_EQ(s.pitchKeys, (Keys{{0, 0.2, Ease::hold}}));
         }},
        {R"({"loudKeys":{"t":0}})", [&](const StudioSound& s) { EXPECT_EQ(s.loudKeys, defaults.loudKeys); }},
        {R"({"seed":18446744073709551615})",
         [](const StudioSound& s) { EXPECT_EQ(s.seed, std::numeric_limits<std::uint64_t>::max()); }},
        {R"({"seed":-1})", [](const StudioSound& s) { EXPECT_EQ(s.seed, 1u); }},
        {R"({"seed":2.5})", [](const StudioSound& s) { EXPECT_EQ(s.seed, 1u); }},
        {R"({"seed":7.0})", [](const StudioSound& s) { EXPECT_EQ(s.seed, 1u); }},
        {R"({"seed":"7"})", [](const StudioSound& s) { EXPECT_EQ(s.seed, 1u); }},
        {R"({"seed":0})", [](const StudioSound& s) { EXPECT_EQ(s.seed, 0u); }},
        {R"({"reverse":1})", [](const StudioSound& s) { EXPECT_FALSE(s.reverse); }},
        {R"({"reverse":true,"kind":null})",
         [](const StudioSound& s) {
             // Only a real boolean counts, so 1 in the row above leaves reverse false. The null
             // kind falls back to "custom".
             EXPECT_TRUE(s.reverse);
             EXPECT_EQ(s.kind, "custom");
         }},
        {R"({"instrument":null,"instrumentSequence":null})",
         [](const StudioSound& s) {
             EXPECT_FALSE(s.instrument);
             EXPECT_FALSE(s.instrumentSequence);
         }},
        {R"({"instrument":{"note":60},"instrumentSequence":"notes"})",
         [](const StudioSound& s) {
             // A choice without an instrument name and a sequence that is not an object both throw
             // in their own readers; inside a sound they become absent instead.
             EXPECT_FALSE(s.instrument);
             EXPECT_FALSE(s.instrumentSequence);
         }},
        {R"({"instrument":{"instrument":"piano","version":"2"}})",
         [](const StudioSound& s) { EXPECT_FALSE(s.instrument); }},
        {R"({"tone":1e308,"space":-2,"colour":3,"unknown":{"deep":[1,2]}})",
         [](const StudioSound& s) {
             // Range checks belong to boundedForRender, so a loaded sound may hold any finite
             // number, however large or negative, until then.
             EXPECT_EQ(s.tone, 1e308) << "reading keeps what is stored";
             EXPECT_EQ(s.space, -2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        c.check(read(c.text));
    }
}

// The 5000 keys are each well formed, so only the length of the list can be the reason for the
// fallback. The list is refused whole rather than cut, unlike notes, where the first 512 are kept.
TEST(StudioSound, aKeyListLongerThanTheCeilingKeepsItsDefault) {
    nlohmann::json object = nlohmann::json::object();
    object["pitchKeys"] = nlohmann::json::array();
    for (int i = 0; i < 5000; ++i) {
        object["pitchKeys"].push_back({{"t", i / 5000.0}, {"v", 0.5}, {"ease", "hold"}});
    }
    object["tone"] = 0.9;
    const StudioSound sound = StudioSound::fromJson(object);
    EXPECT_EQ(sound.pitchKeys, StudioSound::defaultPitchKeys());
    EXPECT_EQ(sound.tone, 0.9);
}

// Tolerance stops at the outer value: with no object there are no keys to fall back on, so reading
// throws.
TEST(StudioSound, onlyAnObjectReadsAsASound) {
    for (const char* text : {"[]", "\"Sound\"", "3", "null", "true"}) {
        EXPECT_THROW(read(text), StudioDecodeError) << text;
    }
}

TEST(StudioSound, equalityComparesEveryField) {
    const StudioSound a;
    StudioSound b;
    EXPECT_EQ(a, b);
    b.seed = 2;
    EXPECT_NE(a, b);
    // Resetting to a before each change makes sure that the next difference is the only one.
    b = a;
    b.loudKeys[1].ease = Ease::linear;
    EXPECT_NE(a, b);
    b = a;
    b.instrument = StudioInstrumentChoice{"piano", {}, {}, {}};
    EXPECT_NE(a, b);
}

// The accessors read the four-key envelope: key 1 gives the attack by its time, key 2 the release
// by its time and the sustain by its value.
TEST(StudioSound, envelopeAccessors) {
    StudioSound sound;
    EXPECT_EQ(sound.attack(), 0.02);
    EXPECT_EQ(sound.release(), 0.6);
    EXPECT_EQ(sound.sustain(), 0.7);
    EXPECT_EQ(sound.peakPosition(), 0.02);

    sound.setAttack(0.7);
    ASSERT_EQ(sound.loudKeys.size(), 4u);
    EXPECT_EQ(sound.loudKeys[1], (StudioKey{0.7, 1, Ease::smooth}));
    // An attack of 0.7 passes the release at 0.6, so the release is pushed to 0.701 to keep the
    // key times rising. The check allows a tolerance because that time is a computed sum.
    EXPECT_NEAR(sound.loudKeys[2].t, 0.701, 1e-12);
    EXPECT_EQ(sound.loudKeys[2].v, 0.7);
    EXPECT_EQ(sound.loudKeys[3], (StudioKey{1, 0, Ease::smooth}));

    // Without keys the attack gives its default of 0.02, while the peak position gives 0, so the
    // two are not interchangeable.
    sound.loudKeys.clear();
    EXPECT_EQ(sound.attack(), 0.02);
    EXPECT_EQ(sound.peakPosition(), 0);

    // Three keys are not the envelope shape. The attack is then taken from the loudest key, at
    // 0.3, while release and sustain give their defaults of 0.6 and 0.7, not values from these
    // keys.
    sound.loudKeys = {{0, 0.2, Ease::linear}, {0.3, 0.9, Ease::smooth}, {0.7, 0.9, Ease::smooth}};
    EXPECT_EQ(sound.attack(), 0.3) << "the first of equal maxima";
    EXPECT_EQ(sound.peakPosition(), 0.3);
    EXPECT_EQ(sound.release(), 0.6);
    EXPECT_EQ(sound.sustain(), 0.7);
    // The setter first reads the other two values through the accessors and then rebuilds all four
    // keys, so the earlier shape is lost apart from its peak time.
    sound.setSustain(0.4);
    EXPECT_EQ(sound.loudKeys, StudioSound::envelopeKeys(0.3, 0.6, 0.4))
        << "any other shape becomes an envelope";
}

TEST(StudioSound, pitchAccessors) {
    StudioSound sound;
    // The middle key is held between 0.02 and 0.98, which keeps it apart from the end keys at 0
    // and 1.
    sound.setPitchMiddleTime(0);
    EXPECT_EQ(sound.pitchKeys[1].t, 0.02);
    sound.setPitchMiddleTime(1);
    EXPECT_EQ(sound.pitchMiddleTime(), 0.98);

    sound.setPitchShape({0.2, 0.7, 0.4});
    EXPECT_EQ(sound.pitchKeys,
              (Keys{{0, 0.2, Ease::smooth}, {0.98, 0.7, Ease::smooth}, {1, 0.4, Ease::smooth}}))
        << "the middle key keeps its time";

    sound.pitchKeys = {{0, 0.3, Ease::linear}, {1, 0.6, Ease::linear}};
    // With two keys there is no middle key to move, so the call changes nothing and the time reads
    // as 0.5. The middle value is also 0.5, not the 0.45 that lies halfway between 0.3 and 0.6.
    sound.setPitchMiddleTime(0.3);
    EXPECT_EQ(sound.pitchKeys.size(), 2u);
    EXPECT_EQ(sound.pitchMiddleTime(), 0.5);
    EXPECT_EQ(sound.pitchShape(), (StudioSound::PitchShape{0.3, 0.5, 0.6}));
    // Setting a shape always leaves three keys; with no middle time to keep, the new one goes to
    // 0.5.
    sound.setPitchShape({0.1, 0.2, 0.3});
    EXPECT_EQ(sound.pitchKeys[1].t, 0.5);

    sound.pitchKeys = {{0, 0.1, Ease::hold},
                       {0.2, 0.2, Ease::hold},
                       {0.4, 0.3, Ease::hold},
                       {0.6, 0.4, Ease::hold},
                       {1, 0.5, Ease::hold}};
    // A longer curve is summed up by its first, third and last values here, so writing this shape
    // back would lose the other two keys.
    EXPECT_EQ(sound.pitchShape(), (StudioSound::PitchShape{0.1, 0.3, 0.5}));
    sound.pitchKeys.clear();
    EXPECT_EQ(sound.pitchShape(), (StudioSound::PitchShape{0.5, 0.5, 0.5}));
}

// The catalogue's "Data scramble" is described through the accessors; they must build its envelope.
TEST(StudioSound, theScrambleRecipeThroughTheAccessors) {
    StudioSound sound;
    sound.character = StudioSound::Character::bright;
    sound.length = 0.8;
    sound.retro = 0.7;
    const double values[] = {0.6, 0.2, 0.85, 0.35, 0.7, 0.15, 0.9, 0.4};
    sound.pitchKeys.clear();
    // Eight values are spread evenly over 0 to 1. Dividing by 7.0 matters, because whole-number
    // division would put the first seven keys at time 0.
    for (int i = 0; i <= 7; ++i) {
        sound.pitchKeys.push_back({i / 7.0, values[i], Ease::hold});
    }
    // Each setter changes one part of the default envelope and keeps the others: the attack goes
    // from 0.02 to 0.01, the release from 0.6 to 0.9 and the sustain from 0.7 to 0.8.
    sound.setAttack(0.01);
    sound.setRelease(0.9);
    sound.setSustain(0.8);
    sound.tone = 0.6;
    EXPECT_EQ(
        sound.loudKeys,
        (Keys{
            {0, 0, Ease::linear}, {0.01, 1, Ease::smooth}, {0.9, 0.8, Ease::smooth}, {1, 0, Ease::smooth}}));
    // 3.5 / 7 lies halfway between keys 3 and 4. With the hold ease the curve stays at the value
    // of key 3, which is 0.35, instead of moving towards 0.7.
    EXPECT_EQ(evaluateKeyCurve(sound.pitchKeys, 3.5 / 7), 0.35);
    EXPECT_EQ(StudioSound::fromJson(nlohmann::json::parse(sound.toJson().dump())), sound);
}

TEST(StudioSound, recordingSounds) {
    struct Case {
        double duration;
        double length;
    };
    // A take of 45 is cut to 30, the longest length of a sound that is not an instrument, while
    // 0.01 passes unchanged.
    for (const Case c : {Case{45, 30}, Case{0.01, 0.01}, Case{12.5, 12.5}}) {
        const StudioSound sound = StudioSound::recording("Take 2", c.duration);
        EXPECT_EQ(sound.length, c.length);
        EXPECT_EQ(sound.name, "Take 2");
        EXPECT_EQ(sound.kind, "recording");
        // Both curves are flat, unlike those of the default sound, so a recording starts without a
        // fade or a bend.
        EXPECT_EQ(sound.pitchKeys, (Keys{{0, 0.5, Ease::smooth}, {1, 0.5, Ease::smooth}}));
        EXPECT_EQ(sound.loudKeys, (Keys{{0, 1, Ease::smooth}, {1, 1, Ease::smooth}}));
        EXPECT_EQ(sound.tone, 0.5);
    }
}

TEST(StudioSound, enumerationTextsAndTitles) {
    struct LookCase {
        StudioSound::Look look;
        const char* raw;
        const char* title;
    };
    // The raw text is what gets stored and the title is what is shown. They can differ by more
    // than a capital letter, as "none" and "Original" do, so a title must not be used for reading.
    const LookCase looks[] = {
        {StudioSound::Look::none, "none", "Original"},
        {StudioSound::Look::radio, "radio", "Radio"},
        {StudioSound::Look::telephone, "telephone", "Telephone"},
        {StudioSound::Look::underwater, "underwater", "Underwater"},
        {StudioSound::Look::giant, "giant", "Giant"},
        {StudioSound::Look::tiny, "tiny", "Tiny"},
        {StudioSound::Look::robot, "robot", "Robot"},
        {StudioSound::Look::farAway, "farAway", "Far away"},
        {StudioSound::Look::hall, "hall", "Hall"},
    };
    for (const LookCase& c : looks) {
        EXPECT_EQ(rawValue(c.look), c.raw);
        EXPECT_EQ(lookTitle(c.look), c.title);
        EXPECT_EQ(StudioSound::lookFromRawValue(c.raw), c.look);
    }
    // Labels need not resemble the stored names either: noisy is shown as "Airy" and bright as
    // "Retro".
    EXPECT_EQ(characterLabel(StudioSound::Character::noisy), "Airy");
    EXPECT_EQ(characterLabel(StudioSound::Character::bright), "Retro");
    EXPECT_EQ(StudioSound::characterFromRawValue("buzzy"), StudioSound::Character::buzzy);
}

TEST(StudioSound, boundedForRenderHoldsEveryValueThatDrivesWork) {
    // The fixed seed of 42 makes the variation repeatable. The comparison shows that the limits do
    // not alter values already within range.
    const StudioSound ordinary = StudioSound::variation(StudioSound::makeDefault(), 42);
    EXPECT_EQ(ordinary.boundedForRender(), ordinary) << "a sound the editor makes passes unchanged";

    StudioSound hostile;
    hostile.length = 1e9;
    hostile.trimStart = -4;
    hostile.repeats = 1e12;
    // Infinity takes the default of 0 rather than the upper limit, whereas the finite 1e12 in
    // repeats is clamped to 1.
    hostile.retro = std::numeric_limits<double>::infinity();
    hostile.steps = -3;
    hostile.tone = std::nan("");
    // The first key is clamped from time -1 and value 7 to 0 and 1, and the last from 2 and -1 to
    // 1 and 0. The middle key has no usable value and is dropped, so two keys remain.
    hostile.pitchKeys = {{-1, 7, Ease::smooth}, {0.5, std::nan(""), Ease::smooth}, {2, -1, Ease::smooth}};
    const StudioSound bounded = hostile.boundedForRender();
    EXPECT_EQ(bounded.length, 30);
    EXPECT_EQ(bounded.trimStart, 0);
    EXPECT_EQ(bounded.repeats, 1);
    EXPECT_EQ(bounded.retro, 0) << "a value that is not finite takes the default";
    EXPECT_EQ(bounded.steps, 0);
    EXPECT_EQ(bounded.tone, 0.5);
    EXPECT_EQ(bounded.pitchKeys, (Keys{{0, 1, Ease::smooth}, {1, 0, Ease::smooth}}));

    StudioSound part = StudioSound::makeInstrument("piano");
    part.length = 1e9;
    // Each field of these notes is out of range, and there are more notes than the limit of 512.
    // They are put straight into the sequence, since setNotes would already cut the list.
    std::vector<StudioNote> notes(600, StudioNote{"0F9E5D3C-1B2A-4C8D-9E0F-A1B2C3D4E5F6", 300, -5, 1e9, 0});
    part.instrumentSequence->notes = notes;
    const StudioSound boundedPart = part.boundedForRender();
    // An instrument part may last 600, against 30 for other sounds, so the limit depends on the
    // kind of sound.
    EXPECT_EQ(boundedPart.length, 600);
    ASSERT_EQ(boundedPart.instrumentSequence->notes.size(), 512u);
    // The notes get the same limits as when they are read: 300 becomes 127, -5 becomes 0, 1e9
    // becomes 600 and velocity 0 becomes 1.
    const StudioNote& note = boundedPart.instrumentSequence->notes.front();
    EXPECT_EQ(note.pitch, 127);
    EXPECT_EQ(note.start, 0);
    EXPECT_EQ(note.length, 600);
    EXPECT_EQ(note.velocity, 1);
}

} // namespace
} // namespace zav
