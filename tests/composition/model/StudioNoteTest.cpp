/*
 * Checks how notes, note sequences and instrument choices are read from JSON, written back and
 * turned into the notes a sound plays. Reading goes through the fromJson functions, which clamp a
 * single note, drop unreadable elements of a sequence and leave the values of a choice unclamped.
 * The accessor tests then set a choice and a sequence on a StudioSound and look at what notes()
 * derives from the two. Most tests walk a table of cases, with SCOPED_TRACE or a streamed message
 * naming the row that failed.
 */
#include "composition/model/StudioCoding.h"
#include "composition/model/StudioNote.h"
#include "composition/model/StudioSound.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace zav {
namespace {

using nlohmann::json;

// Written in upper case because reading turns ids into upper case; a lower-case constant would
// break the round trip comparisons below.
constexpr const char* kId = "5C1D9A0E-2B3F-4A6C-8D7E-9F0A1B2C3D4E";

// Each note made here carries the same id, so tests that tell notes apart do it by pitch or start.
// The default velocity of 96 is also what reading gives when the key is missing.
StudioNote note(std::int64_t pitch, double start = 0, double length = 1, std::int64_t velocity = 96) {
    return StudioNote{kId, pitch, start, length, velocity};
}

// The later key names win over the earlier ones, and a null counts as absent. With "pitch":null
// and "note":40 the pitch is 40, while "pitch":61 beside "note":40 stays 61.
TEST(StudioNote, readingClampsAndUnderstandsEarlierNames) {
    struct Case {
        const char* text;
        std::int64_t pitch;
        double start;
        double length;
        std::int64_t velocity;
    };
    // The rows reach both ends of each range: pitch 0 to 127, start 0 to 600, length 0.01 to 600,
    // velocity 1 to 127. In the second row 200 becomes 127, -3 becomes 0, length 0 becomes 0.01
    // and velocity 0 becomes 1. The last row shows that 60.0 counts as a whole number, unlike 60.5
    // in the next test.
    const Case cases[] = {
        {R"({"note":64,"start":0.5,"duration":2})", 64, 0.5, 2, 96},
        {R"({"pitch":200,"start":-3,"length":0,"velocity":0})", 127, 0, 0.01, 1},
        {R"({"pitch":-5,"start":900,"length":700,"velocity":300})", 0, 600, 600, 127},
        {R"({"pitch":61,"note":40,"start":1,"length":0.5,"duration":9})", 61, 1, 0.5, 96},
        {R"({"pitch":null,"note":40,"start":1,"length":null,"duration":3,"velocity":null})", 40, 1, 3, 96},
        {R"({"pitch":60.0,"start":0,"length":0.015})", 60, 0, 0.015, 96},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const StudioNote read = StudioNote::fromJson(json::parse(c.text));
        EXPECT_EQ(read.pitch, c.pitch);
        EXPECT_EQ(read.start, c.start);
        EXPECT_EQ(read.length, c.length);
        EXPECT_EQ(read.velocity, c.velocity);
        EXPECT_TRUE(canonicalUuid(read.id)) << "a note without an id gets a new one";
    }
}

// Two kinds of failure are kept apart by their reason. A required key that is missing or null
// gives "Not a note", while a key that is present with the wrong type gives a reason about that
// type.
TEST(StudioNote, whatIsNotANote) {
    struct Case {
        const char* text;
        const char* reason;
    };
    const Case cases[] = {
        {R"({"pitch":60,"length":1})", "Not a note"},
        {R"({"start":0,"length":1})", "Not a note"},
        {R"({"pitch":60,"start":0})", "Not a note"},
        {R"({"pitch":60,"start":null,"length":1})", "Not a note"},
        {R"({"pitch":"C4","start":0,"length":1})", "not a whole number"},
        {R"({"pitch":60.5,"start":0,"length":1})", "not a whole number"},
        {R"({"pitch":60,"start":"0","length":1})", "not a number"},
        {R"({"id":"not-a-uuid","pitch":60,"start":0,"length":1})", "not a uuid"},
        {R"({"pitch":60,"start":0,"length":1,"velocity":true})", "not a whole number"},
        {R"([60,0,1])", "not an object"},
    };
    for (const Case& c : cases) {
        try {
            (void)StudioNote::fromJson(json::parse(c.text));
            // Unlike FAIL, this does not return from the test, so the remaining rows still run.
            ADD_FAILURE() << c.text << " read as a note";
        } catch (const StudioDecodeError& error) {
            EXPECT_EQ(error.reason(), c.reason) << c.text;
        }
    }
    // JSON text has no way to write infinity, so the object is built in memory. Clamping alone
    // would turn the start into 600; the reader has to refuse it before that.
    json nonFinite = {{"pitch", 60}, {"start", std::numeric_limits<double>::infinity()}, {"length", 1}};
    EXPECT_THROW((void)StudioNote::fromJson(nonFinite), StudioDecodeError);
}

// The exact text pins key order as well as values, since dump() writes the keys in the order the
// object holds them.
TEST(StudioNote, writesFiveKeysAndReadsBackEqual) {
    const StudioNote written = note(67, 1.25, 0.5, 110);
    EXPECT_EQ(written.toJson().dump(),
              std::string(R"({"id":")") + kId + R"(","pitch":67,"start":1.25,"length":0.5,"velocity":110})");
    // Going through dump() and parse() tests the written text rather than the object in memory.
    EXPECT_EQ(StudioNote::fromJson(json::parse(written.toJson().dump())), written);
    json lowerCase = written.toJson();
    lowerCase["id"] = "5c1d9a0e-2b3f-4a6c-8d7e-9f0a1b2c3d4e";
    EXPECT_EQ(StudioNote::fromJson(lowerCase).id, kId) << "ids are kept in upper case";
}

TEST(StudioNoteSequence, readsElementByElement) {
    // Of the four elements, the string and the object without a start are dropped, leaving pitches
    // 60 and 62 in their order. The stored version 7 is not kept: a sequence that was read has
    // version 2.
    const auto sequence = StudioNoteSequence::fromJson(json::parse(R"({
        "notes": [{"pitch":60,"start":0,"length":1}, "C4", {"pitch":60,"length":1}, {"note":62,"start":1,"duration":1}],
        "version": 7})"));
    ASSERT_EQ(sequence.notes.size(), 2u);
    EXPECT_EQ(sequence.notes[0].pitch, 60);
    EXPECT_EQ(sequence.notes[1].pitch, 62);
    EXPECT_EQ(sequence.version, 2);

    // A missing or unusable "notes" value gives an empty sequence; only an outer value that is not
    // an object throws.
    for (const char* text : {R"({"notes":"many"})", R"({})", R"({"notes":null})", R"({"notes":{"a":1}})"}) {
        EXPECT_EQ(StudioNoteSequence::fromJson(json::parse(text)), (StudioNoteSequence{{}, 2})) << text;
    }
    EXPECT_THROW((void)StudioNoteSequence::fromJson(json::parse("[]")), StudioDecodeError);

    // Lossy wraps one element and keeps an empty optional where the note reader would throw, which
    // is how one bad element can be skipped without losing its neighbours.
    EXPECT_FALSE(StudioNoteSequence::Lossy::fromJson(json::parse(R"("C4")")).note);
    EXPECT_TRUE(StudioNoteSequence::Lossy::fromJson(json::parse(R"({"pitch":1,"start":0,"length":1})")).note);
}

// The list is cut from the end, so the last note kept has index 511: pitch 511 % 128 = 127 and
// start 511 * 0.01 = 5.11.
TEST(StudioNoteSequence, keepsAtMostTheFirst512Notes) {
    json notes = json::array();
    for (int i = 0; i < 20000; ++i) {
        notes.push_back({{"pitch", i % 128}, {"start", i * 0.01}, {"length", 0.1}});
    }
    const auto sequence = StudioNoteSequence::fromJson(json{{"notes", notes}, {"version", 2}});
    ASSERT_EQ(sequence.notes.size(), 512u);
    EXPECT_EQ(sequence.notes.back().pitch, 511 % 128);
    EXPECT_DOUBLE_EQ(sequence.notes.back().start, 5.11);
}

TEST(StudioInstrumentChoice, writesOptionalsOnlyWhenPresent) {
    const StudioInstrumentChoice bare{"piano", {}, {}, {}};
    EXPECT_EQ(bare.toJson().dump(), R"({"instrument":"piano"})");
    const StudioInstrumentChoice full{"snare-drum", 38, 100, 1};
    EXPECT_EQ(full.toJson().dump(), R"({"instrument":"snare-drum","note":38,"velocity":100,"version":1})");
    EXPECT_EQ(StudioInstrumentChoice::fromJson(json::parse(full.toJson().dump())), full);
    // Null reads as absent, and 400 stays 400 here. The limit is applied later, when notes()
    // builds a note from the choice, as the row with velocity 200 in the next test shows.
    EXPECT_EQ(
        StudioInstrumentChoice::fromJson(json::parse(R"({"instrument":"harp","note":null,"velocity":400})")),
        (StudioInstrumentChoice{"harp", {}, 400, {}}))
        << "no clamps on the choice";
    EXPECT_THROW((void)StudioInstrumentChoice::fromJson(json::parse(R"({"note":60})")), StudioDecodeError);
    EXPECT_THROW(
        (void)StudioInstrumentChoice::fromJson(json::parse(R"({"instrument":"harp","version":"2"})")),
        StudioDecodeError);
}

// A stored sequence with notes is used first. Without one, a choice below version 2, or with no
// version, yields a single note as long as the part, and version 2 yields none because an empty
// part is then meant to be empty.
TEST(StudioInstrumentAccessors, notesOfCurrentAndEarlierParts) {
    struct Case {
        const char* name;
        std::optional<StudioInstrumentChoice> choice;
        std::optional<StudioNoteSequence> sequence;
        double length;
        std::vector<std::int64_t> pitches;
        std::vector<std::int64_t> velocities;
        std::vector<double> lengths;
    };
    // Drum lanes bring their own pitch and a velocity of 90, so "cymbal" plays 49 although note 30
    // is stored. Other instruments use the stored note, or 60 without one, and the velocity is
    // clamped: 200 gives 127 and -4 gives 1. A part of 0.02 still gets a note of 0.05.
    const Case cases[] = {
        {"a legacy drum lane of version 1",
         StudioInstrumentChoice{"snare-drum", {}, {}, 1},
         {},
         0.02,
         {38},
         {90},
         {0.05}},
        {"an earlier single note", StudioInstrumentChoice{"piano", 72, 200, {}}, {}, 3, {72}, {127}, {3}},
        {"an earlier part of version 0",
         StudioInstrumentChoice{"harp", {}, -4, 0},
         StudioNoteSequence{},
         1,
         {60},
         {1},
         {1}},
        {"a drum lane wins over a stored note",
         StudioInstrumentChoice{"cymbal", 30, {}, {}},
         {},
         2,
         {49},
         {90},
         {2}},
        {"version 2 without notes",
         StudioInstrumentChoice{"piano", 72, 100, 2},
         StudioNoteSequence{},
         3,
         {},
         {},
         {}},
        {"stored notes win",
         StudioInstrumentChoice{"piano", 72, 100, 1},
         StudioNoteSequence{{note(50), note(52)}, 2},
         3,
         {50, 52},
         {96, 96},
         {1, 1}},
        {"neither choice nor notes", {}, {}, 3, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StudioSound sound;
        sound.kind = "instrument";
        sound.length = c.length;
        sound.instrument = c.choice;
        sound.instrumentSequence = c.sequence;
        const auto notes = sound.notes();
        // ASSERT rather than EXPECT, because the loop below indexes the expected vectors by the
        // number of notes returned.
        ASSERT_EQ(notes.size(), c.pitches.size());
        for (std::size_t i = 0; i < notes.size(); ++i) {
            EXPECT_EQ(notes[i].pitch, c.pitches[i]);
            EXPECT_EQ(notes[i].velocity, c.velocities[i]);
            EXPECT_EQ(notes[i].length, c.lengths[i]);
            EXPECT_EQ(notes[i].start, 0);
        }
    }
    StudioSound legacy;
    legacy.instrument = StudioInstrumentChoice{"piano", 60, {}, {}};
    // The derived note is not stored in the sound, so code that needs a stable id has to hold on
    // to one result or store it with setNotes.
    EXPECT_NE(legacy.notes()[0].id, legacy.notes()[0].id) << "each call makes a new id for the earlier note";
    legacy.length = 1e9;
    EXPECT_EQ(legacy.notes()[0].length, 600) << "no earlier note outlasts the longest part";
}

// Storing notes moves the part to version 2 and turns the lane "cymbal" into the kit "drums",
// while note 49 and velocity 80 stay as they were. Of 600 notes the first 512 remain, so index 511
// is the last one.
TEST(StudioInstrumentAccessors, setNotesKeeps512AndUpgradesTheChoice) {
    StudioSound sound;
    sound.instrument = StudioInstrumentChoice{"cymbal", 49, 80, 1};
    std::vector<StudioNote> notes;
    for (int i = 0; i < 600; ++i) {
        notes.push_back(note(i % 128, i * 0.1));
    }
    sound.setNotes(notes);
    ASSERT_TRUE(sound.instrumentSequence);
    EXPECT_EQ(sound.instrumentSequence->notes.size(), 512u);
    EXPECT_EQ(sound.instrumentSequence->notes[511], notes[511]);
    EXPECT_EQ(sound.instrumentSequence->version, 2);
    EXPECT_EQ(*sound.instrument, (StudioInstrumentChoice{"drums", 49, 80, 2}));

    // Without a choice none is invented, and the stored notes are still returned.
    StudioSound withoutChoice;
    withoutChoice.setNotes({note(60)});
    EXPECT_FALSE(withoutChoice.instrument);
    EXPECT_EQ(withoutChoice.notes().size(), 1u);
}

TEST(StudioInstrumentAccessors, makeInstrument) {
    struct Case {
        const char* id;
        const char* name;
        const char* plays;
    };
    // A lane such as "tenor-drum" becomes the kit. An id without a known title is kept and named
    // "Instrument", and matching is case-sensitive, so "Drums" is not the kit.
    const Case cases[] = {
        {"tenor-drum", "Drum kit", "drums"},        {"piano", "Piano", "piano"},
        {"percussion", "Percussion", "percussion"}, {"theremin", "Instrument", "theremin"},
        {"Drums", "Instrument", "Drums"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const StudioSound sound = StudioSound::makeInstrument(c.id);
        EXPECT_EQ(sound.name, c.name);
        EXPECT_TRUE(sound.isInstrument());
        EXPECT_EQ(sound.length, 8);
        EXPECT_EQ(sound.loudKeys,
                  (std::vector<StudioKey>{{0, 1, StudioKey::Ease::smooth}, {1, 1, StudioKey::Ease::smooth}}));
        EXPECT_EQ(sound.pitchKeys, StudioSound::defaultPitchKeys());
        EXPECT_EQ(*sound.instrument, (StudioInstrumentChoice{c.plays, {}, {}, 2}));
        // Version 2 with an empty sequence makes a new part silent; an earlier version would make
        // notes() derive a note from the choice.
        EXPECT_EQ(*sound.instrumentSequence, (StudioNoteSequence{{}, 2}));
        EXPECT_TRUE(sound.notes().empty());
        EXPECT_EQ(StudioSound::fromJson(json::parse(sound.toJson().dump())), sound);
    }
}

} // namespace
} // namespace zav
