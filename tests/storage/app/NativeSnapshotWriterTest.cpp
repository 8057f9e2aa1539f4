/*
 * Drives a snapshot writer, and the JSON snapshots it writes, through a main queue that turns only
 * when a test says so. A writer test schedules a dictionary with a write function and a
 * completion, then either runs the queue until the outcome arrives or calls flush, and looks at
 * the file, the failure text and the number of reports. The completions fill the fixture's
 * counters and settle reads them, so each request is given the revision number it is expected to
 * get. The snapshot tests at the end need no file: they compare the text of copies made in slices,
 * at once, or by changing members of an earlier copy.
 */
#include "storage/app/NativeSnapshotWriter.h"

#include "platform/AtomicFile.h"
#include "platform/Failure.h"
#include "platform/ManualMainQueue.h"
#include "platform/TestRun.h"

#include <atomic>
#include <cmath>
#include <future>
#include <algorithm>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zav {
namespace {

using json = nlohmann::json;

class NativeSnapshotWriterTest : public ::testing::Test {
protected:
    // The folder is named after the running test and emptied first, because several tests check
    // that a file is absent or unchanged and a leftover of an earlier run would mislead them.
    void SetUp() override {
        folder = testRunFolder() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        file = folder / "native-state.json";
    }

    // Lets cancelled preparations see their cancellation and end, so no task outlives the test.
    void TearDown() override {
        // The condition never holds, so this spends the whole 20 ms turning the queue, and its
        // false answer is expected.
        main.runUntil([] { return false; }, std::chrono::milliseconds(20));
    }

    // Runs the main queue until the writer has reported the outcome of its newest request.
    void settle(NativeSnapshotWriter& writer) {
        // All three conditions count. The writer stops preparing before its write has been
        // reported, and a report may belong to an earlier request, so the revision has to match as
        // well. On a timeout the assertion leaves only this helper; the calling test goes on.
        ASSERT_TRUE(main.runUntil(
            [&] { return !writer.preparing() && reports > 0 && lastRevision == writer.revision(); }));
    }

    // The revision is the caller's forecast, not a number read back from the writer. The first
    // request of a new writer is 1 and each further one adds 1; with a wrong forecast settle would
    // wait in vain.
    SnapshotCompletion recordingCompletion(int revision) {
        return [this, revision](const std::optional<std::string>& failure) {
            ++reports;
            lastRevision = revision;
            lastFailure = failure;
        };
    }

    static json nested(int depth) {
        json value = 1; // lies at `depth` below the top dictionary once wrapped
        // Adds depth - 1 arrays around the number, and the dictionary makes the last level:
        // nested(1) is {"deep": 1} and nested(3) is {"deep": [[1]]}.
        for (int level = 1; level < depth; ++level) {
            // The array is asked for by name, since plain braces around one json value can mean a
            // copy of it instead of a list.
            value = json::array({value});
        }
        return json{{"deep", value}};
    }

    ManualMainQueue main;
    std::filesystem::path folder;
    std::filesystem::path file;
    // Grows with each recorded report. Tests set it back to 0 by hand before a request whose
    // reports they count anew.
    int reports = 0;
    int lastRevision = 0;
    // Empty after a successful write, but also before the first report, so it says something only
    // once a report has come.
    std::optional<std::string> lastFailure;
};

TEST_F(NativeSnapshotWriterTest, writesPrettySortedJsonWithEscapedSlashes) {
    auto writer = NativeSnapshotWriter::shared(main, file);
    // The numbers are chosen for their edges: the largest unsigned 64-bit value would lose digits
    // if it went through a double, and 2.0 has to keep its point to read back as a fraction. The
    // list under "b" becomes an array, while the braces around "b" become a dictionary, as they
    // hold a pair that starts with a string.
    json state = {{"zavlib:tags", {{"b", {"door", "wood/metal"}}}},
                  {"native:search-mode", "balanced"},
                  {"native:volume", 0.5},
                  {"native:count", -3},
                  {"native:big", std::numeric_limits<std::uint64_t>::max()},
                  {"native:whole", 2.0},
                  {"native:empty", json::object()},
                  {"native:none", nullptr},
                  {"native:quote", "say \"hi\"\n"}};
    writer->schedule(state, writeSnapshotFile, recordingCompletion(1));
    settle(*writer);
    EXPECT_EQ(lastFailure, std::nullopt);
    // Compared byte for byte: two spaces per level, a space on both sides of the colon, an empty
    // dictionary on one line and no line break at the end.
    EXPECT_EQ(readFile(file), R"({
  "native:big" : 18446744073709551615,
  "native:count" : -3,
  "native:empty" : {},
  "native:none" : null,
  "native:quote" : "say \"hi\"\n",
  "native:search-mode" : "balanced",
  "native:volume" : 0.5,
  "native:whole" : 2.0,
  "zavlib:tags" : {
    "b" : [
      "door",
      "wood\/metal"
    ]
  }
})");
    EXPECT_EQ(json::parse(readFile(file)), state) << "every value reads back as itself";
}

