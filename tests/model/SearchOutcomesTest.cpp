// What a search shows, end to end: a small library searched through the model with the machine's
// English word senses in the meaning index, the query interpretation, the translation step and the
// ranking, the rows read as the Explorer reads them.

#include "SearchModelSupport.h"
#include "TrainedModelSupport.h"
#include "platform/TextEmbedding.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zav::testing {
namespace {

// With the trained sentence model (true) and with WordNet's in its place (false).
class SearchOutcomesTest : public SearchModelFixture, public ::testing::WithParamInterface<bool> {
protected:
    // Each parameter value gets a freshly made model. GoogleTest still calls TearDown when this
    // method skips, so the flag set on the next line is put back on that path too.
    void SetUp() override {
        // The parameter says whether the trained model is in use, so it is negated here: false
        // marks that model absent. This comes before the embedding calls below, so that they run
        // with the choice already made.
        setTrainedSentenceModelAbsentForTesting(!GetParam());
        if (GetParam() && !englishSentenceModelStatus().trained) {
            ZAV_REQUIRE_TRAINED_MODEL("the trained sentence model");
        }
        if (!englishSentenceEmbedding() || !englishWordEmbedding()) {
            GTEST_SKIP() << "the English word table is not built here";
        }
        // The model is made here rather than through openSearchModel(), because the meaning
        // index's loader has to be in the services before they are moved into make().
        auto services = ModelFixture::services();
        services.translation = fakeTranslation(languages, queue);
        services.semanticIndexEnvironment.loadModels = [] {
            return NativeSemanticIndex::Models{englishSentenceEmbedding(), englishWordEmbedding()};
        };
        model = NativeLibraryModel::make(queue, std::move(services), folder);
        model->onChange = [this] { ++changes; };
        setLibrary({"Vehicles/Car Pass By Fast.wav", "Vehicles/Car Horn Honk.wav",
                    "Vehicles/Car Engine Idle.wav", "Weather/Rain On Roof.wav",
                    "Weather/Rain Heavy Window.wav", "Weather/Thunder Rumble.wav", "Doors/Door Slam Wood.wav",
                    "Doors/Door Creak Open.wav", "Animals/Puppy Bark.wav", "Kitchen/Glass Break Shatter.wav",
                    "Office/Keyboard Typing.wav", "Clocks/Clock Tick Tock.wav"});
        // The three tables work together: the text "lluvia" is recognised as "es", "es" counts as
        // an installed pair, and the text then maps to "rain". Without the last entry the fake
        // translator would return "lluvia" unchanged.
        languages->recognized["lluvia"] = {"es", 0.9};
        languages->installed.insert("es");
        languages->translations["lluvia"] = "rain";
    }

    void TearDown() override {
        SearchModelFixture::TearDown();
        setTrainedSentenceModelAbsentForTesting(false);
    }

    // Types the query, lets the translation and the meaning search answer, and returns the meaning rows.
    NativeSearchRows searchFor(const std::string& query) {
        // The order matters: the query is set first, then translation and the meaning search each
        // run to their end, and the ranking starts last, so it can draw on both answers.
        model->setQuery(query);
        const auto translation = spawn(queue, model->translateQueryIfNeeded(query));
        EXPECT_TRUE(finish(translation));
        // No job may be started here, and that alone does not fail the helper; a test that depends
        // on meaning scores has to check for them itself.
        if (const auto meaning = model->startSemanticSearch(false)) {
            EXPECT_TRUE(finish(*meaning));
        }
        // A finished job can leave items on the main queue; they run before the ranking starts.
        queue.runPending();
        EXPECT_TRUE(runInteractive());
        const NativeSearchRows* rows = model->interactiveResults(std::nullopt, true, false);
        EXPECT_NE(rows, nullptr);
        // The rows are returned as a copy, and a null result becomes empty rows after the failed
        // expectation. ASSERT macros cannot be used here because the function returns a value.
        return rows != nullptr ? *rows : NativeSearchRows{};
    }

