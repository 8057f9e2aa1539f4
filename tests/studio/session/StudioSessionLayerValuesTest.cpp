/*
 * Checks how detail rows and sliders change a layer's values and automation keys, and how pitch
 * and loudness keys travel through the clipboard. A ValuesHarness opens named layers, stops
 * playback and clears its records, so each count afterwards belongs to the edits under test. Edits
 * take a flag: false is a live change during a drag, true commits it as one undo step. The cases
 * then compare the stored layer with the commits, remix requests and change notices, since an edit
 * has to refresh the right views as well as store the right value.
 */
#include "StudioSessionTestSupport.h"

#include "composition/model/StudioLimits.h"
#include "studio/session/StudioCopiedKeys.h"
#include "studio/session/viewmodels/StudioDetailRows.h"
#include "studio/viewcore/StudioDetailRowRules.h"

#include <gtest/gtest.h>

#include <map>

namespace zav {
namespace {

using namespace studio_session_test;
using Kind = StudioChange::Kind;
using Ease = StudioKey::Ease;

// The clipboard in memory, one type at a time as the desktop's.
class MemoryPasteboard final : public StudioPasteboard {
public:
    void write(std::string_view type, const std::string& data) override {
        // Writing one type removes whatever was stored under another, so a test can't find stale
        // data from an earlier copy.
        items.clear();
        items[std::string(type)] = data;
    }
    std::optional<std::string> read(std::string_view type) const override {
        const auto found = items.find(std::string(type));
        // A type that was not written gives no value, which is different from an empty text.
        return found == items.end() ? std::nullopt : std::optional(found->second);
    }
    std::map<std::string, std::string> items;
};

struct ValuesHarness : SessionHarness {
    // The pasteboard member is built by its own initializer before this body runs, so the session
    // is handed a finished object although the member is declared last.
    ValuesHarness() { session.setKeysPasteboard(pasteboard); }

    // Opens a sound of layers named as given, each `seconds` long at `offset`, and selects the first.
    void open(const std::vector<std::string>& names, double seconds = 10, double offset = 0) {
        StudioMix mix = soundOfLayers(names.size(), seconds);
        for (std::size_t i = 0; i < names.size(); ++i) {
            mix.layers[i].sound.name = names[i];
            mix.layers[i].offset = offset;
        }
        session.openMix(mix, false);
        drain();
        // Keys are written at the playhead, and a running one would make their times
        // unpredictable.
        if (session.transport().isPlaying()) {
            session.togglePlayback();
        }
        forget();
    }
    // Clears the records only. The undo history and the activity log stay, so tests of notices
    // note the log's length first.
    void forget() {
        changes.clear();
        session.commits.clear();
        session.remixRequests.clear();
        session.renderRequests.clear();
    }
    // This refers into the session's mix and shows later edits; copy what has to be compared with
    // its state before an edit. An index out of range throws.
    const StudioLayer& layer(std::size_t i) const { return session.mix().layers.at(i); }
    std::string id(std::size_t i) const { return layer(i).id; }
    // Puts the layer's values in place without an undo step.
    void setLayer(std::size_t i, const std::function<void(StudioLayer&)>& change) {
        // The mix can't be changed in place from here, so a copy is changed and put back whole.
        // The records are cleared afterwards, which also drops what earlier edits of the same test
        // left there.
        StudioMix mix = session.mix();
        change(mix.layers.at(i));
        session.replaceMix(mix);
        forget();
    }

