// The rules and lines of the "Gather sounds" window, as plain functions.
#include "maintenance/views/DiscoveryTexts.h"
#include "platform/NumberFormat.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace zav::discovery {
namespace {

using Entry = SoundCentralization::Entry;
using File = SoundCentralization::File;
using Operation = SoundCentralization::Operation;

// Only the file name of `source` survives into the destination: "/in/Foley/door.wav" becomes
// "Foley/door.wav" under "/central/". Two sources with the same file name therefore get the same
// destination, so a test that needs distinct ones must vary the name and not just the folder.
Entry plannedEntry(const std::string& source, Operation operation, std::optional<std::string> protection = {}) {
    Entry entry;
    entry.file.source = source;
    entry.file.protection = std::move(protection);
    entry.relative = "Foley/" + std::filesystem::path(source).filename().string();
    entry.destination = "/central/" + entry.relative;
    entry.operation = operation;
    return entry;
}

// A scan needs at least one root and a destination, and busy work overrides both. Editing and the
// cancel button depend on busy alone, so a row without any choices is still editable.
TEST(GatherWindowRules, scanWaitsForALocationAndACentralFolderAndBusyWorkLocksTheReview) {
    struct Case {
        std::size_t roots;
        bool destination;
        bool busy;
        bool scan;
    };
    for (const Case& row : {Case{0, false, false, false}, Case{1, false, false, false}, Case{0, true, false, false},
                            Case{2, true, false, true}, Case{2, true, true, false}}) {
        StateInput input;
        input.roots = row.roots;
        input.hasDestination = row.destination;
        input.busy = row.busy;
        const ControlState state = controlState(input);
        // The row is streamed as digits run together, so a failure marked "210" means two roots, a
        // destination and not busy.
        EXPECT_EQ(state.scan, row.scan) << row.roots << row.destination << row.busy;
        EXPECT_EQ(state.editable, !row.busy);
        EXPECT_EQ(state.cancelVisible, row.busy);
    }
}

// Before a scan the line asks for both choices while neither is made, and reads "Ready to scan." as soon
// as locations or a central folder (or both) are chosen; Scan itself starts only once both are.
TEST(GatherWindowRules, theLineBeforeAScanFollowsTheStateTable) {
    struct Case {
        std::size_t roots;
        bool destination;
        const char* summary;
        bool scan;
    };
    for (const Case& row : {Case{0, false, "Choose scan locations and a central library folder.", false},
                            Case{2, false, "Ready to scan. Files stay untouched until approval.", false},
                            Case{0, true, "Ready to scan. Files stay untouched until approval.", false},
                            Case{1, true, "Ready to scan. Files stay untouched until approval.", true}}) {
        EXPECT_EQ(readySummary(row.roots, row.destination), row.summary) << row.roots << row.destination;
        StateInput input;
        input.roots = row.roots;
        input.hasDestination = row.destination;
        // The input is fresh and busy is never set here, so the last row passes only while a new
        // StateInput starts out as not busy.
        EXPECT_EQ(controlState(input).scan, row.scan) << row.roots << row.destination;
    }
}

// One input is carried through all the steps and each step changes only a few fields, so the order
// matters: the values set for one check still hold in the next.
TEST(GatherWindowRules, theCountLineAndItsSecondLineFollowThePlanTheConnectCheckAndTheWarnings) {
    StateInput input;
    input.roots = 1;
    input.hasDestination = true;
    input.hasDiscovery = true;
    input.planEntries = 2;
    input.planMoves = 1;
    ControlState state = controlState(input);
    // Copies are not an input; they are the planned entries less the moves, here 2 - 1 = 1 and
    // further down 12 - 3 = 9. One takes the singular, zero the plural.
    EXPECT_EQ(state.summary, "2 selected · 1 copy · 1 move");
    EXPECT_TRUE(state.approve);
    EXPECT_TRUE(state.approveIsPrimary);
    EXPECT_FALSE(state.scanIsPrimary);
    EXPECT_EQ(state.tooltip, "");

    // An empty plan is still a plan: the line reports zeros and only the approval goes off. Having
    // no plan at all, tried at the end with `reset()`, gives no line.
    input.planEntries = 0;
    input.planMoves = 0;
    state = controlState(input);
    EXPECT_EQ(state.summary, "0 selected · 0 copies · 0 moves");
    EXPECT_FALSE(state.approve);

    // Three project sounds left out block the approval while the connect check is on.
    input.planEntries = 12;
    input.planMoves = 3;
    // `connect` has not been touched yet, so the block expected below also relies on it being on
    // by default.
    input.uncovered = 3;
    input.warnings = {"/Volumes/Old: not readable", "/Volumes/Old/b.wav: gone"};
    state = controlState(input);
    // Both the uncovered sounds and the two warnings could claim the second line, and the
    // uncovered sounds win because they are what stops the approval. The warnings stay reachable
    // through the tooltip, one per line.
    EXPECT_EQ(state.summary, "12 selected · 9 copies · 3 moves\nInclude 3 project sounds before changing library "
                             "source, or turn that option off.");
    EXPECT_FALSE(state.approve);
    EXPECT_EQ(state.tooltip, "/Volumes/Old: not readable\n/Volumes/Old/b.wav: gone");
    EXPECT_TRUE(state.notesVisible);

    // Turning the check off allows it and shows the warnings line instead.
    input.connect = false;
    state = controlState(input);
    EXPECT_TRUE(state.approve);
    EXPECT_EQ(state.summary, "12 selected · 9 copies · 3 moves\n2 locations/files could not be read. Review the scan notes.");

    // While planning, busy, or with a report the line on show stays.
    for (auto change : std::vector<std::function<void(StateInput&)>>{[](StateInput& s) { s.planning = true; },
                                                                      [](StateInput& s) { s.busy = true; },
                                                                      [](StateInput& s) { s.hasReport = true; },
                                                                      [](StateInput& s) { s.planEntries.reset(); }}) {
        // Each change works on its own copy of an input that does yield a summary, so every
        // condition is shown to be enough by itself. An empty optional means "leave the line as it
        // is", which differs from an empty text that would clear it.
        StateInput changed = input;
        change(changed);
        EXPECT_FALSE(controlState(changed).summary.has_value());
    }
}

// Clean-up needs neither roots nor a scan, only moves of unprotected sounds and no busy work. A
// report alone does not show the record button.
TEST(GatherWindowRules, cleanUpFollowsThePolicyAndTheRecordButtonNeedsAJournal) {
    StateInput input;
    EXPECT_FALSE(controlState(input).cleanup);
    input.movesUnprotected = true;
    EXPECT_TRUE(controlState(input).cleanup);
    input.busy = true;
    EXPECT_FALSE(controlState(input).cleanup);
    input.busy = false;
    input.hasReport = true;
    EXPECT_FALSE(controlState(input).recordVisible);
    input.reportHasJournal = true;
    EXPECT_TRUE(controlState(input).recordVisible);
}

TEST(GatherWindowRules, aProjectSoundIsCoveredWhenPlannedOrInsideTheCentralFolderNotInASiblingOfSimilarName) {
    const std::set<std::string> project = {"/Media/Central/a.wav", "/Media/Central2/b.wav", "/Media/Other/c.wav",
                                           "/Media/Other/d.wav"};
    const std::set<std::string> planned = {"/Media/Other/d.wav"};
    // Containment goes by whole path components: "/Media/Central2/b.wav" starts with the text
    // "/Media/Central" and is still outside. Of the other three, a.wav is covered by its folder
    // and d.wav by the plan, which leaves b.wav and c.wav.
    EXPECT_EQ(uncoveredProjectSounds(project, planned, std::filesystem::path("/Media/Central")),
              (std::set<std::string>{"/Media/Central2/b.wav", "/Media/Other/c.wav"}));
    // Without a central folder nothing counts as covered, not even d.wav, although it is planned.
    EXPECT_EQ(uncoveredProjectSounds(project, planned, std::nullopt), project);
    // The root already ends in a slash, so a prefix check that simply appended another would look
    // for "//" and find nothing inside it.
    EXPECT_TRUE(uncoveredProjectSounds(project, {}, std::filesystem::path("/")).empty());
}

TEST(GatherWindowRules, locationsAreUniqueSortedAndThoseInsideTheCentralFolderGo) {
    // Only exact repeats are merged; "/a/z" stays beside its parent "/a".
    EXPECT_EQ(sortedUniqueRoots({"/b", "/a/z", "/b", "/a"}),
              (std::vector<std::filesystem::path>{"/a", "/a/z", "/b"}));
    // The path mapping is the identity here, so the result rests on the paths as written and not
    // on links or folders on the disk.
    const auto same = [](const std::filesystem::path& path) { return path; };
    // The central folder and its subfolder go, while its parent "/M" stays even though it contains
    // the central folder. The order given is kept, not sorted.
    EXPECT_EQ(rootsOutside({"/M/Central", "/M/Central/Sub", "/M/Central2", "/M"}, "/M/Central", same),
              (std::vector<std::filesystem::path>{"/M/Central2", "/M"}));
}

TEST(GatherWindowTexts, theApprovalQuestionNamesCopiesMovesTheDestinationAndTheEmptiedFolders) {
    SoundCentralization::Plan plan;
    plan.destination = "/Media/Central";
    plan.cleanEmptyFolders = true;
    for (int index = 0; index < 5; ++index) {
        plan.entries.push_back(plannedEntry("/in/" + std::to_string(index) + ".wav", index < 2 ? Operation::move : Operation::copy));
    }
    Approval texts = approvalTexts(plan, false);
    EXPECT_EQ(texts.message, "Centralize 5 reviewed sounds?");
    EXPECT_EQ(texts.informative,
              "3 originals will stay in place. 2 originals will be removed only after verified copies are saved.\n\n"
              "Destination: /Media/Central\nOnly source subfolders left completely empty by these moves will be removed.");
    // `cleanEmptyFolders` stays on, yet the sentence about emptied folders must vanish: with 0
    // moves no source folder can be emptied by this run.
    for (auto& entry : plan.entries) {
        entry.operation = Operation::copy;
    }
    texts = approvalTexts(plan, true);
    EXPECT_EQ(texts.informative,
              "5 originals will stay in place. 0 originals will be removed only after verified copies are saved.\n\n"
              "Destination: /Media/Central\nThis folder will become your library source. App project cues will be "
              "linked to their central copies.");
}

TEST(GatherWindowTexts, theRunsLinesCountCopiesMovesFoldersAndProblems) {
    // The comma in "1,234" depends on the formatting locale, so it is fixed before any text is
    // built.
    setFormattingLocale("en_US");
    SoundCentralization::Report report;
    for (int index = 0; index < 5; ++index) {
        SoundCentralization::Receipt receipt;
        // Moves are counted by originals really removed, not by what was planned: indexes 3 and 4
        // give 2 moved, the other three count as copied.
        receipt.originalRemoved = index >= 3;
        report.receipts.push_back(receipt);
    }
    report.removedFolders = {"/in/empty"};
    EXPECT_EQ(runActivityMessage(report), "3 copied · 2 moved");
    EXPECT_EQ(reportSummary(report), "3 copied · 2 moved · 1 empty folders removed");
    EXPECT_EQ(reportTooltip(report), "");
    report.failures = {"a.wav: The copy did not verify."};
    EXPECT_EQ(runActivityMessage(report), "3 copied · 2 moved · 1 problem");
    EXPECT_EQ(reportSummary(report), "3 copied · 2 moved · 1 empty folders removed\n1 transfers need attention. "
                                     "Library source was kept; see the transfer record.");
    report.failures.assign(1234, "x");
    report.cancelled = true;
    // The activity message groups the digits and leaves out the cancellation; the summary prints
    // the plain number and puts the cancellation before the problems.
    EXPECT_EQ(runActivityMessage(report), "3 copied · 2 moved · 1,234 problems");
    EXPECT_EQ(reportSummary(report),
              "3 copied · 2 moved · 1 empty folders removed\nCancelled. Completed transfers are kept; remaining "
              "originals stay in place.\n1234 transfers need attention. Library source was kept; see the transfer record.");
    EXPECT_EQ(scanFinishedMessage(1), "1 sound found to review");
    EXPECT_EQ(scanFinishedMessage(1204), "1,204 sounds found to review");
    // The folders come first in the arguments but last in the text, and both are plain numbers, so
    // a swap would compile unnoticed.
    EXPECT_EQ(scanProgressLine(12, 40), "40 sounds found · 12 folders checked");
    EXPECT_EQ(runProgressLine(3, 9), "Centralizing 3 of 9…");
    EXPECT_EQ(failureSummary("The central folder is gone. Choose it again."),
              "The central folder is gone. Choose it again.\nOriginal library source kept.");
    // The checks above are all EXPECT, which carry on after a failure, so this call is reached
    // either way and en_US does not leak into later tests.
    setFormattingLocale("");
}

TEST(GatherReviewCells, theActionColumnTellsCopyMoveProtectedAndExcludedWithTheirReasons) {
    File open;
    open.source = "/in/Foley/door.wav";
    File kept = open;
    kept.protection = "Used in an app project · original stays in place";
    const Entry move = plannedEntry(open.source, Operation::move);
    const Entry copy = plannedEntry(open.source, Operation::copy);
    EXPECT_EQ(operationText(open, &move), "Move");
    EXPECT_EQ(operationTooltip(open, &move), "Verified copy, then remove original.");
    EXPECT_EQ(operationText(open, &copy), "Copy");
    EXPECT_EQ(operationTooltip(open, &copy), "Original stays in place.");
    // The protection is read from the file: `copy` was built without one and the cell still says
    // protected. A null entry means the sound is not in the plan.
    EXPECT_EQ(operationText(kept, &copy), "Copy · protected");
    EXPECT_EQ(operationTooltip(kept, &copy), kept.protection);
    EXPECT_EQ(operationText(kept, nullptr), "Excluded");
    EXPECT_EQ(operationText(open, nullptr), "Excluded");
    EXPECT_EQ(operationTooltip(open, nullptr), std::nullopt);
    EXPECT_EQ(destinationText(nullptr), "—");
    EXPECT_EQ(destinationText(&copy), "Foley/door.wav");
    EXPECT_EQ(soundTooltip(kept), "/in/Foley/door.wav\nUsed in an app project · original stays in place");
    EXPECT_EQ(soundTooltip(open), "/in/Foley/door.wav\nOriginal can be moved only if you choose that option.");
}

TEST(GatherReviewCells, poolsWithoutATextNameOrKeywordListAreSkipped) {
    // Names need only a text in second place, so "nameOnly" and "mixed" count. Categories also
    // need a list made up of texts: the 3 in "mixed" drops that whole pool instead of leaving it
    // with "a".
    const auto pools = nlohmann::json::parse(R"([
        ["impacts", "Impacts", ["hit", "punch"]],
        ["short"],
        ["numbered", 7, ["x"]],
        ["nameOnly", "Ambience"],
        ["mixed", "Mixed", ["a", 3]]
    ])");
    EXPECT_EQ(poolNames(pools), (std::vector<std::string>{"Impacts", "Ambience", "Mixed"}));
    const auto categories = poolCategories(pools);
    // ASSERT ends the test here on a wrong size, before `categories[0]` could read past an empty
    // result.
    ASSERT_EQ(categories.size(), 1u);
    EXPECT_EQ(categories[0].name, "Impacts");
    EXPECT_EQ(categories[0].keywords, (std::set<std::string>{"hit", "punch"}));
}

TEST(GatherReviewFilter, matchesAnyPartOfThePathIgnoringCaseAndAccents) {
    std::vector<File> files(4);
    files[0].source = "/Sounds/Café/door.wav";
    files[1].source = "/Sounds/Street/CAR pass.wav";
    files[2].source = "/Sounds/Street/bus.wav";
    files[3].source = "/Sounds/Cafeteria/tray.wav";
    const ReviewFilter filter(files);
    // Matches are positions in `files`, in ascending order, not paths. "cafe" finds "Café" by
    // dropping the accent and "Cafeteria" as a part of a word.
    EXPECT_EQ(filter.matches("cafe"), (std::vector<std::size_t>{0, 3}));
    EXPECT_EQ(filter.matches("STREET"), (std::vector<std::size_t>{1, 2}));
    // The query is not trimmed: a single space is searched for as it stands and finds only "CAR
    // pass.wav". The empty query matches every file.
    EXPECT_EQ(filter.matches(" "), (std::vector<std::size_t>{1}));
    EXPECT_EQ(filter.matches("").size(), 4u);
    EXPECT_TRUE(filter.matches("zebra").empty());
}

} // namespace
} // namespace zav::discovery
