// The quick search list on a fake library and a virtual clock: the refresh after typing, recent sounds,
// searches with their retries and stale answers, the two result kinds, scopes and suggestions, the keys,
// autoplay, the footer and the playback marks.
#include "quicksearch/NativeQuickSearch.h"

#include "QtTestSupport.h"
#include "design/NativePalette.h"
#include "design/TypeScale.h"
#include "platform/ManualMainQueue.h"
#include "platform/NumberFormat.h"
#include "quicksearch/NativeQuickSearchCard.h"
#include "quicksearch/NativeQuickSearchPanel.h"
#include "quicksearch/NativeQuickTable.h"
#include "quicksearch/NativeQuickVoiceBar.h"
#include "voice/SpeechEngine.h"

#include <nlohmann/json.hpp>

#include <QAccessible>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>
#include <map>

namespace zav {
namespace {

// Builds a complete item from an id and a pool. The id "s1" in "Doors" gives the name "Sound s1",
// the file "Sound s1.wav" and the path "Doors/Sound s1.wav". Pack and category get the same pool;
// the fake library counts by category.
LibrarySnapshot::Item soundInPool(const std::string& id, const std::string& pool = "Doors") {
    LibrarySnapshot::Item item;
    item.id = id;
    item.name = "Sound " + id;
    item.file = item.name + ".wav";
    item.pack = pool;
    item.category = pool;
    item.rel = pool + "/" + item.file;
    return item;
}

// A library whose searches and pool counts answer when the test says so.
class FakeLibrary final : public QuickSearchLibrary {
public:
    // One search as the controller asked for it, together with the callback that still waits for
    // its answer.
    struct Search {
        std::string expanded;
        std::string query;
        std::optional<std::string> pool;
        std::optional<std::set<std::string>> members;
        int limit = 0;
        std::function<void(Answer)> done;
    };

    std::vector<LibrarySnapshot::Item> items;
    std::vector<std::string> recent;
    std::map<std::string, std::vector<LibrarySnapshot::Item>> projects; // id -> resolved cues
    // Oldest first. Tests look at the arguments here and either let answer() serve the front entry
    // or take the callback out to call it later.
    std::deque<Search> searches;
    // Callbacks stay in the list after they were called, so a test can answer the first load after
    // the second one was started.
    std::vector<std::function<void(std::optional<std::unordered_map<std::string, int>>)>> poolLoads;
    int searchCalls = 0;
    int prepareCalls = 0;
    // While this is true, a search that came back without an answer is asked again.
    bool restarts = false;
    bool shuttingDown = false;
    QuickPlaybackState state;
    std::vector<std::string> played;
    int toggles = 0;
    // Stands for the version of the list. A test that changes items after pools were counted
    // raises it, so that counts from the earlier list are not used again.
    std::int64_t revision = 1;
    std::map<std::string, PeakSnapshot> peaks;

    std::int64_t soundCount() const override { return static_cast<std::int64_t>(items.size()); }
    const std::vector<LibrarySnapshot::Item>& allSounds() const override { return items; }
    std::int64_t listRevision() const override { return revision; }
    std::vector<std::string> recentSoundIDs() const override { return recent; }
    std::optional<LibrarySnapshot::Item> soundWithID(const std::string& id) const override {
        for (const auto& item : items) {
            if (item.id == id) {
                return item;
            }
        }
        return std::nullopt;
    }
    // The pointer refers into the map and stays good while the entry exists; null stands for a
    // sound without a measured waveform.
    const PeakSnapshot* peak(const std::string& id) const override {
        const auto it = peaks.find(id);
        return it == peaks.end() ? nullptr : &it->second;
    }
    bool isShuttingDown() const override { return shuttingDown; }
    // An empty query accepts every pool with the same rank. Otherwise the pool must start with the
    // query, upper and lower case counting: "Doo" finds "Doors", while "zz" finds nothing.
    std::optional<int> poolMatchRank(const std::string& pool, const std::string& query) const override {
        if (query.empty()) {
            return 3;
        }
        return pool.rfind(query, 0) == 0 ? std::optional<int>(0) : std::nullopt;
    }
    // The count made on the spot. With the fixture's 50 sounds it gives 30 for "Doors" and 20 for
    // "Glass".
    std::unordered_map<std::string, int> countPoolsNow() const override {
        std::unordered_map<std::string, int> counts;
        for (const auto& item : items) {
            ++counts[item.category];
        }
        return counts;
    }
    // Keeps the callback and answers nothing, which leaves the list in its loading state until the
    // test calls it.
    void
    loadPoolCounts(std::function<void(std::optional<std::unordered_map<std::string, int>>)> done) override {
        poolLoads.push_back(std::move(done));
    }
    bool hasProjects() const override { return !projects.empty(); }
    // Matches the start of the project's id, not of its name. An empty word matches every project,
    // and the map hands them out sorted by id, which tests rely on when they pick one by its
    // index.
    std::vector<QuickProjectMatch> matchingProjects(const std::string& word) const override {
        std::vector<QuickProjectMatch> out;
        for (const auto& [id, cues] : projects) {
            if (id.rfind(word, 0) == 0) {
                out.push_back({id, "Project " + id, static_cast<int>(cues.size())});
            }
        }
        return out;
    }
    std::string projectName(const std::string& id) const override { return "Project " + id; }
    // An unknown project is treated like one without cues.
    std::vector<LibrarySnapshot::Item> resolvedCues(const std::string& id) const override {
        const auto it = projects.find(id);
        return it == projects.end() ? std::vector<LibrarySnapshot::Item>{} : it->second;
    }
    // Finishes at once, so refresh() reaches search() in the same call and tests can look at the
    // waiting search right after it.
    void prepareSearch(const std::string&, std::function<void()> done) override {
        ++prepareCalls;
        done();
    }
    // The added mark lets a test tell the expanded text from the text that was typed.
    std::string expandedQuery(const std::string& query) const override { return query + " +"; }
    void search(const std::string& expanded, const std::string& query, const std::optional<std::string>& pool,
                const std::optional<std::set<std::string>>& members, int limit,
                std::function<void(Answer)> done) override {
        ++searchCalls;
        searches.push_back({expanded, query, pool, members, limit, std::move(done)});
    }
    bool searchRestarts() const override { return restarts; }
    void setSearchResultKind(bool byName) override { kindWrites.push_back(byName); }
    QuickPlaybackState playback() const override { return state; }
    // Pretends that playback began: the state names the sound, at position 0 of 2 seconds. The
    // controller reads it back through playback(), for example to decide whether Return pauses.
    void playSound(const LibrarySnapshot::Item& item) override {
        played.push_back(item.id);
        state.playingID = item.id;
        state.playing = true;
        state.duration = 2;
        state.position = 0;
    }
    void togglePlayback() override {
        ++toggles;
        state.playing = !state.playing;
    }