    // Shared with the session, so the test can read what was copied and plant texts to paste.
    std::shared_ptr<MemoryPasteboard> pasteboard = std::make_shared<MemoryPasteboard>();
};

TEST(StudioLayerValueEdits, theVolumeWritesALevelKeyAtThePlayheadWhileTheLayerHasKeys) {
    ValuesHarness h;
    h.open({"Hit"}, 10, 10);
    h.setLayer(0, [](StudioLayer& layer) {
        layer.levelKeys = std::vector<StudioKey>{{0, 0.5}, {1, 0.5}};
    });
    h.session.setCue(13);
    h.forget();
    // The layer starts at 10 s and lasts 10 s, so the cue at 13 s is t = (13 - 10) / 10 = 0.3, and
    // the new key goes between the two at 0 and 1.
    h.session.setLayerLevel(h.id(0), true, 0.9);
    ASSERT_EQ(h.layer(0).levelKeys->size(), 3u);
    EXPECT_EQ(h.layer(0).levelKeys->at(1), (StudioKey{0.3, 0.9, Ease::smooth}));
    EXPECT_EQ(h.layer(0).level, 0.85) << "the level stays";
    EXPECT_EQ(h.session.commits.size(), 1u);
    EXPECT_EQ(h.session.remixRequests, std::vector<bool>{true});
    EXPECT_EQ(h.count(Kind::detailRows), 1u);
    EXPECT_EQ(h.count(Kind::inspector), 0u) << "neither the lane nor the inspector redraws";

    // A layer starting after the playhead gets its key at its start.
    h.session.setCue(5);
    // The cue at 5 s would give t = -0.5, which is held to 0.
    h.session.setLayerLevel(h.id(0), true, 0.1);
    EXPECT_EQ(h.layer(0).levelKeys->front(), (StudioKey{0, 0.1, Ease::smooth}));

    // Without keys the level itself.
    h.setLayer(0, [](StudioLayer& layer) { layer.levelKeys.reset(); });
    h.session.setLayerLevel(h.id(0), false, 0.5);
    EXPECT_EQ(h.layer(0).level, 0.5);
    EXPECT_TRUE(h.session.commits.empty()) << "a live change makes no step";
    EXPECT_TRUE(h.session.remixRequests.empty());
}

TEST(StudioLayerValueEdits, panFadesAndDuckOfTheSelectedLayer) {
    ValuesHarness h;
    h.open({"Hit"}, 10, 0);
    h.session.setSelectedLayerValue(StudioDetailKind::pan, true, 0.25);
    // The slider runs from 0 to 1 and the pan from -1 to 1: 0.25 × 2 - 1 = -0.5.
    EXPECT_EQ(h.layer(0).pan, -0.5);
    h.setLayer(0, [](StudioLayer& layer) { layer.panKeys = std::vector<StudioKey>{{0, 0.5}, {1, 0.5}}; });
    h.session.setCue(5);
    h.session.setSelectedLayerValue(StudioDetailKind::pan, true, 0.25);
    EXPECT_EQ(h.layer(0).pan, -0.5);
    // The cue at 5 s of 10 gives t = 0.5. The key keeps 0.25 as it is, so the same slider position
    // is stored differently in a key and in the pan itself.
    EXPECT_EQ(h.layer(0).panKeys->at(1), (StudioKey{0.5, 0.25, Ease::smooth})) << "a key value in slider units";

    h.session.setSelectedLayerValue(StudioDetailKind::fadeIn, true, 0.05);
    // A fade is not stored as the slider position: 0.05 gives 0.01, and 0.04 already gives exactly
    // 0.
    EXPECT_DOUBLE_EQ(h.layer(0).fadeIn, 0.01);
    h.session.setSelectedLayerValue(StudioDetailKind::fadeOut, true, 0.04);
    EXPECT_EQ(h.layer(0).fadeOut, 0);
    h.session.setSelectedLayerValue(StudioDetailKind::duck, true, 0.3);
    EXPECT_EQ(h.layer(0).duckAmount, 0.3);
    // The pan key, both fades and the duck make four. The first pan edit is not among them, as
    // setLayer cleared the records after it.
    EXPECT_EQ(h.session.commits.size(), 4u);

    // Nothing selected: the sliders change nothing.
    h.session.mutableDocument().nothingSelected = true;
    h.forget();
    h.session.setSelectedLayerValue(StudioDetailKind::duck, true, 0.9);
    EXPECT_EQ(h.layer(0).duckAmount, 0.3);
    EXPECT_TRUE(h.session.commits.empty());
}

TEST(StudioLayerValueEdits, aDragIsOneStepAndUndoRestoresTheValueFromBeforeIt) {
    ValuesHarness h;
    h.open({"Hit"});
    // Kept as a plain number from before the drag, since the live changes below overwrite the
    // layer's value.
    const double before = h.layer(0).pan;
    for (const double position : {0.4, 0.3, 0.2}) {
        h.session.setSelectedLayerValue(StudioDetailKind::pan, false, position);
    }
    EXPECT_DOUBLE_EQ(h.layer(0).pan, -0.6) << "the sound follows the drag live";
    EXPECT_TRUE(h.session.commits.empty());
    EXPECT_TRUE(h.session.remixRequests.empty());
    // Only the release commits, and its step has to go back to the value before the first live
    // change, not to the last live position 0.2.
    h.session.setSelectedLayerValue(StudioDetailKind::pan, true, 0.1);
    EXPECT_EQ(h.session.commits.size(), 1u);
    EXPECT_EQ(h.session.remixRequests, std::vector<bool>{true});
    h.session.undo();
    EXPECT_EQ(h.layer(0).pan, before);
    EXPECT_FALSE(h.session.canUndo());
}

TEST(StudioLayerValueEdits, anEditOfALayerNotSelectedRefreshesOnlyTheDetailRows) {
    ValuesHarness h;
    h.open({"A", "B"});
    // Layer A is the selected one, so this edit goes to a layer the inspector isn't showing.
    h.session.setDetailValue(h.id(1), {StudioDetailKind::duck}, true, 0.2);
    EXPECT_EQ(h.layer(1).duckAmount, 0.2);
    EXPECT_EQ(h.count(Kind::detailRows), 1u);
    EXPECT_EQ(h.count(Kind::inspector), 0u);
    ASSERT_EQ(h.count(Kind::laneItem), 1u);
    for (const StudioChange& change : h.changes) {
        if (change.kind == Kind::laneItem) {
            EXPECT_EQ(change.layer, 1u) << "the lane of that layer takes it";
        }
    }
    h.forget();
    h.session.setDetailValue(h.id(0), {StudioDetailKind::duck}, true, 0.2);
    EXPECT_EQ(h.count(Kind::inspector), 1u);
    EXPECT_EQ(h.count(Kind::detailRows), 0u) << "the inspector refresh brings the rows along";

    // An id that is gone, or a value that is not a number, changes nothing.
    h.forget();
    h.session.setDetailValue("gone", {StudioDetailKind::duck}, true, 0.2);
    h.session.setDetailValue(h.id(0), {StudioDetailKind::level}, true, std::nan(""));
    // An edit with nothing to do must not count as a change, even when it is committed for a layer
    // that exists.
    h.session.editLayer(h.id(0), true, {});
    EXPECT_TRUE(h.session.commits.empty());
    EXPECT_TRUE(h.changes.empty());
}

TEST(StudioLayerValueEdits, keysSwitchedOnAndOffByTheDiamondAndTheLastKeyRemoved) {
    ValuesHarness h;
    h.open({"Hit"});
    h.session.setSelectedLayerValue(StudioDetailKind::pan, true, 0.25);
    const auto row = readDetailRow({StudioDetailKind::pan}, h.layer(0), h.session.mix(), 0);
    EXPECT_EQ(row.position, 0.25);

    // With no keys the toggle returns two, at 0 and 1, both at the row's position, so the curve
    // starts out flat at the current value. With keys it returns none, which switches them off.
    h.session.setDetailKeys(h.id(0), StudioDetailKind::pan, detailRowKeysToggle(row.keys, row.position), true);
    EXPECT_EQ(*h.layer(0).panKeys, (std::vector<StudioKey>{{0, 0.25}, {1, 0.25}}));
    h.session.setDetailKeys(h.id(0), StudioDetailKind::pan, detailRowKeysToggle(h.layer(0).panKeys, 0.25), true);
    EXPECT_FALSE(h.layer(0).panKeys);
    EXPECT_EQ(h.layer(0).pan, -0.5) << "the pan returns to its stored value";

    h.setLayer(0, [](StudioLayer& layer) { layer.levelKeys = std::vector<StudioKey>{{0.5, 0.7}}; });
    // Taking away the only key must clear the optional itself: a present but empty list would
    // still count as keys being on.
    h.session.setDetailKeys(h.id(0), StudioDetailKind::level, detailRowKeysWithout(*h.layer(0).levelKeys, 0), true);
    EXPECT_FALSE(h.layer(0).levelKeys) << "keys off, not an empty list";
    // Only the removal is counted; the steps for switching the pan keys on and off were cleared by
    // setLayer.
    EXPECT_EQ(h.session.commits.size(), 1u);
}

TEST(StudioLayerValueEdits, keysPastTheCeilingOrNotNumbersBeepAndChangeNothing) {
    ValuesHarness h;
    h.open({"Hit"});
    // The list is exactly at its ceiling and every key sits at t = 0. The cue at 5 s asks for t =
    // 0.5, where there is no key to overwrite, so one would have to be added.
    const std::vector<StudioKey> full(kStudioMaxCurveKeys, StudioKey{0, 0.5});
    h.setLayer(0, [&](StudioLayer& layer) { layer.levelKeys = full; });
    h.session.setCue(5);
    h.session.setLayerLevel(h.id(0), true, 0.1);
    h.session.setDetailValue(h.id(0), {StudioDetailKind::level}, true, 0.1);
    auto more = full;
    more.push_back({1, 0.5});
    h.session.setDetailKeys(h.id(0), StudioDetailKind::level, more, true);
    h.session.setDetailKeys(h.id(0), StudioDetailKind::level, std::vector<StudioKey>{{std::nan(""), 0.5}}, true);
    // One beep each for the volume, the detail row, the list that is one key too long and the key
    // whose time is NaN.
    EXPECT_EQ(h.count(Kind::beep), 4u);
    EXPECT_TRUE(h.session.commits.empty());
    EXPECT_EQ(*h.layer(0).levelKeys, full);

    // Unordered keys from a row are stored in order.
    h.session.setDetailKeys(h.id(0), StudioDetailKind::pan, std::vector<StudioKey>{{0.9, 0.1}, {0.1, 0.9}}, true);
    EXPECT_EQ(h.layer(0).panKeys->front().t, 0.1);
}

TEST(StudioLayerValueEdits, effectRowsWriteTheirEffectAndTheDuckTargetIsLookedUpById) {
    ValuesHarness h;
    h.open({"Hit", "Whoosh"});
    StudioEffect echo = StudioEffect::make(StudioEffect::Kind::echo);
    h.setLayer(0, [&](StudioLayer& layer) {
        layer.effects = {echo};
        // Only the target's id is stored. The row's name is looked up in the mix when the rows are
        // built.
        layer.duckUnder = h.session.mix().layers[1].id;
    });
    // The row carries the effect's id as well as its kind, and the value lands in that effect's
    // \"mix\".
    h.session.setDetailValue(h.id(0), {StudioDetailKind::effect, echo.id, echo.kind}, true, 0.5);
    EXPECT_DOUBLE_EQ(h.layer(0).effects[0].values.at("mix"), 0.5);
    auto rows = makeDetailRows(h.layer(0), h.session.mix(), 0);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[4].identifier, "studioDetail-Lower under Whoosh");

