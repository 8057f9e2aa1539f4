/*
 * Runs the library's file operations on real temporary folders: copying under a free name,
 * gathering, importing, trashing, duplicating, copying out and saving variations. Static
 * LibraryStore functions are called directly with a library path, while the store's tasks are
 * driven to their end by the fixture's run. Three rules recur: a path that leaves the library
 * through a link is refused, a name clash gives a new number instead of overwriting (copySoundOut
 * alone replaces), and a failed write leaves no partial file.
 */
#include "LibraryFilesFixture.h"
#include "platform/FolderDescriptor.h"
#include "storage/files/LibraryFileActionResult.h"
#include "storage/library/FileNameText.h"

#include <fcntl.h>
#include <set>
#include <thread>
#include <unistd.h>

namespace zav {
namespace {

using namespace testing_files;

using FileActionsTest = LibraryFilesTest;

TEST_F(FileActionsTest, copiesTakeTheFirstFreeNameAndRecordIt) {
    write(outside / "Hit.wav", "new");
    write(library / "In" / "Hit.wav", "old");
    // "Hit.wav" is taken only on disk and "Hit 2.wav" only in this set, so the search has to
    // respect both before it arrives at "Hit 3.wav".
    std::unordered_set<std::string> used{"Hit 2.wav"};
    EXPECT_EQ(LibraryStore::copyUnique(outside / "Hit.wav", "Hit.wav", library / "In", library, used),
              "In/Hit 3.wav");
    EXPECT_EQ(LibraryStore::copyUnique(outside / "Hit.wav", "Other name.aif", library / "In", library, used),
              "In/Other name.wav")
        << "the stem comes from the name, the extension from the source";
    // The chosen name is added to the caller's set, so passing the same set to the next call keeps
    // that copy off it as well.
    EXPECT_TRUE(used.contains("Hit 3.wav"));
    EXPECT_EQ(readFile(library / "In" / "Hit.wav"), "old");
    EXPECT_EQ(readFile(library / "In" / "Hit 3.wav"), "new");
    EXPECT_FALSE(fs::exists(library / "In" / "Hit 2.wav")) << "a used name is never taken";
}

TEST_F(FileActionsTest, copiesRacingForOneNameNeverShareIt) {
    std::string content(200000, 'x');
    write(outside / "Hit.wav", content);
    constexpr int kCopies = 8;
    // One slot per thread is allocated up front, so each thread writes its own element and no lock
    // is needed.
    std::vector<std::optional<std::string>> results(kCopies);
    std::vector<std::thread> threads;
    for (int i = 0; i < kCopies; ++i) {
        threads.emplace_back([&, i] {
            std::unordered_set<std::string> own; // each caller knows nothing of the others
            results[static_cast<std::size_t>(i)] =
                LibraryStore::copyUnique(outside / "Hit.wav", "Hit.wav", library, library, own);
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    std::set<std::string> distinct;
    for (const auto& result : results) {
        ASSERT_TRUE(result.has_value());
        distinct.insert(*result);
        // Reading the full 200000 bytes back would show two threads writing into one file, or a
        // name handed out before its content was complete.
        EXPECT_EQ(readFile(library / *result), content);
    }
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kCopies));
    // The source lies outside the library, so exactly the eight copies may be here; a forgotten
    // temporary file would make it nine.
    EXPECT_EQ(std::distance(fs::directory_iterator(library), fs::directory_iterator()), kCopies)
        << "no temporary file is left";
}

TEST_F(FileActionsTest, aCopyIntoAFolderThatLeadsOutOfTheLibraryIsRefused) {
    write(outside / "Hit.wav", "x");
    // The path library/Escape looks as if it were inside the library, and only following the link
    // shows that it is not.
    fs::create_directory_symlink(outside, library / "Escape");
    std::unordered_set<std::string> used;
    EXPECT_FALSE(LibraryStore::copyUnique(outside / "Hit.wav", "Hit.wav", library / "Escape", library, used));
    // outside already holds the source "Hit.wav", so a copy that slipped through the link would
    // have been numbered 2.
    EXPECT_FALSE(fs::exists(outside / "Hit 2.wav"));
}

TEST_F(FileActionsTest, gatheringLinksEverySoundOnceAndSaysWhatItSkipped) {
    write(library / "a" / "Hit.wav", "a");
    write(library / "b" / "Hit.wav", "b");
    write(library / "b" / "notes.txt", "n");
    write(library / ".hidden" / "Secret.wav", "s");
    write(outside / "Far.wav", "f");
    // The link itself sits in the library but its target does not, so it must not be gathered.
    fs::create_symlink(outside / "Far.wav", library / "Far.wav");

    const auto first = LibraryStore::gatherAllSounds(library);
    // The first count is the two sounds that were linked. The last is 1 although three files were
    // left out (the text file, the hidden sound and the link), so not everything passed over is
    // counted.
    EXPECT_EQ(first, (LibraryStore::GatherCounts{2, 0, 0, 1}));
    const fs::path gathered = library / "All Sounds";
    // The two contents are compared as a set because either sound may get the plain name; only the
    // pair of names is fixed.
    std::set<std::string> contents{readFile(gathered / "Hit.wav"), readFile(gathered / "Hit 2.wav")};
    EXPECT_EQ(contents, (std::set<std::string>{"a", "b"}));
    // A link count of 2 shows that the gathered entry is the same file as the sound in its own
    // folder, not a second copy of the data.
    EXPECT_EQ(fs::hard_link_count(gathered / "Hit.wav"), 2u);
    EXPECT_FALSE(fs::exists(gathered / "Secret.wav"));
    EXPECT_FALSE(fs::exists(gathered / "Far.wav"));

    // Gathering can be repeated: sounds that already have a link get no second one, and the
    // entries in "All Sounds" are not taken for new sounds.
    EXPECT_EQ(LibraryStore::gatherAllSounds(library), (LibraryStore::GatherCounts{0, 0, 0, 1}));
    EXPECT_EQ(std::distance(fs::directory_iterator(gathered), fs::directory_iterator()), 2);
}

TEST_F(FileActionsTest, gatheringRefusesAnAllSoundsFolderOutsideTheLibrary) {
    write(library / "Hit.wav", "a");
    fs::create_directory_symlink(outside, library / "All Sounds");
    // Without this refusal the links would be created in the folder that "All Sounds" points to,
    // which the next check would find no longer empty.
    EXPECT_THROW(LibraryStore::gatherAllSounds(library), fs::filesystem_error);
    EXPECT_TRUE(fs::is_empty(outside));
}

TEST_F(FileActionsTest, importingKeepsTheTreeAndCountsWhatItLeftOut) {
    const fs::path chosen = outside / "Pack";
    write(chosen / "a" / "b" / "Hit.wav", "deep");
    write(chosen / "Top.flac", "top");
    write(chosen / "readme.txt", "r");
    write(chosen / ".cache" / "Hidden.wav", "h");
    write(base / "Elsewhere.wav", "e");
    fs::create_symlink(base / "Elsewhere.wav", chosen / "Link.wav");
    // An earlier import already holds this name at the same depth, so the new file has to become
    // "Hit 2.wav" while its folders a/b are merged with the existing ones.
    write(library / "Imports" / "Pack" / "a" / "b" / "Hit.wav", "earlier");

    const auto counts = LibraryStore::importFolder(chosen, library);
    // Two sounds were imported and none failed. The last count is 1 for what was left out, though
    // the text file, the hidden sound and the link are all missing from the result.
    EXPECT_EQ(counts, (LibraryStore::ImportCounts{2, 0, 1}));
    EXPECT_EQ(readFile(library / "Imports" / "Pack" / "a" / "b" / "Hit 2.wav"), "deep");
    EXPECT_EQ(readFile(library / "Imports" / "Pack" / "a" / "b" / "Hit.wav"), "earlier");
    EXPECT_EQ(readFile(library / "Imports" / "Pack" / "Top.flac"), "top");
    EXPECT_FALSE(fs::exists(library / "Imports" / "Pack" / "Link.wav"));
    EXPECT_FALSE(fs::exists(library / "Imports" / "Pack" / ".cache"));
}

TEST_F(FileActionsTest, importingTheLibraryItselfNeverCopiesItsOwnOutput) {
    write(library / "One.wav", "1");
    write(library / "Imports" / "Other" / "Two.wav", "2");
    const auto first = LibraryStore::importFolder(library, library);
    EXPECT_EQ(first.imported, 2);
    // The target is named after the chosen folder, here "Library", and so lies inside the very
    // tree that is being read.
    const fs::path target = library / "Imports" / "Library";
    EXPECT_TRUE(fs::exists(target / "One.wav"));
    EXPECT_TRUE(fs::exists(target / "Imports" / "Other" / "Two.wav"));
    const auto second = LibraryStore::importFolder(library, library);
    // The second run again finds One.wav and Imports/Other/Two.wav. If it also read its own
    // target, the two files put there by the first run would raise the count to 4 and nest a
    // further Imports/Library.
    EXPECT_EQ(second.imported, 2) << "the earlier import's output is not imported again";
    EXPECT_FALSE(fs::exists(target / "Imports" / "Library"));
}

TEST_F(FileActionsTest, importFailuresAreTheFolderErrorsOfTheText) {
    try {
        LibraryStore::importFolder(outside / "missing", library);
        FAIL() << "no error";
    } catch (const LibraryStoreError& error) {
        EXPECT_EQ(error.numericCode(), 4);
        EXPECT_EQ(error.message(), "Could not read that folder");
    }
    // An Imports folder that leads out of the library.
    write(outside / "Pack" / "Hit.wav", "x");
    fs::create_directory_symlink(outside, library / "Imports");
    EXPECT_THROW(LibraryStore::importFolder(outside / "Pack", library), fs::filesystem_error);
    EXPECT_FALSE(fs::exists(outside / "Pack" / "Pack"));
    // A hidden or empty folder name gives a visible folder.
    fs::remove(library / "Imports");
    write(outside / ".dots" / "Hit.wav", "x");
    EXPECT_EQ(LibraryStore::importFolder(outside / ".dots", library).imported, 1);
    EXPECT_TRUE(fs::exists(library / "Imports" / "dots" / "Hit.wav"));
}

TEST_F(FileActionsTest, aBatchAccountsForEveryPath) {
    write(library / "a.wav", "a");
    write(library / "c.wav", "c");
    write(outside / "far.wav", "f");
    fs::create_symlink(outside / "far.wav", library / "link.wav");
    std::vector<fs::path> touched;
    // This operation only records what it is given, so nothing goes to the trash and touched shows
    // which paths got past the checks.
    const auto operation = [&](const LibraryStore::FileTarget& target, LibraryFileAction) {
        touched.push_back(target.path);
    };
    // The four bad paths differ in kind: a missing file, a climb through "..", an absolute path,
    // and a link whose target is outside. All of them end with the same message.
    const std::vector<std::string> paths{"a.wav",       "b.wav",    "../Outside/far.wav",
                                         "/etc/passwd", "link.wav", "c.wav"};
    const auto result = LibraryStore::performFileAction(LibraryFileAction::trash, library, paths, operation);
    EXPECT_EQ(result.completed, (std::vector<std::string>{"a.wav", "c.wav"}));
    ASSERT_EQ(result.failures.size(), 4u);
    for (const auto& failure : result.failures) {
        EXPECT_EQ(failure.message, "That sound is no longer in the library") << failure.relativePath;
    }
    // The operation is called only for paths that were accepted, in the order of the list and with
    // the full path instead of the relative one.
    EXPECT_EQ(touched, (std::vector<fs::path>{library / "a.wav", library / "c.wav"}));
    EXPECT_EQ(result.sourcePath, library.string());
    // Every path is accounted for: 2 completed and 4 failed make the 6 requested.
    EXPECT_EQ(result.requested, 6);
}

TEST_F(FileActionsTest, aFolderSwappedForALinkBetweenCheckAndActionCannotLeadOutside) {
    // The hook runs after the sound was found inside the library and before the action touches it; it
    // moves the sound's folder away and puts a link to a folder outside in its place.
    const struct {
        LibraryFileAction action;
        BeneathResolution resolution;
        const char* movedResult; // what the action leaves in the moved folder
    } cases[] = {
        {LibraryFileAction::trash, BeneathResolution::kernel, nullptr},
        {LibraryFileAction::trash, BeneathResolution::walk, nullptr},
        {LibraryFileAction::duplicate, BeneathResolution::kernel, "hit copy.wav"},
        {LibraryFileAction::duplicate, BeneathResolution::walk, "hit copy.wav"},
    };
    // The resolution is a default shared beyond this test, so it is kept here and put back after
    // the last case.
    const BeneathResolution saved = defaultBeneathResolution();
    int number = 0;
    for (const auto& entry : cases) {
        // Each round uses a new folder name because trash records are looked up by original path:
        // with one fixed name, the record left by the first trash round would satisfy the check of
        // the second.
        const std::string moved = "Moved " + std::to_string(++number);
        SCOPED_TRACE(std::string(entry.action == LibraryFileAction::trash ? "trash" : "duplicate") + ", " +
                     (entry.resolution == BeneathResolution::kernel ? "kernel" : "walk"));
        setDefaultBeneathResolution(entry.resolution);
        // remove_all deletes the link left by the round before without following it, so the
        // outside folder has to be cleared separately.
        fs::remove_all(library);
        fs::remove_all(outside);
        write(library / "Pack" / "Deep" / "hit.wav", "inside");
        write(outside / "Deep" / "hit.wav", "outside");
        int swaps = 0;
        store.fileActionCheckedHook = [&](const std::string& rel) {
            EXPECT_EQ(rel, "Pack/Deep/hit.wav");
            // Both steps are needed: the rename keeps the checked sound alive under another path,
            // and the link makes the old path lead to a different file of the same name.
            fs::rename(library / "Pack", library / moved);
            fs::create_directory_symlink(outside, library / "Pack");
            // The count is checked below, because if the hook never ran there would be no swap and
            // the other checks would prove little.
            ++swaps;
        };
        const auto result = run(store.applyFileAction(entry.action, {"Pack/Deep/hit.wav"}));
        // The hook refers to locals of this round, such as moved and swaps, so it is removed
        // before they go out of scope.
        store.fileActionCheckedHook = nullptr;
        EXPECT_EQ(swaps, 1);
        // The result names the sound by the path that was asked for, even though that path now
        // leads elsewhere.
        EXPECT_EQ(result.completed, std::vector<std::string>{"Pack/Deep/hit.wav"});
        // The outside folder is exactly as it was.
        EXPECT_EQ(readFile(outside / "Deep" / "hit.wav"), "outside");
        // Only hit.wav may be here; a duplicate made through the link would add "hit copy.wav" and
        // bring the count to 2.
        EXPECT_EQ(std::distance(fs::directory_iterator(outside / "Deep"), fs::directory_iterator()), 1);
        EXPECT_FALSE(trashInfoFor(outside / "Deep" / "hit.wav").has_value());
        // The action happened to the sound that was checked, in the folder it was moved with.
        if (entry.movedResult == nullptr) {
            EXPECT_FALSE(fs::exists(library / moved / "Deep" / "hit.wav"));
            // The trash record carries the path in the moved folder, which is where the file
            // really was when it was trashed, and not the path in the request.
            EXPECT_TRUE(trashInfoFor(library / moved / "Deep" / "hit.wav").has_value());
        } else {
            EXPECT_EQ(readFile(library / moved / "Deep" / entry.movedResult), "inside");
        }
    }
    setDefaultBeneathResolution(saved);
}

TEST_F(FileActionsTest, soundsReachedThroughALinkAreNotInTheLibrary) {
    write(library / "Pack" / "hit.wav", "inside");
    write(outside / "far.wav", "outside");
    // Alias points back into the library and is still refused: a link on the way is enough,
    // wherever it ends.
    fs::create_directory_symlink(library / "Pack", library / "Alias");
    fs::create_directory_symlink(outside, library / "Out");
    fs::create_symlink(library / "Pack" / "hit.wav", library / "link.wav");
    // A folder whose name ends like a sound has to be rejected by its type, as its name alone
    // would pass.
    fs::create_directories(library / "Folder.wav");
    std::vector<fs::path> touched;
    const auto operation = [&](const LibraryStore::FileTarget& target, LibraryFileAction) {
        touched.push_back(target.path);
    };
    const std::vector<std::string> paths{"Alias/hit.wav", "Out/far.wav", "link.wav", "Folder.wav",
                                         "Pack/../Pack/hit.wav"};
    const auto result = LibraryStore::performFileAction(LibraryFileAction::trash, library, paths, operation);
    EXPECT_EQ(result.completed, std::vector<std::string>{"Pack/../Pack/hit.wav"})
        << "a path that only looks roundabout is still the sound";
    EXPECT_EQ(result.failures.size(), 4u);
    // The operation receives the path with the ".." resolved, while completed above keeps the text
    // exactly as it was requested.
    EXPECT_EQ(touched, std::vector<fs::path>{library / "Pack" / "hit.wav"});
}

TEST_F(FileActionsTest, aStoppedBatchLeavesTheRestRemaining) {
    for (const char* name : {"1.wav", "2.wav", "3.wav"}) {
        write(library / name, "x");
    }
    std::stop_source stop;
    int calls = 0;
    const auto operation = [&](const LibraryStore::FileTarget&, LibraryFileAction) {
        // A CancellationError counts as a stop and not as a failure of the sound. It is thrown on
        // the second call, so 2.wav joins 3.wav, which was never tried, in remaining.
        if (++calls == 2) {
            throw CancellationError();
        }
    };
    auto result = LibraryStore::performFileAction(LibraryFileAction::duplicate, library,
                                                  {"1.wav", "2.wav", "3.wav"}, operation, stop.get_token());
    EXPECT_EQ(result.completed, std::vector<std::string>{"1.wav"});
    EXPECT_EQ(result.remaining, (std::vector<std::string>{"2.wav", "3.wav"}));
    EXPECT_EQ(result.failureError()->message(),
              "Duplicated 1 of 3 sounds.\n2 sounds were not changed because the operation stopped.");

    // From here on only the token can stop the batch: calls already stands at 2, so a further call
    // of the operation would not throw and 1.wav would be completed.
    stop.request_stop();
    result = LibraryStore::performFileAction(LibraryFileAction::duplicate, library, {"1.wav"}, operation,
                                             stop.get_token());
    EXPECT_EQ(result.remaining, std::vector<std::string>{"1.wav"});
}

TEST_F(FileActionsTest, duplicatesAreNamedCopyThenCopyWithANumber) {
    write(library / "a.wav", "a");
    EXPECT_EQ(LibraryStore::duplicateFile(library / "a.wav"), library / "a copy.wav");
    EXPECT_EQ(LibraryStore::duplicateFile(library / "a.wav"), library / "a copy 2.wav");
    // An existing "copy" in the name is not interpreted: "a copy.wav" is a stem like any other and
    // gets its own " copy", not the next number of a.wav.
    EXPECT_EQ(LibraryStore::duplicateFile(library / "a copy.wav"), library / "a copy copy.wav");
    EXPECT_EQ(readFile(library / "a copy 2.wav"), "a");

    // Stopped while looking for a free name: no copy is made.
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(LibraryStore::duplicateFile(library / "a.wav", stop.get_token()), CancellationError);
    // With "a copy.wav" and "a copy 2.wav" taken, this is the name the stopped call would have
    // used.
    EXPECT_FALSE(fs::exists(library / "a copy 3.wav"));
}

TEST_F(FileActionsTest, aFailedDuplicateLeavesNoPartialCopy) {
    write(library / "big.wav", std::string(100000, 'b'));
    {
        // The limit starts after the 100000-byte source has been written and ends with this block,
        // so only the duplicate runs into it, at 4096 bytes.
        FileSizeLimit limit(4096);
        EXPECT_THROW(LibraryStore::duplicateFile(library / "big.wav"), fs::filesystem_error);
    }
    // The iterator also lists hidden entries, so a leftover temporary file would be counted
    // whatever its name.
    EXPECT_EQ(std::distance(fs::directory_iterator(library), fs::directory_iterator()), 1);
}

TEST_F(FileActionsTest, trashingABatchMovesTheFilesWithTheirTrashInfo) {
    write(library / "Rain.wav", "r");
    write(library / "sub" / "Wind.wav", "w");
    // gone.wav was never created; its failure must not keep the two sounds before it from being
    // trashed.
    const auto result =
        run(store.applyFileAction(LibraryFileAction::trash, {"Rain.wav", "sub/Wind.wav", "gone.wav"}));
    EXPECT_EQ(result.summary(), "Moved to Trash 2 of 3 sounds.");
    EXPECT_EQ(result.failureError()->message(),
              "Moved to Trash 2 of 3 sounds.\ngone.wav: That sound is no longer in the library");
    EXPECT_FALSE(fs::exists(library / "Rain.wav"));
    const auto info = trashInfoFor(library / "sub" / "Wind.wav");
    ASSERT_TRUE(info.has_value());
    // Only the beginning is compared because the deletion date that follows changes with each run.
    EXPECT_TRUE(info->starts_with(
        "[Trash Info]\nPath=" + encodeTrashInfoPath((library / "sub" / "Wind.wav").string()) +
        "\nDeletionDate="));
}

TEST_F(FileActionsTest, soundsWhoseNamesAreNotUTF8AreFoundByTheirLibraryText) {
    // The scan lists such a file under its text; acting on that text reaches the file's own bytes.
    const std::string rain = "Pluie \xE9t\xE9.wav";
    const std::string wind = "sub\xFF/Wind.wav";
    write(library / rain, "r");
    write(library / wind, "w");
    write(library / "Snow.wav", "s");
    const auto duplicated = run(store.applyFileAction(LibraryFileAction::duplicate, {fileNameText(wind)}));
    // The result repeats the library text that was passed in, not the raw bytes of the file name.
    EXPECT_EQ(duplicated.completed, std::vector<std::string>{fileNameText(wind)});
    EXPECT_EQ(readFile(library / "sub\xFF" / "Wind copy.wav"), "w");
    const auto trashed = run(store.applyFileAction(LibraryFileAction::trash, {fileNameText(rain)}));
    EXPECT_EQ(trashed.summary(), "Moved to Trash 1 of 1 sounds.");
    EXPECT_FALSE(fs::exists(library / rain));
    EXPECT_TRUE(trashInfoFor(library / rain).has_value());
    const auto copied = store.copySoundOut(fileNameText(wind), outside);
    ASSERT_TRUE(copied);
    EXPECT_EQ(readFile(outside / "Wind.wav"), "w");
    // The text of a valid name is the name itself: nothing else is found by it.
    const auto missing = run(store.applyFileAction(LibraryFileAction::trash, {"sub\xEF\xBF\xBD/Wind.wav"}));
    EXPECT_EQ(missing.failures.size(), 1u);
    EXPECT_TRUE(fs::exists(library / wind));
}

TEST_F(FileActionsTest, batchesWithoutAFolderOrWithoutPaths) {
    // An empty batch gives an empty result: no source path, nothing requested and no error to
    // show.
    const auto empty = run(store.applyFileAction(LibraryFileAction::duplicate, {}));
    EXPECT_EQ(empty.requested, 0);
    EXPECT_FALSE(empty.sourcePath.has_value());
    EXPECT_FALSE(empty.failureError().has_value());

    // With no usable folder the task does not throw. It reports a failure for each path, so the
    // caller handles this like any other batch result.
    store.rootURLOverride = base / "no such folder";
    const auto failed = run(store.applyFileAction(LibraryFileAction::trash, {"a.wav", "b.wav"}));
    EXPECT_FALSE(failed.sourcePath.has_value());
    ASSERT_EQ(failed.failures.size(), 2u);
    EXPECT_EQ(failed.failures[1].message, "Choose a Source folder first");
}

TEST_F(FileActionsTest, theBatchUsesTheOverrideAndDuplicatesByDefault) {
    write(library / "a.wav", "a");
    auto result = run(store.applyFileAction(LibraryFileAction::duplicate, {"a.wav"}));
    EXPECT_EQ(result.summary(), "Duplicated 1 of 1 sounds.");
    EXPECT_TRUE(fs::exists(library / "a copy.wav"));

    // The override replaces only the action on the file; a.wav still has to exist in the library
    // to get this far.
    store.fileActionOperationOverride = [](const LibraryStore::FileTarget&, LibraryFileAction) {
        throw fs::filesystem_error("x", std::make_error_code(std::errc::no_space_on_device));
    };
    result = run(store.applyFileAction(LibraryFileAction::duplicate, {"a.wav"}));
    ASSERT_EQ(result.failures.size(), 1u);
    // The user sees the text of the error code with a full stop added, and not the "x" given to
    // the exception.
    EXPECT_EQ(result.failures[0].message, "No space left on device.");
}

TEST_F(FileActionsTest, importedFilesGoUnderTheTrimmedNameAndFailuresAreListed) {
    write(outside / "One.wav", "1");
    write(outside / "Two.wav", "2");
    // One.wav is listed twice, so its second copy clashes with the first and becomes "One 2.wav".
    // The missing file in between goes to failed, and the files after it are still imported in
    // their order.
    const auto imported = run(store.importFiles(
        {outside / "One.wav", outside / "missing.wav", outside / "Two.wav", outside / "One.wav"},
        "  Voice \n"));
    EXPECT_EQ(imported.relativePaths,
              (std::vector<std::string>{"Imports/Voice/One.wav", "Imports/Voice/Two.wav",
                                        "Imports/Voice/One 2.wav"}));
    EXPECT_EQ(imported.failed, std::vector<fs::path>{outside / "missing.wav"});
}

TEST_F(FileActionsTest, anImportThatCannotWriteListsTheFileAndLeavesNoPartialCopy) {
    write(outside / "Big.wav", std::string(100000, 'b'));
    // The failing import has the same name as this file, so cleaning up after it must remove only
    // its own partial copy.
    write(library / "Imports" / "Voice" / "Big.wav", "the user's earlier import");
    LibraryStore::ImportedFiles imported;
    {
        FileSizeLimit limit(4096);
        imported = run(store.importFiles({outside / "Big.wav"}, "Voice"));
    }
    EXPECT_TRUE(imported.relativePaths.empty());
    EXPECT_EQ(imported.failed, std::vector<fs::path>{outside / "Big.wav"});
    EXPECT_EQ(readFile(library / "Imports" / "Voice" / "Big.wav"), "the user's earlier import");
    EXPECT_EQ(std::distance(fs::directory_iterator(library / "Imports" / "Voice"), fs::directory_iterator()),
              1);

    write(outside / "Pack" / "Big.wav", std::string(100000, 'p'));
    LibraryStore::ImportCounts counts;
    {
        FileSizeLimit limit(4096);
        counts = LibraryStore::importFolder(outside / "Pack", library);
    }
    // Nothing was imported and one file failed: importing a folder counts a failed write instead
    // of throwing.
    EXPECT_EQ(counts, (LibraryStore::ImportCounts{0, 1, 0}));
    // The target folder was created before the write failed and stays, but with nothing in it.
    EXPECT_TRUE(fs::is_empty(library / "Imports" / "Pack"));
}

TEST_F(FileActionsTest, unusableImportNamesAreRefusedBeforeAnythingIsCopied) {
    write(outside / "One.wav", "1");
    // These cover separators, the two dot names, names that are blank after trimming, a hidden
    // name, one of 300 bytes, which is over the usual 255-byte limit for a file name, and invalid
    // bytes. The last needs its explicit length of 8, or the string would end at the null and
    // become the usable name "nul".
    const std::string cases[] = {"a/b",         "a\\b",
                                 "..",          ".",
                                 "   ",         "",
                                 ".hidden",     std::string(300, 'n'),
                                 "bad\xff\xfe", std::string("nul\0byte", 8)};
    // Not UTF-8 either: an overlong slash, a surrogate, a sequence cut short.
    const std::string illFormed[] = {"a\xC0\xAF", "a\xED\xA0\x80", "a\xE2\x82"};
    std::vector<std::string> names(std::begin(cases), std::end(cases));
    names.insert(names.end(), std::begin(illFormed), std::end(illFormed));
    for (const std::string& name : names) {
        try {
            (void)run(store.importFiles({outside / "One.wav"}, name));
            // ADD_FAILURE does not end the test, so the remaining names are still tried.
            ADD_FAILURE() << "accepted " << name;
        } catch (const fs::filesystem_error& error) {
            EXPECT_EQ(error.code(), std::errc::invalid_argument);
        }
    }
    // Checked after all the refusals: the name is examined before even the Imports folder is
    // created.
    EXPECT_FALSE(fs::exists(library / "Imports"));
    EXPECT_TRUE(run(store.importFiles({}, "a/b")).relativePaths.empty())
        << "no files: the name is not looked at";
    const std::string wellFormed = "Caf\xC3\xA9 \xF0\x9F\x94\x8A"; // two- and four-byte characters
    EXPECT_EQ(run(store.importFiles({outside / "One.wav"}, wellFormed)).relativePaths.size(), 1u);
    EXPECT_TRUE(fs::exists(library / "Imports" / wellFormed / "One.wav"));
}

TEST_F(FileActionsTest, theBackgroundImportAndGatheringAnswerTheirCounts) {
    write(outside / "Pack" / "Hit.wav", "x");
    EXPECT_EQ(run(store.importFolderInBackground(outside / "Pack")).imported, 1);
    // The only sound in the library is the one just imported, so this count depends on the import
    // above having finished.
    EXPECT_EQ(run(store.gatherAllSoundsInBackground()).linked, 1);
    store.rootURLOverride = base / "no such folder";
    // The error is thrown inside the task and comes out of run, which fetches the job's result.
    EXPECT_THROW(run(store.gatherAllSoundsInBackground()), LibraryStoreError);
}

TEST_F(FileActionsTest, copyingOutReplacesOnlyWhenTheCopyIsWhole) {
    write(library / "Rain.wav", std::string(50000, 'r'));
    write(outside / "Rain.wav", "the user's older file");
    {
        FileSizeLimit limit(4096);
        // The failed copy must leave the older file readable, so the new content may take its
        // place only once it is complete.
        EXPECT_THROW(store.copySoundOut("Rain.wav", outside), fs::filesystem_error);
    }
    EXPECT_EQ(readFile(outside / "Rain.wav"), "the user's older file");
    EXPECT_EQ(store.copySoundOut("Rain.wav", outside), outside / "Rain.wav");
    EXPECT_EQ(readFile(outside / "Rain.wav"), std::string(50000, 'r'));
    // outside/Rain.wav exists at this point, so the empty answer comes from the path leaving the
    // library and not from a missing file.
    EXPECT_FALSE(store.copySoundOut("../Outside/Rain.wav", outside).has_value());
    EXPECT_FALSE(store.copySoundOut("gone.wav", outside).has_value());
    // The replacement kept its name and left nothing beside it, neither a numbered copy nor a
    // temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
}

TEST_F(FileActionsTest, variationsTakeANumberOnAClash) {
    // The colon becomes a dash and the extension is added, so the clash in the next call is
    // between the cleaned names.
    EXPECT_EQ(store.saveVariation("RIFF1", "Big:boom"), "Variations/Big-boom.wav");
    EXPECT_EQ(store.saveVariation("RIFF2", "Big:boom"), "Variations/Big-boom 2.wav");
    EXPECT_EQ(readFile(library / "Variations" / "Big-boom.wav"), "RIFF1");
    {
        FileSizeLimit limit(4096);
        EXPECT_THROW(store.saveVariation(std::string(10000, 'w'), "Big:boom"), fs::filesystem_error);
    }
    // The first two names are taken, so this is where the failed write would have left its partial
    // file.
    EXPECT_FALSE(fs::exists(library / "Variations" / "Big-boom 3.wav"));
    store.rootURLOverride = base / "no such folder";
    EXPECT_THROW(store.saveVariation("RIFF", "x"), LibraryStoreError);
}

} // namespace
} // namespace zav
