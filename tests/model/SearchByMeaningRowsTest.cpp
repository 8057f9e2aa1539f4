// Searches by meaning over a library shaped like a game's sounds (voice packs of the same sixty names, and
// effects): a query that shares no word with the names finds what the meaning index answers with, in the
// Explorer's rows, in Quick Search's meaning list and in the assistant's search.

#include "SearchModelSupport.h"
#include "TrainedModelSupport.h"
#include "platform/TextEmbedding.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zav::testing {
namespace {

// Each of the 15 voices gets every name of kVoiceNames, so a file name such as Laugh.ogg occurs 15
// times and differs by folder alone.
const std::vector<std::string> kVoices = {"British", "Classic", "Default", "Default_es", "Default_pl",
                                          "Default_ru", "Default_uk", "HillBilly", "Mobster", "Pirate",
                                          "Robot", "Russian", "Russian_pl", "Singer", "Surfer"};
// None of these names contains "laughter", "laughing", "insect" or "goodbye", so a match on the
// plain text of the name cannot answer those queries.
const std::vector<std::string> kVoiceNames = {
    "Amazing", "Boring", "Brilliant", "Bugger", "Byebye", "Comeonthen", "Coward", "Cutitout", "Drat",
    "Enemydown", "Excellent", "Fire", "Firepunch1", "Firstblood", "Flawless", "Flyaway", "Gonnagetyou",
    "Grenade", "Hello", "Hmm", "Hurry", "Illgetyou", "Incoming", "Jump1", "Jump2", "Jump3", "Justyouwait",
    "Kamikaze", "Laugh", "Leavemealone", "Melon", "Missed", "Nooo", "Nutter", "Ohdear", "Ooff1", "Ooff2",
    "Ooff3", "Oops", "Ouch", "Ow1", "Ow2", "Ow3", "Ow4", "Reinforcements", "Runaway", "Sameteam", "Solong",
    "Stupid", "Takecover", "Thisoneismine", "Traitor", "Uh-oh", "Victory", "Watchit", "Watchthis",
    "Whatthe", "Yessir", "Youllregretthat"};
// These lie directly in the top folder, one file per name. "beep" and "beewater" stand beside
// "bee", so a check for bee.ogg has to compare the whole file name.
const std::vector<std::string> kEffects = {
    "1C", "BirdyLay", "CollectCrate", "Droplet1", "Hellish", "Kiss", "TARDIS", "Whistle", "Yoohoo",
    "airmine_impact", "baseballbat", "bee", "beep", "beewater", "blowtorch", "bump", "cake2", "countdown1",
    "denied", "drillgun", "egg", "explosion", "extratime", "firepunch_hit", "flamethrower",
    "frozen_hog_impact", "graveimpact", "grenadeimpact", "gun", "hammer", "hell_growl", "hell_ooff",
    "hell_ow", "hell_ugh", "hog_freeze", "hogchant3", "homerun", "ice_beam", "invulnerable", "jetpackboost",
    "knife_impact", "landgun", "lasersight", "lowgravity", "melonimpact", "mineimpact", "minetick", "minigun",
    "molotov", "mortar", "parachute", "pickhammer", "placed", "plane", "planewater", "portalopen",
    "portalshot", "ropeattach", "ropeshot", "rubberduck_die", "shotgunfire", "shotgunreload", "shutterclick",
    "sinegun", "skip", "sniperreload", "splash", "steam", "steps", "suddendeath", "switchhog", "ufo", "warp",
    "whipcrack"};

class SearchByMeaningRowsTest : public SearchModelFixture {
protected:
    void SetUp() override {
        // Takes back the testing switch that hides the trained model, so that the status read next
        // describes the model itself.
        setTrainedSentenceModelAbsentForTesting(false);
        if (!englishSentenceModelStatus().trained) {
            ZAV_REQUIRE_TRAINED_MODEL("the trained sentence model");
        }
        // Both embeddings are needed, since loadModels below hands over the pair.
        if (!englishSentenceEmbedding() || !englishWordEmbedding()) {
            GTEST_SKIP() << "the English word table is not built here";
        }
        // Starts from the fixture's usual services and replaces the translation, which runs on the
        // test's queue, and the loader of the meaning index's models. Both must be in place before
        // make(), because the services are moved into the model there.
        auto services = ModelFixture::services();
        services.translation = fakeTranslation(languages, queue);
        services.semanticIndexEnvironment.loadModels = [] {
            return NativeSemanticIndex::Models{englishSentenceEmbedding(), englishWordEmbedding()};
        };
        model = NativeLibraryModel::make(queue, std::move(services), folder);
        std::vector<std::string> paths;
        for (const std::string& voice : kVoices) {
            for (const std::string& name : kVoiceNames) {
                paths.push_back("hedgewars/voices/" + voice + "/" + name + ".ogg");
            }
        }
        for (const std::string& name : kEffects) {
            paths.push_back("hedgewars/" + name + ".ogg");
        }
        // Scores are keyed by id while the expectations are written as paths; this map leads from
        // one to the other.
        for (const auto& item : setLibrary(paths)) {
            relByID[item.id] = item.rel;
        }
    }

    // The meaning index's answer for `query` as the smart search run stored it, best first.
    std::vector<std::string> indexAnswer(const std::string& query) {
        model->setQuery(query);
        // Starting can yield no job, in which case there is nothing to wait for.
        if (const auto meaning = model->startSemanticSearch(false)) {
            EXPECT_TRUE(finish(*meaning));
        }
        // Runs what the finished search left on the queue before the scores are read.
        queue.runPending();
        std::vector<std::pair<double, std::string>> ranked;
        if (const auto scores = model->librarySearch().semanticScores) {
            for (const auto& [id, score] : *scores) {
                // The score is negated so that a plain ascending sort puts the best first: 0.8 and
                // 0.5 become -0.8 and -0.5. Equal scores fall back to the order of the paths,
                // which keeps the first entry the same from run to run.
                ranked.emplace_back(-score, relByID.at(id));
            }
        }
        std::sort(ranked.begin(), ranked.end());
        std::vector<std::string> rels;
        for (const auto& one : ranked) {
            rels.push_back(one.second);
        }
        return rels;
    }

