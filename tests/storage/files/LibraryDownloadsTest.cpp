/*
 * Checks how LibraryStore lists, finds, renames, trashes and credits downloaded sounds, using real
 * files in a temporary library. A sound and its licence record are two files joined by a shared
 * stem, so most tests put both in place with download(), call the store, then look at the folder
 * or decode the record again. Refusals are told apart by the numeric code that codeOf() takes from
 * LibraryStoreError, while failures of the file system arrive as fs::filesystem_error. Overrides
 * and hooks set on the store make a step fail or change the folder halfway through a call.
 */
#include "LibraryFilesFixture.h"
#include "platform/Diagnostics.h"
#include "storage/files/Provenance.h"

#include <functional>

namespace zav {
namespace {

using namespace testing_files;

class DownloadsTest : public LibraryFilesTest {
protected:
    // Needs `library` to be set by the base class's constructor already, since this runs before
    // any SetUp().
    DownloadsTest() { downloads = LibraryStore::makeDownloadsFolder(library); }

    // Fills the fields from the file name and licence alone, so a test can build the same record
    // again and compare for equality: "b.wav" gives the title "b title".
    static Provenance record(const std::string& file, const std::string& licence) {
        Provenance provenance;
        provenance.title = fs::path(file).stem().string() + " title";
        provenance.file = file;
        provenance.author = "mira";
        provenance.licenseName = licence;
        provenance.sourcePage = "https://example.org/" + file;
        return provenance;
    }

    // Without a licence no sidecar is written, and one already lying under that name is left
    // alone. The test of records set aside depends on this to show that an old licence would be
    // picked up again.
    void download(const std::string& file, std::optional<std::string> licence, std::size_t size = 10) {
        write(downloads / file, std::string(size, 'd'));
        if (licence) {
            write(downloads / Provenance::sidecarName(file), record(file, *licence).encode());
        }
    }

    // Gives 0 when the action throws nothing. Only LibraryStoreError is caught, so a
    // filesystem_error passes through and fails the test instead of looking like a code.
    static int codeOf(const std::function<void()>& action) {
        try {
            action();
        } catch (const LibraryStoreError& error) {
            return error.numericCode();
        }
        return 0;
    }