TEST_F(NativeSnapshotWriterTest, aBurstOfRequestsWritesOnlyTheNewestAndReportsItOnce) {
    auto writer = NativeSnapshotWriter::shared(main, file);
    std::vector<int> reported;
    writer->schedule(json{{"n", 1}}, writeSnapshotFile, [&](const auto&) { reported.push_back(1); });
    int writes = 0;
    auto countingWrite = [&](const std::string& bytes, const std::filesystem::path& path) {
        ++writes;
        writeSnapshotFile(bytes, path);
    };
    // The queue has not turned since the first request, so that one is still unfinished when this
    // one replaces it. Only this request counts its writes; that the first one stayed silent shows
    // in the list of reports.
    writer->schedule(json{{"n", 2}}, countingWrite, [&](const auto&) { reported.push_back(2); });
    EXPECT_TRUE(writer->preparing());
    EXPECT_EQ(writer->revision(), 2);
    ASSERT_TRUE(main.runUntil([&] { return !reported.empty(); }));
    // Another turn gives a surplus report the chance to arrive before the list is checked.
    main.runPending();
    EXPECT_EQ(reported, std::vector<int>{2});
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(json::parse(readFile(file)), (json{{"n", 2}}));
}

TEST_F(NativeSnapshotWriterTest, valuesJsonCannotHoldFailWithTheirSentenceAndWriteNothing) {
    // Two sentences are expected because the two ways of copying can refuse a state differently.
    // At level 512 the copy made in slices asks for immutable values, while the one made inside
    // flush says the state cannot be represented.
    struct Case {
        const char* name;
        json state;
        const char* afterSchedule;
        const char* afterFlush;
    };
    const Case cases[] = {
        {"not a number", json{{"x", std::nan("")}}, kSnapshotCannotRepresent, kSnapshotCannotRepresent},
        {"infinity", json{{"x", {1, -std::numeric_limits<double>::infinity()}}}, kSnapshotCannotRepresent,
         kSnapshotCannotRepresent},
        {"binary data", json{{"x", json::binary({1, 2})}}, kSnapshotCannotRepresent,
         kSnapshotCannotRepresent},
        {"level 512", nested(512), kSnapshotNeedsImmutableValues, kSnapshotCannotRepresent},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(file);
        auto writer = NativeSnapshotWriter::shared(main, folder / c.name);
        reports = 0;
        // The revision is read before schedule raises it, so adding 1 names the request about to
        // be made.
        writer->schedule(c.state, writeSnapshotFile, recordingCompletion(writer->revision() + 1));
        settle(*writer);
        EXPECT_EQ(lastFailure, std::optional<std::string>(c.afterSchedule));
        EXPECT_EQ(writer->failure(), lastFailure);
        EXPECT_FALSE(writer->preparing());
        EXPECT_FALSE(std::filesystem::exists(folder / c.name));

        // The same state copied at once inside flush.
        reports = 0;
        writer->schedule(c.state, writeSnapshotFile, recordingCompletion(writer->revision() + 1));
        // No queue turn lies between schedule and flush, so flush meets a preparation that is
        // still unfinished.
        writer->flush();
        EXPECT_EQ(reports, 1) << "flush reports synchronously";
        EXPECT_EQ(lastFailure, std::optional<std::string>(c.afterFlush));
        EXPECT_FALSE(std::filesystem::exists(folder / c.name));
    }
}

TEST_F(NativeSnapshotWriterTest, aValueAtLevel511IsAccepted) {
    auto writer = NativeSnapshotWriter::shared(main, file);
    // The deepest accepted state goes through both ways of copying, first by way of the queue and
    // then inside flush, so the limit of 511 is held to in each.
    writer->schedule(nested(511), writeSnapshotFile, recordingCompletion(1));
    settle(*writer);
    EXPECT_EQ(lastFailure, std::nullopt);
    EXPECT_EQ(json::parse(readFile(file)), nested(511));

    writer->schedule(nested(511), writeSnapshotFile, recordingCompletion(2));
    writer->flush();
    EXPECT_EQ(lastRevision, 2);
    EXPECT_EQ(lastFailure, std::nullopt);
}