    // Answers the oldest waiting search.
    void answer(Answer answer) {
        // Leaves only this helper when nothing waits; the test is marked as failed and goes on.
        ASSERT_FALSE(searches.empty());
        // The callback is taken out and its entry removed before the call, because an answer may
        // start the next search at once and append it to this same queue.
        auto done = std::move(searches.front().done);
        searches.pop_front();
        done(std::move(answer));
    }

    std::vector<bool> kindWrites;
};

// The counterpart with no other program: nothing is in front, and this program is itself active.
// Tests of the list need no window to close or hand back to.
class NoDesktop final : public QuickSearchDesktop {
public:
    std::optional<Application> frontmostApplication() const override { return std::nullopt; }
    long long ownProcess() const override { return 7; }
    bool isApplicationActive() const override { return true; }
    bool isRunning(long long) const override { return false; }
    bool buttonHeld() const override { return false; }
    std::optional<QuickSearchLayout::UpFrame> screenUnderPointer() const override {
        return QuickSearchLayout::UpFrame{0, 0, 1440, 900};
    }
    double desktopTop() const override { return 900; }
    bool otherWindowVisible() const override { return false; }
    void handBack(const Application&) override {}
};

// Makes one ranked answer with the ids prefix0, prefix1 and so on. The two counts say how many
// rows from the top belong to the first and to the second group; the rest follows below them.
NativeSearchRows rowsOf(int count, std::optional<int> matches, std::optional<int> similar,
                        const std::string& prefix) {
    std::vector<LibrarySnapshot::Item> items;
    for (int i = 0; i < count; ++i) {
        items.push_back(soundInPool(prefix + std::to_string(i)));
    }
    NativeSearchRows rows;
    rows.rows = std::move(items);
    rows.matchCount = matches;
    rows.similarCount = similar;
    // A count of 0 means that no row is a close match. An unknown count is taken as 1 and so
    // passes as close.
    rows.closeMatch = matches.value_or(1) > 0;
    return rows;
}

class NativeQuickSearchListTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Fixed so that numbers in the texts do not depend on the machine's language; TearDown
        // sets it back to the empty name.
        setFormattingLocale("en_US");
        library = std::make_shared<FakeLibrary>();
        // Sounds s0 to s29 lie in "Doors", s30 to s49 in "Glass". The total of 50 stays below the
        // 256 from which pools are counted in the background.
        for (int i = 0; i < 50; ++i) {
            library->items.push_back(soundInPool("s" + std::to_string(i), i < 30 ? "Doors" : "Glass"));
        }
        QuickSearchModel hooks;
        hooks.stateValue = [this](const std::string& key) -> const nlohmann::json* {
            const auto found = state.find(key);
            return found == state.end() ? nullptr : &found->second;
        };
        hooks.setStateValue = [this](const std::string& key, const nlohmann::json& value) {
            state[key] = value;
        };
        // Shared with the fixture, so a test can change the library and answer searches while the
        // controller uses it.
        hooks.library = library;
        // Delays run on this queue, whose clock moves when a test advances it, so limits can be
        // checked to the millisecond without waiting.
        hooks.queue = &queue;
        hooks.beginActivity = [this](const std::string& id, const std::string& title, int) {
            activities.push_back({id, title, std::nullopt});
        };
        // The message is put on the recorded activity with the same id; one that never finished
        // keeps no message.
        hooks.finishActivity = [this](const std::string& id, const std::string& message, bool) {
            for (auto& activity : activities) {
                if (activity.id == id) {
                    activity.message = message;
                }
            }
        };
        search = std::make_unique<NativeQuickSearch>(hooks, std::make_unique<NoDesktop>());
    }
    void TearDown() override {
        search.reset();
        // The controller is already gone when the remaining tasks run, while the queue, library
        // and state they may refer to are still alive.
        queue.runPending();
        test::runPostedEvents();
        setFormattingLocale("");
    }

    // The second cast is unchecked: it holds only while the card's field really is a QLineEdit.
    QLineEdit& field() { return static_cast<QLineEdit&>(static_cast<QWidget&>(search->card().field())); }
    // Keys go straight to the field, so typing also works in tests that never show the panel.
    void type(const QString& text) { QTest::keyClicks(&field(), text); }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(&field(), key, modifiers);
    }
    std::string empty() { return search->emptyText().toStdString(); }
    std::vector<std::string> resultIDs() {
        std::vector<std::string> ids;
        for (const auto& item : search->content().results) {
            ids.push_back(item.id);
        }
        return ids;
    }
    // For tests that need a window on screen. The others check visibility with isVisibleTo, which
    // asks whether a widget would show if the card did.
    void showPanel() {
        search->show();
        test::runPostedEvents();
    }

    struct Activity {
        std::string id;
        std::string title;
        std::optional<std::string> message;
    };
    std::vector<Activity> activities;
    ManualMainQueue queue;
    std::map<std::string, nlohmann::json> state;
    std::shared_ptr<FakeLibrary> library;
    std::unique_ptr<NativeQuickSearch> search;
};

// Follows the clock from key to key. The keys come at 0, 20 and 40 ms, and each starts the 50 ms
// wait again: 49 ms after the last one nothing was searched, at 51 ms exactly one search is out.
TEST_F(NativeQuickSearchListTest, typingWithin50msRefreshesOnceAndALaterKeyCancelsTheSearch) {
    type("d");
    queue.advance(0.02);
    type("o");
    queue.advance(0.02);
    type("o ");
    queue.advance(0.049);
    EXPECT_EQ(library->searchCalls, 0);
    queue.advance(0.002);
    ASSERT_EQ(library->searchCalls, 1);
    EXPECT_EQ(library->searches.front().query, "doo") << "trailing blanks are trimmed";
    EXPECT_EQ(library->searches.front().expanded, "doo +");
    EXPECT_EQ(library->searches.front().limit, 40);
    EXPECT_FALSE(library->searches.front().pool);
    EXPECT_EQ(empty(), "Searching for \u201Cdoo\u201D\u2026");
    EXPECT_EQ(search->searchingFor(), "doo");

    // The field now holds "doo r". The first search is still unanswered, so two wait at the same
    // time.
    type("r");
    queue.advance(0.06);
    ASSERT_EQ(library->searchCalls, 2);
    // answer() serves the oldest first, so this is the reply to the search that the new key
    // cancelled. The second, empty set holds the rows for the search by name.
    library->answer(NativeSearchResultSets{rowsOf(3, 3, 0, "old"), {}});
    EXPECT_TRUE(search->content().results.empty()) << "the cancelled search's answer is dropped";
    library->answer(NativeSearchResultSets{rowsOf(2, 2, 0, "new"), {}});
    EXPECT_EQ(resultIDs(), (std::vector<std::string>{"new0", "new1"}));
    EXPECT_FALSE(search->searchingFor());
}

