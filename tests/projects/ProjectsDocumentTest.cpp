/*
 * Checks the projects document from three sides: which bytes decode as valid, how the saved files
 * behave on disk, and how small values such as timestamps, days and statuses are formed. The disk
 * tests share a fixture that gives each test its own folder and names the current, previous and
 * temporary files. They write through writeProjectsDocument, damage or kill something in between,
 * then compare the exact bytes and the sorted folder listing, so a stray file counts as a failure
 * too. Order matters inside these tests, because each write moves the last valid document one
 * generation back.
 */
#include "projects/ProjectsDocument.h"
#include "../model/ModelTestSupport.h"
#include "platform/AtomicFile.h"
#include "platform/Diagnostics.h"
#include "platform/StateFiles.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zav {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using testing::makeTemporaryFolder;

// One row of the table below. The bytes are a std::string so that a row can hold built text or
// bytes that are not UTF-8; what is printed when the row fails.
struct ValidityCase {
    const char* what;
    std::string bytes;
    bool valid;
};

// Builds a document that is valid apart from its depth, by putting nested arrays under an unknown
// key. The outer object is a level of its own, so nested(3) is four levels deep. A depth of 0
// would leave the key without a value, which is not JSON.
std::string nested(int depth) {
    std::string text = R"({"projects":[],"x":)";
    for (int i = 0; i < depth; ++i) {
        text += "[";
    }
    for (int i = 0; i < depth; ++i) {
        text += "]";
    }
    return text + "}";
}

