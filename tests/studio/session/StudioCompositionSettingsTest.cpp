/*
 * Checks how the composition settings of a sound are shown in a form and how the edited form is
 * applied back to the session. A form is built from the session's mix and the document's units
 * rate, a copy of it is edited, and both go with the mix's id into one answer for
 * applyCompositionSettings. The tests then read the mix, the history, the commits and the posted
 * notices. Changes to the sound itself become history steps, while the units rate belongs to the
 * document and adds none. An answer that is refused, cancelled or meant for another sound leaves
 * the mix as it was.
 */
#include "StudioSessionTestSupport.h"

#include "studio/session/viewmodels/StudioCompositionSettings.h"

#include <gtest/gtest.h>

namespace zav {
namespace {

using namespace studio_session_test;

// A 120 bpm, 2-bar sound whose last layer ends at 12 s, in a 30 s composition.
StudioMix composedSound() {
    StudioMix mix = StudioDocument::newSoundMix();
    mix.name = "Door slam";
    mix.layers = {layerOf(2, 10)};
    mix.compositionDuration = 30;
    mix.tempo = 120;
    mix.bars = 2;
    return mix;
}

// The sheet opened on the session's sound, with `edit` applied to its controls, answered with "Done".
StudioCompositionAnswer answered(const StudioSession& session, const std::function<void(StudioCompositionForm&)>& edit,
                                 bool done = true) {
    StudioCompositionAnswer answer;
    answer.done = done;
    answer.mixID = session.mix().id;
    // The form is read from the session as it stands at this moment, so a test that applies
    // several answers has to build each one after the previous one was applied.
    answer.opened = studioCompositionForm(session.mix(), session.document().unitsRate);
    answer.chosen = answer.opened;
    edit(answer.chosen);
    return answer;
}

TEST(StudioCompositionSettings, theSheetsEntriesAndWhatItOpensWith) {
    EXPECT_EQ(StudioCompositionEntries::timeTitles(),
              (std::vector<std::string>{"Seconds", "23.976 fps", "24 fps", "25 fps", "29.97 fps", "30 fps", "60 fps"}));
    EXPECT_EQ(StudioCompositionEntries::loudnessTitles().size(), 4u);
    EXPECT_EQ(StudioCompositionEntries::loudnessTitles()[1], "Streaming and social (\u221214 LUFS)");
    EXPECT_EQ(StudioCompositionEntries::barsTitles(), (std::vector<std::string>{"1 bar", "2 bars", "3 bars", "4 bars"}));
    EXPECT_EQ(StudioCompositionEntries::durationTitles(),
              (std::vector<std::string>{"Custom", "30 seconds", "1 minute", "10 minutes"}));

    StudioMix mix = composedSound();
    // The values are picked to land on different entries: 3 bars is index 2 because the list
    // starts at 1 bar, -16 is loudness index 2, and 8 s matches no listed duration, so the entry
    // is Custom at index 0.
    mix.compositionDuration = 8;
    mix.layers = {layerOf(2, 0)};
    mix.tempo = 97.8;
    mix.bars = 3;
    mix.loudness = -16;
    // 30000/1001 is about 29.97, the exact fraction behind the "29.97 fps" title at index 4. The
    // rate is matched to its entry although the title shows a rounded number.
    StudioCompositionForm form = studioCompositionForm(mix, 30000.0 / 1001);
    EXPECT_EQ(form.name, "Door slam");
    EXPECT_EQ(form.timeIndex, 4u);
    EXPECT_EQ(form.loudnessIndex, 2u);
    EXPECT_EQ(form.tempo, "97") << "the fraction dropped";
    EXPECT_EQ(form.barsIndex, 2u);
    EXPECT_EQ(form.duration, "8.0");
    EXPECT_EQ(form.durationIndex, 0u);

    mix.loudness = -18;
    mix.compositionDuration = 12.25;
    form = studioCompositionForm(mix, 29.0);
    EXPECT_EQ(form.loudnessIndex, 0u) << "a target none of the entries has opens as Off";
    EXPECT_EQ(form.timeIndex, 0u) << "a rate none of the entries has opens as Seconds";
    EXPECT_EQ(form.duration, "12.25");

    // A content end of many digits opens as a text that reads back exactly: untouched, it is no change.
    SessionHarness h;
    StudioMix precise = composedSound();
    precise.layers = {layerOf(2, 10.123456789012345)};
    // The composition is set shorter than its content, 1 s against about 12.12 s, so the form has
    // to open with the content's end rather than the stored duration.
    precise.compositionDuration = 1;
    h.session.openMix(precise, false);
    const StudioCompositionForm opened = studioCompositionForm(h.session.mix(), std::nullopt);
    EXPECT_EQ(studioCompositionDuration(opened), h.session.mix().contentEnd());
    // The same form stands for both the opened and the chosen state, which is what "Done" without
    // an edit looks like. If the text lost digits, the duration read back could fall before the
    // content's end and be refused, or count as a change.
    StudioCompositionAnswer untouched{true, h.session.mix().id, opened, opened};
    h.session.applyCompositionSettings(untouched);
    EXPECT_TRUE(postedNotices(h.activity).empty());
    EXPECT_TRUE(h.session.history().history.empty());
}

TEST(StudioCompositionSettings, anInvalidDurationIsRefusedWithItsNoticeAndNothingElseApplies) {
    // The content ends at 12 s, so "10" is a readable number that would still cut it off. "601" is
    // one second past the longest entry of 600, "1e309" is beyond the range of a double, and "nan"
    // has to be refused even though number parsers commonly accept it.
    for (const char* typed : {"10", "abc", "", "1e309", "-0", "0.05", "601", "nan"}) {
        // A new session for each text keeps the expected count of notices at exactly one.
        SessionHarness h;
        h.session.openMix(composedSound(), false);
        h.session.applyCompositionSettings(answered(h.session, [&](StudioCompositionForm& form) {
            form.duration = typed;
            // These three edits are valid on their own. They show that the duration decides for
            // the whole answer: once it is refused, no other field may be applied, so the sound
            // cannot end up half changed.
            form.name = "Renamed";
            form.tempo = "90";
            form.barsIndex = 3;
        }));
        EXPECT_EQ(h.session.mix().name, "Door slam") << typed;
        EXPECT_EQ(h.session.mix().tempo, 120) << typed;
        EXPECT_EQ(h.session.mix().bars, 2) << typed;
        EXPECT_TRUE(h.session.history().history.empty()) << typed;
        const auto notices = postedNotices(h.activity);
        ASSERT_EQ(notices.size(), 1u) << typed;
        EXPECT_EQ(notices[0], (std::pair<std::string, bool>{StudioSession::kCompositionDurationRefusal, true}));
    }
}

TEST(StudioCompositionSettings, durationsFromEntriesOrTypedApplyOnceAndTheContentsEndIsAccepted) {
    SessionHarness h;
    h.session.openMix(composedSound(), false);
    // The playhead is put at 25 s, inside the 30 s composition but past the 12 s that a later step
    // shortens it to.
    h.session.setCue(25);
    h.session.applyCompositionSettings(answered(h.session, [](StudioCompositionForm& form) { form.durationIndex = 3; }));
    EXPECT_EQ(h.session.mix().compositionDuration, 600);
    EXPECT_EQ(h.session.history().history.size(), 1u);
    // This form opens on a sound that already lasts 600 s, so picking the 10 minute entry changes
    // nothing and the history stays at one step.
    h.session.applyCompositionSettings(answered(h.session, [](StudioCompositionForm& form) { form.durationIndex = 3; }));
    EXPECT_EQ(h.session.history().history.size(), 1u) << "the same duration again is no step";

    // The spaces around the number are ignored. 12 is the smallest duration this sound takes,
    // because its last layer ends there: the limit is inclusive, while "10" is refused.
    h.session.applyCompositionSettings(answered(h.session, [](StudioCompositionForm& form) { form.duration = " 12 "; }));
    EXPECT_EQ(h.session.mix().compositionDuration, 12) << "the content's end itself fits";
    EXPECT_DOUBLE_EQ(h.session.document().cue, 12) << "the playhead moves into the shorter sound";
    h.session.applyCompositionSettings(answered(h.session, [](StudioCompositionForm& form) { form.durationIndex = 1; }));
    EXPECT_EQ(h.session.mix().compositionDuration, 30);
}

TEST(StudioCompositionSettings, nameTempoAndBarsChangedTogetherAreThreeStepsInThatOrder) {
    SessionHarness h;
    h.session.openMix(composedSound(), false);
    h.session.applyCompositionSettings(answered(h.session, [](StudioCompositionForm& form) {
        form.name = "  Slam  ";
        form.tempo = "90";
        form.barsIndex = 3;
    }));
    // Each commit holds the sound as it was after one more change: the first has the new name but
    // still 120 bpm, the second has 90 bpm but still 2 bars, and the third has 4 bars from index
    // 3. Undoing therefore takes the fields back one at a time, bars first.
    ASSERT_EQ(h.session.commits.size(), 3u);
    EXPECT_EQ(h.session.commits[0].name, "Slam");
    EXPECT_EQ(h.session.commits[0].tempo, 120);
    EXPECT_EQ(h.session.commits[1].tempo, 90);
    EXPECT_EQ(h.session.commits[1].bars, 2);
    EXPECT_EQ(h.session.commits[2].bars, 4);
    EXPECT_EQ(h.session.mix().layers[0].sound.name, "Slam") << "the only layer takes the name";
}

TEST(StudioCompositionSettings, tempoIsRoundedAndOutOfRangeOrUnreadableTempiAreIgnored) {
    struct Case {
        const char* typed;
        double tempo;
    };
    // The sound starts at 120 bpm. "150.5" rounds up to 151, and "120.4" rounds to the tempo it
    // already has, so it makes no step. 39 and 241 lie outside the accepted range while 40 is
    // inside it, and a refused text leaves 120 in place.
    for (const Case c : {Case{"120.4", 120}, Case{"150.5", 151}, Case{"39", 120}, Case{"241", 120}, Case{"\u221e", 120},
                         Case{"", 120}, Case{"40", 40}}) {
        SessionHarness h;
        h.session.openMix(composedSound(), false);
        h.session.applyCompositionSettings(answered(h.session, [&](StudioCompositionForm& form) { form.tempo = c.typed; }));
        EXPECT_EQ(h.session.mix().tempo, c.tempo) << c.typed;
        // An expected tempo of 120 means that nothing changed, whether the text was ignored or
        // rounded back to the start, so the history must be empty. 151 and 40 are real edits with
        // one step each.
        EXPECT_EQ(h.session.history().history.size(), c.tempo == 120 ? 0u : 1u) << c.typed;
        EXPECT_TRUE(postedNotices(h.activity).empty()) << "no message for a tempo";
    }
}

TEST(StudioCompositionSettings, anUnlistedLoudnessTargetStaysUntouchedAndAChosenEntryReplacesIt) {
    SessionHarness h;
    StudioMix mix = composedSound();
    // -18 is not in the list, so the form opens at index 0, the same index as Off. Writing the
    // loudness of the chosen index without comparing it to the opened one would silently clear the
    // target when just the name is edited.
    mix.loudness = -18;
    h.session.openMix(mix, false);
    h.session.applyCompositionSettings(answered(h.session, [](StudioCompositionForm& form) { form.name = "Other"; }));
    EXPECT_EQ(h.session.mix().loudness, -18) << "the Loudness choice was left alone";
    h.session.applyCompositionSettings(answered(h.session, [](StudioCompositionForm& form) { form.loudnessIndex = 3; }));
    EXPECT_EQ(h.session.mix().loudness, -23);
    // The target is now -23, which opens at index 3, so index 0 differs from the opened form and
    // counts as a real choice of Off. The loudness is then left without a value.
    h.session.applyCompositionSettings(answered(h.session, [](StudioCompositionForm& form) { form.loudnessIndex = 0; }));
    EXPECT_FALSE(h.session.mix().loudness);
}

TEST(StudioCompositionSettings, onlyDoneOnTheSoundItWasOpenedForAppliesAndTheUnitsFollow) {
    SessionHarness h;
    h.session.openMix(composedSound(), false);
    const StudioCompositionAnswer cancelled =
        answered(h.session, [](StudioCompositionForm& form) { form.name = "Cancelled"; }, false);
    h.session.applyCompositionSettings(cancelled);
    EXPECT_EQ(h.session.mix().name, "Door slam");

    const StudioCompositionAnswer stale = answered(h.session, [](StudioCompositionForm& form) { form.name = "Stale"; });
    // The second sound has the same content as the first, so the id in the answer is all that
    // tells them apart.
    h.session.openMix(composedSound(), false); // another sound, with another id
    h.session.applyCompositionSettings(stale);
    EXPECT_EQ(h.session.mix().name, "Door slam");
    EXPECT_TRUE(h.session.history().history.empty());

    // Index 3 is the "25 fps" entry. The rate is kept on the document and not in the mix.
    h.session.applyCompositionSettings(answered(h.session, [](StudioCompositionForm& form) { form.timeIndex = 3; }));
    EXPECT_EQ(h.session.document().unitsRate, 25);
    EXPECT_TRUE(h.session.history().history.empty()) << "units are no edit of the sound";
}

} // namespace
} // namespace zav