TEST_F(NativeQuickSearchListTest, anEmptyFieldListsTheRecentSoundsWithoutSearching) {
    // "gone" is no id of the library, so it has to be skipped without leaving a gap or using up
    // one of the 40 places.
    library->recent = {"s3", "gone", "s1"};
    for (int i = 0; i < 45; ++i) {
        library->recent.push_back("s" + std::to_string(i + 5));
    }
    // Blanks and tabs alone count as an empty field.
    search->refresh(" \t ");
    EXPECT_EQ(library->searchCalls, 0);
    const auto ids = resultIDs();
    ASSERT_EQ(ids.size(), 40u);
    EXPECT_EQ(ids[0], "s3");
    EXPECT_EQ(ids[1], "s1");
    // The order is s3, s1, s5, s6 and so on. Place 2 holds s5, so place 39 holds s42; the sounds
    // s43 to s49 are cut off.
    EXPECT_EQ(ids[39], "s42");
    EXPECT_EQ(search->rows().count(), 40) << "no groups for an empty query";
    EXPECT_EQ(search->selectedRows(), std::vector<int>{0});

    library->recent.clear();
    search->refresh("");
    EXPECT_EQ(empty(), "Type to search your sounds. Recent sounds appear here.");
    // An empty list shows the hint in place of the keys for a selection.
    EXPECT_TRUE(search->card().footer().selectionHint->isVisibleTo(&search->card()));
    EXPECT_EQ(search->card().footer().selectionHint->text(), "Try another search or scope");
}

TEST_F(NativeQuickSearchListTest, resultsStandUnderDividersAndSwitchingTheKindReSortsWithoutSearching) {
    search->refresh("glass");
    // The first set answers by meaning, the second by name, and both arrive in one reply. That is
    // why the kind can change later without asking again.
    library->answer(NativeSearchResultSets{rowsOf(10, 3, 5, "m"), rowsOf(10, 0, 0, "n")});
    // Ten sounds and two dividers: three matches in rows 0 to 2, a divider in row 3, five similar
    // sounds in rows 4 to 8, a divider in row 9, then the last two.
    EXPECT_EQ(search->rows().count(), 12);
    EXPECT_EQ(search->selectedRows(), std::vector<int>{0});
    EXPECT_FALSE(search->table().isRowHidden(3));

    // The fake only records the write, so the test changes the stored value itself before it tells
    // the controller.
    state["native:search-result-kind"] = "name";
    search->switchResultKind(true);
    EXPECT_EQ(library->kindWrites, std::vector<bool>{true});
    EXPECT_EQ(library->searchCalls, 1) << "re-sorted without a new search";
    EXPECT_EQ(resultIDs().front(), "n0");
    // The answer by name has no match at all, so its single divider stands on top: ten sounds and
    // one divider. The selection skips it and starts in row 1.
    EXPECT_EQ(search->rows().count(), 11);
    EXPECT_EQ(search->rows().row(0)->kind, QuickRow::Kind::divider);
    EXPECT_EQ(search->selectedRows(), std::vector<int>{1});

    // While a search runs, the kind waits for its answer.
    search->refresh("wood");
    state["native:search-result-kind"] = "meaning";
    search->switchResultKind(false);
    // Neither set on screen belongs to the running search, so the switch must not re-sort the old
    // rows. It shows in the choice of set when the answer comes: "w0" is from the set by meaning.
    EXPECT_EQ(resultIDs().front(), "n0");
    EXPECT_DOUBLE_EQ(search->table().alpha(), 0.45) << "the old rows stay, dimmed";
    library->answer(NativeSearchResultSets{rowsOf(4, 4, 0, "w"), rowsOf(1, 0, 0, "x")});
    EXPECT_EQ(resultIDs().front(), "w0");
    EXPECT_DOUBLE_EQ(search->table().alpha(), 1);
}

TEST_F(NativeQuickSearchListTest, whileASearchRunsOverAnEmptyListTheFooterClaimsNoEmptyAnswer) {
    const auto& footer = search->card().footer();
    // Gives the hint's text, or a marker when it is hidden, so one comparison covers both the
    // visibility and the words.
    const auto hint = [&] {
        return footer.selectionHint->isVisibleTo(&search->card()) ? footer.selectionHint->text().toStdString()
                                                                  : std::string("(hidden)");
    };
    // Both sets are present but empty, which is an answer. It differs from std::nullopt, which
    // stands for a search that failed.
    const NativeSearchResultSets nothing{rowsOf(0, 0, 0, "m"), rowsOf(0, 0, 0, "n")};

    search->refresh("zzz");
    EXPECT_EQ(hint(), "(hidden)") << "the first search has not answered";
    library->answer(nothing);
    EXPECT_EQ(empty(), "Nothing is named or sounds like \u201Czzz\u201D.");
    EXPECT_EQ(hint(), "Try another search or scope");

    // The next search starts over the empty list: the old answer's hint goes with it.
    search->refresh("zzzq");
    EXPECT_EQ(empty(), "Searching for \u201Czzzq\u201D\u2026");
    EXPECT_EQ(hint(), "(hidden)");
    // The text is cleared as well as hidden, so the old advice cannot flash up when the hint is
    // shown again.
    EXPECT_TRUE(footer.selectionHint->text().isEmpty());
    EXPECT_FALSE(footer.browse->isVisibleTo(&search->card()));
    library->answer(nothing);
    EXPECT_EQ(hint(), "Try another search or scope");

    // A failed search is an answer too.
    search->refresh("zzzr");
    EXPECT_EQ(hint(), "(hidden)");
    library->answer(std::nullopt);
    EXPECT_EQ(empty(), "Could not search for \u201Czzzr\u201D. Try again.");
    EXPECT_EQ(hint(), "Try another search or scope");

    // Over rows the footer keeps describing them while the next search runs.
    search->refresh("door");
    // Three rows with the first one selected: the footer describes the keys for playing and
    // browsing, and the next search leaves that in place.
    library->answer(NativeSearchResultSets{rowsOf(3, 3, 0, "d"), {}});
    EXPECT_TRUE(footer.browse->isVisibleTo(&search->card()));
    search->refresh("doors");
    EXPECT_DOUBLE_EQ(search->table().alpha(), 0.45);
    EXPECT_TRUE(footer.browse->isVisibleTo(&search->card()));
    EXPECT_TRUE(footer.play->isVisibleTo(&search->card()));
    EXPECT_EQ(hint(), "(hidden)") << "one selected sound shows no selection hint";
}

