#include "search/NearSynonymMeaning.h"

#include "platform/Task.h"
#include "platform/TextEmbedding.h"
#include "search/NativeSearchEntry.h"
#include "search/NativeSearchPlan.h"
#include "search/RankingWordTests.h"

#include "RankingTestSupport.h"

#include <gtest/gtest.h>

#include <stop_token>
#include <string>
#include <vector>

namespace zav {
namespace {

using ranking_test::entry;
using ranking_test::subjectPlan;

class NearSynonymMeaningTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (englishWordSenses("car", 1).chief.empty()) {
            GTEST_SKIP() << "the English word table is not built here";
        }
    }

    const std::vector<NativeSearchEntry> library{
        entry("Vehicles/Car Horn Honk.wav", "", "Vehicles"),
        entry("Vehicles/Engine Idle.wav", "", "Vehicles"),
        entry("Animals/Puppy Bark.wav", "", "Animals"),
        entry("Weather/Thunder Rumble.wav", "", "Weather"),
        entry("Doors/Door Slam.wav", "", "Doors"),
        entry("Misc/Thing.wav", "auto", "Misc"),
    };
    std::stop_source stop;
};

TEST_F(NearSynonymMeaningTest, aSynonymOrAKindOfTheWordStandsInForIt) {
    struct Case {
        const char* query;
        std::vector<std::string> found; // the sounds that get a meaning score
        const char* standIn;            // one alternative the query word gets
    };
    const std::vector<Case> cases{
        {"automobile", {"Car Horn Honk", "Thing"}, "car"},         // "auto" is a tag of the second
        {"dog", {"Puppy Bark"}, "puppy"},                          // a kind of dog
        {"vehicle", {"Car Horn Honk", "Engine Idle"}, "vehicles"}, // the folder's plural
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.query);
        NativeSearchPlan plan = subjectPlan({test.query});
        NativeSearchScores scores;
        addNearSynonymMeaning(plan, library, scores, stop.get_token());
        std::vector<std::string> found;
        for (const auto& one : library) {
            if (const auto score = scores.find(one.id()); score != scores.end()) {
                EXPECT_EQ(score->second, kNearSynonymMeaning);
                found.push_back(one.item.name);
            }
        }
        EXPECT_EQ(found, test.found);
        ASSERT_TRUE(plan.alternatives.contains(test.query));
        EXPECT_TRUE(plan.alternatives.at(test.query).contains(test.standIn));
        // The stand-in covers the query word in the sounds that hold it.
        for (const auto& one : library) {
            if (std::find(test.found.begin(), test.found.end(), one.item.name) != test.found.end()) {
                EXPECT_TRUE(wordCoverage(one.fields, plan).complete()) << one.item.name;
            }
        }
    }
}

TEST_F(NearSynonymMeaningTest, associationsBroaderWordsAndSpelledWordsAddNothing) {
    struct Case {
        const char* what;
        NativeSearchPlan plan;
    };
    const std::vector<Case> cases{
        {"an association", subjectPlan({"rain"})},   // thunder goes with rain but is not rain
        {"a broader word", subjectPlan({"mammal"})}, // a puppy is a dog, and only far above a mammal
        {"a spelled word", subjectPlan({"car"})},    // found as typed: no stand-ins needed
        {"keyword mode", subjectPlan({"automobile"}, "keyword")},
        {"name mode", subjectPlan({"automobile"}, "name")},
        {"an unknown word", subjectPlan({"zzqx"})},
    };
    for (const Case& test : cases) {
        NativeSearchPlan plan = test.plan;
        NativeSearchScores scores{{"kept", 0.7}};
        addNearSynonymMeaning(plan, library, scores, stop.get_token());
        EXPECT_EQ(scores, (NativeSearchScores{{"kept", 0.7}})) << test.what;
        EXPECT_TRUE(plan.alternatives.empty()) << test.what;
    }
}

TEST_F(NearSynonymMeaningTest, aHigherMeaningScoreIsKeptAndACancelledSearchStops) {
    NativeSearchPlan plan = subjectPlan({"automobile"});
    NativeSearchScores scores{{library[0].id(), 0.9}};
    addNearSynonymMeaning(plan, library, scores, stop.get_token());
    EXPECT_EQ(scores.at(library[0].id()), 0.9);

    // A sound only the stand-in brings in goes no higher than the weakest the index answered with.
    NativeSearchPlan weak = subjectPlan({"automobile"});
    NativeSearchScores answered{{library[3].id(), 0.3}, {library[0].id(), 0.45}};
    addNearSynonymMeaning(weak, library, answered, stop.get_token());
    EXPECT_EQ(answered.at(library[0].id()), 0.45);
    EXPECT_EQ(answered.at(library[5].id()), 0.3) << "the tagged Thing";

    stop.request_stop();
    NativeSearchPlan again = subjectPlan({"automobile"});
    NativeSearchScores none;
    EXPECT_THROW(addNearSynonymMeaning(again, library, none, stop.get_token()), CancellationError);
}

} // namespace
} // namespace zav
