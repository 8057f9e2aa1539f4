// The shared choice between results by meaning and file-name results, and the two search messages.
#include "model/SearchResultKind.h"
#include "ModelFixture.h"

#include <gtest/gtest.h>

namespace zav::testing {
namespace {

// The value has to be the JSON string name, letter for letter: another case, a trailing space, a
// number or a boolean falls back to results by meaning. So does a state without the key, and a
// state that is null rather than an object.
TEST(SearchResultKind, onlyTheExactTextNameMeansNames) {
    struct Case {
        nlohmann::json state;
        bool byName;
    };
    const std::vector<Case> cases = {
        {{{"native:search-result-kind", "name"}}, true},
        {{{"native:search-result-kind", "Name"}}, false},
        {{{"native:search-result-kind", "meaning"}}, false},
        {{{"native:search-result-kind", "name "}}, false},
        {{{"native:search-result-kind", 1}}, false},
        {{{"native:search-result-kind", true}}, false},
        {{{"native:search-result-kind", {"name"}}}, false},
        {nlohmann::json::object(), false},
        {nullptr, false},
    };
    for (const Case& c : cases) {
        // The cases share this one check, so the state is printed to tell which of them failed.
        EXPECT_EQ(prefersNameResults(c.state), c.byName) << c.state.dump();
    }
}

TEST(SearchResultKind, theMessages) {
    // The flag picks the wording: true speaks of file names alone, false covers both names and
    // sounds. The escapes are the curly quotes around the query.
    EXPECT_EQ(noMatchesMessage("door", true), "No file names match \u201Cdoor\u201D");
    EXPECT_EQ(noMatchesMessage("door", false), "Nothing is named or sounds like \u201Cdoor\u201D");
    EXPECT_EQ(noMatchesMessage("", true), "No file names match \u201C\u201D");
    EXPECT_EQ(translationHint("Spanish", "apertium-eng-spa"),
              "To search in Spanish, install the package apertium-eng-spa; until then only names in Spanish are "
              "found.");
    EXPECT_EQ(translationHint("Xhosa", ""),
              "To search in Xhosa, install the Apertium pair for Xhosa and English; until then only names in "
              "Xhosa are found.");
}

class SearchResultKindModel : public ModelFixture {};

TEST_F(SearchResultKindModel, writesAndTellsOnlyOnAChange) {
    open();
    // Taken after open(), so the checks below count from here and not from whatever opening the
    // model raised.
    const auto revision = model->searchRevision();
    const auto list = model->listRevision();
    const auto writes = model->stateWriteRevision();

    // The stored kind (meaning, by default) again: nothing at all.
    setSearchResultKind(false, *model);
    EXPECT_EQ(model->searchRevision(), revision);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(model->stateWriteRevision(), writes);
    // The default is not written out: the key stays absent, which stateValue reports as a null
    // pointer.
    EXPECT_EQ(model->stateValue("native:search-result-kind"), nullptr);

    setSearchResultKind(true, *model);
    ASSERT_NE(model->stateValue("native:search-result-kind"), nullptr);
    EXPECT_EQ(*model->stateValue("native:search-result-kind"), "name");
    EXPECT_EQ(model->searchRevision(), revision + 1);
    EXPECT_EQ(model->listRevision(), list); // the kind is not part of the list
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(prefersNameResults(model->state()));

    setSearchResultKind(true, *model);
    EXPECT_EQ(model->searchRevision(), revision + 1);
    EXPECT_EQ(changes, 1);

    // Going back to the default stores the text "meaning" instead of removing the key, so the
    // pointer can be followed on the next line. It counts as a change like the first one.
    setSearchResultKind(false, *model);
    EXPECT_EQ(*model->stateValue("native:search-result-kind"), "meaning");
    EXPECT_EQ(model->searchRevision(), revision + 2);
    EXPECT_EQ(changes, 2);
}

} // namespace
} // namespace zav::testing