TEST_F(NativeQuickSearchListTest, theModelIsAskedAtMostFourTimesThenTheFailureShows) {
    library->restarts = true;
    search->refresh("metal");
    // Each failed answer starts the next attempt from inside the callback: after the first there
    // were 2 calls, after the second 3, after the third 4.
    for (int i = 0; i < 3; ++i) {
        library->answer(std::nullopt);
        EXPECT_EQ(library->searchCalls, i + 2);
    }
    // The fourth failure is the last one. No fifth search is started although the library still
    // asks for a restart.
    library->answer(std::nullopt);
    EXPECT_EQ(library->searchCalls, 4);
    EXPECT_TRUE(library->searches.empty());
    EXPECT_EQ(empty(), "Could not search for \u201Cmetal\u201D. Try again.");
    EXPECT_FALSE(search->isSearching());

    // Without the restart flag one empty answer is final; a library shutting down is not searched.
    library->restarts = false;
    search->refresh("stone");
    library->answer(std::nullopt);
    EXPECT_EQ(library->searchCalls, 5);
    library->shuttingDown = true;
    // The count stays at 5, so the failure is shown without the library being asked.
    search->refresh("sand");
    EXPECT_EQ(library->searchCalls, 5);
    EXPECT_EQ(empty(), "Could not search for \u201Csand\u201D. Try again.");
}

TEST_F(NativeQuickSearchListTest, anAnswerForAnotherScopeChangesNothingAndAGoneControllerIsLeftAlone) {
    // The symbol, the start of a pool's name and a blank are enough: "Doo" becomes the scope
    // "Doors", and the rest, "slam", stays in the field as the query.
    search->refresh("/Doo slam");
    ASSERT_EQ(search->content().scope, QuickSearchScope::pool("Doors"));
    EXPECT_EQ(field().text(), "slam");
    ASSERT_EQ(library->searches.size(), 1u);
    EXPECT_EQ(library->searches.front().pool, "Doors");
    // The callback is kept aside to be called after the scope has changed, as a slow search would
    // do.
    auto waiting = std::move(library->searches.front().done);
    library->searches.clear();

    // Backspace in the emptied field leaves the pool.
    field().clear();
    key(Qt::Key_Backspace);
    EXPECT_FALSE(search->content().scope);
    const auto recent = resultIDs();
    // The scope this search was made for is gone, so its five rows must neither be listed nor kept
    // as prepared results.
    waiting(NativeSearchResultSets{rowsOf(5, 5, 0, "p"), {}});
    EXPECT_EQ(resultIDs(), recent);
    EXPECT_FALSE(search->preparedResults());

    search->refresh("late");
    auto orphan = std::move(library->searches.front().done);
    library->searches.clear();
    // Starts the 50 ms wait as well, so the controller is destroyed with both a search and a
    // delayed refresh outstanding.
    type("x");
    search.reset();
    // The callback outlives the controller and must notice that by itself; reaching the end of the
    // test without a crash is the check.
    orphan(NativeSearchResultSets{rowsOf(1, 1, 0, "z"), {}});
    queue.advance(1); // the delayed refresh of the gone controller does nothing
    SUCCEED();
}

TEST_F(NativeQuickSearchListTest, poolSymbolListsPoolsAndLoadsTheirCountsInTheBackgroundFrom256Sounds) {
    search->refresh("/");
    ASSERT_TRUE(search->content().isSuggesting);
    ASSERT_EQ(search->content().suggestions.size(), 2u);
    // With 50 sounds the counts are made on the spot, so the suggestions are there as soon as
    // refresh() returns, and no load is waiting.
    EXPECT_EQ(search->content().suggestions[0], (QuickSuggestion{"Doors", "Doors", 30}));
    EXPECT_EQ(search->table().cell(1)->title, "/Glass");
    EXPECT_EQ(search->table().cell(1)->detail, "Pool \u00B7 20 sounds");
    EXPECT_FALSE(search->card().searchKind().isVisibleTo(&search->card()));
    EXPECT_EQ(search->card().footer().playHint->text(), "Choose");

    // Moves from "Doors" to "Glass"; Return then accepts the suggestion instead of playing a
    // sound.
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    EXPECT_EQ(search->content().scope, QuickSearchScope::pool("Glass"));
    EXPECT_EQ(search->card().scopeChip().text(), "/Glass");
    EXPECT_EQ(field().placeholderText(), "Search in Glass");
    EXPECT_EQ(library->searches.back().pool, "Glass") << "an empty field in a pool searches the pool";
    EXPECT_EQ(library->searches.back().query, "");

    search->setScope(std::nullopt);
    EXPECT_EQ(field().placeholderText(), "Search 50 sounds");
    // 250 more make 300 sounds, past the limit of 256, so from here on the counts are loaded in
    // the background.
    for (int i = 0; i < 250; ++i) {
        library->items.push_back(soundInPool("b" + std::to_string(i), "Birds"));
    }
    ++library->revision;
    // The text is put into the field as well, because the letter typed further down is added to it
    // and has to give "/B".
    field().setText("/");
    search->refresh("/");
    EXPECT_EQ(empty(), "Loading pools\u2026");
    EXPECT_TRUE(search->content().suggestions.empty());
    const QLabel& hint = *search->card().footer().selectionHint;
    EXPECT_FALSE(hint.isVisibleTo(&search->card())) << "no pool was compared yet: nothing to try again";
    EXPECT_EQ(hint.text(), "");
    ASSERT_EQ(library->poolLoads.size(), 1u);
    type("B"); // typing during the load cancels it and loads again
    queue.advance(0.06);
    ASSERT_EQ(library->poolLoads.size(), 2u);
    const std::unordered_map<std::string, int> counts = {{"Birds", 250}, {"Doors", 30}, {"Glass", 20}};
    // The first load answers late, with correct counts, and still must change nothing, since it
    // belongs to the text before "B".
    library->poolLoads[0](counts);
    EXPECT_EQ(empty(), "Loading pools\u2026") << "the cancelled load's answer is dropped";
    EXPECT_TRUE(search->content().suggestions.empty());
    EXPECT_FALSE(hint.isVisibleTo(&search->card())) << "the second load still runs";
    library->poolLoads[1](counts);
    // "B" fits only "Birds", so one of the three loaded pools is offered.
    ASSERT_EQ(search->content().suggestions.size(), 1u);
    EXPECT_EQ(search->content().suggestions[0], (QuickSuggestion{"Birds", "Birds", 250}));
    // All three pools come from the counts just loaded, ordered by size: 250, 30, 20.
    search->refresh("/");
    ASSERT_EQ(search->content().suggestions.size(), 3u);
    EXPECT_EQ(search->content().suggestions[0].id, "Birds") << "most sounds first";
    search->refresh("/zz");
    EXPECT_EQ(library->poolLoads.size(), 2u) << "the cached counts are used";
    EXPECT_EQ(empty(), "No pool matches \u201Czz\u201D.");
    EXPECT_TRUE(hint.isVisibleTo(&search->card()));
    EXPECT_EQ(hint.text(), "Try another name");
}