TEST_F(NativeSnapshotWriterTest, flushWritesBeforeReturningAndReportsOnlyOnce) {
    auto writer = NativeSnapshotWriter::shared(main, file);
    writer->schedule(json{{"saved", true}}, writeSnapshotFile, recordingCompletion(1));
    writer->flush();
    EXPECT_EQ(reports, 1);
    EXPECT_FALSE(writer->preparing());
    EXPECT_EQ(json::parse(readFile(file)), (json{{"saved", true}}));

    // The queue's own report arrives later and is ignored, as is a second flush.
    main.runPending();
    writer->flush();
    main.runPending();
    EXPECT_EQ(reports, 1);
}

TEST_F(NativeSnapshotWriterTest, aFailedWriteKeepsTheEarlierFileAndReportsTheSystemText) {
    auto writer = NativeSnapshotWriter::shared(main, file);
    // Flushed, so that a whole file is in place before the failing write is tried.
    writer->schedule(json{{"generation", 1}}, writeSnapshotFile, recordingCompletion(1));
    writer->flush();
    const std::string earlier = readFile(file);

    // A write function tells of its failure by throwing. This one throws before it touches the
    // path, and the test looks for its words inside the report, because the text of a
    // filesystem_error has more around them.
    auto failingWrite = [](const std::string&, const std::filesystem::path& path) {
        throw std::filesystem::filesystem_error("No space left on device", path,
                                                std::make_error_code(std::errc::no_space_on_device));
    };
    writer->schedule(json{{"generation", 2}}, failingWrite, recordingCompletion(2));
    settle(*writer);
    ASSERT_TRUE(lastFailure.has_value());
    EXPECT_NE(lastFailure->find("No space left on device"), std::string::npos);
    EXPECT_EQ(readFile(file), earlier);

    // A folder where the parent should be: the standard write fails and leaves nothing behind.
    std::filesystem::create_directories(folder / "blocked");
    auto blocked = NativeSnapshotWriter::shared(main, folder / "blocked");
    // Revisions are counted per writer. This new writer's request is 1 while lastRevision still
    // holds 2 from the other writer, so settle cannot take the old report for the new one.
    blocked->schedule(json{{"a", 1}}, writeSnapshotFile, recordingCompletion(blocked->revision() + 1));
    settle(*blocked);
    EXPECT_TRUE(lastFailure.has_value());
    EXPECT_TRUE(std::filesystem::is_directory(folder / "blocked"));
}

TEST_F(NativeSnapshotWriterTest, oneWriterPerStandardizedPath) {
    auto writer = NativeSnapshotWriter::shared(main, file);
    // The folder "x" does not exist, so the two spellings can meet only if the path is tidied as
    // text, without asking the disk.
    EXPECT_EQ(NativeSnapshotWriter::shared(main, folder / "." / "x" / ".." / "native-state.json"), writer);
    EXPECT_NE(NativeSnapshotWriter::shared(main, folder / "other.json"), writer);
    std::weak_ptr<NativeSnapshotWriter> weak = writer;
    // This was the last owner: the writers compared above were temporaries that ended with their
    // statements.
    writer.reset();
    EXPECT_TRUE(weak.expired()) << "the registry does not keep writers alive";
}