    // Removing Whoosh leaves the stored target, but the rebuilt rows have no duck row.
    h.session.removeLayer(h.id(1));
    h.drain();
    rows = makeDetailRows(h.layer(0), h.session.mix(), 0);
    EXPECT_EQ(rows.size(), 5u);
    // The echo moves up from index 5 to 4 once the duck row is gone, so rows should be found by
    // what they are and not by a remembered index.
    EXPECT_EQ(rows[4].name, "Echo");
}

// ---- Copied keys

TEST(StudioCopiedKeysEdits, copyingPostsTheSoundsNameAndPastingKeepsEachKeysPlace) {
    ValuesHarness h;
    h.open({"Whoosh", "Long"});
    h.setLayer(0, [](StudioLayer& layer) {
        layer.sound.pitchKeys = {{0.25, 0.8, Ease::linear}};
        layer.sound.loudKeys = {{0, 0.1}, {0.25, 1, Ease::hold}};
    });
    h.setLayer(1, [](StudioLayer& layer) { layer.sound.length = 20; });
    // The log also holds entries from opening the sound, so only those after this point are
    // compared.
    const std::size_t logged = h.activity.log().size();
    h.session.copyKeys();
    EXPECT_EQ(postedNotices(h.activity, logged),
              (std::vector<std::pair<std::string, bool>>{{"Copied the pitch and loudness keys of Whoosh", false}}));
    ASSERT_TRUE(h.pasteboard->read(StudioCopiedKeys::kPasteboardType));

    // A copy of the whole sound, needed to check the undo after the paste has replaced both
    // curves.
    const StudioSound before = h.layer(1).sound;
    h.session.selectLayer(h.id(1));
    // Cleared after selecting, so the counts below come from the paste alone.
    h.forget();
    h.session.pasteKeys();
    EXPECT_EQ(h.layer(1).sound.pitchKeys, (std::vector<StudioKey>{{0.25, 0.8, Ease::linear}}));
    EXPECT_EQ(h.layer(1).sound.loudKeys, h.layer(0).sound.loudKeys);
    // t is a fraction of the sound: 0.25 lies at 2.5 s in the 10 s sound and at 5 s here.
    EXPECT_EQ(h.layer(1).sound.length, 20) << "keys keep their t on a longer sound";
    EXPECT_EQ(h.session.commits.size(), 1u);
    EXPECT_EQ(h.count(Kind::keySelection), 1u);
    ASSERT_EQ(h.session.renderRequests.size(), 1u);
    // Only the layer that took the keys has to render again.
    EXPECT_EQ(h.session.renderRequests[0].first, h.id(1));
    h.session.undo();
    EXPECT_EQ(h.layer(1).sound.pitchKeys, before.pitchKeys);
    EXPECT_EQ(h.layer(1).sound.loudKeys, before.loudKeys);

    // Empty curves paste as empty curves.
    h.pasteboard->write(StudioCopiedKeys::kPasteboardType, R"({"pitch": [], "loud": []})");
    // Both members are present and empty, which is valid and clears the curves; leaving a member
    // out is refused.
    h.session.pasteKeys();
    EXPECT_TRUE(h.layer(1).sound.pitchKeys.empty());
    EXPECT_TRUE(h.layer(1).sound.loudKeys.empty());
}

TEST(StudioCopiedKeysEdits, withNothingSelectedCopyTakesTheDefaultSoundAndPasteChangesNothing) {
    ValuesHarness h;
    h.open({"Whoosh"});
    h.session.mutableDocument().nothingSelected = true;
    const std::size_t logged = h.activity.log().size();
    h.session.copyKeys();
    // The name comes from the default sound, which stands in when no layer is selected.
    EXPECT_EQ(postedNotices(h.activity, logged).at(0).first, "Copied the pitch and loudness keys of Sound");
    const auto copied = StudioCopiedKeys::fromText(*h.pasteboard->read(StudioCopiedKeys::kPasteboardType));
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->pitch, StudioSound::makeDefault().pitchKeys);
    h.session.pasteKeys();
    EXPECT_TRUE(h.session.commits.empty());
    // An existing layer that just isn't selected makes the paste a silent no-op. On the start page
    // or in a sound without layers the same call beeps.
    EXPECT_EQ(h.count(Kind::beep), 0u);
}