TEST_F(NativeQuickSearchListTest, aProjectScopeListsItsFirst40CuesWithoutSearching) {
    std::vector<LibrarySnapshot::Item> cues;
    for (int i = 0; i < 45; ++i) {
        cues.push_back(library->items[static_cast<std::size_t>(i)]);
    }
    library->projects["trailer"] = cues;
    // A project without cues, offered next to the other and used at the end for the text of an
    // empty project.
    library->projects["empty"] = {};
    search->refresh("#");
    ASSERT_EQ(search->content().suggestionKind, QuickSuggestionKind::project);
    ASSERT_EQ(search->content().suggestions.size(), 2u);
    // The fake lists projects by id, so index 0 is "empty" and index 1 is "trailer".
    search->acceptSuggestion(1);
    EXPECT_EQ(search->content().scope, QuickSearchScope::project("trailer"));
    EXPECT_TRUE(field().text().isEmpty());
    EXPECT_EQ(search->card().scopeChip().text(), "#Project trailer");
    EXPECT_EQ(field().placeholderText(), "Search in Project trailer");
    // 45 cues, cut to the same 40 rows as any other list.
    EXPECT_EQ(resultIDs().size(), 40u);
    EXPECT_EQ(library->searchCalls, 0);

    search->refresh("door");
    ASSERT_EQ(library->searches.size(), 1u);
    // The limit applies to what is listed, not to where is searched: all 45 cues are handed over
    // as members.
    EXPECT_EQ(library->searches.front().members->size(), 45u);

    search->setScope(QuickSearchScope::project("empty"));
    search->refresh("");
    EXPECT_EQ(empty(), "This project has no sounds yet.");
}

TEST_F(NativeQuickSearchListTest, arrowsBrowseAndAutoplayWhereTheSelectionRests) {
    library->recent = {"s0", "s1", "s2"};
    search->refresh("");
    ASSERT_EQ(search->selectedRows(), std::vector<int>{0});
    key(Qt::Key_Down);
    // The second Down comes 50 ms after the first and starts the wait again, so s1 is passed over
    // without being played.
    queue.advance(0.05);
    key(Qt::Key_Down);
    // 109 ms after the last key nothing plays yet; 2 ms later the sound does.
    queue.advance(0.109);
    EXPECT_TRUE(library->played.empty());
    queue.advance(0.002);
    EXPECT_EQ(library->played, std::vector<std::string>{"s2"});
    EXPECT_TRUE(search->startedPlayback);

    // The selection cannot move on from row 2, and a selection that stays must not play s2 from
    // the start again.
    key(Qt::Key_Down); // the last row: no restart
    queue.advance(0.2);
    EXPECT_EQ(library->played.size(), 1u);

    // s2 is selected and is also the sound the library reports as playing, so Return toggles the
    // playback and does not begin it anew.
    key(Qt::Key_Return); // pauses the sound that plays
    EXPECT_EQ(library->toggles, 1);
    // Row 2 stays the fixed end and the selection grows upwards; the ids come in the order of the
    // rows.
    key(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(search->selectedRows(), (std::vector<int>{1, 2}));
    EXPECT_EQ(search->card().footer().selectionHint->text(), "2 selected");
    EXPECT_EQ(search->selectedSoundIDs(), (std::vector<std::string>{"s1", "s2"}));
    queue.advance(0.2);
    EXPECT_EQ(library->played.size(), 1u) << "extending never autoplays";

    // A Ctrl-click only selects; a plain click plays.
    search->clicked(0, Qt::ControlModifier);
    EXPECT_EQ(library->played.size(), 1u);
    search->clicked(0, Qt::NoModifier);
    // The click plays at once: no time was advanced on the queue.
    EXPECT_EQ(library->played.back(), "s0");

    state["native:quick-autoplay"] = false;
    key(Qt::Key_Up);
    queue.advance(0.2);
    EXPECT_EQ(library->played.size(), 2u);
    // Only a stored boolean false turns autoplay off. The number 0 has the wrong type and counts
    // as nothing stored, which means on.
    state["native:quick-autoplay"] = 0;
    EXPECT_TRUE(search->isAutoplayOn());

    // Ctrl+Return asks for a Direct Drop of the selection: with no editor running, the notice says so.
    EXPECT_TRUE(search->handleFieldKey(QuickFieldKey::enter, true));
    // The key itself counts as handled even though nothing could be sent.
    EXPECT_EQ(search->sendProblem(), std::optional<std::string>("Open an editor to use Direct Drop"));
}

TEST_F(NativeQuickSearchListTest, playbackMarksRepaintOnlyVisibleCellsThatChanged) {
    library->recent = {"s0", "s1", "s2"};
    // The length of 125.9 seconds is cut, not rounded: two minutes and five seconds, "2:05". The
    // sounds without such an entry show no length.
    library->peaks["s1"] = PeakSnapshot{125.9, 48000, 1, {10, 80, 40}, std::nullopt};
    showPanel();
    search->refresh("");
    test::runPostedEvents();
    (void)search->table().grab(); // draws the rows, which makes their cells
    // Cells exist once their row was drawn; without this check the ones below could speak of a
    // cell that was never made.
    ASSERT_TRUE(search->table().hasCell(1));
    EXPECT_EQ(search->table().cell(1)->detail, "Doors \u00B7 2:05 \u00B7 WAV");
    EXPECT_EQ(search->table().cell(0)->detail, "Doors \u00B7 WAV");
    EXPECT_EQ(search->table().cell(0)->playback.glyph, QuickGlyphState::ready);
    // Screen readers read each result cell's title as its name and its detail as its help.
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(&search->table());
    ASSERT_NE(table, nullptr);
    ASSERT_NE(table->tableInterface(), nullptr);
    QAccessibleInterface* second = table->tableInterface()->cellAt(1, 0);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->text(QAccessible::Name).toStdString(), search->table().cell(1)->title);
    EXPECT_EQ(second->text(QAccessible::Description).toStdString(), "Doors \u00B7 2:05 \u00B7 WAV");

    // Taken after the first drawing, so the comparison counts only repaints that the playback
    // asked for.
    const int before = search->table().repaintsRequested();
    queue.advance(0.2); // six ticks, nothing changed
    EXPECT_EQ(search->table().repaintsRequested(), before);

    // The sound s1 plays, half a second into two seconds, which gives the progress 0.5 / 2 = 0.25
    // after the next tick.
    library->state = {"s1", true, 2, 0.5};
    queue.advance(1.0 / 30);
    EXPECT_EQ(search->table().cell(1)->playback.glyph, QuickGlyphState::playing);
    EXPECT_DOUBLE_EQ(search->table().cell(1)->playback.progress, 0.25);
    EXPECT_GT(search->table().repaintsRequested(), before);
    search->close("Escape");
    // A closed panel has no marks to update, so the timer must not keep running behind it.
    EXPECT_FALSE(search->tickerRuns());
}

} // namespace
} // namespace zav