    // Keeps the order of the rows and gives paths, the same form as indexAnswer(), so the two
    // lists can be compared directly.
    std::vector<std::string> rels(const NativeSearchRows& rows) const {
        std::vector<std::string> result;
        for (const auto& item : rows.rows) {
            result.push_back(item.rel);
        }
        return result;
    }

    std::map<std::string, std::string> relByID;
};

bool holds(const std::vector<std::string>& list, const std::string& one) {
    return std::find(list.begin(), list.end(), one) != list.end();
}

// The slash makes the whole file name count: "hedgewars/bee.ogg" ends with "bee.ogg" in this
// sense, a path ending in "/frisbee.ogg" would not.
bool endsWith(const std::string& rel, const std::string& file) {
    return rel.ends_with("/" + file);
}

TEST_F(SearchByMeaningRowsTest, theExplorerListsWhatTheMeaningIndexAnswersWith) {
    struct Case {
        const char* query;
        const char* file; // every sound of this file name in the index's answer must be listed
        bool close;       // listed among the close matches (the catalogue's synonyms cover the word)
    };
    // The expectations come from the index's own answer at run time, so the table names no scores
    // or ranks. A null file limits the case to the checks on the first answer.
    const std::vector<Case> cases{
        {"laughter", "Laugh.ogg", true},  // a synonym the vocabulary puts in another group than "laugh"
        {"laughing", "Laugh.ogg", true},  // "laugh" stands in for it by its word senses
        {"someone laughing", "Laugh.ogg", true},
        {"insect", "bee.ogg", false},     // by meaning alone: a similar sound
        {"goodbye", nullptr, false},      // whatever the index ranks first
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.query);
        // Has to come before runInteractive(), as it sets the query that the Explorer's rows are
        // then made for.
        const std::vector<std::string> answer = indexAnswer(test.query);
        // Stops the case here when the list is empty, because front() below needs at least one
        // entry.
        ASSERT_FALSE(answer.empty()) << "the meaning index answers";
        ASSERT_TRUE(runInteractive());
        const NativeSearchRows* found = model->interactiveResults(std::nullopt, true, false);
        ASSERT_NE(found, nullptr);
        const std::vector<std::string> rows = rels(*found);
        EXPECT_TRUE(holds(rows, answer.front())) << "the index's first, " << answer.front() << ", is listed in "
                                                  << ::testing::PrintToString(rows);
        if (test.file != nullptr) {
            // Counts the matching sounds, since the loop alone would pass without checking
            // anything if the answer held none of them.
            int expected = 0;
            for (const std::string& rel : answer) {
                if (endsWith(rel, test.file)) {
                    ++expected;
                    EXPECT_TRUE(holds(rows, rel)) << rel;
                }
            }
            EXPECT_GT(expected, 0) << "the index's answer holds " << test.file;
        }
        // The reasons are keyed by id, so the path is looked up in the library first. That lookup
        // finds an item because the paths in the answer come from the same library.
        const auto reasons = found->reasons.find(model->content().byRel().find(answer.front())->id);
        ASSERT_NE(reasons, found->reasons.end());
        // A sound may be listed for several reasons; "Meaning" must be among them.
        EXPECT_TRUE(holds(reasons->second, "Meaning")) << ::testing::PrintToString(reasons->second);
        EXPECT_EQ(found->closeMatch, test.close);
    }
}

TEST_F(SearchByMeaningRowsTest, quickSearchAndTheAssistantListThemToo) {
    // The two queries cover both verdicts of the table above: "insect" is not a close match,
    // "laughing" is.
    for (const std::string query : {"insect", "laughing"}) {
        SCOPED_TRACE(query);
        const std::vector<std::string> answer = indexAnswer(query);
        ASSERT_FALSE(answer.empty());
        // The Explorer's rows are made first, because their closeMatch is the yardstick for Quick
        // Search below.
        ASSERT_TRUE(runInteractive());
        const NativeSearchRows* explorer = model->interactiveResults(std::nullopt, true, false);
        ASSERT_NE(explorer, nullptr);
        // The same text is passed as the expanded and the typed query, so no translation plays a
        // part. Pool and sounds are left open, which makes the scope the whole library.
        const auto quick = spawn(queue, model->quickSearchRows(query, query, std::nullopt, std::nullopt, 40));
        ASSERT_TRUE(finish(quick));
        ASSERT_TRUE(quick.result());
        // Only the index's best answer is required here, since the limit of 40 rows may leave out
        // weaker ones.
        EXPECT_TRUE(holds(rels(quick.result()->meaning), answer.front()))
            << ::testing::PrintToString(rels(quick.result()->meaning));
        EXPECT_EQ(quick.result()->meaning.closeMatch, explorer->closeMatch) << "judged as the Explorer judges";
        // The assistant's search takes a single query text, and its result is checked in the same
        // way, by its meaning list.
        const auto assistant = spawn(queue, model->assistantSearchRows(query, std::nullopt, std::nullopt, 40));
        ASSERT_TRUE(finish(assistant));
        ASSERT_TRUE(assistant.result());
        EXPECT_TRUE(holds(rels(assistant.result()->meaning), answer.front()))
            << ::testing::PrintToString(rels(assistant.result()->meaning));
    }
}

} // namespace
} // namespace zav::testing