    // The names of the rows shown as close matches (before "Similar sounds").
    static std::vector<std::string> closeMatches(const NativeSearchRows& rows) {
        // Without a matchCount, every row counts as close. With a matchCount of 3 and 12 rows, the
        // first 3 names are returned; the loop also stops at the end of the rows.
        const std::size_t count =
            rows.matchCount ? static_cast<std::size_t>(*rows.matchCount) : rows.rows.size();
        std::vector<std::string> result;
        for (std::size_t index = 0; index < count && index < rows.rows.size(); ++index) {
            result.push_back(rows.rows[index].name);
        }
        return result;
    }

    std::vector<std::string> reasonsOf(const NativeSearchRows& rows, const std::string& name) {
        for (const auto& item : rows.rows) {
            if (item.name == name) {
                // Reasons are stored by sound id, so the name is first resolved to its row. An
                // unknown name and a row without reasons both give an empty list.
                const auto found = rows.reasons.find(item.id);
                return found == rows.reasons.end() ? std::vector<std::string>{} : found->second;
            }
        }
        return {};
    }
};

TEST_P(SearchOutcomesTest, aNearSynonymFindsTheSoundsByMeaningAsCloseMatches) {
    const NativeSearchRows rows = searchFor("automobile");
    ASSERT_TRUE(model->librarySearch().semanticScores) << "the meaning search answered";
    EXPECT_TRUE(rows.closeMatch);
    const auto close = closeMatches(rows);
    // This must be an ASSERT: the loop below indexes the first three elements.
    ASSERT_GE(close.size(), 3u) << ::testing::PrintToString(names(rows.rows.items()));
    for (std::size_t index = 0; index < 3; ++index) {
        EXPECT_TRUE(close[index].starts_with("Car ")) << "the car sounds come first: " << close[index];
    }
    EXPECT_EQ(
        std::count_if(close.begin(), close.end(), [](const std::string& n) { return n.starts_with("Car "); }),
        3);
    const auto reasons = reasonsOf(rows, "Car Horn Honk");
    EXPECT_NE(std::find(reasons.begin(), reasons.end(), "Meaning"), reasons.end())
        << ::testing::PrintToString(reasons);
    // An association the word senses do not hold stays out of the close matches.
    EXPECT_EQ(std::find(close.begin(), close.end(), "Door Slam Wood"), close.end());
}

TEST_P(SearchOutcomesTest, translatedAndTypoHitsAreCloseMatches) {
    struct Case {
        const char* query;
        std::vector<std::string> expected; // the close matches, in any order
        const char* reason;                // a reason every one of them gives
    };
    const std::vector<Case> cases{
        {"lluvia", {"Rain On Roof", "Rain Heavy Window"}, nullptr},
        {"thundr", {"Thunder Rumble"}, "Typo match"},
        {"car", {"Car Pass By Fast", "Car Horn Honk", "Car Engine Idle"}, "Name"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.query);
        const NativeSearchRows rows = searchFor(test.query);
        EXPECT_TRUE(rows.closeMatch) << "not listed under \"No close match\"";
        // Both lists are sorted because rank order is not under test; the comparison still fails
        // on a missing or an extra name.
        auto close = closeMatches(rows);
        std::sort(close.begin(), close.end());
        auto expected = test.expected;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(close, expected) << ::testing::PrintToString(names(rows.rows.items()));
        // A null reason, as for "lluvia", skips this check, so that case tests just the set of
        // names.
        if (test.reason != nullptr) {
            for (const auto& name : test.expected) {
                const auto reasons = reasonsOf(rows, name);
                EXPECT_NE(std::find(reasons.begin(), reasons.end(), test.reason), reasons.end())
                    << name << ": " << ::testing::PrintToString(reasons);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(SentenceModels, SearchOutcomesTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "trained" : "wordNet"; });

} // namespace
} // namespace zav::testing