namespace zav {
namespace {

// quick-search-results.png: Meaning results in a pool (the chip) with both dividers, a selected and a
// playing row and the dimmer rows below the first divider, and under them the pool suggestions with
// their counts; light left, dark right. quick-search-loading-pools.png: the list while pools are counted.
TEST_F(NativeQuickSearchListTest, rendersResultsSuggestionsLoadingPoolsAndARunningSearch) {
    for (int i = 0; i < 6; ++i) {
        std::vector<std::uint8_t> peaks;
        for (int p = 0; p < 90; ++p) {
            // A made-up waveform: the remainder keeps every value between 10 and 99, and the
            // factor differs from sound to sound. For i = 0 and p = 3 it gives 10 + 111 % 90 = 31.
            peaks.push_back(static_cast<std::uint8_t>(10 + (p * (37 + i * 11)) % 90));
        }
        library->peaks["m" + std::to_string(i)] = PeakSnapshot{1.4 + i * 37.3, 48000, 1, peaks, std::nullopt};
    }
    showPanel();
    const int width = search->panel().width();
    // The appearance is shared by the whole process and is put back after the loop.
    const NativePalette::Mode savedMode = NativePalette::mode();
    std::vector<QImage> frames;
    // Runs the waiting events, fits the height to the content and runs the events of that change
    // too, so the image is made after the layout has settled.
    const auto capture = [&] {
        test::runPostedEvents();
        search->updateHeight();
        test::runPostedEvents();
        QImage frame(search->panel().size(), QImage::Format_ARGB32_Premultiplied);
        frame.fill(NativePalette::mode() == NativePalette::Mode::dark ? QColor(0x24, 0x25, 0x29)
                                                                      : QColor(0xE4, 0xE6, 0xEB));
        QPainter painter(&frame);
        // Draws the child widgets alone over a flat colour, so the picture does not depend on what
        // lies behind a translucent window.
        search->panel().render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        return frame;
    };
    // Brings the list to the same state for either appearance: the pool's chip, an answer, row 1
    // selected and m3 playing.
    const auto showResults = [&] {
        search->setScope(QuickSearchScope::pool("Doors"));
        field().setText(QStringLiteral("door"));
        search->refresh("door");
        // Six sounds, of which two match and two are similar. The rows are m0, m1, a divider, m2,
        // m3, a divider, m4, m5, which puts the dividers in rows 2 and 5 and the playing sound in
        // row 4.
        library->answer(NativeSearchResultSets{rowsOf(6, 2, 2, "m"), rowsOf(6, 0, 0, "n")});
        search->table().selectRows({1});
        library->state = {"m3", true, 2, 0.8};
        // Reads the playback state now; without it the mark would wait for a tick of the virtual
        // clock, which is not advanced here.
        search->refreshPlaybackStates();
    };
    QImage sheet;
    QImage loading;
    QImage searching;
    QImage voice;
    for (int side = 0; side < 2; ++side) {
        NativePalette::setMode(side == 0 ? NativePalette::Mode::light : NativePalette::Mode::dark);
        NativePalette::repaintAllWindows();
        showResults();
        const QImage results = capture();
        const QuickRows rows = search->rows();
        ASSERT_EQ(rows.dividers(), (QuickDividerRows{2, 5}));
        // The selected row is tinted, the playing row lights its played part in the accent colour.
        const QRect selected = search->table().visualRect(search->table().model()->index(1, 0));
        const QPoint tableOrigin = search->table().mapTo(&search->panel(), QPoint());
        // Both probes lie near the left edge at the same x, the second one 52 pixels lower and
        // outside the selected row, so they differ by the tint.
        const QColor inSelection = results.pixelColor(tableOrigin + QPoint(12, selected.center().y()));
        const QColor outside = results.pixelColor(tableOrigin + QPoint(12, selected.center().y() + 52));
        EXPECT_NE(inSelection, outside) << side;
        EXPECT_EQ(search->table().cell(4)->playback.glyph, QuickGlyphState::playing);
        // Row 4 stands below the first divider and is dimmed; row 1 is a match and is not.
        EXPECT_TRUE(search->table().cell(4)->dimTitle);
        EXPECT_FALSE(search->table().cell(1)->dimTitle);

        search->setScope(std::nullopt);
        field().setText(QStringLiteral("/"));
        search->refresh("/");
        const QImage pools = capture();
        ASSERT_EQ(search->rows().count(), 2);

        // The sheet is made in the first pass, with room for both appearances side by side; the
        // second pass draws into its right half.
        if (side == 0) {
            sheet = QImage(width * 2, results.height() + pools.height(), QImage::Format_ARGB32_Premultiplied);
            sheet.fill(Qt::transparent);
        }
        QPainter painter(&sheet);
        painter.drawImage(side * width, 0, results);
        painter.drawImage(side * width, results.height(), pools);
        // Ended by hand, as are the other painters below, so that nothing still paints on the
        // image when it is used again.
        painter.end();

        // Brings the library to 350 sounds, enough for the background count. No answer is given to
        // it, so the loading text is still there when the picture is taken.
        for (int i = 0; i < 300; ++i) {
            library->items.push_back(
                soundInPool("L" + std::to_string(side) + "-" + std::to_string(i), "Rain"));
        }
        ++library->revision;
        search->refresh("/");
        EXPECT_EQ(empty(), "Loading pools\u2026");
        const QImage wait = capture();
        if (side == 0) {
            loading = QImage(width * 2, wait.height(), QImage::Format_ARGB32_Premultiplied);
        }
        QPainter loadingPainter(&loading);
        loadingPainter.drawImage(side * width, 0, wait);
        loadingPainter.end();
        // Removes the added sounds again, so the second pass starts from the fixture's 50; the new
        // revision keeps their counts from being used.
        library->items.resize(50);
        ++library->revision;

        // A search running after an empty answer.
        const NativeSearchResultSets nothing{rowsOf(0, 0, 0, "m"), rowsOf(0, 0, 0, "n")};
        field().setText(QStringLiteral("zzz"));
        search->refresh("zzz");
        library->answer(nothing);
        field().setText(QStringLiteral("zzzq"));
        search->refresh("zzzq");
        EXPECT_EQ(empty(), "Searching for \u201Czzzq\u201D\u2026");
        const QImage running = capture();
        // Answered after the picture was taken. A search left waiting would be the oldest in the
        // queue and would receive the answer meant for the next pass.
        library->answer(nothing);
        if (side == 0) {
            searching = QImage(width * 2, running.height(), QImage::Format_ARGB32_Premultiplied);
        }
        QPainter searchingPainter(&searching);
        searchingPainter.drawImage(side * width, 0, running);
        searchingPainter.end();

        // Quick Voice: the bar under the field, and this build's sentence in the notice after a take.
        search->setScope(QuickSearchScope::voice());
        field().setText(QStringLiteral("Hello there"));
        search->refresh("Hello there");
        search->quickVoice().generateVoiceLine("Hello there", false);
        // Works through the queue until the take has ended; the notice checked next is set by
        // then.
        queue.runUntil([&] { return !search->quickVoice().hasVoiceTask(); });
        ASSERT_EQ(search->noticeText(), std::string(kNoVoiceEngineMessage));
        const QImage speaking = capture();
        // Left before the second pass, which starts with the ordinary list.
        search->setScope(std::nullopt);
        if (side == 0) {
            voice = QImage(width * 2, speaking.height(), QImage::Format_ARGB32_Premultiplied);
        }
        QPainter voicePainter(&voice);
        voicePainter.drawImage(side * width, 0, speaking);
        voicePainter.end();
    }
    NativePalette::setMode(savedMode);
    NativePalette::repaintAllWindows();
    const QDir folder(QCoreApplication::applicationDirPath());
    // The pictures are written next to the test program for a person to look at; the test itself
    // checks only that saving works.
    EXPECT_TRUE(sheet.save(folder.filePath("quick-search-results.png")));
    EXPECT_TRUE(loading.save(folder.filePath("quick-search-loading-pools.png")));
    EXPECT_TRUE(searching.save(folder.filePath("quick-search-searching.png")));
    EXPECT_TRUE(voice.save(folder.filePath("quick-search-voice.png")));
}

// The voice symbol opens Quick Voice: the chip, the placeholder, the bar under the field and its height;
// Return speaks the line, and with this build's engine every take ends with its sentence in the notice.
// Leaving the scope hides the bar again.
TEST_F(NativeQuickSearchListTest, theVoiceSymbolOpensQuickVoiceAndEachTakeEndsWithTheBuildsSentence) {
    library->items.push_back(soundInPool("v1", "Voice"));
    // The folder in the path is what makes this sound a voice take. The other sounds keep the path
    // of their pool and so stay out of the voice list.
    library->items.back().rel = "Imports/Voice Designer/Hello.wav";
    showPanel();
    type(">Hello there");
    // Just past the 50 ms wait after the last key, when the symbol is taken out of the text and
    // turned into the scope.
    queue.advance(0.06);
    ASSERT_TRUE(search->inVoiceScope());
    EXPECT_EQ(field().text().toStdString(), "Hello there");
    EXPECT_EQ(search->card().scopeChip().text().toStdString(), "> Voice");
    EXPECT_EQ(field().placeholderText().toStdString(), "Type a line to speak");
    EXPECT_FALSE(search->voiceBar().isHidden());
    EXPECT_EQ(search->quickVoice().voiceLine(), "Hello there");
    EXPECT_EQ(resultIDs(), (std::vector<std::string>{"v1"})) << "the voice takes are listed";
    EXPECT_TRUE(search->voiceBar().generateButton().isEnabled());

    key(Qt::Key_Return);
    EXPECT_TRUE(search->quickVoice().makingVoice());
    // The halo is active for as long as the take is being made, and no longer.
    EXPECT_TRUE(search->halo().isActive());
    queue.runUntil([&] { return !search->quickVoice().hasVoiceTask(); });
    EXPECT_FALSE(search->quickVoice().makingVoice());
    EXPECT_FALSE(search->halo().isActive());
    EXPECT_EQ(search->noticeText(), std::string(kNoVoiceEngineMessage));
    // One take makes one entry, and it is finished with the same sentence as the notice, so it
    // does not stay open after the failure.
    ASSERT_EQ(activities.size(), 1U);
    EXPECT_EQ(activities[0].title, "Generating voice\u2026");
    EXPECT_EQ(activities[0].message, std::string(kNoVoiceEngineMessage));
    EXPECT_EQ(state["native:voice-form"]["place"], "dry") << "the settings are stored with the take";

    // Down steps the room tile after Tab moved there; Backspace on an empty field leaves the scope.
    for (int i = 0; i < 3; ++i) {
        // Three steps of Tab lead from the field to the room tile, where Down no longer moves
        // through the list.
        key(Qt::Key_Tab);
    }
    key(Qt::Key_Down);
    // One step on from "dry", the place stored with the take above.
    EXPECT_EQ(search->quickVoice().voiceSettings().place, "laptop");
    field().clear();
    // The field was emptied first, because Backspace in a text would only delete a letter.
    key(Qt::Key_Backspace);
    queue.advance(0.06);
    EXPECT_FALSE(search->inVoiceScope());
    EXPECT_TRUE(search->voiceBar().isHidden());
    // The sentence about the voice engine belongs to the scope and disappears with it.
    EXPECT_FALSE(search->noticeText());
}

// The voices symbol searches the generated takes by name; an empty answer tells how to make one.
TEST_F(NativeQuickSearchListTest, theVoicesSymbolSearchesTheGeneratedTakesByName) {
    // Two names that both contain "low", one as a word of its own and one inside "Below", to show
    // where a match may begin.
    for (const auto& [id, name] :
         std::vector<std::pair<std::string, std::string>>{{"t1", "Thunder Low Rumble"}, {"t2", "Below"}}) {
        library->items.push_back(soundInPool(id, "Voice"));
        library->items.back().name = name;
        library->items.back().rel = "Imports/Voice Designer/" + name + ".wav";
    }
    // A second way to mark a take, by its id. Only the value true counts: s1 is listed although it
    // lies in "Doors", while the text "yes" for s2 is ignored.
    state["native:generated-voices"] = {{"s1", true}, {"s2", "yes"}};
    showPanel();
    type("@");
    queue.advance(0.06);
    ASSERT_EQ(search->content().scope, QuickSearchScope::voices());
    EXPECT_EQ(search->card().scopeChip().text().toStdString(), "@ Voices");
    EXPECT_EQ(field().placeholderText().toStdString(), "Search your generated voices");
    EXPECT_TRUE(search->voiceBar().isHidden());
    auto ids = resultIDs();
    // The order of the takes is not part of this test, so the ids are sorted before they are
    // compared.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::string>{"s1", "t1", "t2"})) << "a marker of another shape marks nothing";
    type("low");
    queue.advance(0.06);
    // "low" has to stand at the start of a word: "Thunder Low Rumble" matches whatever the case,
    // "Below" does not.
    EXPECT_EQ(resultIDs(), (std::vector<std::string>{"t1"}));
    // Added to the text in the field, which makes the query "lowx".
    type("x");
    queue.advance(0.06);
    EXPECT_TRUE(search->content().results.empty());
    EXPECT_EQ(empty(), "No generated voice matches \u201Clowx\u201D.");
}

// A row keeps its drawn waveform: after the playback, the appearance or the row's place changed, the
// row shows what a cell drawn for the first time shows.
TEST(NativeQuickCellPicture, theKeptWaveFollowsPlaybackAppearanceAndPlace) {
    NativeQuickCell cell;
    cell.title = "Door slam";
    cell.detail = "Doors \u00B7 1:05 \u00B7 WAV";
    cell.showsWave = true;
    cell.peak = PeakSnapshot{65, 48000, 1, {5, 90, 40, 100, 12, 70, 33, 81, 2, 60, 95, 20}, std::nullopt};
    // Draws one row on a fresh image. The cell comes in as const and still keeps its waveform from
    // the drawing, which is what the test is about.
    const auto paint = [](const NativeQuickCell& painted, const QRectF& bounds, bool dark) {
        QImage image(640, 120, QImage::Format_ARGB32_Premultiplied);
        image.fill(dark ? QColor(0x24, 0x25, 0x29) : QColor(0xF4, 0xF5, 0xF7));
        QPainter painter(&image);
        paintQuickCell(painter, bounds, painted, false, dark);
        return image;
    };
    const NativePalette::Mode savedMode = NativePalette::mode();
    NativePalette::setMode(NativePalette::Mode::light);
    const QRectF top(0, 4, 640, 52);
    // The first drawing, and the picture to which the last step has to return.
    const QImage idle = paint(cell, top, false);
    ASSERT_TRUE(cell.keptWave.has_value());
    // The steps run on one and the same cell, so each begins with the wave kept by the step
    // before. Between them they change the selection, the progress, the appearance and the place
    // of the row.
    const struct {
        const char* step;
        bool selected;
        double progress;
        bool dark;
        QRectF bounds;
    } steps[] = {
        {"played half way", true, 0.5, false, top},
        {"played further", true, 0.8, false, top},
        {"dark", true, 0.8, true, top},
        {"a row lower", true, 0.8, true, QRectF(0, 60, 640, 52)},
        {"back to idle", false, 0, false, top},
    };
    for (const auto& step : steps) {
        NativePalette::setMode(step.dark ? NativePalette::Mode::dark : NativePalette::Mode::light);
        cell.playback.show(false, step.selected, step.progress);
        const QImage kept = paint(cell, step.bounds, step.dark);
        // A copy without the kept wave has to draw it from nothing; its picture is the one the
        // kept wave must equal.
        NativeQuickCell fresh = cell;
        fresh.keptWave.reset();
        EXPECT_TRUE(kept == paint(fresh, step.bounds, step.dark)) << step.step;
        // The steps before the last must differ from the idle picture, or a cell that ignored
        // every change would pass as well.
        EXPECT_EQ(kept == idle, std::string(step.step) == "back to idle") << step.step;
    }
    NativePalette::setMode(savedMode);
}

// A row's line of text laid out once draws the pixels drawText draws for the text cut to the same width,
// and is laid out again only when the text, the width or the font changed.
TEST(NativeQuickCellPicture, aKeptLineDrawsWhatDrawTextDraws) {
    // Covers a text that fits, one that has to be cut, blanks at the end, mixed and right-to-left
    // scripts, and no text at all.
    const QString texts[] = {
        QStringLiteral("Door slam"),
        QStringLiteral("Doors \u00B7 1:05 \u00B7 WAV"),
        QStringLiteral("A very long name of a sound that cannot fit the row and is cut with an ellipsis"),
        QStringLiteral("Trailing spaces   "),
        QStringLiteral("Caf\u00E9 \u30C9\u30A2 \u0628\u0627\u0628 mixed scripts"),
        QStringLiteral("\u0628\u0627\u0628 \u0645\u063A\u0644\u0642"),
        QString(),
    };
    const QFont fonts[] = {systemFont(14, QFont::Medium), systemFont(12)};
    for (const qreal ratio : {1.0, 2.0}) {
        for (const QFont& font : fonts) {
            const QFontMetricsF metrics(font);
            // The narrow width and the left edge at 10.5 are fractions, so a difference in
            // rounding between the two ways of drawing would show in the pixels.
            for (const double width : {60.5, 180.0, 420.0}) {
                for (const QString& text : texts) {
                    const QRectF rect(10.5, 7, width, metrics.height());
                    // 460 points hold the widest case, which ends at 10.5 + 420 = 430.5. At ratio
                    // 2 the image has 920 by 80 pixels for the same area.
                    QImage expected(QSize(460, 40) * ratio, QImage::Format_ARGB32_Premultiplied);
                    expected.setDevicePixelRatio(ratio);
                    expected.fill(Qt::white);
                    // Copied after the fill and before any text, so both images start with the
                    // same pixels and the same ratio.
                    QImage kept = expected;
                    QPainter direct(&expected);
                    direct.setFont(font);
                    direct.setPen(QColor(0x33, 0x44, 0x55));
                    direct.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter,
                                    metrics.elidedText(text, Qt::ElideRight, width));
                    direct.end();
                    // A new line for every case, so each one is laid out for its own text, width
                    // and font and nothing is left over from the case before.
                    QuickKeptLine line;
                    QPainter painter(&kept);
                    painter.setFont(font);
                    painter.setPen(QColor(0x33, 0x44, 0x55));
                    line.draw(painter, rect, text, metrics);
                    painter.end();
                    EXPECT_TRUE(kept == expected) << text.toStdString() << " at " << width << ", "
                                                  << font.pixelSize() << " px, ratio " << ratio;
                }
            }
        }
    }

