/*
 * Runs the start page's rules and then the session that applies them. The StudioStartRules tests
 * call pure functions on values, such as a query, a set of sections or a list of placed sounds,
 * and compare what comes back. The StudioStartSession tests drive a session through a harness
 * whose main queue and background queue advance only when told to, so the order of taps, renders
 * and previews is exact. Harnesses build on one another to add recorded taps or a scripted library
 * picker. Each test creates its own harness, so no state passes between tests.
 */
#include "StudioSessionTestSupport.h"
#include "TestSounds.h"

#include "composition/engine/StudioPreviews.h"
#include "composition/model/StudioEffect.h"
#include "studio/session/viewmodels/StudioStartRules.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <chrono>
#include <cmath>

// The start page's session side: the kind filter and chips, the fold pills, the haptic taps, the new
// sounds, the clean-up of a recording and the tile previews.
namespace zav::studio_session_test {
namespace {

using Section = StudioKind::Section;

// The Templates page's groups as the page builds them: one per section, its kinds' tiles in order.
std::vector<StudioTemplateGroup> catalogueTemplateGroups() {
    std::vector<StudioTemplateGroup> groups;
    for (const Section section : allSections()) {
        StudioTemplateGroup group{section, {}};
        for (const StudioKind& kind : StudioKind::all()) {
            if (kind.section == section) {
                // The identifier is the fixed prefix plus the kind's id. The section test cuts the
                // prefix off again to look the kind up, so both places must agree on this form.
                group.tileIdentifiers.push_back(std::string(kStudioTileIdentifierPrefix) + kind.id);
            }
        }
        groups.push_back(std::move(group));
    }
    return groups;
}

// Gives the section's place in allSections(), which is also its group's place in
// catalogueTemplateGroups(). A section not listed there would give the list's size, one past the
// last valid index, so pass only listed ones.
std::size_t indexOfSection(Section section) {
    const auto sections = allSections();
    return static_cast<std::size_t>(std::find(sections.begin(), sections.end(), section) - sections.begin());
}

// ---- The kind filter

TEST(StudioStartRules, aQueryNothingMatchesHidesEveryGroupAndSaysSo) {
    const auto groups = catalogueTemplateGroups();
    // The query is trimmed before use, and the trimmed text is what the message quotes. An empty
    // set of sections means no restriction, and the last argument names the expanded groups.
    const StudioKindFilter none = applyStudioKindFilter(groups, "  zzz\t", {}, {});
    EXPECT_EQ(none.query, "zzz");
    for (const auto& group : none.groups) {
        EXPECT_TRUE(group.panelHidden);
        EXPECT_EQ(group.maxRows, std::nullopt) << "a query lifts the row limit";
    }
    EXPECT_FALSE(none.emptySearchHidden);
    EXPECT_EQ(none.emptySearchText, "Nothing matches \u201czzz\u201d. Try a word like whoosh, click or wind.");

    // An empty query is no search at all: every tile shows and each folded group is back to one
    // row.
    const StudioKindFilter cleared = applyStudioKindFilter(groups, "", {}, {});
    EXPECT_TRUE(cleared.emptySearchHidden);
    for (std::size_t g = 0; g < groups.size(); ++g) {
        EXPECT_FALSE(cleared.groups[g].panelHidden);
        EXPECT_EQ(cleared.groups[g].maxRows, 1);
        // tileShown runs parallel to tileIdentifiers, one flag for each tile at the same index.
        EXPECT_EQ(cleared.groups[g].tileShown, std::vector<bool>(groups[g].tileIdentifiers.size(), true));
    }
}

TEST(StudioStartRules, expandedGroupsHaveNoRowLimitAndAQueryLiftsEveryLimitWithoutTouchingThem) {
    const auto groups = catalogueTemplateGroups();
    // Groups are remembered as expanded by their title text, not by the Section value, so this
    // string has to match the title exactly.
    const std::set<std::string> expanded{"Interface"};
    const StudioKindFilter folded = applyStudioKindFilter(groups, "", {}, expanded);
    EXPECT_EQ(folded.groups[indexOfSection(Section::interface)].maxRows, std::nullopt);
    EXPECT_EQ(folded.groups[indexOfSection(Section::games)].maxRows, 1);

    // The same expanded set goes in again. A search lifts the limit in its result only, so
    // clearing the query brings back the folds as they were.
    const StudioKindFilter searched = applyStudioKindFilter(groups, "whoosh", {}, expanded);
    for (const auto& group : searched.groups) {
        EXPECT_EQ(group.maxRows, std::nullopt);
    }
    // Without this check the row limits above would pass even if the search had hidden every
    // group.
    bool anyShown = false;
    for (const auto& group : searched.groups) {
        anyShown = anyShown || !group.panelHidden;
    }
    EXPECT_TRUE(anyShown) << "whoosh names templates";
    EXPECT_TRUE(searched.emptySearchHidden);
}

TEST(StudioStartRules, chosenSectionsLeaveOnlyTheirGroupsAndOnlyThoseWithAMatch) {
    const auto groups = catalogueTemplateGroups();
    const std::set<Section> chosen{Section::interface, Section::games};
    // With no query, only the chosen sections decide: a group is hidden exactly when its section
    // is not in the set.
    const StudioKindFilter all = applyStudioKindFilter(groups, "", chosen, {});
    for (std::size_t g = 0; g < groups.size(); ++g) {
        EXPECT_EQ(all.groups[g].panelHidden, !chosen.contains(groups[g].section)) << g;
    }
    // A word of one chosen group only: the other chosen group hides as well.
    std::string word;
    // Takes the name of a games kind that does not itself match "interface". The name could still
    // match a kind in the interface group, which is why the loop below works out the matches again
    // instead of assuming there are none.
    for (const StudioKind& kind : StudioKind::all()) {
        if (kind.section == Section::games && !kind.matches("interface")) {
            word = kind.name;
            break;
        }
    }
    ASSERT_FALSE(word.empty());
    const StudioKindFilter narrowed = applyStudioKindFilter(groups, word, chosen, {});
    EXPECT_FALSE(narrowed.groups[indexOfSection(Section::games)].panelHidden);
    for (std::size_t g = 0; g < groups.size(); ++g) {
        if (groups[g].section != Section::games) {
            bool matches = false;
            for (const std::string& id : groups[g].tileIdentifiers) {
                // Recovers the kind's id from the tile identifier. Dereferencing the lookup is
                // sound here because the identifiers were built from StudioKind::all().
                matches = matches || StudioKind::lookup(id.substr(kStudioTileIdentifierPrefix.size()))->matches(word);
            }
            if (groups[g].section == Section::interface && !matches) {
                EXPECT_TRUE(narrowed.groups[g].panelHidden);
            }
            // A section that was not chosen stays hidden even if some of its tiles match the word.
            if (!chosen.contains(groups[g].section)) {
                EXPECT_TRUE(narrowed.groups[g].panelHidden);
            }
        }
    }
}

TEST(StudioStartRules, hostileQueriesAndUnknownTilesAreHandledAsText) {
    // The first group holds an id with the prefix but no such kind, an empty id and one without
    // the prefix. None can be matched against a query, so they must stay visible instead of being
    // hidden or cut at a prefix they lack.
    std::vector<StudioTemplateGroup> groups{{Section::interface, {"studioTile-no-such-kind", "", "plain"}},
                                            catalogueTemplateGroups()[indexOfSection(Section::games)]};
    const std::string huge(10'000, 'w');
    // An e carrying three combining accents, then a space and a zero-width space: text whose byte
    // count and visible length differ widely.
    const std::string marks = "e\xCC\x81\xCC\x81\xCC\x81 \xE2\x80\x8B";
    for (const std::string& query : {huge, marks, std::string(" \n\t ")}) {
        const StudioKindFilter filter = applyStudioKindFilter(groups, query, {}, {});
        ASSERT_EQ(filter.groups.size(), 2u);
        EXPECT_EQ(filter.groups[0].tileShown, (std::vector<bool>{true, true, true})) << "tiles naming no kind show";
        EXPECT_FALSE(filter.groups[0].panelHidden);
    }
    // The query comes back at full length, neither cut nor rejected.
    EXPECT_EQ(applyStudioKindFilter(groups, huge, {}, {}).query.size(), 10'000u);
}

// ---- Chips and pills

TEST(StudioStartRules, chipsAddAndRemoveSectionsAndTheLastOneBringsAllBack) {
    // An empty set stands for every section. That is why removing the last chosen one brings all
    // groups back rather than showing none.
    std::set<Section> shown;
    shown = toggledStudioSections(shown, Section::interface);
    shown = toggledStudioSections(shown, Section::games);
    EXPECT_EQ(shown, (std::set<Section>{Section::interface, Section::games}));
    // The selection has one entry more than there are sections: index 0 is the All chip, so each
    // section sits at 1 + its index.
    std::vector<bool> selection = studioChipSelection(shown);
    ASSERT_EQ(selection.size(), allSections().size() + 1);
    EXPECT_FALSE(selection[0]) << "All";
    EXPECT_TRUE(selection[1 + indexOfSection(Section::interface)]);
    EXPECT_TRUE(selection[1 + indexOfSection(Section::games)]);

    shown = toggledStudioSections(shown, Section::interface);
    EXPECT_EQ(shown, std::set<Section>{Section::games});
    shown = toggledStudioSections(shown, Section::games);
    EXPECT_TRUE(shown.empty());
    selection = studioChipSelection(shown);
    EXPECT_EQ(std::count(selection.begin(), selection.end(), true), 1);
    EXPECT_TRUE(selection[0]);
    // No section stands for the All chip, and pressing it clears whatever was chosen.
    EXPECT_TRUE(toggledStudioSections({Section::music}, std::nullopt).empty());
}

TEST(StudioStartRules, theFoldPillsSayWhatTheyWillDo) {
    // The argument says whether the groups are folded now, while the pill's text names what a
    // press will do: folded gives "More", unfolded gives "Less".
    const StudioPillState more = studioMoreGroupsPill(true);
    EXPECT_EQ(more.title, "More");
    EXPECT_EQ(more.symbol, "chevron.down");
    EXPECT_EQ(more.toolTip, "Show every group");
    const StudioPillState less = studioMoreGroupsPill(false);
    EXPECT_EQ(less.title, "Less");
    EXPECT_EQ(less.symbol, std::nullopt);
    EXPECT_EQ(less.toolTip, "Show one row of groups");

    EXPECT_EQ(studioShowAllPill(false, 12).title, "Show all");
    EXPECT_EQ(studioShowAllPill(false, 12).toolTip, "Show all 12 sounds");
    EXPECT_EQ(studioShowAllPill(true, 12).title, "Show fewer");
    EXPECT_EQ(studioShowAllPill(true, 12).toolTip, std::nullopt);
    // Either flag is enough to show the pill. The second one, for an expanded group, matters when
    // everything fits, as the user could not fold the group again without it.
    EXPECT_TRUE(studioShowAllVisible(true, false));
    EXPECT_FALSE(studioShowAllVisible(false, false));
    EXPECT_TRUE(studioShowAllVisible(false, true)) << "Show fewer stays reachable";
    // Returns the items of the second list that the first lacks, in the second list's order.
    EXPECT_EQ(studioNewlyShown<int>({1, 3}, {1, 2, 3, 4}), (std::vector<int>{2, 4}));
}

// ---- Haptic taps

StudioSound hapticSoundOf(double repeats, double length) {
    StudioSound sound;
    sound.repeats = repeats;
    sound.length = length;
    return sound;
}

TEST(StudioStartRules, hapticTapTimesFollowTheRepeatsAndTheLength) {
    struct Case {
        double repeats, length, start;
        std::vector<double> taps;
    };
    // A repeating sound taps once per repeat, spread evenly: 0.2 means 1 + 0.2 × 11 = 3.2, so 3
    // taps over 0.6 s, 0.2 s apart. A sound played once taps every 0.07 s if it is long, five
    // times for 0.45 s and ten for 1 s, while 0.2 s gives a single tap. Times are offset by the
    // placement's start, and a NaN length still gives one tap.
    const Case cases[] = {
        {0.2, 0.6, 0, {0, 0.2, 0.4}},
        {0, 0.45, 0, {0, 0.07, 0.14, 0.21, 0.28}},
        {0, 1, 0, {0, 0.07, 0.14, 0.21, 0.28, 0.35, 0.42, 0.49, 0.56, 0.63}},
        {0, 0.2, 1.5, {1.5}},
        {0, std::nan(""), 0, {0}},
    };
    for (const Case& c : cases) {
        const auto taps = studioHapticTapTimes({{hapticSoundOf(c.repeats, c.length), c.start}});
        ASSERT_EQ(taps.size(), c.taps.size()) << c.repeats << " " << c.length;
        for (std::size_t i = 0; i < taps.size(); ++i) {
            EXPECT_NEAR(taps[i], c.taps[i], 1e-9);
        }
    }
    // Full repeats give 12 taps, so the ten taps seen for a long single sound are no limit here.
    const auto dense = studioHapticTapTimes({{hapticSoundOf(1, 0.5), 0}});
    ASSERT_EQ(dense.size(), 12u);
    EXPECT_NEAR(dense[1], 0.5 / 12, 1e-9);
    // Five long sounds give 50 taps: the 40 earliest are kept, in order (eight times of five each).
    const std::vector<StudioHapticPlacement> many(5, StudioHapticPlacement{hapticSoundOf(0, 1), 0.0});
    const auto kept = studioHapticTapTimes(many);
    ASSERT_EQ(kept.size(), 40u);
    EXPECT_TRUE(std::is_sorted(kept.begin(), kept.end()));
    // Forty taps over five equal sounds are eight distinct times, and the eighth is 7 × 0.07 =
    // 0.49.
    EXPECT_NEAR(kept.back(), 0.49, 1e-9);
}

// A session whose haptic taps are recorded at the main queue's time.
struct TapHarness : SessionServices {
    // Runs while session is being built, and the callback keeps this. It writes to the harness's
    // own taps, so the harness must stay where it was created.
    StudioSession::Services tapServices() {
        StudioSession::Services s = services();
        s.hapticTap = [this] { taps.push_back(queue.now()); };
        return s;
    }
    // Runs the remaining queued work while the members still exist, because a tap left in the
    // queue would write to taps.
    ~TapHarness() { drain(); }
    double secondsSince(ManualMainQueue::Clock::time_point start, std::size_t i) const {
        return std::chrono::duration<double>(taps[i] - start).count();
    }

    // Declared before session, so it is built first and destroyed last. The session's tap callback
    // therefore has a live vector for the session's whole life.
    std::vector<ManualMainQueue::Clock::time_point> taps;
    RecordingStudioSession session{tapServices()};
};

TEST(StudioStartSession, hapticTapsFallOnTheQueuesClockAndANewCallMakesOlderTapsStale) {
    TapHarness h;
    const auto start = h.queue.now();
    h.session.scheduleHapticTaps({{hapticSoundOf(0.2, 0.6), 0}});
    h.queue.advance(1);
    // An ASSERT, because the lines below index taps directly.
    ASSERT_EQ(h.taps.size(), 3u);
    EXPECT_NEAR(h.secondsSince(start, 0), 0, 1e-6);
    EXPECT_NEAR(h.secondsSince(start, 1), 0.2, 1e-6);
    EXPECT_NEAR(h.secondsSince(start, 2), 0.4, 1e-6);

    h.taps.clear();
    h.session.scheduleHapticTaps({{hapticSoundOf(0.2, 0.6), 0}});
    // Far enough for the tap at 0 but short of those at 0.2 and 0.4, which are still waiting when
    // the next call comes.
    h.queue.advance(0.1); // the first tap
    const auto generation = h.session.transport().hapticGeneration;
    h.session.scheduleHapticTaps({});
    EXPECT_EQ(h.session.transport().hapticGeneration, generation) << "an empty list changes nothing";
    // A short single sound placed at 5 s gives one tap there. Scheduling it makes the two waiting
    // taps stale, so after 1 s the count is still 1. The next 5 s pass the new tap's time and
    // bring it to 2.
    h.session.scheduleHapticTaps({{hapticSoundOf(0, 0.1), 5}});
    h.queue.advance(1);
    EXPECT_EQ(h.taps.size(), 1u) << "the older call's later taps are stale";
    h.queue.advance(5);
    EXPECT_EQ(h.taps.size(), 2u);
}

// ---- New sounds

// Answers the library picker from a script, over a folder of the test.
class StartPickerHost final : public StudioLayerHost {
public:
    std::optional<std::string> promptForText(const std::string&, const std::string&, const std::string&) override {
        return std::nullopt;
    }
    // Records the title and search text first, so a test can check what was asked even when the
    // answer is a cancel. An empty pick, the starting value, acts as the user cancelling.
    std::optional<LibraryPick> pickLibrarySound(const std::string& title, const std::string& search) override {
        pickers.emplace_back(title, search);
        return pick;
    }
    // Without a root the scope is empty, as when no library folder is set.
    FolderAccessScope accessSourceRoot() override {
        return root ? FolderAccessScope(access, *root) : FolderAccessScope();
    }
    std::optional<LibraryPick> pick;
    std::optional<std::filesystem::path> root;
    std::vector<std::pair<std::string, std::string>> pickers;
    FolderAccess access;
};

struct NewSoundHarness : SessionHarness {
    NewSoundHarness() {
        // The host is already there because member initialisers run before the constructor body.
        // Names and folder are set before a test opens anything, so a new sound finds them ready.
        session.setLayerHost(host);
        session.untitledName = "Untitled 4";
        root = folder.path() / "library";
        std::filesystem::create_directories(root);
        host->root = root;
    }
    std::shared_ptr<StartPickerHost> host = std::make_shared<StartPickerHost>();
    std::filesystem::path root;
};

TEST(StudioStartSession, aBlankSoundStartsEmptyUnderTheNextUntitledNameWithoutTheOldSources) {
    NewSoundHarness h;
    StudioMix recorded = soundOfLayers(1);
    StudioSources sources;
    // 4800 samples at 48000 a second is 0.1 s of sound, stored under the layer's id. The ASSERT
    // after opening proves that there is a source for the blank sound to drop.
    sources.emplace(recorded.layers[0].id, StudioSource{std::vector<float>(4800, 0.1f), 48000});
    h.session.openMix(recorded, false, std::move(sources));
    ASSERT_FALSE(h.session.document().sources.empty());

    h.session.newBlankSound();
    const StudioMix& blank = h.session.mix();
    // A new id matters as much as the empty layer list: the blank sound must not pass for the one
    // that was open.
    EXPECT_NE(blank.id, recorded.id);
    EXPECT_EQ(blank.name, "Untitled 4");
    EXPECT_TRUE(blank.layers.empty());
    EXPECT_TRUE(h.session.document().sources.empty());
    EXPECT_EQ(blank.tempo, 120);
    EXPECT_EQ(blank.bars, 2);
    EXPECT_EQ(blank.compositionDuration, 30);
    EXPECT_FALSE(blank.complete);
    EXPECT_FALSE(blank.savedPath);
}

TEST(StudioStartSession, aPickedSoundBecomesTheOneLayerOfANewSoundAndACancelChangesNothing) {
    NewSoundHarness h;
    h.session.openMix(soundOfLayers(2), false);
    const StudioMix before = h.session.mix();
    // Opening a mix reports changes too. Clearing them here means that anything found after the
    // cancel came from the cancel.
    h.changes.clear();

    EXPECT_FALSE(h.session.newSoundFromSource(false)) << "cancelled";
    EXPECT_EQ(h.session.mix(), before);
    EXPECT_TRUE(h.changes.empty());

    // The file lasts 40 s, longer than the 30 s a layer may have, so the length and sample checks
    // below show a real cut.
    ASSERT_TRUE(test_sounds::writeSound(h.root / "long.wav", test_sounds::sine(2, 48000 * 40, 48000, 220, 0.5f), 48000,
                                        SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    h.host->pick = StudioLayerHost::LibraryPick{"long.wav", "Long hum"};
    EXPECT_TRUE(h.session.newSoundFromSource(false));
    EXPECT_EQ(h.host->pickers.back(), std::make_pair(std::string("Choose a sound"), std::string()));
    const StudioMix& made = h.session.mix();
    EXPECT_NE(made.id, before.id);
    EXPECT_EQ(made.name, "Untitled 4");
    ASSERT_EQ(made.layers.size(), 1u);
    const StudioLayer& layer = made.layers[0];
    EXPECT_EQ(layer.sound.name, "Long hum");
    EXPECT_DOUBLE_EQ(layer.sound.length, 30.0) << "a sound over 30 s gives a 30 s layer";
    EXPECT_EQ(layer.level, 0.85);
    // The pick holds a path relative to the library root, and the layer stores the joined path.
    EXPECT_EQ(layer.sourcePath, (h.root / "long.wav").string());
    ASSERT_EQ(h.session.document().sources.size(), 1u);
    // The samples kept in memory are cut as well: 48000 × 30 = 1,440,000, one value per frame, not
    // the file's full 40 s.
    EXPECT_EQ(h.session.document().sources.at(layer.id).samples.size(), 48000u * 30u);

    // An AI voice asks with its own title and search; a file that does not read says so and stays.
    test_sounds::writeBytes(h.root / "voice.wav", "not a sound");
    h.host->pick = StudioLayerHost::LibraryPick{"voice.wav", "Voice"};
    // Copied into a string of its own, since a reference into the session would follow a change of
    // mix and compare equal to itself.
    const std::string open = h.session.mix().id;
    EXPECT_FALSE(h.session.newSoundFromSource(true));
    EXPECT_EQ(h.host->pickers.back(), std::make_pair(std::string("Choose an AI voice"), std::string("Voice Designer")));
    EXPECT_EQ(h.session.mix().id, open);
    ASSERT_FALSE(postedNotices(h.activity).empty());
    EXPECT_EQ(postedNotices(h.activity).back(),
              std::make_pair(std::string("That sound couldn't be opened in Studio: the file is missing or isn't a sound file."), true));
}

TEST(StudioStartSession, cleaningUpTurnsABypassedRemoveNoiseBackOnElseAddsOneFirst) {
    NewSoundHarness h;
    StudioMix mix = soundOfLayers(2);
    StudioEffect bypassed = StudioEffect::make(StudioEffect::Kind::denoise);
    bypassed.bypassed = true;
    mix.layers[0].effects = {StudioEffect::make(StudioEffect::Kind::eq), bypassed};
    mix.layers[1].effects = {StudioEffect::make(StudioEffect::Kind::eq)};
    h.session.openMix(mix, false);
    // Drops whatever was recorded while opening, so each count below is the number of commits made
    // by the clean-up.
    h.session.commits.clear();

    h.session.toggleRemoveNoiseOnSelectedLayer(false);
    EXPECT_TRUE(h.session.commits.empty()) << "the editor is hidden";

    h.session.selectLayer(mix.layers[0].id);
    h.session.toggleRemoveNoiseOnSelectedLayer(true);
    // One press is one commit, whether it turns an effect back on or adds one.
    ASSERT_EQ(h.session.commits.size(), 1u);
    // A copy, not a reference, so it can be filled again from the second layer further down.
    auto effects = h.session.mix().layers[0].effects;
    ASSERT_EQ(effects.size(), 2u) << "no second Remove noise";
    EXPECT_EQ(effects[1].kind, StudioEffect::Kind::denoise);
    EXPECT_FALSE(effects[1].bypassed);

    h.session.selectLayer(mix.layers[1].id);
    h.session.toggleRemoveNoiseOnSelectedLayer(true);
    effects = h.session.mix().layers[1].effects;
    ASSERT_EQ(effects.size(), 2u);
    EXPECT_EQ(effects[0].kind, StudioEffect::Kind::denoise) << "put first in the chain";
    EXPECT_FALSE(effects[0].bypassed);
    // No values are stored, so the added effect runs on its defaults.
    EXPECT_TRUE(effects[0].values.empty());
    EXPECT_EQ(h.session.commits.size(), 2u);
    EXPECT_TRUE(h.session.canUndo());

    // A blank sound has no layer to clean, so even with the editor showing the call must leave
    // without a commit.
    h.session.newBlankSound();
    h.session.commits.clear();
    h.session.toggleRemoveNoiseOnSelectedLayer(true);
    EXPECT_TRUE(h.session.commits.empty()) << "a sound without layers";
}

// ---- Tile previews

std::optional<StudioKind> firstKindOf(Section section) {
    // Returns a copy of the first match in catalogue order, or nothing when the section has no
    // kind. The tests dereference the result at once, so each section they ask for needs at least
    // one kind.
    for (const StudioKind& kind : StudioKind::all()) {
        if (kind.section == section) {
            return kind;
        }
    }
    return std::nullopt;
}

TEST(StudioStartSession, pressingAPreviewTwiceStopsItAndTheFirstRenderThenPlaysNothing) {
    SessionHarness h;
    const StudioKind kind = *firstKindOf(Section::interface);
    h.session.toggleKindPreview(kind);
    h.queue.runPending(); // the task starts and hands its render to the background
    EXPECT_EQ(h.session.transport().previewKind, kind.id);
    // The second press comes while the render is still waiting in the background. It clears the
    // previewed kind at once and does not wait for that render.
    h.session.toggleKindPreview(kind);
    EXPECT_EQ(h.session.transport().previewKind, std::nullopt);
    // Lets the abandoned render finish and deliver its result, the moment at which a missing
    // staleness check would start playback.
    h.drain();
    EXPECT_FALSE(h.session.transport().previewPlayer->position()) << "the stale render plays nothing";
    // One change for the start and one for the stop. The late render must not report a third.
    EXPECT_EQ(h.count(StudioChange::Kind::tilePreview), 2u);
}

TEST(StudioStartSession, pressingAThenBClearsAAtOnceAndAsTaskNeverTouchesB) {
    SessionHarness h;
    // The two kinds come from different sections, so their ids differ and previewKind shows which
    // of them owns the preview.
    const StudioKind a = *firstKindOf(Section::interface);
    const StudioKind b = *firstKindOf(Section::success);
    h.session.toggleKindPreview(a);
    h.queue.runPending();
    h.session.toggleKindPreview(b);
    EXPECT_EQ(h.session.transport().previewKind, b.id);
    h.queue.runPending();
    // A's render ends first: it neither plays nor clears B.
    ASSERT_GE(h.background.runPending(), 1u);
    // Finishes B's render and starts its playback. The clock has not moved past the preview's end,
    // so B is still the current one.
    h.drain();
    EXPECT_EQ(h.session.transport().previewKind, b.id);
    EXPECT_TRUE(h.session.transport().previewPlayer->position()) << "B plays";

    // B's preview ends by itself after its sound and 0.05 s.
    const double length = static_cast<double>(renderKindPreview(b).left.size()) / 48000.0;
    // Stops 0.01 s short of the end. The next 0.02 s go past it, which places the end between 0.04
    // and 0.06 s after the last sample.
    h.queue.advance(length + 0.04);
    EXPECT_EQ(h.session.transport().previewKind, b.id);
    h.queue.advance(0.02);
    EXPECT_EQ(h.session.transport().previewKind, std::nullopt);
}

TEST(StudioStartSession, aHapticTemplateTapsAlongWithItsPreview) {
    TapHarness h;
    const StudioKind haptic = *firstKindOf(Section::haptic);
    h.session.toggleKindPreview(haptic);
    h.drain();
    h.queue.advance(2);
    // The expected number comes from the same rule the session uses, for the kind's own sound
    // starting at 0, so the test holds if the catalogue's sound changes. The check after it rules
    // out a match of zero with zero.
    EXPECT_EQ(h.taps.size(), studioHapticTapTimes({{haptic.sound, 0}}).size());
    EXPECT_FALSE(h.taps.empty());

    // Stopping a preview drops its pending taps.
    h.taps.clear();
    h.session.toggleKindPreview(haptic);
    h.drain();
    // Stops the preview after its taps may have been scheduled. A tap due at time 0 can already
    // have fired, hence at most one, and the 2 s that follow would show any later tap that was not
    // dropped.
    h.session.toggleKindPreview(haptic);
    h.queue.advance(2);
    EXPECT_LE(h.taps.size(), 1u) << "only a tap due at once";
}

} // namespace
} // namespace zav::studio_session_test