    // The path stays the same even in the test that puts a link in the folder's place, so what it
    // leads to can change during a test.
    fs::path downloads;
};

TEST_F(DownloadsTest, theListingReadsSoundsWithTheirSidecars) {
    download("b.wav", "CC0", 4096);
    // One byte short of 2 KiB, and the row expects 1: sizes are whole KiB rounded down, where
    // rounding to the nearest would give 2. It is also written after b.wav yet listed before it,
    // which shows the rows are sorted by name.
    download("a.mp3", std::nullopt, 2047);
    write(downloads / "c.wav", "c");
    write(downloads / "c.provenance.json", "{\"title\": broken");
    write(downloads / "notes.txt", "n");
    const auto rows = LibraryStore::listDownloads(downloads);
    ASSERT_EQ(rows.size(), 3u) << "the sidecars and the text file are not rows";
    EXPECT_EQ(rows[0], (DownloadRecord{"a.mp3", "a", 1, std::nullopt}));
    EXPECT_EQ(rows[1], (DownloadRecord{"b.wav", "b", 4, record("b.wav", "CC0")}));
    EXPECT_EQ(rows[2].file, "c.wav");
    EXPECT_FALSE(rows[2].provenance.has_value()) << "wrong JSON gives a row without provenance";
    EXPECT_TRUE(LibraryStore::listDownloads(base / "missing").empty());
    EXPECT_EQ(run(store.loadDownloads()).size(), 3u);
    // A missing root gives an empty list here, unlike renaming and the credits report, which
    // answer it with code 1.
    store.rootURLOverride = base / "no such folder";
    EXPECT_TRUE(run(store.loadDownloads()).empty());
}

TEST_F(DownloadsTest, downloadsAreFoundOnlyInsideTheDownloadsFolder) {
    download("x.wav", std::nullopt);
    write(outside / "far.wav", "f");
    // The link's target exists, so a plain existence check would accept it; the lookup must notice
    // the link itself.
    fs::create_symlink(outside / "far.wav", downloads / "link.wav");
    // Only the last component of the name counts, so leading folders and ".." cannot lead out of
    // Downloads. "x.wav/" has an empty last component and is refused, although x.wav exists.
    EXPECT_EQ(LibraryStore::downloadFileURL(library, "../x.wav"), downloads / "x.wav");
    EXPECT_EQ(LibraryStore::downloadFileURL(library, "a/b/x.wav"), downloads / "x.wav");
    for (const char* name : {"missing.wav", "link.wav", "..", ".", "", "x.wav/"}) {
        EXPECT_EQ(codeOf([&] { LibraryStore::downloadFileURL(library, name); }), 2) << name;
    }
}

TEST_F(DownloadsTest, renamingCleansTheNameAndTheSidecarFollows) {
    struct Case {
        std::string newName;
        std::string expected;
    };
    // The cases form a chain, each renaming the result of the one before. Slash, colon and hash
    // become hyphens inside a name, the leading blanks and dots and the trailing "?" and tab
    // vanish, and the stem is cut to 80 letters before the old extension is put back. The last
    // case asks for the name the sound already has from the case before it, so it gets " 2".
    const Case cases[] = {
        {"a/b:c", "a-b-c.wav"},
        {std::string(100, 'x'), std::string(80, 'x') + ".wav"},
        {std::string(300, 'y'), std::string(80, 'y') + ".wav"},
        {"  ..hidden?\t", "hidden.wav"},
        {"Grüße#1", "Grüße-1.wav"},
        {"Grüße-1", "Grüße-1 2.wav"},
    };
    download("hit.wav", "CC-BY");
    std::string current = "hit.wav";
    for (const Case& c : cases) {
        current = store.setDownloadName(current, c.newName);
        EXPECT_EQ(current, c.expected) << c.newName;
        EXPECT_TRUE(fs::exists(downloads / current));
        const auto rows = LibraryStore::listDownloads(downloads);
        ASSERT_EQ(rows.size(), 1u);
        ASSERT_TRUE(rows[0].provenance.has_value()) << "the licence stays with the sound";
        EXPECT_EQ(rows[0].provenance->file, current);
    }
    // By now the sound is "Grüße-1 2.wav", so asking for its own stem gives "Grüße-1 2 2.wav": a
    // number is added to the whole stem, not counted up.
    const std::string before = current;
    EXPECT_EQ(store.setDownloadName(current, fs::path(current).stem().string()),
              fs::path(current).stem().string() + " 2.wav")
        << "its own name is taken by itself";
}

TEST_F(DownloadsTest, unusableNewNamesChangeNothing) {
    download("hit.wav", "CC0");
    // Nothing usable is left of these: blanks, dots, characters that are replaced elsewhere but
    // here have no letters between them, a byte that cannot occur in UTF-8, and control
    // characters.
    const std::string cases[] = {"",    "   \n",        "/:\\?%*|\"<>#",        "..",
                                 "...", "bad\xff name", std::string("\x01\x02")};
    for (const std::string& name : cases) {
        EXPECT_EQ(codeOf([&] { store.setDownloadName("hit.wav", name); }), 3) << name;
    }
    // The new name is fine here, so code 2 can only come from the missing sound.
    EXPECT_EQ(codeOf([&] { store.setDownloadName("gone.wav", "x"); }), 2);
    EXPECT_TRUE(fs::exists(downloads / "hit.wav"));
    EXPECT_TRUE(fs::exists(downloads / "hit.provenance.json"));
    store.rootURLOverride = base / "no such folder";
    EXPECT_EQ(codeOf([&] { store.setDownloadName("hit.wav", "x"); }), 1);
}

// Both sounds map to Rain.provenance.json, but the record inside names Rain.mp3. Going by the stem
// alone would carry the licence off to Storm.wav and leave the mp3 without one.
TEST_F(DownloadsTest, aSidecarOfAnotherSoundWithTheSameStemStays) {
    download("Rain.mp3", "CC-BY");
    write(downloads / "Rain.wav", "w");
    EXPECT_EQ(store.setDownloadName("Rain.wav", "Storm"), "Storm.wav");
    EXPECT_TRUE(fs::exists(downloads / "Rain.provenance.json"));
    store.trashDownload("Storm.wav");
    EXPECT_TRUE(fs::exists(downloads / "Rain.provenance.json"));
}

TEST_F(DownloadsTest, trashingMovesTheSoundThenItsSidecar) {
    download("with.wav", "CC-BY");
    download("without.wav", std::nullopt);
    store.trashDownload("with.wav");
    store.trashDownload("without.wav");
    // Also shows that a sound without a sidecar goes to the trash without an error.
    EXPECT_TRUE(fs::is_empty(downloads));
    EXPECT_TRUE(trashInfoFor(downloads / "with.wav").has_value());
    EXPECT_TRUE(trashInfoFor(downloads / "with.provenance.json").has_value())
        << "the sidecar is trashed, not deleted";
    EXPECT_TRUE(trashInfoFor(downloads / "without.wav").has_value());
}

// The sound has to go first. Were the sidecar moved before it, this failure would leave a sound in
// Downloads that had lost its licence.
TEST_F(DownloadsTest, whenTheSoundCannotBeTrashedItsSidecarStays) {
    download("keep.wav", "CC-BY");
    const fs::path trash = homeTrashFolder();
    const fs::path saved = trash.string() + ".saved";
    std::error_code error;
    // The error is ignored because there may be no trash folder yet; the check for `saved` further
    // down covers that case.
    fs::rename(trash, saved, error);
    write(trash, "a file where the trash should be");
    EXPECT_THROW(store.trashDownload("keep.wav"), fs::filesystem_error);
    // The plain file must go before the folder is renamed back, since a folder cannot be renamed
    // onto a file.
    fs::remove(trash);
    if (fs::exists(saved)) {
        fs::rename(saved, trash);
    }
    EXPECT_TRUE(fs::exists(downloads / "keep.wav"));
    EXPECT_TRUE(fs::exists(downloads / "keep.provenance.json"));
}

TEST_F(DownloadsTest, aSidecarThatCannotFollowItsSoundIsSetAsideAndLogged) {
    // Each case leaves the old record unable to follow its sound; a later download of the sound's old
    // name must then come without that licence.
    const struct {
        const char* what;
        std::function<void(LibraryStore&, const fs::path&)> act; // moves rain.wav away; its sidecar fails to follow
        std::string aside;                       // where the record ends up
    } cases[] = {
        {"the Trash refuses the sidecar",
         [](LibraryStore& store, const fs::path&) {
             // Replaces only the trashing of the sidecar, so the sound itself still leaves. This
             // case throws a filesystem_error and the next a runtime_error, and both must end with
             // the record set aside.
             store.sidecarTrashOverride = [](const fs::path& sidecar) {
                 throw fs::filesystem_error("cannot move the item to the trash", sidecar,
                                            std::make_error_code(std::errc::no_space_on_device));
             };
             store.trashDownload("rain.wav");
         },
         "rain.provenance.orphaned.json"},
        {"the Trash refuses it and the first name aside is taken",
         [](LibraryStore& store, const fs::path& downloads) {
             write(downloads / "rain.provenance.orphaned.json", "an older one");
             store.sidecarTrashOverride = [](const fs::path&) { throw std::runtime_error("refused"); };
             store.trashDownload("rain.wav");
         },
         "rain.provenance.orphaned 2.json"},
        {"the sidecar's new name is taken by a stale record",
         [](LibraryStore& store, const fs::path& downloads) {
             // There is a record for storm.wav but no such sound, so the sound gets the plain name
             // "storm.wav" while its sidecar finds the matching name taken.
             write(downloads / "storm.provenance.json", record("storm.wav", "CC0").encode());
             EXPECT_EQ(store.setDownloadName("rain.wav", "storm"), "storm.wav");
         },
         "rain.provenance.orphaned.json"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.what);
        // The cases share one folder. An orphaned record left by an earlier case would push the
        // next one to a higher number than `aside` expects.
        for (const auto& old : fs::directory_iterator(downloads)) {
            fs::remove_all(old.path());
        }
        // The last case sets no override and would otherwise inherit the throwing one from the
        // case before.
        store.sidecarTrashOverride = nullptr;
        download("rain.wav", "CC-BY-NC");
        const std::size_t linesBefore = diagnosticLines().size();
        entry.act(store, downloads);
        EXPECT_FALSE(fs::exists(downloads / "rain.wav"));
        EXPECT_FALSE(fs::exists(downloads / "rain.provenance.json")) << "not under its name";
        ASSERT_TRUE(fs::exists(downloads / entry.aside));
        // The record still names rain.wav: setting it aside changes the file's name, not its
        // content.
        EXPECT_EQ(Provenance::decode(readFile(downloads / entry.aside)), record("rain.wav", "CC-BY-NC"))
            << "set aside, not lost";
        const auto lines = diagnosticLines();
        ASSERT_GT(lines.size(), linesBefore);
        // Neither name contains the other, so the two checks prove that the line gives both the
        // old name and the new one.
        EXPECT_NE(lines.back().find("rain.provenance.json"), std::string::npos) << lines.back();
        EXPECT_NE(lines.back().find(entry.aside), std::string::npos) << lines.back();

        download("rain.wav", std::nullopt); // a new download of the same name
        for (const DownloadRecord& row : LibraryStore::listDownloads(downloads)) {
            // In the last case storm.wav is listed too and rightly has a record, so only the
            // rain.wav row is checked.
            if (row.file == "rain.wav") {
                EXPECT_FALSE(row.provenance.has_value()) << "the old licence does not come back";
            }
        }
    }
}

TEST_F(DownloadsTest, writingASidecarNeedsTheDownloadAndNeverWritesThroughALink) {
    download("a.wav", std::nullopt);
    const Provenance provenance = record("a.wav", "CC-BY-NC");
    store.writeProvenance(provenance);
    EXPECT_EQ(Provenance::decode(readFile(downloads / "a.provenance.json")), provenance);
    EXPECT_EQ(codeOf([&] { store.writeProvenance(record("gone.wav", "CC0")); }), 2);

    // A write that fails keeps the earlier sidecar whole.
    Provenance longer = provenance;
    // The title alone is far above the 4096 limit, so the write must fail partway. The limit ends
    // with its block, and the later writes are not held to it.
    longer.title = std::string(20000, 't');
    {
        FileSizeLimit limit(4096);
        EXPECT_THROW(store.writeProvenance(longer), fs::filesystem_error);
    }
    EXPECT_EQ(Provenance::decode(readFile(downloads / "a.provenance.json")), provenance);

    download("b.wav", std::nullopt);
    write(outside / "target.txt", "user file");
    fs::create_symlink(outside / "target.txt", downloads / "b.provenance.json");
    // A link under the sidecar's name is a file system failure, not one of the store's own codes,
    // hence no codeOf() here.
    EXPECT_THROW(store.writeProvenance(record("b.wav", "CC0")), fs::filesystem_error);
    EXPECT_EQ(readFile(outside / "target.txt"), "user file");
}

TEST_F(DownloadsTest, aDownloadsFolderSwappedForALinkAfterTheCheckLeadsNowhereOutside) {
    // Between finding the download and acting on it, the Downloads folder is moved aside and a link to a
    // folder outside the library takes its place, holding files of the same names. The action must land
    // in the folder that was checked, and the outside files stay as they were.
    const struct {
        const char* what;
        std::function<void(LibraryStore&)> act;
        std::function<void(const fs::path& checked)> landed;
    } cases[] = {
        {"renaming",
         [](LibraryStore& store) { EXPECT_EQ(store.setDownloadName("rain.wav", "Storm"), "Storm.wav"); },
         [](const fs::path& checked) {
             EXPECT_TRUE(fs::exists(checked / "Storm.wav"));
             EXPECT_EQ(Provenance::decode(readFile(checked / "Storm.provenance.json"))->file, "Storm.wav");
         }},
        {"trashing", [](LibraryStore& store) { store.trashDownload("rain.wav"); },
         [](const fs::path& checked) {
             EXPECT_FALSE(fs::exists(checked / "rain.wav"));
             EXPECT_FALSE(fs::exists(checked / "rain.provenance.json"));
         }},
        {"writing the sidecar",
         [](LibraryStore& store) { store.writeProvenance(record("rain.wav", "CC0")); },
         [](const fs::path& checked) {
             EXPECT_EQ(Provenance::decode(readFile(checked / "rain.provenance.json"))->licenseName, "CC0");
         }},
    };
    const fs::path moved = library / "Downloads moved";
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.what);
        fs::remove_all(moved);
        // In the first round this is the empty folder from the constructor, later the link left by
        // the hook. fs::remove deletes a link without following it, and a real folder can only be
        // made once the link is gone.
        fs::remove(downloads);
        fs::remove_all(outside);
        fs::create_directories(downloads);
        fs::create_directories(outside);
        download("rain.wav", "CC-BY");
        write(outside / "rain.wav", "outside sound");
        write(outside / "rain.provenance.json", "outside record");
        // Moves the checked folder away under the running call. An action that went back to the
        // path would now reach `outside`, where files of the same names wait.
        store.downloadCheckedHook = [&](const fs::path& found) {
            EXPECT_EQ(found, downloads / "rain.wav");
            fs::rename(downloads, moved);
            fs::create_directory_symlink(outside, downloads);
        };
        entry.act(store);
        // Cleared so that the calls after the loop meet the link as it stands, without a second
        // swap.
        store.downloadCheckedHook = nullptr;
        entry.landed(moved);
        EXPECT_EQ(readFile(outside / "rain.wav"), "outside sound");
        EXPECT_EQ(readFile(outside / "rain.provenance.json"), "outside record");
        // Exactly the two planted files: a stray Storm.wav or a leftover partial file would show
        // up here, even with both contents unchanged.
        EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 2);
    }
    // Once the link is there, the Downloads folder is not followed at all.
    EXPECT_EQ(codeOf([&] { store.setDownloadName("rain.wav", "x"); }), 2);
    // `outside` does hold a rain.wav, so code 2 means the link was not followed, not that the
    // sound is missing.
    EXPECT_EQ(codeOf([&] { LibraryStore::downloadFileURL(library, "rain.wav"); }), 2);
}