TEST_F(NativeSnapshotWriterTest, aJobWaitingWhenItsWriterGoesAwayIsStillWritten) {
    // Holds the first job's write until opened; opened on every way out of the test as well.
    struct Gate {
        // A promise can be fulfilled once only, so the write that uses it may run for a single
        // request.
        std::promise<void> entered;
        std::atomic<bool> open{false};
    };
    struct OpenOnExit {
        Gate& gate;
        ~OpenOnExit() { gate.open = true; }
    };
    // Shared with the write function, so the gate still exists for a write that goes on after the
    // test has returned early.
    auto gate = std::make_shared<Gate>();
    // Declared after the gate and so destroyed before it. Without it a failed assertion would
    // leave the writing thread spinning for ever.
    const OpenOnExit openOnExit{*gate};
    std::future<void> firstJobStarted = gate->entered.get_future();
    auto slowWrite = [gate](const std::string& bytes, const std::filesystem::path& path) {
        gate->entered.set_value();
        while (!gate->open.load()) {
            std::this_thread::yield();
        }
        writeSnapshotFile(bytes, path);
    };
    // A job is dropped once it is done, outcome handled, and with it the last copy of its write.
    struct SignalOnDrop {
        std::promise<void> dropped;
        ~SignalOnDrop() { dropped.set_value(); }
    };
    auto signal = std::make_shared<SignalOnDrop>();
    std::future<void> lastJobDone = signal->dropped.get_future();
    {
        auto writer = NativeSnapshotWriter::shared(main, folder / "first.json");
        writer->schedule(json{{"a", 1}}, slowWrite, nullptr);
        // Preparing ends when the copy is made, though its write is held at the gate. That lets
        // the next request line up behind a write under way.
        ASSERT_TRUE(main.runUntil([&] { return !writer->preparing(); }));
        ASSERT_EQ(firstJobStarted.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        writer->schedule(
            json{{"a", 2}},
            [signal = std::exchange(signal, nullptr)](const std::string& bytes,
                                                      const std::filesystem::path& path) {
                writeSnapshotFile(bytes, path);
            },
            nullptr);
        // The second copy has to be finished before the writer goes, so that a job waiting for its
        // write is tested and not a preparation cut short.
        ASSERT_TRUE(main.runUntil([&] { return !writer->preparing(); }));
    } // goes away while the first job is being written and the second waits
    main.runPending();
    // The gate was closed all the while the writer was destroyed, so reaching this line shows that
    // its destruction does not wait for its jobs.
    gate->open = true;
    ASSERT_EQ(lastJobDone.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // Both jobs wrote the same path; finding 2 shows that they ran in the order they were
    // scheduled.
    EXPECT_EQ(json::parse(readFile(folder / "first.json")), (json{{"a", 2}}));
    // The main queue needs to outlive only the writer: the jobs it left behind report nothing.
    EXPECT_EQ(main.runPending(), 0u);
}

TEST(NativeJSONSnapshot, theSlicedCopyYieldsBetweenSlicesAndEqualsTheImmediateOne) {
    ManualMainQueue main;
    json state;
    for (int i = 0; i < 2000; ++i) {
        state["key" + std::to_string(i)] = {{"name", "Door " + std::to_string(i)}, {"peaks", {1, 2, 3}}};
    }
    // The job reads the values over many turns, so it shares their ownership and never sees them
    // change.
    auto values = std::make_shared<const json>(state);
    NativeJSONPreparation preparation;
    preparation.budget = std::chrono::nanoseconds(0); // every value ends a slice
    auto job = spawn(main, makeSnapshotInSlices(values, preparation));
    std::size_t turns = 0;
    while (!job.isDone()) {
        // The number of pieces of work run is added up; with a budget of zero it has to exceed the
        // 2000 members.
        turns += main.runPending();
    }
    EXPECT_GT(turns, 2000u) << "the main thread got its turn back between values";
    EXPECT_EQ(job.result().serialized(), makeSnapshotNow(state).serialized());
}

// A copy brought up to date member by member writes the same text as a copy made anew from the changed
// dictionary, and shares every run of members it did not change.
TEST(NativeJSONSnapshot, changedMembersWriteAsACopyMadeAnewAndShareTheRunsTheyDoNotTouch) {
    // Padding to five digits makes the order of the texts that of the numbers: id00002 comes
    // before id00010, while id10 would come before id2. The number may have five digits at most,
    // because the subtraction is unsigned.
    const auto key = [](int i) {
        std::string text = std::to_string(i);
        return "id" + std::string(5 - text.size(), '0') + text;
    };
    json base = json::object();
    for (int i = 0; i < 1000; i += 2) { // even keys only, so that odd ones can be added in between
        base[key(i)] = json::array({"Door", i});
    }
    struct Case {
        std::string name;
        std::vector<std::pair<std::string, std::optional<json>>> changes; // none removes
    };
    std::vector<Case> cases = {
        {"one value replaced", {{key(500), json::array({"Wood"})}}},
        {"one member added in the middle", {{key(501), json("new")}}},
        {"added before the first and after the last", {{"a", json(1)}, {"zz", json(2)}}},
        {"one member removed", {{key(0), std::nullopt}}},
        {"a missing member removed", {{key(3), std::nullopt}}},
        {"several in one run and in far apart runs", {{key(2), json(1)}, {key(3), json(2)}, {key(4), std::nullopt},
                                                      {key(998), json::object({{"deep", json::array({1.5})}})}}},
    };
    // Removes kObjectRun neighbours in a row, stepping by 2 as only even keys exist, and adds the
    // hundred odd keys from 701 to 899 between members that stay.
    Case wholeRun{"a whole run removed and many added", {}};
    for (int i = 128; i < 128 + 2 * static_cast<int>(NativeJSONSnapshot::kObjectRun); i += 2) {
        wholeRun.changes.emplace_back(key(i), std::nullopt);
    }
    for (int i = 701; i < 900; i += 2) {
        wholeRun.changes.emplace_back(key(i), json(i));
    }
    // Puts the changes in order of their names, as they already stand in the cases written out
    // above.
    std::ranges::sort(wholeRun.changes, {}, [](const auto& change) { return change.first; });
    cases.push_back(wholeRun);

    const NativeJSONSnapshot original = makeValueSnapshotNow(base, 1);
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // The same changes are made to plain JSON, which then serves as the model. Each case
        // starts again from the base, so none builds on another.
        json changed = base;
        NativeJSONSnapshot::MemberChanges changes;
        for (const auto& [name, value] : test.changes) {
            if (value) {
                changed[name] = *value;
                changes.emplace_back(name, makeValueSnapshotNow(*value, 2));
            } else {
                // Erasing a missing key does nothing here, and withMembers has to take the removal
                // of an absent member just as calmly.
                changed.erase(name);
                changes.emplace_back(name, std::nullopt);
            }
        }
        const NativeJSONSnapshot updated = original.withMembers(changes);
        EXPECT_EQ(updated.serialized(), makeValueSnapshotNow(changed, 1).serialized());
        EXPECT_EQ(json::parse(updated.serialized()), changed);
        for (const auto& [name, value] : test.changes) {
            EXPECT_EQ(updated.member(name) != nullptr, value.has_value()) << name;
        }
        // Only the runs holding a change are new.
        std::size_t shared = 0;
        // Runs are held by pointer, so a match means the very same run and not merely an equal
        // one.
        for (const auto& run : updated.objectRuns()) {
            shared += std::count(original.objectRuns().begin(), original.objectRuns().end(), run);
        }
        // A change may cost at most one of the original runs: after a single change all but one
        // must be found again. Written as a sum, because an unsigned subtraction would wrap when
        // there are more changes than runs.
        EXPECT_GE(shared + test.changes.size(), original.objectRuns().size());
        EXPECT_TRUE(std::ranges::none_of(updated.objectRuns(), [](const auto& run) { return run->empty(); }));
    }
    // From nothing, and down to nothing.
    const NativeJSONSnapshot empty = makeValueSnapshotNow(json::object(), 1);
    EXPECT_EQ(empty.serialized(), "{}");
    const NativeJSONSnapshot one = empty.withMembers({{"a", makeValueSnapshotNow(json(1), 2)}});
    EXPECT_EQ(one.serialized(), makeValueSnapshotNow(json{{"a", 1}}, 1).serialized());
    EXPECT_EQ(one.withMembers({{"a", std::nullopt}}).serialized(), "{}");
}

TEST(NativeJSONSnapshot, aCancelledCopyStopsAtItsNextSlice) {
    ManualMainQueue main;
    json state;
    for (int i = 0; i < 100; ++i) {
        state["k" + std::to_string(i)] = i;
    }
    NativeJSONPreparation preparation;
    preparation.budget = std::chrono::nanoseconds(0);
    auto job = spawn(main, makeSnapshotInSlices(std::make_shared<const json>(state), preparation));
    for (int turn = 0; turn < 10; ++turn) {
        // Each turn has to leave the next one waiting in the queue. Ten turns are far too few for
        // a hundred values, so the job is cut off in the middle.
        ASSERT_TRUE(main.runNext());
    }
    ASSERT_FALSE(job.isDone());
    job.cancel();
    // Cancelling alone does not end the job; it needs a turn to notice. Its result then throws
    // instead of handing out half a copy.
    main.runPending();
    ASSERT_TRUE(job.isDone());
    EXPECT_THROW(job.result(), CancellationError);
}

TEST(NativeJSONSnapshot, invalidUtf8IsWrittenAsReplacementCharacters) {
    // C3 A9 is a valid two-byte character and has to survive, while FF can never occur in UTF-8
    // and becomes EF BF BD. The parser refuses malformed text, so parsing the result checks all of
    // it.
    const auto snapshot = makeSnapshotNow(json{{"name", std::string("caf\xC3\xA9 \xFF end")}});
    const json back = json::parse(snapshot.serialized());
    EXPECT_EQ(back["name"], "caf\xC3\xA9 \xEF\xBF\xBD end");
}

} // namespace
} // namespace zav