TEST(StudioCopiedKeysEdits, pastingWhatDoesNotReadOrWhereNothingCanTakeItBeeps) {
    ValuesHarness h;
    h.open({"Whoosh"});
    const StudioSound before = h.layer(0).sound;
    // Ten thousand opening brackets, to see that deep nesting is refused and doesn't exhaust the
    // stack of a recursive reader.
    std::string deep(10'000, '[');
    std::string many = R"({"pitch": [)";
    for (int i = 0; i < 10'000; ++i) {
        // Each key is valid by itself, so it is their number that gets this text refused.
        many += std::string(i ? "," : "") + R"({"t": 0.5, "v": 0.5, "ease": "smooth"})";
    }
    many += R"(], "loud": []})";
    // Each text breaks one rule: a missing member, a wrong outer type, t above 1, a negative v, an
    // unknown or absent ease, an object in place of a list, bytes that are not UTF-8, then depth,
    // number of keys and size. The last one is well-formed JSON behind 20 MB of spaces, so only
    // its length speaks against it.
    const std::vector<std::string> refused{
        R"({"pitch": []})",
        R"({"loud": []})",
        R"([])",
        R"({"pitch": [{"t": 2, "v": 0.5, "ease": "smooth"}], "loud": []})",
        R"({"pitch": [{"t": 0.5, "v": -0.1, "ease": "smooth"}], "loud": []})",
        R"({"pitch": [{"t": 0.5, "v": 0.5, "ease": "bouncy"}], "loud": []})",
        R"({"pitch": [{"t": 0.5, "v": 0.5}], "loud": []})",
        R"({"pitch": [], "loud": {"pitch": [], "loud": []}})",
        "{\"pitch\": [], \"loud\": [], \"name\": \"\xff\xfe\"}",
        deep,
        many,
        std::string(20 * 1024 * 1024, ' ') + R"({"pitch": [], "loud": []})",
    };
    for (const std::string& text : refused) {
        h.pasteboard->write(StudioCopiedKeys::kPasteboardType, text);
        // Cleared on every pass, so the count is exactly one beep for this text. The message is
        // cut to 80 characters because some texts are very long.
        h.forget();
        h.session.pasteKeys();
        EXPECT_EQ(h.count(Kind::beep), 1u) << text.substr(0, 80);
    }
    h.pasteboard->items.clear();
    h.session.pasteKeys();
    // The whole sound is compared, so a refused text may not leave even one of its two curves
    // behind.
    EXPECT_EQ(h.layer(0).sound, before);
    EXPECT_TRUE(h.session.commits.empty());

    // Keys out of order read in order.
    const auto unordered = StudioCopiedKeys::fromText(
        R"({"pitch": [{"t": 0.9, "v": 0.1, "ease": "hold"}, {"t": 0.1, "v": 0.2, "ease": "linear"}], "loud": []})");
    ASSERT_TRUE(unordered);
    EXPECT_EQ(unordered->pitch.front().t, 0.1);

    // The start page, and a sound without layers.
    h.pasteboard->write(StudioCopiedKeys::kPasteboardType, StudioCopiedKeys{}.text());
    h.session.showStartPage();
    h.forget();
    h.session.pasteKeys();
    h.session.copyKeys();
    // Pasting and copying on the start page give one beep between them.
    EXPECT_EQ(h.count(Kind::beep), 1u);
    h.session.openMix(soundOfLayers(0), false);
    h.drain();
    h.forget();
    h.session.pasteKeys();
    EXPECT_EQ(h.count(Kind::beep), 1u);
    EXPECT_TRUE(h.session.commits.empty());
}

TEST(StudioCopiedKeysEdits, theDocumentRoundTripsWithBothMembers) {
    StudioCopiedKeys keys{{{0, 0.5, Ease::smooth}, {1, 0.25, Ease::hold}}, {{0.5, 1, Ease::linear}}};
    // The text is compared character by character: pitch before loud, t, v and ease in that order,
    // no spaces, and whole numbers written with a decimal such as 0.0.
    EXPECT_EQ(keys.text(), R"({"pitch":[{"t":0.0,"v":0.5,"ease":"smooth"},{"t":1.0,"v":0.25,"ease":"hold"}],)"
                           R"("loud":[{"t":0.5,"v":1.0,"ease":"linear"}]})");
    EXPECT_EQ(StudioCopiedKeys::fromText(keys.text()), keys);
}

} // namespace
} // namespace zav
