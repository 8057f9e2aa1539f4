/*
 * Checks the actions on stored drafts that work by id: rename, duplicate, toggle the complete mark
 * and open. The harness writes three sounds through the session and keeps its own copies of them,
 * so a test can compare what loadDrafts returns with what was stored. An action changes the stored
 * list and, when the sound is also the open one, the session's mix. An id that is not in the
 * stored list makes the action fail without a change.
 */
#include "StudioSessionTestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace zav {
namespace {

using namespace studio_session_test;

StudioMix actionMix(const std::string& name, double modified, std::size_t layers = 2) {
    StudioMix mix;
    mix.name = name;
    mix.modified = {modified};
    for (std::size_t i = 0; i < layers; ++i) {
        StudioLayer layer;
        layer.sound.kind = "recording";
        layer.sound.name = name + " " + std::to_string(i);
        mix.layers.push_back(layer);
    }
    return mix;
}

struct ActionsHarness : SessionHarness {
    // The dates fall from 300 to 100, so the list is stored newest first. The middle sound, Gong,
    // is the one marked complete with a path in the library, which gives the tests something that
    // a copy must lose and a toggle must clear.
    ActionsHarness() {
        session.realDrafts = true;
        mixes = {actionMix("Bell", 300), actionMix("Gong", 200), actionMix("Rain", 100)};
        mixes[1].savedPath = "/library/Imports/Made in Studio/Gong.wav";
        mixes[1].complete = true;
        session.writeDrafts(mixes);
        // Writing the drafts above may itself post changes. Clearing them here lets a test count
        // just the changes its own actions cause.
        changes.clear();
    }
    // The names come from the stored list, in stored order, and not from the harness's own copies.
    std::vector<std::string> names() {
        std::vector<std::string> list;
        for (const StudioMix& mix : session.loadDrafts()) {
            list.push_back(mix.name);
        }
        return list;
    }
    std::vector<StudioMix> mixes;
};

TEST(StudioDraftActions, renamingTrimsSpacesAndTabsAndABlankNameOrAGoneSoundChangesNothing) {
    ActionsHarness h;
    EXPECT_TRUE(h.session.renameDraft(h.mixes[1].id, " \t Gong two\t "));
    EXPECT_EQ(h.names(), (std::vector<std::string>{"Bell", "Gong two", "Rain"}));
    EXPECT_EQ(h.count(StudioChange::Kind::home), 1u);

    // A name of nothing but spaces and tabs is blank after trimming and is refused, as is an id
    // that is not stored. Both return false and must not post another home change.
    EXPECT_FALSE(h.session.renameDraft(h.mixes[1].id, "  \t "));
    EXPECT_FALSE(h.session.renameDraft("not stored", "Other"));
    EXPECT_EQ(h.names(), (std::vector<std::string>{"Bell", "Gong two", "Rain"}));
    EXPECT_EQ(h.count(StudioChange::Kind::home), 1u) << "nothing changed, nothing rebuilt";
    EXPECT_EQ(h.session.loadDrafts()[1].modified, h.mixes[1].modified) << "renaming keeps the date";
}

TEST(StudioDraftActions, aDuplicateLiesRightBelowInProgressOutsideTheLibraryWithNewIDs) {
    ActionsHarness h;
    // Time moves on before the copy is made, and the copy is then expected to carry a later date
    // than the 200 of its original.
    h.queue.advance(50);
    const auto copyID = h.session.duplicateDraft(h.mixes[1].id);
    ASSERT_TRUE(copyID);
    const std::vector<StudioMix> stored = h.session.loadDrafts();
    // The copy is newer than Gong and yet lies below it, so the position comes from where the
    // original is stored and not from sorting by date.
    EXPECT_EQ(h.names(), (std::vector<std::string>{"Bell", "Gong", "Gong copy", "Rain"}));
    const StudioMix& copy = stored[2];
    EXPECT_EQ(copy.id, *copyID);
    EXPECT_NE(copy.id, h.mixes[1].id);
    // Comparing with the original alone would miss two layers of the copy sharing one new id; the
    // set would then be smaller than the number of layers.
    std::set<std::string> layerIDs;
    for (std::size_t i = 0; i < copy.layers.size(); ++i) {
        EXPECT_NE(copy.layers[i].id, h.mixes[1].layers[i].id);
        EXPECT_EQ(copy.layers[i].sound, h.mixes[1].layers[i].sound);
        layerIDs.insert(copy.layers[i].id);
    }
    EXPECT_EQ(layerIDs.size(), copy.layers.size());
    EXPECT_FALSE(copy.complete);
    EXPECT_FALSE(copy.savedPath);
    EXPECT_GT(copy.modified.secondsSinceReferenceDate, h.mixes[1].modified.secondsSinceReferenceDate);
    EXPECT_EQ(stored[1], h.mixes[1]) << "the original stays as it was";
    EXPECT_FALSE(h.session.duplicateDraft("not stored"));
}

TEST(StudioDraftActions, theOpenSoundTakesItsNewNameAndStatusButKeepsItsPlaceAndDate) {
    ActionsHarness h;
    // Rain becomes the open sound, with a history started from it, while it is also the third
    // stored draft. The actions below must therefore reach two places, the stored list and the
    // open mix.
    h.session.replaceMix(h.mixes[2]);
    h.session.mutableHistory().start(h.mixes[2]);
    ASSERT_TRUE(h.session.toggleDraftComplete(h.mixes[2].id));
    EXPECT_TRUE(h.session.mix().complete);
    EXPECT_TRUE(h.session.loadDrafts()[2].complete);
    EXPECT_EQ(h.names(), (std::vector<std::string>{"Bell", "Gong", "Rain"}));
    EXPECT_EQ(h.session.loadDrafts()[2].modified, h.mixes[2].modified);

    ASSERT_TRUE(h.session.renameDraft(h.mixes[2].id, "Heavy rain"));
    EXPECT_EQ(h.session.mix().name, "Heavy rain");
    EXPECT_EQ(h.session.mix().layers, h.mixes[2].layers) << "only the name and the status are carried over";

    // Another sound's change leaves the open one alone; a duplicate of the open one too.
    ASSERT_TRUE(h.session.toggleDraftComplete(h.mixes[1].id));
    EXPECT_FALSE(h.session.loadDrafts()[1].complete);
    EXPECT_TRUE(h.session.mix().complete);
    ASSERT_TRUE(h.session.duplicateDraft(h.mixes[2].id));
    EXPECT_EQ(h.session.mix().id, h.mixes[2].id);
    EXPECT_EQ(h.session.mix().name, "Heavy rain");
}

TEST(StudioDraftActions, fiveHundredDraftsKeepTheFirst120AndActionsOnTheRestDoNothing) {
    ActionsHarness h;
    std::vector<StudioMix> many;
    for (int i = 0; i < 500; ++i) {
        many.push_back(actionMix("S" + std::to_string(i), 1000 - i, 1));
    }
    h.session.writeDrafts(many);
    // The indices 0 to 119 are kept, so sound 300 is gone and sound 119 is the last one that an
    // action can still find.
    ASSERT_EQ(h.session.loadDrafts().size(), 120u);
    EXPECT_FALSE(h.session.toggleDraftComplete(many[300].id));
    EXPECT_FALSE(h.session.openDraftWithID(many[300].id));
    EXPECT_TRUE(h.session.toggleDraftComplete(many[119].id));
    EXPECT_TRUE(h.session.loadDrafts()[119].complete);
    // A copy goes right below its original. For the sound at index 119 that would be index 120,
    // just past the limit, so the call fails. For index 118 the copy takes index 119 and the
    // former last sound drops out, which keeps the count at 120.
    EXPECT_FALSE(h.session.duplicateDraft(many[119].id)) << "a copy past the limit would not be kept";
    const auto copy = h.session.duplicateDraft(many[118].id);
    ASSERT_TRUE(copy);
    EXPECT_EQ(h.session.loadDrafts().size(), 120u) << "the copy pushes the last sound out, as a new sound does";
    EXPECT_EQ(h.session.loadDrafts().back().id, *copy);
}

} // namespace
} // namespace zav