// Each sound lands in different sections: a in attribution, b in both attribution and
// non-commercial, c in none, d in no recorded licence, and e, with a licence outside the CC names,
// in attribution. The counts 3, 1 and 1 therefore add up to 5 only because b counts twice and c
// not at all.
TEST_F(DownloadsTest, theCreditsReportReadsExactly) {
    download("a.wav", "CC-BY");
    download("b.wav", "CC-BY-NC");
    download("c.wav", "CC0");
    download("d.wav", std::nullopt);
    download("e.wav", "Sampling+");
    const std::string expected = "ZAV Vorlek — sound credits\n"
                                 "Generated 2025-03-01T14:05:09Z\n"
                                 "\n"
                                 "5 downloaded sound(s) on record.\n"
                                 "\n"
                                 "ATTRIBUTION REQUIRED (3)\n"
                                 "  • a title by mira (CC-BY) — https://example.org/a.wav\n"
                                 "  • b title by mira (CC-BY-NC) — https://example.org/b.wav\n"
                                 "  • e title by mira (Sampling+) — https://example.org/e.wav\n"
                                 "\n"
                                 "NON-COMMERCIAL ONLY (1)\n"
                                 "  • b title by mira (CC-BY-NC) — https://example.org/b.wav\n"
                                 "\n"
                                 "  These licences forbid commercial use. Do not place them in\n"
                                 "  client work, advertising, or anything you are paid for.\n"
                                 "\n"
                                 "NO RECORDED LICENCE (1)\n"
                                 "  Downloaded from a pasted link, so the terms are unknown.\n"
                                 "  Clear these before commercial use:\n"
                                 "  • d\n";
    EXPECT_EQ(LibraryStore::creditsReport(LibraryStore::listDownloads(downloads), "2025-03-01T14:05:09Z"),
              expected);

    // Empty sections keep their headings and say "none", but drop the advice printed with them
    // otherwise.
    const std::string empty = "ZAV Vorlek — sound credits\n"
                              "Generated 2025-03-01T14:05:09Z\n"
                              "\n"
                              "0 downloaded sound(s) on record.\n"
                              "\n"
                              "ATTRIBUTION REQUIRED (0)\n"
                              "  none\n"
                              "\n"
                              "NON-COMMERCIAL ONLY (0)\n"
                              "  none\n"
                              "\n"
                              "NO RECORDED LICENCE (0)\n"
                              "  none\n";
    EXPECT_EQ(LibraryStore::creditsReport({}, "2025-03-01T14:05:09Z"), empty);

    const std::string live = store.creditsReport();
    EXPECT_NE(live.find("\n5 downloaded sound(s) on record.\n"), std::string::npos);
    // Skips the 10 characters of "Generated " and takes the 20 of a UTC time such as
    // 2025-03-01T14:05:09Z, whose date fills the first ten places and puts the T at index 10. Only
    // the shape is checked, as the time is the current one.
    const std::string stamp = live.substr(live.find("Generated ") + 10, 20);
    EXPECT_EQ(stamp.size(), 20u);
    EXPECT_EQ(stamp[10], 'T');
    EXPECT_EQ(stamp.back(), 'Z');
    store.rootURLOverride = base / "no such folder";
    EXPECT_EQ(codeOf([&] { (void)store.creditsReport(); }), 1);
}

} // namespace
} // namespace zav