TEST(ProjectsDocument, validityFollowsTheSevenRulesAndNothingElse) {
    // Rows differ from a valid document in one respect where possible, so a failing row points at
    // one rule. The accepted rows matter as much as the refused ones: they fix what must stay
    // unchecked, such as working, savedAt and sizeKb, and that null counts as absent for active
    // and for a cue's id. The row at the limit passes kProjectsMaximumNesting - 1 because the
    // outer object supplies the last level.
    const std::vector<ValidityCase> cases{
        {"empty projects", R"({"projects":[]})", true},
        {"no projects", R"({"format":"zavlib-projects"})", false},
        {"projects not an array", R"({"projects":{}})", false},
        {"a string among projects", R"({"projects":[{"name":"a"},"b"]})", false},
        {"a number among projects", R"({"projects":[3]})", false},
        {"top level array", R"([{"projects":[]}])", false},
        {"format of a package", R"({"format":"zavlib-project","projects":[]})", true},
        {"another format", R"({"format":"zavlib-pools","projects":[]})", false},
        {"numeric format", R"({"format":1,"projects":[]})", false},
        {"version 7", R"({"version":7,"projects":[]})", true},
        {"version as text", R"({"version":"1","projects":[]})", false},
        {"active null", R"({"active":null,"projects":[]})", true},
        {"active number", R"({"active":3,"projects":[]})", false},
        {"working number is not checked", R"({"working":3,"savedAt":false,"projects":[]})", true},
        {"project with only a name", R"({"projects":[{"name":"A"}]})", true},
        {"numeric id with a name", R"({"projects":[{"id":4,"name":"A"}]})", false},
        {"neither id nor name", R"({"projects":[{"notes":"A"}]})", false},
        {"numeric name with an id", R"({"projects":[{"id":"X","name":5}]})", false},
        {"cues not an array", R"({"projects":[{"id":"X","cues":{}}]})", false},
        {"cue that is a string", R"({"projects":[{"id":"X","cues":["a"]}]})", false},
        {"cue with only a file", R"({"projects":[{"id":"X","cues":[{"file":"a.wav"}]}]})", false},
        {"cue with rel and null id", R"({"projects":[{"id":"X","cues":[{"rel":"a.wav","id":null}]}]})", true},
        {"cue with numeric file", R"({"projects":[{"id":"X","cues":[{"name":"a","file":3}]}]})", false},
        {"cue with numeric id and a name", R"({"projects":[{"id":"X","cues":[{"name":"a","id":3}]}]})",
         false},
        {"sizeKb of any kind", R"({"projects":[{"id":"X","cues":[{"name":"a","sizeKb":"12"}]}]})", true},
        {"empty bytes", "", false},
        {"truncated", R"({"projects":[{"id":"X")", false},
        {"not UTF-8", "{\"projects\":[{\"name\":\"\xff\xfe\"}]}", false},
        {"nested at the limit", nested(kProjectsMaximumNesting - 1), true},
        {"nested 10,000 deep", nested(10000), false},
        {"brackets in text do not nest", R"({"projects":[{"name":"[[[[[[{{{{"}]})", true},
    };
    for (const auto& c : cases) {
        // A non-fatal check, so one run reports each row that disagrees.
        EXPECT_EQ(decodeProjectsDocument(c.bytes).has_value(), c.valid) << c.what;
    }
}

TEST(ProjectsDocument, decodingKeepsEveryUnknownKey) {
    // Unknown keys are placed at three levels, the document, a project and a cue, since dropping
    // them at any one level would lose data on the next save.
    const auto document = decodeProjectsDocument(
        R"({"future":{"a":1},"projects":[{"id":"X","mood":"calm","cues":[{"id":"c","take":2}]}]})");
    // Must be fatal: the lines below dereference the optional.
    ASSERT_TRUE(document);
    EXPECT_EQ((*document)["future"]["a"], 1);
    EXPECT_EQ((*document)["projects"][0]["mood"], "calm");
    EXPECT_EQ((*document)["projects"][0]["cues"][0]["take"], 2);
}

class ProjectsFileTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so this initialiser runs again and no
    // test sees another's files.
    fs::path folder = makeTemporaryFolder("projects");
    fs::path current() const { return folder / "projects.json"; }
    fs::path previous() const { return folder / "projects.previous.json"; }
    fs::path temporary() const { return folder / "projects.json.tmp"; }
    // Gives the same bytes for the same name, so a test can call it again to state what a file
    // should hold. The extra pair of braces round the project makes projects an array of one
    // object; without it the value would be an object, which the validity rules refuse.
    static std::string document(const std::string& name) {
        return json{
            {"format", "zavlib-projects"}, {"version", 1}, {"projects", {{{"id", "A"}, {"name", name}}}}}
            .dump(2);
    }
    std::vector<std::string> folderNames() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        // Directory iteration has no specified order, so the names are sorted before tests compare
        // them with a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(ProjectsFileTest, writesKeepOnePreviousGenerationOfValidBytes) {
    const std::string first = document("first");
    const std::string second = document("second");
    EXPECT_EQ(writeProjectsDocument(first, folder), current());
    EXPECT_EQ(readFile(current()), first);
    // The first write has nothing to keep, so no previous file may appear, not even an empty one.
    EXPECT_FALSE(fs::exists(previous()));

    writeProjectsDocument(second, folder);
    EXPECT_EQ(readFile(current()), second);
    EXPECT_EQ(readFile(previous()), first);
    EXPECT_EQ(folderNames(), (std::vector<std::string>{"projects.json", "projects.previous.json"}));
}

TEST_F(ProjectsFileTest, invalidBytesTouchNothing) {
    // Two writes first, so that both generations exist and the checks at the end can show that
    // neither was touched.
    writeProjectsDocument(document("first"), folder);
    writeProjectsDocument(document("second"), folder);
    // Three kinds of refusal: JSON of the wrong shape, a projects array with a wrong element, and
    // no bytes at all.
    for (const std::string& bad : {std::string("[]"), std::string(R"({"projects":[3]})"), std::string()}) {
        try {
            writeProjectsDocument(bad, folder);
            ADD_FAILURE() << "no failure for " << bad;
        } catch (const ProjectDocumentFailure& failure) {
            EXPECT_EQ(failure.message(),
                      "The project collection is invalid. Existing saved projects were kept.");
        }
    }
    EXPECT_EQ(readFile(current()), document("second"));
    EXPECT_EQ(readFile(previous()), document("first"));
    EXPECT_EQ(folderNames().size(), 2u);
}

TEST_F(ProjectsFileTest, aBrokenCurrentFileIsSetAsideNeverMadeThePreviousGeneration) {
    writeProjectsDocument(document("first"), folder);
    writeProjectsDocument(document("second"), folder);
    // Goes round the validity check to damage the current file. At this point previous holds
    // "first" and the text of "second" is gone, so "first" is the last good copy; if the next
    // write moved the broken file into previous, that copy would be lost as well.
    writeFileAtomically(current(), "{ broken");
    writeProjectsDocument(document("third"), folder);
    EXPECT_EQ(readFile(current()), document("third"));
    EXPECT_EQ(readFile(previous()), document("first")); // untouched
    const auto names = folderNames();
    const auto aside = std::find_if(names.begin(), names.end(), [](const std::string& n) {
        return n.starts_with("projects.json.unreadable-");
    });
    // Fatal, because the iterator is dereferenced next.
    ASSERT_NE(aside, names.end());
    EXPECT_EQ(readFile(folder / *aside), "{ broken");
    // Current, previous and the file set aside; a fourth name would be a leftover temporary file.
    EXPECT_EQ(names.size(), 3u);
}

TEST_F(ProjectsFileTest, aFailedReplacementRemovesTheTemporaryFile) {
    fs::create_directory(current()); // a folder where the file belongs cannot be replaced by a file
    EXPECT_THROW(writeProjectsDocument(document("first"), folder), fs::filesystem_error);
    // The directory keeps its name and is the only entry, so the failed write left no temporary
    // file behind.
    EXPECT_EQ(folderNames(), std::vector<std::string>{"projects.json"});
    EXPECT_TRUE(fs::is_directory(current()));
}

TEST_F(ProjectsFileTest, aWriteKilledAtAnyMomentLeavesAWholeFileAndNothingTheCleanUpMisses) {
    // The two texts differ in both length and letter, so a file that is cut short or mixed from
    // both equals neither of them.
    const std::string older = document(std::string(200'000, 'o'));
    const std::string newer = document(std::string(300'000, 'n'));
    writeProjectsDocument(older, folder);
    // Both generations exist from the start. The second write is timed: the kills below fall anywhere
    // in the next few writes however long one takes here (under the sanitizers most of it is reading
    // the documents, and a kill within 30 ms would never reach the files).
    const auto started = std::chrono::steady_clock::now();
    writeProjectsDocument(older, folder);
    const auto oneWrite =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    // In microseconds. A write of 4 ms gives 12,000, so the floor of 30,000 applies; a write of 50
    // ms gives a window of 150,000.
    const auto killWindow = std::max<std::int64_t>(30'000, 3 * oneWrite.count());
    // A fixed seed repeats the same series of delays on each run, though where a kill lands still
    // depends on the machine.
    std::mt19937 random(13);
    int sawNewer = 0;
    int leftSomething = 0;
    // Sixty rounds, and more while no kill has yet landed inside a write or after a newer document (on a
    // loaded machine the writer may be stopped between its writes many times in a row).
    for (int round = 0; round < 60 || ((sawNewer == 0 || leftSomething == 0) && round < 600); ++round) {
        const pid_t writer = ::fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            // The child stays in this loop until the parent kills it. Turn 0 writes the newer
            // document, which gives the parent a visible change to wait for when the file still
            // holds the older one.
            for (unsigned turn = 0;; ++turn) {
                writeProjectsDocument(turn % 2 == 0 ? newer : older, folder);
            }
        }
        // Once the writer has put its first document in place, kill it at a random moment of the next
        // few writes (each syncs, so most moments fall inside one).
        for (int wait = 0; wait < 24'000 && readFile(current()) != newer; ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::this_thread::sleep_for(std::chrono::microseconds(random() % killWindow));
        ::kill(writer, SIGKILL);
        int status = 0;
        // The folder may be read only after the child is reaped; until then it could still be
        // changing files.
        ASSERT_EQ(::waitpid(writer, &status, 0), writer);

        const std::string now = readFile(current());
        ASSERT_TRUE(now == older || now == newer) << "round " << round << ": " << now.size() << " bytes";
        sawNewer += now == newer ? 1 : 0;
        // Counted before the clean-up. Two names are the normal state, so a third means the kill
        // interrupted a write.
        leftSomething += folderNames().size() > 2 ? 1 : 0;
        // The next start: a minute later, the clean-up of the state folders, then the load.
        for (const auto& entry : fs::directory_iterator(folder)) {
            // Moves the file times back instead of waiting, so that the clean-up sees the
            // leftovers as old.
            const auto aMinuteAgo = fs::last_write_time(entry.path()) - std::chrono::minutes(2);
            fs::last_write_time(entry.path(), aMinuteAgo);
        }
        removeStaleTemporaryFiles(folder, true);
        EXPECT_EQ(loadProjectsDocument(folder).outcome, ProjectsLoadOutcome::current);
        // Fatal, because the next round's count of leftovers relies on starting with exactly these
        // two files.
        ASSERT_EQ(folderNames(), (std::vector<std::string>{"projects.json", "projects.previous.json"}))
            << "round " << round;
    }
    // Without these two checks the test could pass although no kill had ever hit a moment worth
    // testing.
    EXPECT_GT(sawNewer, 0);
    EXPECT_GT(leftSomething, 0) << "some kills landed inside a write";
}

TEST_F(ProjectsFileTest, theTemporaryFileOfAnEarlierVersionIsTakenUpOnlyWhenWholeAndNewer) {
    const auto saved = [](const std::string& name, const std::string& at) {
        return json{{"projects", {{{"id", "A"}, {"name", name}}}}, {"savedAt", at}}.dump();
    };
    const std::string current2025 = saved("current", "2025-03-14T09:26:53Z");
    struct Case {
        const char* what;
        // Empty means that projects.json is not written for this case.
        std::optional<std::string> currentBytes;
        std::string leftover;
        std::string expected; // projects.json afterwards
    };
    // The newer leftover is seven seconds ahead of the current file. The cut one carries the same
    // later time in full, but its first 30 characters end right after "name": and do not parse, so
    // the current file stays. With no current file there is nothing to compare, and even an
    // earlier date is taken up.
    const std::vector<Case> cases{
        {"newer and whole", current2025, saved("leftover", "2025-03-14T09:27:00Z"), saved("leftover", "2025-03-14T09:27:00Z")},
        {"older", current2025, saved("leftover", "2025-03-14T09:00:00Z"), current2025},
        {"cut off", current2025, saved("leftover", "2025-03-14T09:27:00Z").substr(0, 30), current2025},
        {"no current file", std::nullopt, saved("leftover", "2025-01-01T00:00:00Z"), saved("leftover", "2025-01-01T00:00:00Z")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case leaves a projects.json behind, which would decide the next one, so the folder
        // is emptied first.
        fs::remove_all(folder);
        fs::create_directories(folder);
        if (c.currentBytes) {
            writeFileAtomically(current(), *c.currentBytes);
        }
        writeFileAtomically(temporary(), c.leftover);
        const ProjectsLoadResult loaded = loadProjectsDocument(folder);
        EXPECT_EQ(loaded.outcome, ProjectsLoadOutcome::current);
        EXPECT_EQ(loaded.bytes, c.expected);
        EXPECT_EQ(readFile(current()), c.expected);
        // Holds for refused leftovers as well, so a stale one cannot be considered again at a
        // later load.
        EXPECT_FALSE(fs::exists(temporary()));
    }
}

TEST_F(ProjectsFileTest, aFolderThatIsAFileOrReadOnlyFails) {
    const fs::path file = folder / "plain";
    writeFileAtomically(file, "x");
    EXPECT_THROW(writeProjectsDocument(document("a"), file / "inner"), fs::filesystem_error);

    // The skip ends the test here; the check above has already run.
    if (::geteuid() == 0) {
        GTEST_SKIP() << "permissions do not stop the superuser";
    }
    const fs::path locked = folder / "locked";
    fs::create_directory(locked);
    // Reading and entering stay allowed, so it is the missing write permission that makes the
    // write fail.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_THROW(writeProjectsDocument(document("a"), locked), fs::filesystem_error);
    // Restored so that the folder can be changed or removed afterwards.
    fs::permissions(locked, fs::perms::owner_all);
    EXPECT_TRUE(fs::is_empty(locked));
}

TEST_F(ProjectsFileTest, readingHasFourOutcomes) {
    EXPECT_EQ(loadProjectsDocument(folder).outcome, ProjectsLoadOutcome::nothingStored);

    // The steps build on each other's files. Here only a damaged previous file exists, which must
    // be told apart from an empty folder: something was stored, but it cannot be read.
    writeFileAtomically(previous(), "garbage");
    auto result = loadProjectsDocument(folder);
    EXPECT_EQ(result.outcome, ProjectsLoadOutcome::unreadable);
    EXPECT_TRUE(result.bytes.empty());

    writeFileAtomically(current(), "garbage");
    EXPECT_EQ(loadProjectsDocument(folder).outcome, ProjectsLoadOutcome::unreadable);

    // Earlier lines may already be present, so the test measures the increase: recovery has to add
    // exactly one.
    const auto linesBefore = diagnosticLines().size();
    writeFileAtomically(previous(), document("old"));
    result = loadProjectsDocument(folder);
    EXPECT_EQ(result.outcome, ProjectsLoadOutcome::recovered);
    EXPECT_EQ(result.bytes, document("old"));
    const auto lines = diagnosticLines();
    ASSERT_EQ(lines.size(), linesBefore + 1);
    EXPECT_NE(lines.back().find("PROJECTS recovered from the previous generation"), std::string::npos);

    writeFileAtomically(current(), document("new"));
    result = loadProjectsDocument(folder);
    EXPECT_EQ(result.outcome, ProjectsLoadOutcome::current);
    EXPECT_EQ(result.bytes, document("new"));
    EXPECT_EQ(readFile(current()), document("new")); // reading changes nothing
    EXPECT_EQ(readFile(previous()), document("old"));
}

TEST(ProjectValues, timestampsAndDaysHaveOneFixedForm) {
    using namespace std::chrono;
    const sys_seconds time = sys_days(year(2025) / 3 / 14) + hours(9) + minutes(26) + seconds(53);
    // The fraction is dropped, not rounded: 53.7 seconds is written as 53.
    EXPECT_EQ(projectTimestamp(time + milliseconds(700)), "2025-03-14T09:26:53Z");
    EXPECT_EQ(ProjectDayFormatter::format(year(2025) / 1 / 5), "2025-01-05");
    EXPECT_EQ(ProjectDayFormatter::parse("9998-12-31"), year(9998) / 12 / 31);
    // The first has the right shape but names a day that does not exist. The others break the form
    // or range: a missing zero, a short year, slashes, year 0, a trailing space, and no text.
    for (const char* bad :
         {"2025-02-30", "2025-1-05", "25-01-05", "2025/01/05", "0000-01-01", "2025-01-05 ", ""}) {
        EXPECT_FALSE(ProjectDayFormatter::parse(bad)) << bad;
    }
    EXPECT_EQ(projectStatus(json{{"status", "review"}}), "review");
    // A status of the wrong type is read like a missing one and falls back to active.
    EXPECT_EQ(projectStatus(json{{"status", 3}}), "active");
    EXPECT_EQ(projectStatus(json::object()), "active");
    ASSERT_EQ(projectStatuses().size(), 4u);
    EXPECT_EQ(projectStatuses()[1], (std::pair<std::string, std::string>{"review", "In review"}));
    const json empty = emptyProjectsDocument();
    EXPECT_EQ(empty["version"], 1);
    // Needed beside the comparison above, since the JSON library also treats 1.0 as equal to 1.
    EXPECT_TRUE(empty["version"].is_number_integer());
    EXPECT_FALSE(empty.contains("active"));
    EXPECT_TRUE(isValidProjectsDocument(empty));
}

} // namespace
} // namespace zav