    // From here on the number of layouts counts, not the pixels, so the image is not filled.
    QImage image(300, 40, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setFont(fonts[0]);
    const QFontMetricsF metrics(fonts[0]);
    QuickKeptLine line;
    const QRectF rect(0, 0, 200, 20);
    line.draw(painter, rect, QStringLiteral("Door slam"), metrics);
    // The same text, width and font a second time: the layout is used again and the count stays at
    // 1.
    line.draw(painter, rect, QStringLiteral("Door slam"), metrics);
    EXPECT_EQ(line.layouts(), 1);
    line.draw(painter, rect, QStringLiteral("Door creak"), metrics);
    EXPECT_EQ(line.layouts(), 2);
    // Only the width changes, from 200 to 40, which may move the place where the text is cut.
    line.draw(painter, QRectF(0, 0, 40, 20), QStringLiteral("Door creak"), metrics);
    EXPECT_EQ(line.layouts(), 3);
    painter.setFont(fonts[1]);
    // The painter's font and the metrics change together here, while the text and the width stay
    // as they were.
    line.draw(painter, QRectF(0, 0, 40, 20), QStringLiteral("Door creak"), QFontMetricsF(fonts[1]));
    EXPECT_EQ(line.layouts(), 4);
}

} // namespace
} // namespace zav
