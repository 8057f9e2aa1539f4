#include "platform/StateFiles.h"

#include "KilledCopy.h"
#include "ScopedUmask.h"
#include "ScopedVariable.h"
#include "platform/AtomicFile.h"
#include "platform/ChildProcess.h"
#include "platform/TestRun.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <linux/loop.h>
#include <memory>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace zav {
namespace {

namespace fs = std::filesystem;

fs::path freshFolder(const std::string& name) {
    const fs::path folder = testRunFolder() / "state-files" / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

void makeOld(const fs::path& file) {
    const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(5);
    fs::last_write_time(file, old);
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(StateFiles, onlyOurOwnTemporaryNamePatternCounts) {
    const std::pair<const char*, bool> cases[] = {
        {".library-index.json.tmp-a1B2c3", true},
        {".x.tmp-ABCDEF", true},
        {"..tmp-abcdef", false},                  // no target name
        {"library-index.json.tmp-a1B2c3", false}, // not hidden
        {".library-index.json.tmp-a1B2c", false}, // five characters
        {".a.tmp-b.tmp-123456", true},            // the target's name may itself hold ".tmp-"
        {".library-index.json.tmp-a1B-c3", false},
        {".library-index.json.tmp_a1B2c3", false},
        {".zav-partial-a1B2c3", false},
        {".library-index.json", false},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(isAtomicWriteTemporaryName(name), expected) << name;
    }
}

TEST(StateFiles, staleTemporaryFilesGoAndEverythingElseStays) {
    const fs::path folder = freshFolder("sweep");
    const fs::path outside = freshFolder("sweep-outside");
    writeFileAtomically(outside / "precious", "keep");
    writeFileAtomically(outside / ".precious.tmp-abcdef", "keep too");
    makeOld(outside / ".precious.tmp-abcdef");

    writeFileAtomically(folder / ".index.json.tmp-aaaaaa", "stale");
    makeOld(folder / ".index.json.tmp-aaaaaa");
    writeFileAtomically(folder / ".index.json.tmp-bbbbbb", "a write in progress elsewhere");
    writeFileAtomically(folder / "index.json", "the file itself");
    makeOld(folder / "index.json");
    writeFileAtomically(folder / ".notes.tmp-ab", "not our pattern");
    makeOld(folder / ".notes.tmp-ab");
    fs::create_directories(folder / ".folder.tmp-cccccc");
    fs::create_directory_symlink(outside, folder / "link to outside");
    fs::create_symlink(outside / "precious", folder / ".link.tmp-dddddd");
    fs::create_directories(folder / "Sub" / "Deeper");
    writeFileAtomically(folder / "Sub" / "Deeper" / ".cache.bin.tmp-eeeeee", "stale below");
    makeOld(folder / "Sub" / "Deeper" / ".cache.bin.tmp-eeeeee");

    EXPECT_EQ(removeStaleTemporaryFiles(folder, false), 1u);
    EXPECT_TRUE(fs::exists(folder / "Sub" / "Deeper" / ".cache.bin.tmp-eeeeee")) << "one level only";
    EXPECT_EQ(removeStaleTemporaryFiles(folder, true), 1u);
    EXPECT_EQ(namesIn(folder),
              (std::vector<std::string>{".folder.tmp-cccccc", ".index.json.tmp-bbbbbb", ".link.tmp-dddddd",
                                        ".notes.tmp-ab", "Sub", "index.json", "link to outside"}));
    EXPECT_TRUE(namesIn(folder / "Sub" / "Deeper").empty());
    EXPECT_EQ(namesIn(outside), (std::vector<std::string>{".precious.tmp-abcdef", "precious"}))
        << "links are not followed";

    // With no age asked, the fresh one goes too; a missing folder is no error.
    EXPECT_EQ(removeStaleTemporaryFiles(folder, false, std::chrono::seconds(0)), 1u);
    EXPECT_EQ(removeStaleTemporaryFiles(folder / "missing", true), 0u);
}

TEST(StateFiles, partialCopiesOfAKilledCopyGoAndOnesBeingWrittenStay) {
    const std::pair<const char*, bool> names[] = {
        {".zav-partial-a1B2c3d4", true},  {".zav-partial-a1B2c3d", false}, {".zav-partial-a1B2c3d45", false},
        {".zav-partial-a1B2-3d4", false}, {"zav-partial-a1B2c3d4", false}, {".index.json.tmp-a1B2c3", false},
    };
    for (const auto& [name, expected] : names) {
        EXPECT_EQ(isPartialCopyName(name), expected) << name;
    }

    const fs::path library = freshFolder("partial");
    const fs::path outside = freshFolder("partial-outside");
    writeFileAtomically(outside / ".zav-partial-outside1", "keep");
    makeOld(outside / ".zav-partial-outside1");
    fs::create_directories(library / "Imports" / "Project - Harbour");
    const fs::path killed = library / "Imports" / "Project - Harbour" / ".zav-partial-killed01";
    writeFileAtomically(killed, "half a copy");
    makeOld(killed);
    // A copy still being written in another process holds its lock, however old its last write.
    const fs::path writing = library / "Imports" / "Project - Harbour" / ".zav-partial-writing1";
    writeFileAtomically(writing, "still coming");
    makeOld(writing);
    const int held = ::open(writing.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    writeFileAtomically(library / "Imports" / ".zav-partial-fresh001", "just begun");
    writeFileAtomically(library / "Imports" / "Door.wav", "a sound");
    makeOld(library / "Imports" / "Door.wav");
    fs::create_directory_symlink(outside, library / "Imports" / "Elsewhere");

    EXPECT_EQ(removeStalePartialCopies(library, false), 0u) << "one level only";
    EXPECT_EQ(removeStalePartialCopies(library / "Imports", true), 1u);
    EXPECT_FALSE(fs::exists(killed));
    EXPECT_TRUE(fs::exists(writing));
    EXPECT_TRUE(fs::exists(library / "Imports" / ".zav-partial-fresh001"));
    EXPECT_TRUE(fs::exists(library / "Imports" / "Door.wav"));
    EXPECT_TRUE(fs::exists(outside / ".zav-partial-outside1")) << "links are not followed";
    ::close(held);
    EXPECT_EQ(removeStalePartialCopies(library / "Imports", true), 1u) << "its writer is gone now";
}

// The partial name a writer reserves: owner-only, locked while held even when another handle of the
// path writes it (a sound writer opening it afresh), gone when dropped, kept once renamed into place; a
// kill lets the lock go and the sweep takes the leftover.
TEST(StateFiles, aReservedPartialNameIsLockedWhileHeldAndSweptOnlyAfterItsWriterIsGone) {
    const fs::path folder = freshFolder("reserved");
    fs::path dropped;
    {
        const LockedPartialFile partial(folder);
        dropped = partial.path();
        EXPECT_EQ(dropped.parent_path(), folder);
        EXPECT_TRUE(isPartialCopyName(dropped.filename().string())) << dropped;
        EXPECT_EQ(fs::status(dropped).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
        writeFileAtomically(folder / "unrelated", "x");
        const int other = ::open(dropped.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        ASSERT_GE(other, 0);
        ASSERT_EQ(::write(other, "data", 4), 4);
        ::close(other);
        makeOld(dropped);
        EXPECT_EQ(removeStalePartialCopies(folder, false), 0u) << "its writer still holds it";
        EXPECT_TRUE(fs::exists(dropped));
    }
    EXPECT_FALSE(fs::exists(dropped)) << "a writer that gave up leaves nothing";
    {
        LockedPartialFile partial(folder);
        writeFileAtomically(partial.path(), "whole");
        fs::rename(partial.path(), folder / "Door.wav");
        partial.release();
    }
    EXPECT_EQ(readFile(folder / "Door.wav"), "whole");
    EXPECT_THROW(LockedPartialFile(folder / "missing"), fs::filesystem_error);
    const fs::path killed = test::killedPartialCopy(folder, "half a copy");
    ASSERT_FALSE(killed.empty());
    makeOld(killed);
    EXPECT_EQ(removeStalePartialCopies(folder, false), 1u);
    EXPECT_FALSE(fs::exists(killed));
    EXPECT_TRUE(fs::exists(folder / "Door.wav"));
}

TEST(StateFiles, anUnreadableFileIsSetAsideUnderANameNoOtherTakes) {
    const fs::path folder = freshFolder("aside");
    const fs::path file = folder / "state.json";
    writeFileAtomically(file, "first");
    const auto first = setAsideUnreadableFile(file, "not JSON");
    writeFileAtomically(file, "second");
    const auto second = setAsideUnreadableFile(file, "not JSON");
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(readFile(*first), "first");
    EXPECT_EQ(readFile(*second), "second");
    EXPECT_NE(*first, *second);
    EXPECT_TRUE(first->filename().string().starts_with("state.json.unreadable-"));
    EXPECT_FALSE(setAsideUnreadableFile(folder / "missing.json", "gone"));
}

TEST(StateFiles, privateFoldersAreCreatedAndTightenedTo0700) {
    const fs::path base = freshFolder("private");
    const fs::path made = base / "new" / "share" / "ZAV Library";
    ASSERT_TRUE(preparePrivateFolder(made));
    EXPECT_EQ(fs::status(made).permissions() & fs::perms::mask, fs::perms::owner_all);
    for (const fs::path& parent : {base / "new", base / "new" / "share"}) {
        EXPECT_EQ(fs::status(parent).permissions() & fs::perms::mask, fs::perms::owner_all)
            << parent << ": a base folder the program creates is the owner's alone";
    }
    const fs::path loose = base / "loose";
    fs::create_directories(loose);
    fs::permissions(loose, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    ASSERT_TRUE(preparePrivateFolder(loose));
    EXPECT_EQ(fs::status(loose).permissions() & fs::perms::mask, fs::perms::owner_all);
    writeFileAtomically(base / "a file", "x");
    EXPECT_FALSE(preparePrivateFolder(base / "a file"));
}

TEST(StateFiles, ownerOnlyWritesGive0600EvenOverAnOlderReadableFile) {
    const fs::path folder = freshFolder("modes");
    const fs::path file = folder / "index.json";
    writeFileAtomically(file, "old");
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
    writeFileAtomically(file, "new", FileAccess::ownerOnly);
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::mask,
              fs::perms::owner_read | fs::perms::owner_write);
    writeFileAtomically(folder / "fresh.json", "new", FileAccess::ownerOnly);
    EXPECT_EQ(fs::status(folder / "fresh.json").permissions() & fs::perms::mask,
              fs::perms::owner_read | fs::perms::owner_write);
}

// A file made for the person gets 0666 less their umask; one written over keeps its bits.
TEST(StateFiles, theUsersFilesFollowTheUmask) {
    const fs::path folder = freshFolder("umask");
    for (const auto& [mask, expected] : {std::pair<mode_t, mode_t>{022, 0644}, {077, 0600}, {002, 0664}}) {
        const test::ScopedUmask umask(mask);
        EXPECT_EQ(userFileMode(), expected) << "umask " << mask;
        const fs::path file = folder / ("sidecar-" + std::to_string(mask) + ".json");
        writeFileAtomically(file, "{}");
        EXPECT_EQ(test::permissionBits(file), expected) << "umask " << mask;
        const LockedPartialFile partial(folder);
        EXPECT_EQ(test::permissionBits(partial.path()), 0600u) << "written for the owner alone";
        partial.giveUserFileMode();
        EXPECT_EQ(test::permissionBits(partial.path()), expected) << "umask " << mask;
    }
    const fs::path kept = folder / "kept.json";
    writeFileAtomically(kept, "{}");
    fs::permissions(kept, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    writeFileAtomically(kept, "[]");
    EXPECT_EQ(test::permissionBits(kept), 0640u);
}

// A writer may name its partial file itself, around a fresh UUID; the name holds the UUID, which is what
// the journal's sweep looks for, and nothing outside the folder can be named.
TEST(StateFiles, aPartialFileNamedByItsWriterHoldsAFreshUuid) {
    const fs::path folder = freshFolder("named");
    fs::path named;
    {
        const LockedPartialFile first(folder, ".preparing-", ".wav");
        const LockedPartialFile second(folder, ".preparing-", ".wav");
        named = first.path();
        const std::string name = first.name();
        EXPECT_EQ(named, folder / name);
        ASSERT_EQ(name.size(), 11u + 36u + 4u) << name;
        EXPECT_TRUE(name.starts_with(".preparing-") && name.ends_with(".wav")) << name;
        EXPECT_TRUE(isUpperCaseUuidText(std::string_view(name).substr(11, 36))) << name;
        EXPECT_NE(second.name(), name);
        EXPECT_FALSE(isPartialCopyName(name));
        EXPECT_EQ(fs::status(named).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
        const LockedPartialFile bare(folder, "", ".wav");
        EXPECT_TRUE(isUpperCaseUuidText(bare.path().stem().string())) << bare.path();
    }
    EXPECT_FALSE(fs::exists(named)) << "a writer that gave up leaves nothing";
    EXPECT_TRUE(namesIn(folder).empty());
    EXPECT_THROW(LockedPartialFile(folder, "../", ".wav"), fs::filesystem_error);
    EXPECT_THROW(LockedPartialFile(folder / "missing", ".zav-wav-", ""), fs::filesystem_error);

    const std::string uuid = "3F2A9C11-0B7D-4E21-9A3C-5D6E7F8091A2";
    const std::pair<std::string, bool> names[] = {
        {uuid + ".wav", true},
        {".Harbour-" + uuid + ".zavproj-partial", true},
        {".zav-wav-" + uuid, true},
        {".zav-wav-" + uuid.substr(1), false},
        {".zav-wav-3F2A9C11_0B7D-4E21-9A3C-5D6E7F8091A2", false},
        {"3f2a9c11-0b7d-4e21-9a3c-5d6e7f8091a2.wav", false}, // written upper-case only
        {"Door.wav", false},
        {".zav-partial-a1B2c3d4", false},
    };
    for (const auto& [name, expected] : names) {
        EXPECT_EQ(holdsUpperCaseUuid(name), expected) << name;
    }
}

// A partial file is noted in the journal while written, in any folder: the start's sweep of the journal
// removes the one a kill left and its note, and keeps a running writer's file and note, a person's file a
// note may name, and a partial locked by a writer that took no note (with the note, until it is gone).
TEST(StateFiles, theJournalNamesWhatAKillLeftInAnyFolder) {
    const fs::path journal = freshFolder("journal");
    const fs::path chosen = freshFolder("chosen folder");
    setPartialFileJournal(journal);
    const fs::path killed = test::killedPartialCopy(chosen, "half an export");
    ASSERT_FALSE(killed.empty());
    const fs::path killedExport = test::killedPartialCopy(chosen, "half a render", test::PartialName{".zav-wav-", ""});
    const fs::path killedRender = test::killedPartialCopy(chosen, "half a render", test::PartialName{"", ".wav"});
    ASSERT_FALSE(killedExport.empty());
    ASSERT_FALSE(killedRender.empty());
    makeOld(killedExport);
    makeOld(killedRender);
    EXPECT_EQ(removeStalePartialCopies(chosen, false), 0u)
        << "a sweep of the folder takes no file by a UUID in its name: the person may have such files";
    auto running = std::make_unique<LockedPartialFile>(chosen);
    auto runningRender = std::make_unique<LockedPartialFile>(chosen, "", ".wav");
    EXPECT_EQ(namesIn(journal).size(), 5u) << "one note for each partial file being written";

    const auto plant = [&journal](const std::string& letters, const fs::path& named) {
        writeFileAtomically(journal / ("partial-" + letters + ".note"), named.string(),
                            FileAccess::ownerOnly);
    };
    writeFileAtomically(chosen / "Door.wav", "the person's");
    plant("aaaaaaaaaaaaaaaa", chosen / "Door.wav");
    setPartialFileJournal({});
    auto unnoted = std::make_unique<LockedPartialFile>(chosen);
    const fs::path unnotedPath = unnoted->path();
    plant("bbbbbbbbbbbbbbbb", unnotedPath);
    plant("cccccccccccccccc", chosen / ".zav-partial-gone1234");

    EXPECT_EQ(removeJournaledPartialFiles(journal), 3u);
    EXPECT_FALSE(fs::exists(killed));
    EXPECT_FALSE(fs::exists(killedExport));
    EXPECT_FALSE(fs::exists(killedRender));
    EXPECT_TRUE(fs::exists(running->path()));
    EXPECT_TRUE(fs::exists(runningRender->path()));
    EXPECT_TRUE(fs::exists(unnotedPath));
    EXPECT_TRUE(fs::exists(chosen / "Door.wav"));
    const std::vector<std::string> left = namesIn(journal);
    EXPECT_EQ(left.size(), 3u) << "the running writers' notes, and the one of a file still held";
    EXPECT_TRUE(std::find(left.begin(), left.end(), "partial-bbbbbbbbbbbbbbbb.note") != left.end());

    unnoted.reset();
    EXPECT_EQ(removeJournaledPartialFiles(journal), 0u);
    EXPECT_EQ(namesIn(journal).size(), 2u) << "a note goes once the file it names is gone";

    fs::rename(running->path(), chosen / "Export.wav");
    running->release();
    running.reset();
    runningRender.reset();
    EXPECT_TRUE(namesIn(journal).empty()) << "a finished write takes its note away, and one given up too";
    EXPECT_EQ(removeJournaledPartialFiles(journal), 0u);
    EXPECT_TRUE(fs::exists(chosen / "Export.wav"));
}

// A locked folder stays while it is held, by this process or another, and goes with what it holds when
// dropped; the sweep takes one whose holder was killed and nothing that is not exactly such a folder.
TEST(StateFiles, aLockedFolderIsSweptOnlyOnceItsHolderIsGone) {
    const fs::path parent = freshFolder("runtime");
    const test::ProcessAtWork saving(
        [&parent](const test::ProcessAtWork::Answer& answer) {
            const LockedFolder held(parent, "zav-studio-");
            writeFileAtomically(held.path() / "Chase.wav", "RIFF");
            answer({held.path().string()});
        },
        test::ProcessAtWork::Ending::killed);
    const fs::path killed = saving.path(0);
    ASSERT_TRUE(fs::exists(killed / "Chase.wav"));

    fs::path dropped;
    {
        const LockedFolder running(parent, "zav-studio-");
        dropped = running.path();
        EXPECT_EQ(fs::status(dropped).permissions() & fs::perms::mask, fs::perms::owner_all);
        const std::vector<fs::path> others{parent / "zav-studio-notes",
                                           parent / "zav-studio-2b0d2f0a-1c9e-4b7e-9a51-0c3d5e7f9a1b",
                                           parent / "zav-voice-2B0D2F0A-1C9E-4B7E-9A51-0C3D5E7F9A1B"};
        for (const fs::path& other : others) {
            fs::create_directories(other);
        }
        writeFileAtomically(parent / "zav-studio-3C1E3F1B-2DAF-4C8F-AB62-1D4E6F8A0B2C", "a file");

        EXPECT_EQ(removeUnlockedFolders(parent, "zav-studio-"), 1u);
        EXPECT_FALSE(fs::exists(killed));
        EXPECT_TRUE(fs::exists(dropped));
        for (const fs::path& other : others) {
            EXPECT_TRUE(fs::exists(other)) << other;
        }
        EXPECT_TRUE(fs::exists(parent / "zav-studio-3C1E3F1B-2DAF-4C8F-AB62-1D4E6F8A0B2C"));
    }
    EXPECT_FALSE(fs::exists(dropped));
}

// A folder made among the person's files is noted in the journal while used: after a kill the sweep takes
// that very folder with all it holds, and keeps one still held, one of the person's named just like it, one
// a note names but that is another folder now, and anything but an empty folder when the note was cut
// short before the folder's identity was written.
TEST(StateFiles, aNotedFolderGoesAfterAKillAndNoFolderThatOnlyLooksLikeIt) {
    const fs::path journal = freshFolder("folder-journal");
    const fs::path chosen = freshFolder("folder-chosen");
    setPartialFileJournal(journal);
    const test::ProcessAtWork exporting(
        [&chosen](const test::ProcessAtWork::Answer& answer) {
            const LockedFolder staging(chosen, ".zavproj-", FolderNote::journal);
            fs::create_directories(staging.path() / "audio");
            writeFileAtomically(staging.path() / "audio" / "Door.wav", "RIFF");
            answer({staging.path().string()});
        },
        test::ProcessAtWork::Ending::killed);
    const fs::path killed = exporting.path(0);
    ASSERT_TRUE(fs::exists(killed / "audio" / "Door.wav"));

    auto running = std::make_unique<LockedFolder>(chosen, ".zavproj-", FolderNote::journal);
    writeFileAtomically(running->path() / "project.zavproj", "{}");
    const fs::path held = running->path();
    EXPECT_EQ(namesIn(journal).size(), 2u) << "a note for each folder in use, none for its files' writes";

    const auto plant = [&journal](const std::string& letters, const std::string& text) {
        writeFileAtomically(journal / ("folder-" + letters + ".note"), text, FileAccess::ownerOnly);
    };
    // The person's own: an unzipped package, and one a note names with another folder's identity.
    const fs::path unzipped = chosen / ".zavproj-6F1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D";
    const fs::path replaced = chosen / ".zavproj-0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D";
    const fs::path unidentifiedFull = chosen / ".zavproj-1A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D";
    const fs::path unidentifiedEmpty = chosen / ".zavproj-2A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D";
    const fs::path notAUuid = chosen / ".zavproj-mine";
    for (const fs::path& folder : {unzipped, replaced, unidentifiedFull, notAUuid}) {
        writeFileAtomically(folder / "project.zavproj", "{}");
    }
    fs::create_directories(unidentifiedEmpty);
    struct stat info {};
    ASSERT_EQ(::stat(unzipped.c_str(), &info), 0);
    plant("aaaaaaaaaaaaaaaa", replaced.string() + "\n" + std::to_string(info.st_dev) + " " + std::to_string(info.st_ino));
    plant("bbbbbbbbbbbbbbbb", unidentifiedFull.string());
    plant("cccccccccccccccc", unidentifiedEmpty.string());
    plant("dddddddddddddddd", notAUuid.string());
    plant("eeeeeeeeeeeeeeee", "relative/.zavproj-3A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D");

    EXPECT_EQ(removeJournaledPartialFiles(journal), 2u);
    EXPECT_FALSE(fs::exists(killed));
    EXPECT_FALSE(fs::exists(unidentifiedEmpty)) << "made, not yet identified, nothing in it: ours";
    for (const fs::path& kept : {held, unzipped, replaced, unidentifiedFull, notAUuid}) {
        EXPECT_TRUE(fs::exists(kept / "project.zavproj")) << kept;
    }
    EXPECT_EQ(namesIn(journal).size(), 1u) << "only the running folder's note is left";

    running.reset();
    EXPECT_FALSE(fs::exists(held)) << "a folder goes with all it holds when its holder ends";
    EXPECT_TRUE(namesIn(journal).empty());
    setPartialFileJournal({});
}

// A drive that is away at a start: the notes of what a kill left on it stay while their folder cannot be
// opened (gone, a file at its place, a link that leads nowhere), and the start after the drive is back
// removes the leftovers and then the notes (also that of a partial file in a folder that went), leaving
// the person's files there as they were.
TEST(StateFiles, aNoteWhoseFolderCannotBeOpenedStaysUntilItsTargetIsGoneFromAFolderThatExists) {
    const fs::path journal = freshFolder("away-journal");
    const fs::path drive = freshFolder("away-drive");
    const fs::path projects = drive / "Projects";
    fs::create_directories(projects);
    writeFileAtomically(projects / "Door.wav", "the person's");
    setPartialFileJournal(journal);
    const fs::path partial = test::killedPartialCopy(projects, "half a package");
    ASSERT_FALSE(partial.empty());
    const test::ProcessAtWork exporting(
        [&projects](const test::ProcessAtWork::Answer& answer) {
            const LockedFolder staging(projects, ".zavproj-", FolderNote::journal);
            writeFileAtomically(staging.path() / "audio" / "Door.wav", std::string(4096, 'a'));
            const LockedPartialFile copying(staging.path() / "audio");
            answer({staging.path().string()});
        },
        test::ProcessAtWork::Ending::killed);
    const fs::path staging = exporting.path(0);
    ASSERT_TRUE(fs::exists(staging / "audio" / "Door.wav"));
    setPartialFileJournal({});
    const std::vector<std::string> notes = namesIn(journal);
    ASSERT_EQ(notes.size(), 3u) << "the partial beside the folder, the folder and the partial in it";

    const fs::path away = drive / "unmounted";
    fs::rename(projects, away);
    const std::vector<std::pair<const char*, std::function<void()>>> unreachable = {
        {"missing", [] {}},
        {"a file at the folder's place", [&] { writeFileAtomically(projects, "not a folder"); }},
        {"a link that loops", [&] { fs::create_symlink(projects, projects); }},
        {"a link to nowhere", [&] { fs::create_symlink(drive / "no drive", projects); }},
    };
    for (const auto& [what, make] : unreachable) {
        make();
        EXPECT_EQ(removeJournaledPartialFiles(journal), 0u) << what;
        EXPECT_EQ(namesIn(journal), notes) << what;
        fs::remove(projects);
    }
    EXPECT_TRUE(fs::exists(away / partial.filename()));
    EXPECT_TRUE(fs::exists(away / staging.filename() / "audio" / "Door.wav"));

    fs::rename(away, projects);
    EXPECT_EQ(removeJournaledPartialFiles(journal), 2u) << "the partial in the folder goes with it";
    EXPECT_FALSE(fs::exists(partial));
    EXPECT_FALSE(fs::exists(staging));
    EXPECT_TRUE(namesIn(journal).empty());
    EXPECT_EQ(namesIn(projects), std::vector<std::string>{"Door.wav"});
}

// ---- Drives that go away and come back ----------------------------------------------------------------

// Stands for the system's answers about file systems: the folders whose inode is in `onTheDriveAbove` lie
// on the drive a mount point sits on (as its folder does while its drive is away), the rest as they are.
class DrivesForTest final : public FileSystemIdentity {
public:
    std::string volumeOf(int fd) const override {
        struct stat info {};
        if (::fstat(fd, &info) == 0 &&
            std::find(onTheDriveAbove.begin(), onTheDriveAbove.end(), info.st_ino) != onTheDriveAbove.end()) {
            return "uuid:the-drive-above";
        }
        return systemFileSystemIdentity().volumeOf(fd);
    }
    bool isListedMountPoint(const fs::path& folder) const override {
        return std::find(listed.begin(), listed.end(), folder) != listed.end();
    }
    std::vector<ino_t> onTheDriveAbove;
    std::vector<fs::path> listed;
};

ino_t inodeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_ino;
}

dev_t deviceOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_dev;
}

std::string textOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What a Share project killed while writing to `folder` leaves, noted in `journal`: the package's partial
// file beside the staging folder, the staging folder with a sound, and a copy's partial file in it.
struct KilledShare {
    fs::path partial;
    fs::path staging;
};

KilledShare killShareInto(const fs::path& journal, const fs::path& folder) {
    setPartialFileJournal(journal);
    KilledShare left;
    left.partial =
        test::killedPartialCopy(folder, "half a package", test::PartialName{".Harbour-", ".zavproj-partial"});
    const test::ProcessAtWork exporting(
        [&folder](const test::ProcessAtWork::Answer& answer) {
            const LockedFolder staging(folder, ".zavproj-", FolderNote::journal);
            writeFileAtomically(staging.path() / "audio" / "Door.wav", std::string(4096, 'a'));
            const LockedPartialFile copying(staging.path() / "audio");
            answer({staging.path().string()});
        },
        test::ProcessAtWork::Ending::killed);
    left.staging = exporting.path(0);
    setPartialFileJournal({});
    return left;
}

// The chosen folder is a mount point: while its drive is away the folder is there, empty, on the drive
// above it, and the notes of what a kill left on the drive stay (and say so in the log) until the drive is
// back, also under another device number; then it all goes, and no folder of the person's named like ours
// is taken, whatever its note says.
TEST(StateFiles, aDriveAwayFromItsMountPointKeepsItsNotesUntilItIsBackUnderAnyDeviceNumber) {
    const fs::path journal = freshFolder("mount-journal");
    const fs::path above = freshFolder("mount-above");
    const fs::path mountPoint = above / "usb";
    fs::create_directories(mountPoint);
    writeFileAtomically(mountPoint / "Door.wav", "the person's");
    const KilledShare left = killShareInto(journal, mountPoint);
    ASSERT_FALSE(left.partial.empty());
    ASSERT_TRUE(fs::exists(left.staging / "audio" / "Door.wav"));
    ASSERT_EQ(namesIn(journal).size(), 3u);

    // The drive comes back under another device number: its folder's note names the old one.
    for (const std::string& name : namesIn(journal)) {
        std::string text = textOf(journal / name);
        if (text.starts_with(left.staging.string() + "\n")) {
            const std::size_t line = text.find('\n') + 1;
            text.replace(line, text.find(' ', line) - line, std::to_string(deviceOf(left.staging) + 1));
            writeFileAtomically(journal / name, text, FileAccess::ownerOnly);
        }
    }
    // The person's own folders at our names: notes that name them with another folder's inode, or with
    // their own inode on another drive, take neither.
    const fs::path unzipped = mountPoint / ".zavproj-6F1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D";
    const fs::path copied = mountPoint / ".zavproj-7F1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D";
    writeFileAtomically(unzipped / "project.zavproj", "{}");
    writeFileAtomically(copied / "project.zavproj", "{}");
    const int mountFd = ::open(mountPoint.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(mountFd, 0);
    const std::string volume = systemFileSystemIdentity().volumeOf(mountFd);
    ::close(mountFd);
    ASSERT_FALSE(volume.empty());
    writeFileAtomically(journal / "folder-aaaaaaaaaaaaaaaa.note",
                        unzipped.string() + "\n1 " + std::to_string(inodeOf(left.staging)) + "\nvolume " +
                            volume,
                        FileAccess::ownerOnly);
    writeFileAtomically(journal / "folder-bbbbbbbbbbbbbbbb.note",
                        copied.string() + "\n1 " + std::to_string(inodeOf(copied)) +
                            "\nvolume uuid:another-drive",
                        FileAccess::ownerOnly);
    const std::vector<std::string> notes = namesIn(journal);

    const fs::path unplugged = above / "usb-unplugged";
    fs::rename(mountPoint, unplugged);
    fs::create_directories(mountPoint);
    DrivesForTest drives;
    drives.onTheDriveAbove = {inodeOf(above), inodeOf(mountPoint)};
    {
        ScopedVariable loud("ZAV_LOG_STDERR", "1");
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(removeJournaledPartialFiles(journal, drives), 0u);
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("kept the note of " + left.partial.string() + ": " + mountPoint.string() +
                           " is not on the drive it was written to now"),
                  std::string::npos)
            << log;
    }
    EXPECT_EQ(namesIn(journal), notes) << "nothing is dropped while the drive is away";
    EXPECT_EQ(removeJournaledPartialFiles(journal, drives), 0u) << "nor at the start after";
    EXPECT_EQ(namesIn(journal), notes);

    fs::remove(mountPoint);
    fs::rename(unplugged, mountPoint);
    EXPECT_EQ(removeJournaledPartialFiles(journal, drives), 2u) << "the partial in the folder goes with it";
    EXPECT_FALSE(fs::exists(left.partial));
    EXPECT_FALSE(fs::exists(left.staging));
    EXPECT_TRUE(namesIn(journal).empty());
    EXPECT_EQ(namesIn(mountPoint),
              (std::vector<std::string>{".zavproj-6F1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D",
                                        ".zavproj-7F1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D", "Door.wav"}));
}

// A note of an earlier version names no file system: it stays while its folder is an empty mount point
// (named in the table of file systems, or another file system than the folder above), and goes as before
// once its target is plainly gone.
TEST(StateFiles, anEarlierNoteStaysWhileItsFolderIsAnEmptyMountPoint) {
    const fs::path journal = freshFolder("old-mount-journal");
    const fs::path above = freshFolder("old-mount-above");
    struct Case {
        const char* what;
        bool listed;
        bool anotherFileSystem;
        bool holdsFiles;
        bool kept;
    };
    const Case cases[] = {
        {"an empty folder named in the table of file systems", true, false, false, true},
        {"an empty folder on another file system than the folder above", false, true, false, true},
        {"an empty folder on the file system of the folder above", false, false, false, false},
        {"a mount point that holds files: its drive is there", true, true, true, false},
    };
    for (const Case& each : cases) {
        const fs::path folder = above / each.what;
        fs::create_directories(folder);
        if (each.holdsFiles) {
            writeFileAtomically(folder / "Door.wav", "the person's");
        }
        DrivesForTest drives;
        if (each.listed) {
            drives.listed = {folder};
        }
        if (each.anotherFileSystem) {
            drives.onTheDriveAbove = {inodeOf(above)};
        }
        const fs::path partialNote = journal / "partial-aaaaaaaaaaaaaaaa.note";
        const fs::path folderNote = journal / "folder-aaaaaaaaaaaaaaaa.note";
        writeFileAtomically(partialNote, (folder / ".zav-partial-a1B2c3D4").string(), FileAccess::ownerOnly);
        writeFileAtomically(folderNote,
                            (folder / ".zavproj-6F1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D").string() + "\n2049 12",
                            FileAccess::ownerOnly);
        EXPECT_EQ(removeJournaledPartialFiles(journal, drives), 0u) << each.what;
        EXPECT_EQ(fs::exists(partialNote), each.kept) << each.what;
        EXPECT_EQ(fs::exists(folderNote), each.kept) << each.what;
        fs::remove(partialNote);
        fs::remove(folderNote);
    }
}

// An ext4 file system in an image of the test's own, plugged in at a folder through a loop device and
// pulled out again, as a USB drive is; every plug-in takes a loop device it has not had yet, so that the
// drive comes back under another device number. Needs root (CI and scripts/test run as root).
class LoopDrive {
public:
    LoopDrive(const fs::path& image, fs::path mountPoint)
        : image_(image)
        , mountPoint_(std::move(mountPoint)) {
        const ChildProcessResult made =
            runChildProcess("mkfs.ext4", {"-q", "-F", "-E", "root_owner=0:0", image.string(), "8M"},
                            ChildProcessOptions{}, ChildProcess::Seconds(120));
        made_ = made.succeeded();
    }
    ~LoopDrive() {
        pullOut();
        for (const int fd : loops_) {
            ::ioctl(fd, LOOP_CLR_FD, 0);
            ::close(fd);
        }
    }
    LoopDrive(const LoopDrive&) = delete;
    LoopDrive& operator=(const LoopDrive&) = delete;

    // Why it could not be plugged in; empty once it is mounted.
    std::string plugIn() {
        if (!made_) {
            return "mkfs.ext4 could not make the image";
        }
        const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
        const int image = ::open(image_.c_str(), O_RDWR | O_CLOEXEC);
        std::string failure = control < 0 ? "no /dev/loop-control: " + std::string(std::strerror(errno)) : "";
        for (int attempt = 0; failure.empty() && attempt < 50; ++attempt) {
            // The devices this drive had stay attached to it, so the one that is free is another.
            const int number = ::ioctl(control, LOOP_CTL_GET_FREE);
            const std::string device = "/dev/loop" + std::to_string(number);
            const int fd = number < 0 ? -1 : ::open(device.c_str(), O_RDWR | O_CLOEXEC);
            if (fd < 0) {
                failure = "no free loop device: " + std::string(std::strerror(errno));
            } else if (::ioctl(fd, LOOP_SET_FD, image) != 0) {
                const int code = errno;
                ::close(fd);
                if (code != EBUSY) { // another process took it first: the next free one
                    failure = device + ": " + std::strerror(code);
                }
            } else {
                loops_.push_back(fd);
                if (::mount(device.c_str(), mountPoint_.c_str(), "ext4", 0, nullptr) == 0) {
                    mounted_ = true;
                    break;
                }
                failure = "cannot mount " + device + ": " + std::strerror(errno);
            }
        }
        if (failure.empty() && !mounted_) {
            failure = "every loop device was taken";
        }
        if (image >= 0) {
            ::close(image);
        }
        if (control >= 0) {
            ::close(control);
        }
        return failure;
    }

    void pullOut() {
        if (mounted_) {
            EXPECT_EQ(::umount2(mountPoint_.c_str(), 0), 0) << std::strerror(errno);
            mounted_ = false;
        }
    }

private:
    fs::path image_;
    fs::path mountPoint_;
    bool made_ = false;
    bool mounted_ = false;
    std::vector<int> loops_;
};

// The same on a real drive: a Share project killed while writing to an ext4 drive at its mount point; the
// drive is pulled out (its mount point is left, empty) and the start keeps every note; it comes back
// under another loop device and the next start leaves nothing of the kill, and all of the person's. Then
// once more with the drive back under another device before a start saw it away.
TEST(StateFiles, aKilledShareOnADriveThatWasPulledOutGoesOnceItIsBackUnderAnotherDevice) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "mounting a drive image needs root (CI and scripts/test run as root)";
    }
    const fs::path journal = freshFolder("drive-journal");
    const fs::path above = freshFolder("drive-above");
    const fs::path mountPoint = above / "usb";
    fs::create_directories(mountPoint);
    LoopDrive drive(above / "drive.img", mountPoint);
    ASSERT_EQ(drive.plugIn(), "");
    const dev_t firstDevice = deviceOf(mountPoint);
    ASSERT_NE(firstDevice, deviceOf(above)) << "the drive is mounted";
    writeFileAtomically(mountPoint / "Door.wav", "the person's");
    const KilledShare left = killShareInto(journal, mountPoint);
    ASSERT_FALSE(left.partial.empty());
    ASSERT_TRUE(fs::exists(left.staging / "audio" / "Door.wav"));
    const std::vector<std::string> notes = namesIn(journal);
    ASSERT_EQ(notes.size(), 3u);

    drive.pullOut();
    ASSERT_TRUE(namesIn(mountPoint).empty()) << "the mount point is left, empty";
    EXPECT_EQ(removeJournaledPartialFiles(journal), 0u);
    EXPECT_EQ(namesIn(journal), notes);

    ASSERT_EQ(drive.plugIn(), "");
    ASSERT_NE(deviceOf(mountPoint), firstDevice) << "back under another device number";
    EXPECT_EQ(removeJournaledPartialFiles(journal), 2u);
    EXPECT_TRUE(namesIn(journal).empty());
    EXPECT_EQ(namesIn(mountPoint), (std::vector<std::string>{"Door.wav", "lost+found"}));

    // Killed again, and back under yet another device number before any start saw it away.
    const dev_t secondDevice = deviceOf(mountPoint);
    const KilledShare again = killShareInto(journal, mountPoint);
    ASSERT_TRUE(fs::exists(again.staging / "audio" / "Door.wav"));
    drive.pullOut();
    ASSERT_EQ(drive.plugIn(), "");
    ASSERT_NE(deviceOf(mountPoint), secondDevice);
    EXPECT_EQ(removeJournaledPartialFiles(journal), 2u);
    EXPECT_TRUE(namesIn(journal).empty());
    EXPECT_EQ(namesIn(mountPoint), (std::vector<std::string>{"Door.wav", "lost+found"}));
}

// ---- Killed during an atomic write -------------------------------------------------------------------

// Two contents of different sizes; each holds its own size and fill, so a mix of the two is recognised.
std::string content(char fill, std::size_t size) {
    std::string text(size, fill);
    const std::string head = std::to_string(size) + ":";
    text.replace(0, head.size(), head);
    return text;
}

constexpr std::size_t kOldSize = 96 << 10;
constexpr std::size_t kNewSize = (160 << 10) + 17;

// Written on the caller's thread or by the background writer, which the writer process asks far faster
// than the disk takes: a kill at any moment leaves the old or the new content whole.
TEST(StateFilesKill, killAtAnyMomentLeavesTheOldOrTheNewFileAndTheNextStartNoTemporary) {
    const struct {
        const char* how;
        const char* mode;
        int rounds;
    } writers[] = {{"on the caller's thread", "", 200}, {"by the background writer", "background", 100}};
    for (const auto& writer : writers) {
        SCOPED_TRACE(writer.how);
        const fs::path folder = freshFolder(std::string("kill ") + writer.mode);
        const fs::path target = folder / "library-index.json";
        const std::string kOld = content('a', kOldSize);
        const std::string kNew = content('b', kNewSize);
        writeFileAtomically(target, kOld);
        const fs::path side = folder.parent_path() / "kill-side";
        fs::create_directories(side);
        const fs::path ready = side / "ready";
        const std::string child = ZAV_ATOMIC_WRITE_CHILD;
        std::vector<std::string> arguments{child, target.string(), ready.string(), std::to_string(kOldSize),
                                           std::to_string(kNewSize)};
        if (*writer.mode != '\0') {
            arguments.emplace_back(writer.mode);
        }
        std::vector<char*> argv;
        for (std::string& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);

        std::mt19937 random(20);
        int sawNew = 0;
        int leftTemporary = 0;
        for (int round = 0; round < writer.rounds; ++round) {
            pid_t child_pid = 0;
            fs::remove(ready);
            ASSERT_EQ(posix_spawn(&child_pid, child.c_str(), nullptr, nullptr, argv.data(), environ), 0);
            // Once the writer runs, kill it at a random moment of its next few writes.
            for (int wait = 0; wait < 24'000 && !fs::exists(ready); ++wait) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 20'000));
            ::kill(child_pid, SIGKILL);
            int status = 0;
            ASSERT_EQ(::waitpid(child_pid, &status, 0), child_pid);
            const std::string now = readFile(target);
            ASSERT_TRUE(now == kOld || now == kNew) << "round " << round << ": " << now.size() << " bytes";
            sawNew += now == kNew ? 1 : 0;
            leftTemporary += namesIn(folder).size() > 1 ? 1 : 0;
            // The next start, a minute later.
            for (const auto& entry : fs::directory_iterator(folder)) {
                if (entry.path() != target) {
                    makeOld(entry.path());
                }
            }
            removeStaleTemporaryFiles(folder, true);
            ASSERT_EQ(namesIn(folder), std::vector<std::string>{"library-index.json"}) << "round " << round;
        }
        // The kills landed both between writes and inside them.
        EXPECT_GT(sawNew, 0);
        EXPECT_GT(leftTemporary, 0);
    }
}

} // namespace
} // namespace zav
