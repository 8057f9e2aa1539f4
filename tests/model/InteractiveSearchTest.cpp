// The interactive search: started or reused by key on every refresh, computed off the main thread,
// published only while its key is still the current one.

#include "SearchModelSupport.h"
#include "model/SearchResultKind.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace zav::testing {
namespace {

// An executor that refuses work, as a pool being torn down would.
class RefusingExecutor final : public Executor {
public:
    // Throws while the work is being handed over, so the search fails before any ranking has run.
    void execute(Work) override { throw Failure("The search workers are gone."); }
};

class InteractiveSearchTest : public SearchModelFixture {
protected:
    void SetUp() override { openSearchModel(); }

    // Asks with the arguments the tests use for an unsorted table, so it must follow a finished
    // run for the current key. Without one the expectation fails and an empty list comes back,
    // which spares the caller a null pointer.
    std::vector<std::string> rowNames(bool byName) {
        const NativeSearchRows* rows = model->interactiveResults(std::nullopt, true, byName);
        EXPECT_NE(rows, nullptr);
        return rows == nullptr ? std::vector<std::string>{} : names(rows->rows.items());
    }
};

// With 255 sounds an empty query starts nothing and also drops the request, the completed key and
// the task left by "chime", so old rows cannot show under the empty query. One more sound reaches
// the limit and the same query runs.
TEST_F(InteractiveSearchTest, anEmptyQueryRunsOnlyFrom256Sounds) {
    numberedLibrary(255);
    model->setQuery("chime");
    ASSERT_TRUE(runInteractive().has_value());
    ASSERT_NE(model->interactiveResults(std::nullopt, true, false), nullptr);

    model->setQuery("");
    // Both counters are read after setQuery, so that they measure only what startInteractiveSearch
    // does.
    const auto revision = model->searchRevision();
    const int changesBefore = changes;
    EXPECT_FALSE(model->startInteractiveSearch(std::nullopt, true).has_value());
    EXPECT_EQ(model->librarySearch().interactiveRequest(), std::nullopt);
    EXPECT_EQ(model->librarySearch().interactiveCompleted(), std::nullopt);
    EXPECT_EQ(model->librarySearch().interactiveTask(), std::nullopt);
    EXPECT_EQ(model->interactiveResults(std::nullopt, true, false), nullptr);
    EXPECT_EQ(model->searchRevision(), revision);
    EXPECT_EQ(changes, changesBefore);

    numberedLibrary(256);
    setSearchResultKind(true, *model);
    model->setFilter("favorites");
    // Favorited in the order 3, 1 but listed as 1, 3: the rows do not follow the order of marking.
    // With no query text to rank by, the lists by name and by meaning agree.
    model->toggleFavorites({model->items()[3].id, model->items()[1].id});
    ASSERT_TRUE(runInteractive().has_value());
    EXPECT_EQ(rowNames(false), (std::vector<std::string>{"Chime 0001", "Chime 0003"}));
    EXPECT_EQ(rowNames(true), rowNames(false));
}

// A second call with an unchanged key neither cancels the first run nor raises the revision, so a
// refresh can call it freely. The revision rises by one when the run publishes, and after that the
// same call hands back the finished job.
TEST_F(InteractiveSearchTest, anUnchangedKeyGetsTheSameRunBack) {
    numberedLibrary(300);
    model->setQuery("chime 12");
    const auto first = model->startInteractiveSearch(std::nullopt, true);
    const auto revision = model->searchRevision();
    const auto second = model->startInteractiveSearch(std::nullopt, true);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(model->searchRevision(), revision);
    EXPECT_FALSE(first->isCancelled());
    ASSERT_TRUE(finish(*first));
    queue.runPending();
    EXPECT_EQ(model->searchRevision(), revision + 1); // published
    EXPECT_EQ(model->startInteractiveSearch(std::nullopt, true)->isDone(), true);
    EXPECT_FALSE(model->interactiveSearchPending());
}

TEST_F(InteractiveSearchTest, whatEntersTheKeyStartsANewRun) {
    const auto items = numberedLibrary(300);
    model->setQuery("chime");
    ASSERT_TRUE(runInteractive());
    struct Case {
        const char* what;
        std::function<void()> change;
        bool newRun;
    };
    // The cases build on each other, so their order matters. The selection counts only while the
    // filter is "selected": the first case changes it under "all" and expects no new run, the
    // third repeats the change under "selected" and does.
    const std::vector<Case> cases = {
        {"selection under all", [&] { model->setSelection({items[0].id}, {items[0].id}); }, false},
        {"filter selected", [&] { model->setFilter("selected"); }, true},
        {"selection under selected", [&] { model->setSelection({items[1].id}, {items[1].id}); }, true},
        {"filter all", [&] { model->setFilter("all"); }, true},
        {"mode", [&] { model->setStateValue("native:search-mode", "keyword"); }, true},
        {"columns", [&] { model->setStateValue("native:search-columns", "name"); }, true},
        {"exact", [&] { model->setStateValue("native:search-exact", "x"); }, true},
        {"exclude", [&] { model->setStateValue("native:search-exclude", "x"); }, true},
        {"translate", [&] { model->setStateValue("native:search-translate", false); }, true},
        {"thesaurus", [&] { model->setStateValue("native:search-thesaurus", false); }, true},
        {"sort order", [&] { model->setStateValue("native:search-sort", "za"); }, true},
        {"new meaning scores", [&] { ++model->librarySearch().semanticVersion; }, true},
        {"a recent sound under all",
         [&] { model->setStateValue("zavlib:recent", nlohmann::json::array({items[2].id})); }, false},
        {"a waveform, unsorted", [&] { model->content().storePeaks(items[3].id, PeakSnapshot{}); }, true},
        {"the volume", [&] { model->setStateValue("native:volume", 0.3); }, false},
    };
    for (const auto& testCase : cases) {
        // The request is compared before and after each change. An unchanged key keeps its
        // request, and its finished rows still have to be available, which the last expectation
        // checks for every case.
        const auto before = model->librarySearch().interactiveRequest();
        testCase.change();
        runInteractive();
        EXPECT_EQ(model->librarySearch().interactiveRequest() != before, testCase.newRun) << testCase.what;
        EXPECT_NE(model->interactiveResults(std::nullopt, true, false), nullptr) << testCase.what;
    }
}

// The key's list revision moves with a waveform only when the table is sorted by duration. A new
// waveform still starts a run in an unsorted table, as the cases above show, so another part of
// the key has to carry that change.
TEST_F(InteractiveSearchTest, theListRevisionIgnoresWaveformsUnlessSortedByDuration) {
    const auto items = numberedLibrary(3);
    model->setQuery("chime");
    const auto unsorted = model->interactiveSearchKey(std::nullopt, true);
    const auto byDuration = model->interactiveSearchKey(std::string("duration"), false);
    model->content().storePeaks(items[0].id, PeakSnapshot{});
    EXPECT_EQ(model->interactiveSearchKey(std::nullopt, true).list, unsorted.list);
    EXPECT_NE(model->interactiveSearchKey(std::string("duration"), false).list, byDuration.list);
    EXPECT_EQ(byDuration.tableSort, (NativeSearchSort{"duration", false}));
    // The direction belongs to the key too: the same column sorted the other way needs its own
    // run.
    EXPECT_NE(model->interactiveSearchKey(std::string("duration"), true),
              model->interactiveSearchKey(std::string("duration"), false));
}

// A filter must start with the full "project:" to open the store; "project" and "projec:x" come
// close and must not. Members are the cues of the named project whose items the store knows, so
// neither "gone", nor the bare 5, nor the sound of p2 is counted.
TEST_F(InteractiveSearchTest, theProjectStoreIsOpenedOnlyForAProjectFilter) {
    const auto items = numberedLibrary(300);
    model->setQuery("chime");
    runInteractive();
    for (const char* filter : {"all", "project", "projec:x", "recent"}) {
        model->setFilter(filter);
        model->interactiveSearchKey(std::nullopt, true);
        EXPECT_FALSE(model->projectStoreWasOpened()) << filter;
        EXPECT_TRUE(model->projectMembers(filter).empty());
    }
    auto store = std::make_unique<fakes::FakeProjectStore>();
    store->revision = 7;
    store->itemsByID = {{items[4].id, items[4]}, {items[2].id, items[2]}};
    store->documentValue = {
        {"projects",
         {{{"id", "p1"}, {"cues", {{{"id", items[4].id}}, {{"id", items[2].id}}, {{"id", "gone"}}, 5}}},
          {{"id", "p2"}, {"cues", {{{"id", items[7].id}}}}}}}};
    // The store is handed over before the filter changes, because the first key made for a project
    // filter opens it. From then on it is reached through opened, as the revision change further
    // down does.
    fakes.projects->nextStore = std::move(store);
    model->setFilter("project:p1");
    EXPECT_EQ(model->interactiveSearchKey(std::nullopt, true).projects, 7);
    EXPECT_EQ(model->projectMembers("project:p1"), (std::set<std::string>{items[4].id, items[2].id}));
    runInteractive();
    // The rows come in library order, not in the order of the cues, which name sound 4 first.
    EXPECT_EQ(rowNames(false), (std::vector<std::string>{"Chime 0002", "Chime 0004"}));
    fakes.projects->opened->revision = 8; // the projects were saved: a new run on the next refresh
    const auto before = model->librarySearch().interactiveRequest();
    runInteractive();
    EXPECT_NE(model->librarySearch().interactiveRequest(), before);
    EXPECT_TRUE(model->projectMembers("project:").empty());
}

// A keystroke ranks the list by name only while a page shows it: choosing that kind is a new request
// whose run ranks both lists, and the list by meaning stays the same either way.
TEST_F(InteractiveSearchTest, theListByNameIsRankedOnlyWhileAPageShowsIt) {
    numberedLibrary(300);
    model->setQuery("chime 12");
    ASSERT_TRUE(runInteractive());
    // Null, not empty: a list that was not ranked can be told apart from one that found nothing.
    EXPECT_EQ(model->interactiveResults(std::nullopt, true, true), nullptr);
    const std::vector<std::string> meaningOnly = rowNames(false);
    EXPECT_FALSE(meaningOnly.empty());

    setSearchResultKind(true, *model);
    // The kind of list is part of the request, so even the rows by meaning are withheld until the
    // new run is done, although they turn out the same.
    EXPECT_EQ(model->interactiveResults(std::nullopt, true, false), nullptr) << "a new request";
    const auto before = model->librarySearch().interactiveRequest();
    ASSERT_TRUE(runInteractive());
    EXPECT_NE(model->librarySearch().interactiveRequest(), before);
    EXPECT_EQ(rowNames(false), meaningOnly);
    const std::vector<std::string> byName = rowNames(true);
    EXPECT_NE(std::find(byName.begin(), byName.end(), "Chime 0012"), byName.end());

    setSearchResultKind(false, *model);
    ASSERT_TRUE(runInteractive());
    EXPECT_EQ(model->interactiveResults(std::nullopt, true, true), nullptr);
    EXPECT_EQ(rowNames(false), meaningOnly);
}

// Results are null from the start of a run until its end has been delivered. finish waits for the
// job and runPending lets the main queue take the result; the tests that start a run by hand need
// both steps before they read rows.
TEST_F(InteractiveSearchTest, whileARunIsPendingThereAreNoRows) {
    numberedLibrary(300);
    setSearchResultKind(true, *model);
    model->setQuery("chime");
    const auto job = model->startInteractiveSearch(std::nullopt, true);
    ASSERT_TRUE(job);
    EXPECT_TRUE(model->interactiveSearchPending());
    EXPECT_EQ(model->interactiveResults(std::nullopt, true, true), nullptr);
    ASSERT_TRUE(finish(*job));
    queue.runPending();
    EXPECT_FALSE(model->interactiveSearchPending());
    EXPECT_NE(model->interactiveResults(std::nullopt, true, true), nullptr);
    // Rows are handed out only for the key they were made for.
    EXPECT_EQ(model->interactiveResults(std::string("size"), true, true), nullptr);
}

// The failure reaches the user once, as the status text with the exception's message, and one
// change is announced. The same key then gets no job at all; otherwise every refresh would start
// the failing search again.
TEST_F(InteractiveSearchTest, aFailedRunReportsOnceAndIsNotRetriedForTheSameKey) {
    numberedLibrary(300);
    RefusingExecutor refusing;
    // The search keeps only a pointer to this local object, so the executor has to be set back
    // before the test body ends, because the model outlives it.
    model->librarySearch().setBackgroundExecutor(&refusing);
    model->setQuery("chime");
    const int changesBefore = changes;
    const auto job = model->startInteractiveSearch(std::nullopt, true);
    ASSERT_TRUE(job);
    ASSERT_TRUE(finish(*job));
    queue.runPending();
    EXPECT_EQ(model->searchStatus(), "Could not search: The search workers are gone.");
    EXPECT_EQ(changes, changesBefore + 1);
    EXPECT_FALSE(model->interactiveSearchPending());
    EXPECT_EQ(model->interactiveResults(std::nullopt, true, false), nullptr);
    const auto revision = model->searchRevision();
    EXPECT_FALSE(model->startInteractiveSearch(std::nullopt, true).has_value());
    EXPECT_EQ(model->searchRevision(), revision);

    // The failed entries stay the entries of their revision; a new revision captures again.
    model->librarySearch().setBackgroundExecutor(nullptr);
    // A changed name gives the entries a new revision and the changed query gives a new key;
    // together they let the search run again after the failure.
    model->setStateValue("zavlib:name:x", "X");
    model->setQuery("chime 1");
    ASSERT_TRUE(runInteractive());
    EXPECT_NE(model->interactiveResults(std::nullopt, true, false), nullptr);
}

// The run was started for "chime" but ends when the query is "other". It must neither store rows
// nor announce a change, since both would belong to a query no longer on screen.
TEST_F(InteractiveSearchTest, aRunWhoseQueryChangedMeanwhileStoresNothing) {
    numberedLibrary(300);
    model->setQuery("chime");
    const auto job = model->startInteractiveSearch(std::nullopt, true);
    model->setQuery("other");
    // Read after setQuery, so that a change announced by the new query itself is not blamed on the
    // outdated run.
    const int changesBefore = changes;
    ASSERT_TRUE(finish(*job));
    queue.runPending();
    EXPECT_EQ(model->librarySearch().interactiveCompleted(), std::nullopt);
    EXPECT_EQ(changes, changesBefore);
    // The changed query dropped the request; the next refresh asks again.
    EXPECT_FALSE(model->librarySearch().interactiveRequest());
    EXPECT_FALSE(model->interactiveSearchPending());
}

TEST_F(InteractiveSearchTest, theNameListIgnoresTheTranslationTheMeaningListUsesIt) {
    setLibrary({"Doors/Door Slam.wav", "Doors/Tuer Knarzen.wav", "Rain/Light Rain.wav"});
    setSearchResultKind(true, *model);
    // The query must be recognized as German, the language installed and a translation known. All
    // three are set up before translateQueryIfNeeded is called.
    languages->recognized["Tür"] = {"de", 0.9};
    languages->installed.insert("de");
    languages->translations["Tür"] = "door";
    model->setQuery("Tür");
    // The translation is finished before the search starts, so the run already has "door" to work
    // with. "Door Slam" can be found only through it, as its name shares no word with the query.
    const auto translation = spawn(queue, model->translateQueryIfNeeded("Tür"));
    ASSERT_TRUE(finish(translation));
    ASSERT_TRUE(runInteractive());
    const auto meaning = rowNames(false);
    EXPECT_NE(std::find(meaning.begin(), meaning.end(), "Door Slam"), meaning.end());
    const auto byName = rowNames(true);
    EXPECT_EQ(std::find(byName.begin(), byName.end(), "Door Slam"), byName.end());
}

// Scores count only while the query they were made for is the current one. The first run puts
// Gamma on top with 0.9; once semanticQuery says "other", the same scores are ignored and Alpha
// leads again.
TEST_F(InteractiveSearchTest, meaningScoresAreUsedWhileTheyBelongToTheQuery) {
    const auto items = setLibrary({"A/Alpha Hum.wav", "A/Beta Hum.wav", "A/Gamma Hum.wav"});
    model->setQuery("hum");
    auto& search = model->librarySearch();
    search.semanticQuery = "hum";
    search.semanticMetadata = model->searchMetadataRevision();
    search.semanticColumns = "all";
    search.semanticScores = std::make_shared<NativeSearchScores>(
        NativeSearchScores{{items[2].id, 0.9}, {items[1].id, 0.5}, {items[0].id, 0.1}});
    // The version is part of the key, so raising it makes the next refresh run again after the
    // scores were changed by hand.
    ++search.semanticVersion;
    ASSERT_TRUE(runInteractive());
    const auto withScores = rowNames(false);
    EXPECT_EQ(withScores.front(), "Gamma Hum");

    search.semanticQuery = "other";
    ++search.semanticVersion;
    ASSERT_TRUE(runInteractive());
    EXPECT_EQ(rowNames(false).front(), "Alpha Hum");
}

TEST_F(InteractiveSearchTest, hostileQueriesSearchWithoutFailing) {
    numberedLibrary(300);
    setSearchResultKind(true, *model);
    // Covers unbalanced pattern characters, punctuation without a word, bytes that are not valid
    // UTF-8, a query of 10,000 letters, backslashes and a tag prefix. Each must end with rows,
    // even if there are none in them, and with the default status, which a failed run would
    // replace.
    const std::vector<std::string> queries = {
        "(.*)+[", "?!.,;", std::string("so\xff\xfe und"), std::string(10000, 'a'), "\\d+$^", "tag:Sound"};
    for (const auto& query : queries) {
        model->setQuery(query);
        ASSERT_TRUE(runInteractive());
        EXPECT_NE(model->interactiveResults(std::nullopt, true, true), nullptr);
        EXPECT_EQ(model->searchStatus(), LibrarySearch::kDefaultSearchStatus);
        model->orderedResults();
    }
}

// The rows name the item list their entries copy only when each entry is that list's item at its
// position: after a full build, after a few sounds' entries were rebuilt, and never a list made since.
TEST_F(InteractiveSearchTest, theRowsNameTheItemListTheirEntriesCopy) {
    const auto items = numberedLibrary(300);
    // Returns a copy of the rows, because they are compared with later runs and the pointer from
    // interactiveResults is tied to the current key.
    const auto publishedRows = [&](bool byName) -> NativeSearchRows {
        setSearchResultKind(byName, *model);
        const auto run = runInteractive();
        EXPECT_TRUE(run.has_value());
        const NativeSearchRows* rows = model->interactiveResults(std::nullopt, true, byName);
        return rows != nullptr ? *rows : NativeSearchRows{};
    };
    const auto expectReadsItsSource = [&](const NativeSearchRows& rows, const char* what) {
        SCOPED_TRACE(what);
        const SharedLibraryItems& library = model->content().sharedItems();
        ASSERT_FALSE(rows.rows.empty());
        // Compares addresses, not contents: a list with equal items would not do, because a row's
        // position is an index into exactly this list. An ASSERT here leaves only the lambda, so
        // the test itself goes on.
        EXPECT_EQ(rows.itemSource.lock().get(), static_cast<const void*>(library.get()));
        ASSERT_NE(rows.rows.store()->entries(), nullptr);
        EXPECT_EQ(rows.rows.store()->entries()->size(), library->items().size());
        for (std::size_t row = 0; row < rows.rows.size(); ++row) {
            // position turns a row of the ranked list into its index in the library, and the item
            // found there must equal the one the row carries.
            EXPECT_EQ(rows.rows[row], library->items()[rows.rows.position(row)]) << row;
        }
    };

    model->setQuery("chime");
    const NativeSearchRows first = publishedRows(false);
    expectReadsItsSource(first, "a full build");
    expectReadsItsSource(publishedRows(true), "the list by name");

    // Two tagged sounds and one renamed sound out of 300 touch few entries. entriesChange().all
    // being false confirms that the partial rebuild was taken, and "swish" then has to find sound
    // 3 by its new name.
    model->addTag("metal", {items[2].id, items[7].id});
    model->setStateValue("zavlib:name:" + items[3].id, "Quick Swish");
    model->setQuery("swish");
    const NativeSearchRows rebuilt = publishedRows(false);
    EXPECT_FALSE(model->librarySearch().entriesChange().all);
    expectReadsItsSource(rebuilt, "a few entries rebuilt");
    EXPECT_EQ(rebuilt.rows[0].id, items[3].id);

    numberedLibrary(310);
    model->setQuery("chime");
    expectReadsItsSource(publishedRows(false), "a new item list");
    // The old rows hold their source weakly. If that list is gone, lock gives null, so the check
    // holds even if the new list were placed at the same address.
    EXPECT_NE(first.itemSource.lock().get(), static_cast<const void*>(model->content().sharedItems().get()));
}

// Shutting down cancels the run and forgets the request, and later calls start nothing. The
// cancelled job is still finished and the queue emptied, to show that its late end stores no
// completed key.
TEST_F(InteractiveSearchTest, shutDownForgetsTheRunAndStartsNothing) {
    numberedLibrary(300);
    model->setQuery("chime");
    const auto job = model->startInteractiveSearch(std::nullopt, true);
    model->shutDown();
    EXPECT_TRUE(job->isCancelled());
    EXPECT_EQ(model->librarySearch().interactiveRequest(), std::nullopt);
    EXPECT_FALSE(model->startInteractiveSearch(std::nullopt, true).has_value());
    ASSERT_TRUE(finish(*job));
    queue.runPending();
    EXPECT_EQ(model->librarySearch().interactiveCompleted(), std::nullopt);
}

} // namespace
} // namespace zav::testing
