/*
 * Builds small sound libraries on disk, runs performScan on them and compares the returned items,
 * waveforms, index entries and counters with values worked out by hand. The library tests start
 * from a folder that libraryFolder has just emptied, fill it with addSound or addText, then scan.
 * A rescan test turns the first output into a stored index with indexOf and passes it back,
 * sometimes edited in between to mimic an older or failing state. Ids are recomputed here as the
 * hex SHA-256 of an item's relative path, so the tests can look up a waveform without searching
 * for its item.
 */
#include "storage/library/LibraryScan.h"

#include "../../KilledCopy.h"
#include "../../TestSounds.h"
#include "platform/Sha256.h"
#include "platform/TestRun.h"
#include "storage/library/FileNameText.h"
#include "storage/library/LibraryStore.h"
#include "storage/library/WaveformPeaks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace zav {
namespace {

namespace fs = std::filesystem;

// A fresh folder for one test's library.
fs::path libraryFolder(const std::string& name) {
    // Emptying first matters because one name can be used again: the table of links calls this
    // once per case, and links left from the case before would still be there for the next scan.
    const auto folder = testRunFolder() / "library-scan" / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// A short sound (50 ms) at `rel`: mono sine unless told otherwise.
void addSound(const fs::path& root, const std::string& rel, std::size_t channels = 1,
              float amplitude = 0.5f) {
    // The container follows the extension so that content and name agree; whatever is not listed
    // below is written as WAV. The comparison is by exact spelling, so ".Aif" gives AIFF but
    // ".AIFF" would give a WAV under that name.
    const auto file = root / rel;
    const std::string extension = file.extension().string();
    int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    if (extension == ".flac" || extension == ".FLAC") {
        format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    } else if (extension == ".aif" || extension == ".aiff" || extension == ".Aif") {
        format = SF_FORMAT_AIFF | SF_FORMAT_PCM_16;
    } else if (extension == ".ogg") {
        format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    } else if (extension == ".caf") {
        format = SF_FORMAT_CAF | SF_FORMAT_PCM_16;
    }
    // 2205 frames at 44100 per second make the 50 ms. A failed ASSERT leaves this helper but not
    // the calling test, which then goes on without the sound; the streamed rel tells which one was
    // missing.
    ASSERT_TRUE(test_sounds::writeSound(file, test_sounds::sine(channels, 2205, 44100, 441, amplitude), 44100,
                                        format))
        << rel;
}

void addText(const fs::path& root, const std::string& rel, const std::string& text = "not a sound\n") {
    test_sounds::writeBytes(root / rel, text);
}

// A set drops order and duplicates, so a test that must rule out a sound listed twice also checks
// stats.total or the number of items.
std::set<std::string> relsOf(const ScanOutput& output) {
    std::set<std::string> rels;
    for (const auto& item : output.result.library.items) {
        rels.insert(item.rel);
    }
    return rels;
}

// Unlike relsOf this keeps the order of the result, which is what the ordering test compares.
std::vector<std::string> namesOf(const ScanOutput& output) {
    std::vector<std::string> names;
    for (const auto& item : output.result.library.items) {
        names.push_back(item.name);
    }
    return names;
}

// The index the store would save after this scan.
LibraryIndex indexOf(const fs::path& root, const ScanOutput& output) {
    // Takes indexedItems rather than library.items: those entries hold the size, the modification
    // time and the failure count that a later scan is checked against.
    LibraryIndex index;
    index.root = root.string();
    index.items = output.indexedItems;
    index.peaks = output.result.peaks;
    return index;
}

// The reference points into `output`, so the output must outlive it; do not pass a temporary. An
// unknown rel throws with its name, which fails the test clearly instead of reading past the end
// of the vector.
const LibraryIndex::IndexedItem& indexedItem(const ScanOutput& output, const std::string& rel) {
    const auto found = std::find_if(output.indexedItems.begin(), output.indexedItems.end(),
                                    [&](const auto& item) { return item.rel == rel; });
    if (found == output.indexedItems.end()) {
        throw std::runtime_error("no indexed item " + rel);
    }
    return *found;
}

// The counters without the time and the names of unreadable files, for comparing whole values.
ScanStats withoutTime(ScanStats stats) {
    // The elapsed time differs from run to run, and counts() leaves `unreadable` empty, so both
    // must be cleared before whole values can be equal. Tests that care about the unreadable names
    // compare them separately.
    stats.elapsed = 0;
    stats.unreadable.clear();
    return stats;
}

// Eight numbers of one type in a row, so a swapped pair still compiles. The order is total, new,
// changed, removed, reused, computed, refreshed, without waveform; fields not set here keep their
// defaults.
ScanStats counts(std::int64_t total, std::int64_t newFiles, std::int64_t changed, std::int64_t removed,
                 std::int64_t reused, std::int64_t computed, std::int64_t refreshed, std::int64_t noWaveform,
                 std::vector<std::string> samples = {}) {
    ScanStats stats;
    stats.total = total;
    stats.newFiles = newFiles;
    stats.changedFiles = changed;
    stats.removedFiles = removed;
    stats.reusedPeaks = reused;
    stats.computedPeaks = computed;
    stats.refreshedPeaks = refreshed;
    stats.noWaveform = noWaveform;
    stats.noWaveformSamples = std::move(samples);
    return stats;
}

void touch(const fs::path& file) {
    // Moves the time stamp ten seconds ahead and leaves content and size alone, so the time is the
    // one thing that can give the change away.
    fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(10));
}

TEST(LibraryScan, aFileGetsItsIdentityFromItsPlaceInTheFolder) {
    const auto root = libraryFolder("identity");
    addSound(root, "Hit.WAV");
    addSound(root, "Foley/Doors/creak.flac");
    addSound(root, "Foley/take.two.wav");
    const ScanOutput output = performScan(root, nullptr);

    ASSERT_EQ(output.result.library.items.size(), 3u);
    const auto& items = output.result.library.items;
    const auto hit =
        std::find_if(items.begin(), items.end(), [](const auto& item) { return item.file == "Hit.WAV"; });
    ASSERT_NE(hit, items.end());
    EXPECT_EQ(hit->name, "Hit");
    EXPECT_EQ(hit->rel, "Hit.WAV");
    EXPECT_EQ(hit->pack, "(root)");
    EXPECT_EQ(hit->category, "(root)");
    // The id is made from the relative path and not from the content: the same sound under another
    // name or in another folder has another id.
    EXPECT_EQ(hit->id, hexEncodeDigest(sha256("Hit.WAV")));
    // Whole kilobytes, rounded down: 2205 samples of 2 bytes are 4410 bytes plus a short header,
    // which gives 4.
    EXPECT_EQ(hit->sizeKb, static_cast<std::int64_t>(fs::file_size(root / "Hit.WAV") / 1024));

    const auto& creak = indexedItem(output, "Foley/Doors/creak.flac");
    // The pack is the topmost folder below the root, so the "Doors" level does not appear in it. A
    // file lying directly in the root gets "(root)" instead.
    EXPECT_EQ(creak.pack, "Foley");
    EXPECT_EQ(creak.category, "Foley");
    EXPECT_EQ(creak.name, "creak");
    EXPECT_EQ(creak.id, hexEncodeDigest(sha256("Foley/Doors/creak.flac")));
    EXPECT_EQ(creak.size, static_cast<std::int64_t>(fs::file_size(root / "Foley/Doors/creak.flac")));
    EXPECT_GT(creak.modified, 1.6e9);
    EXPECT_EQ(creak.peakFailures, 0);
    // Just the last extension is cut off; an earlier dot belongs to the name.
    EXPECT_EQ(indexedItem(output, "Foley/take.two.wav").name, "take.two");

    EXPECT_EQ(output.result.library.root, root.string());
    EXPECT_EQ(output.result.library.total, 3);
    EXPECT_EQ(output.result.library.packs, (std::vector<std::string>{"(root)", "Foley"}));
    EXPECT_EQ(output.result.peaks.size(), 3u);
    // Without a stored index all three files are new and all three waveforms are computed; nothing
    // can be changed, removed, reused or refreshed.
    EXPECT_EQ(withoutTime(output.stats), counts(3, 3, 0, 0, 0, 3, 0, 0));
    EXPECT_GE(output.stats.elapsed, 0.0);
}

TEST(LibraryScan, onlySoundFilesOutsideHiddenPlacesAndPackagesAreItems) {
    const auto root = libraryFolder("enumeration");
    // These sounds really exist, so a scan that followed the links further down would gain extra
    // items and fail the comparison, which dangling links alone could not show.
    const auto outside = libraryFolder("enumeration-outside");
    addSound(outside, "far.wav");
    addSound(outside, "Far Pack/deep.wav");

    addSound(root, "kept.wav");
    addSound(root, "Upper/LOUD.FLAC");
    addSound(root, "Upper/mixed.Aif");
    addSound(root, "Pack/ambience.ogg");
    addSound(root, "Pack/room.caf");
    addText(root, "Pack/broken.mp3");        // a sound by name; its content does not decide
    addSound(root, "folder.wav/inside.wav"); // a folder named like a sound is still walked
    addSound(root, ".hidden.wav");           // hidden file
    addSound(root, ".cache/inside.wav");     // hidden folder
    // Synth.app, Kit.bundle and Session.logicx have no Info.plist here, so their folder names
    // alone must be enough to keep the walk out of them.
    addSound(root, "Synth.app/Contents/Resources/demo.wav");
    addSound(root, "Kit.bundle/kick.wav");
    addSound(root, "Session.logicx/Audio Files/vox.wav");
    addSound(root, "Odd.thing/Contents/MacOS/sound.wav"); // a bundle by its Info.plist
    addText(root, "Odd.thing/Contents/Info.plist", "<plist/>");
    // Rejected by name: an extension that is not on the list, none at all, an empty one after the
    // final dot, and a plain text file.
    addText(root, "clip.mp4");
    addText(root, "README");
    addText(root, "trailing.");
    addText(root, "notes.txt");
    // Links are never followed (each kind has its own case in the table below).
    fs::create_directories(root / "Links");
    // A relative target is resolved from the folder of the link, so "../kept.wav" leads from Links
    // back to the root.
    fs::create_symlink("../kept.wav", root / "Links/alias.wav");
    fs::create_symlink(outside / "far.wav", root / "Links/far.wav");
    fs::create_symlink(outside / "Far Pack", root / "Links/Far Pack");
    fs::create_symlink(root / "Pack", root / "Links/Pack again");
    fs::create_symlink(root / "nowhere.wav", root / "Links/dangling.wav");
    // Named like a sound but leading to a folder, so neither the check of the name nor the descent
    // into folders may let it through.
    fs::create_symlink("../Upper", root / "Links/upper.wav");

    const ScanOutput output = performScan(root, nullptr);
    EXPECT_EQ(relsOf(output), (std::set<std::string>{"kept.wav", "Upper/LOUD.FLAC", "Upper/mixed.Aif",
                                                     "Pack/ambience.ogg", "Pack/room.caf", "Pack/broken.mp3",
                                                     "folder.wav/inside.wav"}));
    EXPECT_EQ(output.stats.total, 7);
    // Of the seven items just the text posing as an MP3 fails to decode; the FLAC, AIFF, Ogg and
    // CAF files have to give waveforms.
    EXPECT_EQ(output.stats.noWaveform, 1);
    EXPECT_EQ(output.stats.noWaveformSamples, (std::vector<std::string>{"Pack/broken.mp3"}));
}

TEST(LibraryScan, symbolicLinksAreNeverFollowedSoOneSoundIsOneItem) {
    const auto outside = libraryFolder("links-outside");
    addSound(outside, "far.wav");
    addSound(outside, "Far Pack/deep.wav");
    // Each case adds links to a library holding Pack/a.wav; the items stay exactly that one sound.
    const struct {
        const char* what;
        std::vector<std::pair<std::string, fs::path>> links; // link's rel → target as written
    } cases[] = {
        {"a relative link to a sound of the library", {{"alias.wav", "Pack/a.wav"}}},
        {"an absolute link to a sound of the library", {{"Other/alias.wav", "@/Pack/a.wav"}}},
        {"a link to a link to a sound", {{"one.wav", "Pack/a.wav"}, {"two.wav", "one.wav"}}},
        {"a link to a sound outside", {{"far.wav", outside / "far.wav"}}},
        {"a dangling link", {{"gone.wav", "Pack/nothing.wav"}}},
        {"a link to a folder of the library", {{"Pack again", "Pack"}}},
        {"a link to a folder named like a sound", {{"Folder.wav", "Pack"}}},
        {"a link to a folder outside", {{"Far Pack", outside / "Far Pack"}}},
        {"a link to the library itself", {{"Pack/Whole", "@"}}},
        {"a link to a parent of the library", {{"Up", "@/.."}}},
        {"a loop of two links", {{"loop-a", "loop-b"}, {"loop-b", "loop-a"}}},
        {"a loop of two sound links", {{"loop-a.wav", "loop-b.wav"}, {"loop-b.wav", "loop-a.wav"}}},
        {"a link to itself", {{"self.wav", "self.wav"}}},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.what);
        // Starts each case from an empty folder, so that the links of one case cannot hide or
        // cause a failure in the next.
        const auto root = libraryFolder("links");
        addSound(root, "Pack/a.wav");
        for (const auto& [rel, written] : entry.links) {
            // "@" stands for the library root, known once the folder exists: "@/Pack/a.wav"
            // becomes the root path followed by "/Pack/a.wav". Other targets are used as written,
            // and the relative ones belong to links directly in the root, so they resolve from
            // there.
            fs::path target = written;
            const std::string text = written.string();
            if (text.starts_with("@")) {
                target = fs::path(root.string() + text.substr(1));
            }
            // Makes the parent folder for a rel such as "Other/alias.wav". The target need not
            // exist when a link is made, which is what allows the dangling links and the loops.
            fs::create_directories((root / rel).parent_path());
            fs::create_symlink(target, root / rel);
        }
        const ScanOutput output = performScan(root, nullptr);
        EXPECT_EQ(relsOf(output), (std::set<std::string>{"Pack/a.wav"}));
        // The set above would hide the same rel listed twice, so the number of files and of
        // waveforms is checked too.
        EXPECT_EQ(output.stats.total, 1);
        EXPECT_EQ(output.result.peaks.size(), 1u);
    }
}

TEST(LibraryScan, aRootLinkIsFollowedAndTheRootIsKeptAsGiven) {
    const auto real = libraryFolder("real-root");
    addSound(real, "Pack/a.wav");
    const auto link = testRunFolder() / "library-scan" / "linked-root";
    // libraryFolder does not clear this path, and create_symlink fails if something is already
    // there. fs::remove deletes the link itself and leaves the folder it leads to.
    fs::remove(link);
    fs::create_symlink(real, link);
    // The trailing slash must come back unchanged in library.root and yet leave no trace in the
    // relative paths.
    const std::string given = link.string() + "/";
    const ScanOutput output = performScan(given, nullptr);
    EXPECT_EQ(output.result.library.root, given);
    EXPECT_EQ(relsOf(output), (std::set<std::string>{"Pack/a.wav"}));
}

TEST(LibraryScan, itemsComeInFileBrowserOrderAndPacksInPlainOrder) {
    const auto root = libraryFolder("order");
    for (const char* rel : {"zeta/b.wav", "alpha/a10.wav", "Zulu/a9.wav", "a2.wav", "Beta/B1.wav"}) {
        addSound(root, rel);
    }
    const ScanOutput output = performScan(root, nullptr);
    // Runs of digits compare as numbers and case is ignored, so a9 comes before a10, and b before
    // B1. Folders play no part: a9 lies in Zulu and a10 in alpha.
    EXPECT_EQ(namesOf(output), (std::vector<std::string>{"a2", "a9", "a10", "b", "B1"}));
    // Packs compare byte by byte, so "(" precedes the capitals and the capitals precede the small
    // letters: Zulu comes before alpha.
    EXPECT_EQ(output.result.library.packs,
              (std::vector<std::string>{"(root)", "Beta", "Zulu", "alpha", "zeta"}));
    // The index keeps the enumeration order: each folder in name order, depth first.
    std::vector<std::string> rels;
    for (const auto& item : output.indexedItems) {
        rels.push_back(item.rel);
    }
    // Files and folders share one order by name at each level: in the root, "a2.wav" falls between
    // the folders Zulu and alpha because "Z" < "a" and "2" < "l".
    EXPECT_EQ(rels, (std::vector<std::string>{"Beta/B1.wav", "Zulu/a9.wav", "a2.wav", "alpha/a10.wav",
                                              "zeta/b.wav"}));
}

TEST(LibraryScan, anUnchangedFolderIsRescannedWithoutDecoding) {
    const auto root = libraryFolder("unchanged");
    addSound(root, "one.wav");
    addSound(root, "Pack/two.flac", 2);
    addSound(root, "Pack/three.wav");
    const ScanOutput first = performScan(root, nullptr);
    LibraryIndex stored = indexOf(root, first);
    // A stored waveform is taken as it stands, not compared with the file.
    const std::string oneID = hexEncodeDigest(sha256("one.wav"));
    // The flat value 42 is a marker. Had the scan decoded one.wav again, the real waveform would
    // have replaced it and the comparison of the peaks below would fail.
    stored.peaks[oneID].p.assign(90, 42);

    const ScanOutput second = performScan(root, &stored);
    // Three files, all reused: nothing new, changed, removed, computed or refreshed.
    EXPECT_EQ(withoutTime(second.stats), counts(3, 0, 0, 0, 3, 0, 0, 0));
    EXPECT_EQ(second.indexedItems, first.indexedItems);
    EXPECT_EQ(second.result.peaks, stored.peaks);
    EXPECT_EQ(second.result.library, first.result.library);
}

TEST(LibraryScan, changedStereoAndRemovedFilesAreCountedApart) {
    const auto root = libraryFolder("changes");
    addSound(root, "same.wav");
    addSound(root, "touched.wav");
    addSound(root, "stereo.wav", 2);
    addSound(root, "gone.wav");
    const ScanOutput first = performScan(root, nullptr);
    LibraryIndex stored = indexOf(root, first);
    // An earlier build stored the stereo waveform without its channels.
    const std::string stereoID = hexEncodeDigest(sha256("stereo.wav"));
    stored.peaks[stereoID].pc.reset();

    // The edits have to come after the first scan, since the stored index must describe the folder
    // as it was before them.
    touch(root / "touched.wav");
    fs::remove(root / "gone.wav");
    addSound(root, "new.wav");

    const ScanOutput second = performScan(root, &stored);
    // Four files are left. new.wav is the new one, touched.wav the changed one, gone.wav the
    // removed one and same.wav the reused one. Three waveforms are computed: for new.wav,
    // touched.wav and stereo.wav, the last of which is also the one refreshed, as its file did not
    // change.
    EXPECT_EQ(withoutTime(second.stats), counts(4, 1, 1, 1, 1, 3, 1, 0));
    EXPECT_EQ(relsOf(second), (std::set<std::string>{"same.wav", "touched.wav", "stereo.wav", "new.wav"}));
    // The waveform of a deleted file must not be carried over from the stored index, or the index
    // would grow with entries that belong to no item.
    EXPECT_FALSE(second.result.peaks.contains(hexEncodeDigest(sha256("gone.wav"))));
    ASSERT_TRUE(second.result.peaks.at(stereoID).pc.has_value());
    EXPECT_EQ(second.result.peaks.at(stereoID).pc->size(), 2u);
    EXPECT_NE(indexedItem(second, "touched.wav").modified, indexedItem(first, "touched.wav").modified);
}

TEST(LibraryScan, aFileThatIsNoSoundCountsItsFailuresUpToTheThreshold) {
    struct Expected {
        // The count left in the index after the scan. A new file that fails starts at 0, so the
        // second scan gives 1 and the fifth gives 4, where the plain table stays.
        std::int64_t failures;
        std::int64_t reused;
        std::int64_t refreshed;
        std::int64_t newFiles;
    };
    // Scan 1 finds it new; scans 2 to 5 raise the count; from scan 6 on it counts as reused and
    // stays at the threshold, unless waveforms are forced.
    const std::vector<Expected> plain = {{0, 0, 0, 1}, {1, 0, 1, 0}, {2, 0, 1, 0}, {3, 0, 1, 0},
                                         {4, 0, 1, 0}, {4, 1, 1, 0}, {4, 1, 1, 0}};
    const std::vector<Expected> forced = {{0, 0, 0, 1}, {1, 0, 1, 0}, {2, 0, 1, 0}, {3, 0, 1, 0},
                                          {4, 0, 1, 0}, {5, 0, 1, 0}, {6, 0, 1, 0}};
    for (const bool force : {false, true}) {
        SCOPED_TRACE(force ? "forced" : "plain");
        const auto root = libraryFolder(force ? "failures-forced" : "failures");
        addText(root, "broken.wav");
        // Empty for the first scan, which therefore gets a null index. Afterwards it holds the
        // output of the scan before; the failure count survives from one scan to the next in no
        // other place.
        std::optional<LibraryIndex> stored;
        const auto& table = force ? forced : plain;
        for (std::size_t scan = 0; scan < table.size(); ++scan) {
            SCOPED_TRACE("scan " + std::to_string(scan + 1));
            ScanOptions options;
            options.forcePeaks = force;
            const ScanOutput output = performScan(root, stored ? &*stored : nullptr, options);
            const Expected& want = table[scan];
            // One computed waveform is expected in all rows, even in those where the file counts
            // as reused as well, so the reused and computed counters can overlap for a single file
            // and their sum may exceed the total.
            EXPECT_EQ(withoutTime(output.stats),
                      counts(1, want.newFiles, 0, 0, want.reused, 1, want.refreshed, 1, {"broken.wav"}));
            EXPECT_EQ(indexedItem(output, "broken.wav").peakFailures, want.failures);
            EXPECT_TRUE(output.result.peaks.empty());
            stored = indexOf(root, output);
        }
    }
}

TEST(LibraryScan, aFailureCountStartsOverOnceTheFileChangesOrDecodes) {
    const auto root = libraryFolder("failures-reset");
    addText(root, "later.wav");
    const ScanOutput first = performScan(root, nullptr);
    LibraryIndex stored = indexOf(root, first);
    // Set by hand to save the scans that would build it up. The folder holds one file, so items[0]
    // is later.wav, and any value above 0 would reveal a count that was carried over.
    stored.items[0].peakFailures = 3;
    // Changed but still no sound: the count starts over.
    addText(root, "later.wav", "still not a sound, but longer\n");
    const ScanOutput changed = performScan(root, &stored);
    EXPECT_EQ(indexedItem(changed, "later.wav").peakFailures, 0);
    // The new text is longer than the old one, so the size differs even if both writes happen to
    // get the same time stamp.
    EXPECT_EQ(changed.stats.changedFiles, 1);
    // Replaced by a real sound: a waveform, and no failures.
    stored = indexOf(root, changed);
    // 4 is where the plain table above stops counting. A file that has reached it must still be
    // decoded once it has changed.
    stored.items[0].peakFailures = 4;
    addSound(root, "later.wav");
    const ScanOutput fixed = performScan(root, &stored);
    EXPECT_EQ(indexedItem(fixed, "later.wav").peakFailures, 0);
    EXPECT_EQ(fixed.stats.noWaveform, 0);
}

TEST(LibraryScan, damagedFilesAreItemsWithoutWaveformAndTheScanGoesOn) {
    const auto root = libraryFolder("damaged");
    // The folders A, B and C are walked in that order, so the damaged files lie between two good
    // ones, and a scan that gave up in B would miss "good after".
    addSound(root, "A/good before.wav");
    addText(root, "B/empty.wav", "");
    addText(root, "B/text.wav", "Dear diary, today I was a wav file.\n");
    test_sounds::writeBytes(root / "B/channels.wav", test_sounds::wavBytes(65535, 44100, 1u << 30, 4096));
    std::string header = "RIFF";
    // A header that lies about its lengths: the RIFF size is close to 4 GB, and the JUNK chunk
    // claims 0xFFFFFF00 bytes where 100 follow. A reader that skips the chunk by its stated length
    // lands far beyond the end of the file.
    test_sounds::putLE(header, 0xFFFFFFF0u, 4);
    header += "WAVEJUNK";
    test_sounds::putLE(header, 0xFFFFFF00u, 4);
    header += std::string(100, 'j');
    test_sounds::writeBytes(root / "B/header.wav", header);
    addSound(root, "B/truncated.flac");
    test_sounds::truncateTo(root / "B/truncated.flac", 200);
    addText(root, "B/random.m4a", std::string(3000, '\x07'));
    // The pipe needs its folder to exist. Opening a pipe for reading waits until something opens
    // it for writing, so a scan that tried to decode it would hang here rather than report a
    // failure.
    fs::create_directories(root / "B");
    ::mkfifo((root / "B/pipe.wav").c_str(), 0600); // not a regular file: no item at all
    addSound(root, "C/good after.wav");

    ScanOptions options;
    const ScanOutput output = performScan(root, nullptr, options);
    // Two good sounds and six damaged files; the pipe is not among them.
    EXPECT_EQ(output.stats.total, 8);
    EXPECT_EQ(output.result.library.items.size(), 8u);
    EXPECT_TRUE(output.result.peaks.contains(hexEncodeDigest(sha256("A/good before.wav"))));
    EXPECT_TRUE(output.result.peaks.contains(hexEncodeDigest(sha256("C/good after.wav"))));
    // A cut-short file may still give the part that is there; everything else has no waveform.
    EXPECT_GE(output.stats.noWaveform, 5);
    EXPECT_LE(output.stats.noWaveform, 6);
    // The five files that must fail, each checked by name. The truncated FLAC is left out because
    // it may go either way, which is why the bounds above are 5 and 6.
    for (const char* rel : {"B/empty.wav", "B/text.wav", "B/channels.wav", "B/header.wav", "B/random.m4a"}) {
        EXPECT_FALSE(output.result.peaks.contains(hexEncodeDigest(sha256(rel)))) << rel;
    }
    // Items without a waveform must still make an index that passes validation, otherwise one
    // damaged file would keep the whole library from being stored and loaded.
    EXPECT_EQ(LibraryIndex::validate(indexOf(root, output)), LibraryIndex::LoadFailure::none());
}

TEST(LibraryScan, theFirst24FilesWithoutWaveformAreSampled) {
    const auto root = libraryFolder("samples");
    std::vector<std::string> expected;
    for (int i = 0; i < 30; ++i) {
        char name[32];
        // Two digits make the order by name equal the order by number: without the zero, "broken
        // 10" would come before "broken 2" and the expected samples would be different ones.
        std::snprintf(name, sizeof name, "broken %02d.wav", i);
        addText(root, name);
        // Names 00 to 23 are expected as samples; the six from 24 to 29 appear in the count alone.
        if (i < 24) {
            expected.push_back(name);
        }
    }
    addSound(root, "fine.wav");
    const ScanOutput output = performScan(root, nullptr);
    EXPECT_EQ(output.stats.noWaveform, 30);
    EXPECT_EQ(output.stats.noWaveformSamples, expected);
}

TEST(LibraryScan, progressIsReportedInFortiethsOrForEveryFile) {
    struct Case {
        int files;
        // The expected values of `done`, in order. They fit a step of files / 40 rounded down, but
        // at least 1, with the last file always reported: 100 and 83 both give step 2, and 83 adds
        // its odd final report; 39 gives 0 and so falls back to 1.
        std::vector<std::int64_t> reports;
    };
    std::vector<std::int64_t> hundred;
    for (int k = 2; k <= 100; k += 2) {
        hundred.push_back(k);
    }
    const std::vector<Case> cases = {
        {10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {39, {}},
        {100, hundred},
        {83, {2,  4,  6,  8,  10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34, 36, 38, 40, 42,
              44, 46, 48, 50, 52, 54, 56, 58, 60, 62, 64, 66, 68, 70, 72, 74, 76, 78, 80, 82, 83}},
        {0, {}},
    };
    for (Case c : cases) {
        SCOPED_TRACE(c.files);
        // The row for 39 files is left empty in the table and filled here with 1 to 39, which is
        // why the loop takes each case by value.
        if (c.files == 39) {
            for (int k = 1; k <= 39; ++k) {
                c.reports.push_back(k);
            }
        }
        const auto root = libraryFolder("progress-" + std::to_string(c.files));
        for (int i = 0; i < c.files; ++i) {
            addText(root, "file " + std::to_string(i) + ".wav"); // fast: nothing to decode
        }
        std::vector<std::int64_t> reports;
        ScanOptions options;
        // Appends to a plain vector without a lock, so the test relies on the calls coming one at
        // a time and being over when performScan returns.
        options.progress = [&](std::int64_t done, std::int64_t total) {
            EXPECT_EQ(total, c.files);
            reports.push_back(done);
        };
        performScan(root, nullptr, options);
        // With no files there is no report at all, not even one of 0 out of 0.
        EXPECT_EQ(reports, c.reports);
    }
}

TEST(LibraryScan, cancellingReturnsThePartDone) {
    const auto root = libraryFolder("cancel");
    for (int i = 0; i < 100; ++i) {
        char name[32];
        // Three digits keep the order by name equal to the order by number, so the first ten files
        // done are 000 to 009.
        std::snprintf(name, sizeof name, "sound %03d.wav", i);
        addSound(root, name);
    }
    // A complete scan made before any cancelling, so the index names all 100 files.
    const LibraryIndex stored = indexOf(root, performScan(root, nullptr));
    for (const bool withIndex : {false, true}) {
        SCOPED_TRACE(withIndex ? "with a stored index" : "first scan");
        std::stop_source source;
        ScanOptions options;
        options.stopToken = source.get_token();
        options.progress = [&](std::int64_t done, std::int64_t) {
            // The stop is requested from within the report for the tenth file, and the expected
            // ten items mean that the request takes effect before an eleventh is added.
            if (done == 10) {
                source.request_stop();
            }
        };
        const ScanOutput output = performScan(root, withIndex ? &stored : nullptr, options);
        // stats.total is the number of files the walk found, while library.total counts the items
        // that made it into the result; they part when a scan is cut short.
        EXPECT_EQ(output.stats.total, 100);
        EXPECT_EQ(output.result.library.items.size(), 10u);
        EXPECT_EQ(output.result.library.total, 10);
        EXPECT_EQ(output.indexedItems.size(), 10u);
        EXPECT_EQ(output.result.peaks.size(), 10u);
        // Stored entries that the scan did not reach count as removed, though their files still
        // exist: 100 stored less 10 kept gives 90. Without an index there is nothing to compare
        // with, so the figure is 0.
        EXPECT_EQ(output.stats.removedFiles, withIndex ? 90 : 0);
        // One sum serves both cases: the first scan gives 10 new and 0 reused, the scan with an
        // index 0 new and 10 reused.
        EXPECT_EQ(output.stats.newFiles + output.stats.reusedPeaks, 10);
        EXPECT_EQ(output.indexedItems.back().rel, "sound 009.wav");
    }
}

TEST(LibraryScan, aCancelledScanBeforeTheWalkFindsNothing) {
    const auto root = libraryFolder("cancel-early");
    addSound(root, "a.wav");
    std::stop_source source;
    source.request_stop();
    ScanOptions options;
    options.stopToken = source.get_token();
    const ScanOutput output = performScan(root, nullptr, options);
    EXPECT_TRUE(output.result.library.items.empty());
    // The folder does hold a sound. A stop requested before the call ends the walk as well, so
    // here even the number of files found is 0, unlike when the stop comes during the processing.
    EXPECT_EQ(output.stats.total, 0);
}

TEST(LibraryScan, aFolderThatCannotBeReadGivesAnEmptyLibrary) {
    const auto base = libraryFolder("unreadable");
    addText(base, "file-not-folder");
    // A path that does not exist and one that is a regular file must both end in an empty result
    // and not in an exception.
    for (const fs::path& folder : {base / "missing", base / "file-not-folder"}) {
        SCOPED_TRACE(folder.string());
        int progressCalls = 0;
        ScanOptions options;
        options.progress = [&](std::int64_t, std::int64_t) { ++progressCalls; };
        const ScanOutput output = performScan(folder, nullptr, options);
        EXPECT_EQ(output.result.library.root, folder.string());
        EXPECT_EQ(output.result.library.total, 0);
        EXPECT_TRUE(output.result.library.items.empty());
        EXPECT_TRUE(output.result.library.packs.empty());
        EXPECT_TRUE(output.result.peaks.empty());
        EXPECT_TRUE(output.indexedItems.empty());
        // All counters keep their default values, as if no scan had run.
        EXPECT_EQ(withoutTime(output.stats), ScanStats{});
        EXPECT_EQ(progressCalls, 0);
    }
}

TEST(LibraryScan, interimPicturesShowTheItemsSoFarInOrder) {
    const auto root = libraryFolder("interim");
    for (const char* rel : {"Pack/c.wav", "Pack/a.wav", "b.wav", "Other/d.wav"}) {
        addSound(root, rel);
    }
    std::vector<LibraryScanResult> pictures;
    ScanOptions options;
    // With both waits at zero a picture is due as soon as a file is done, which makes the number
    // of pictures predictable.
    options.firstInterimDelay = 0;
    options.interimInterval = 0;
    // Stores a copy, because the reference is only known to be good during the call and the
    // pictures are examined after the scan has ended.
    options.interim = [&](const LibraryScanResult& picture) { pictures.push_back(picture); };
    const ScanOutput output = performScan(root, nullptr, options);
    // One after every file but the last; enumeration order is Other/d, Pack/a, Pack/c, b.
    ASSERT_EQ(pictures.size(), 3u);
    // An interim total counts the items so far and not the files found: 1 after Other/d.wav,
    // though the library holds 4.
    EXPECT_EQ(pictures[0].library.total, 1);
    EXPECT_EQ(pictures[1].library.packs, (std::vector<std::string>{"Other", "Pack"}));
    std::vector<std::string> names;
    for (const auto& item : pictures[2].library.items) {
        names.push_back(item.name);
    }
    // The files were done in the order d, a, c, yet the picture lists them sorted by name as a
    // final result would be.
    EXPECT_EQ(names, (std::vector<std::string>{"a", "c", "d"}));
    EXPECT_EQ(pictures[2].peaks.size(), 3u);
    EXPECT_EQ(pictures[2].library.root, root.string());
    EXPECT_EQ(output.result.library.total, 4);

    // With the store's delays, a quick scan shows no interim picture at all.
    pictures.clear();
    options.firstInterimDelay = 1.5;
    options.interimInterval = 2.0;
    performScan(root, nullptr, options);
    // Holds as long as four sounds of 50 ms are finished before firstInterimDelay runs out.
    EXPECT_TRUE(pictures.empty());
}

TEST(LibraryScan, theResultIsTheSameWithAnyNumberOfDecoders) {
    const auto root = libraryFolder("workers");
    for (int i = 0; i < 40; ++i) {
        const std::string pack = "Pack " + std::to_string(i % 5);
        // Puts six undecodable files (i = 3, 10, 17, 24, 31, 38) among 34 sounds, so results with
        // and without a waveform are mixed across the packs.
        if (i % 7 == 3) {
            addText(root, pack + "/broken " + std::to_string(i) + ".wav");
        } else {
            // Even numbers are mono WAV files and odd ones stereo FLAC files, so the work per file
            // varies. The amplitude rises from 0.1 to 0.88 at i = 39, which gives each sound its
            // own level and stays below full scale.
            addSound(root, pack + "/sound " + std::to_string(i) + (i % 2 == 0 ? ".wav" : ".flac"), 1 + i % 2,
                     0.1f + 0.02f * static_cast<float>(i));
        }
    }
    const auto scanWith = [&](std::size_t workers) {
        ScanOptions options;
        options.peakWorkers = workers;
        ScanOutput output = performScan(root, nullptr, options);
        output.stats.elapsed = 0;
        return output;
    };
    const ScanOutput one = scanWith(1);
    // 2 shares the work, 64 is more workers than there are files, and 0 must also complete with
    // the same result.
    for (const std::size_t workers : {std::size_t{2}, std::size_t{0}, std::size_t{64}}) {
        SCOPED_TRACE(workers);
        const ScanOutput many = scanWith(workers);
        EXPECT_EQ(many.result, one.result);
        EXPECT_EQ(many.indexedItems, one.indexedItems);
        // Compares the lists of sample names and unreadable files too, so their order must not
        // depend on which worker finishes first.
        EXPECT_EQ(many.stats, one.stats);
    }
    // And each waveform is what computing it alone gives.
    for (const auto& item : one.indexedItems) {
        // The slice count has to be the one the scan uses, or the two waveforms could not be
        // equal.
        const auto alone = computePeaks(root / item.rel, kLibraryWaveformSlices);
        const auto found = one.result.peaks.find(item.id);
        // Either both have a waveform or neither has. The check below is guarded because this
        // EXPECT does not stop the test, and reading a missing value would be undefined.
        EXPECT_EQ(alone.has_value(), found != one.result.peaks.end()) << item.rel;
        if (alone && found != one.result.peaks.end()) {
            EXPECT_EQ(*alone, found->second) << item.rel;
        }
    }
}

TEST(LibraryScan, namesThatDifferOnlyInCompositionAreOneItem) {
    const auto root = libraryFolder("composition");
    // The test needs a file system that keeps these two spellings as two separate files.
    addSound(root, "caf\xC3\xA9.wav");  // é precomposed
    // First in byte order: its fourth byte is "e", 0x65, where the precomposed spelling has 0xC3.
    // That makes it the one expected to stay.
    addSound(root, "cafe\xCC\x81.wav"); // e and a combining acute accent
    addText(root, std::string("bad \xFF name.wav"));
    const ScanOutput output = performScan(root, nullptr);
    // Only one of the two spellings is kept (the first in name order); a name that is no UTF-8 is an
    // item of its own under its text, and the index stays valid.
    EXPECT_EQ(relsOf(output), (std::set<std::string>{"cafe\xCC\x81.wav", fileNameText("bad \xFF name.wav")}));
    // Two items with equivalent names, or a name that is not valid UTF-8, could spoil the stored
    // index; validation confirms that what was kept can be saved.
    EXPECT_EQ(LibraryIndex::validate(indexOf(root, output)), LibraryIndex::LoadFailure::none());
}

TEST(LibraryScan, namesThatAreNotUTF8AreListedAndLeadBackToTheirFiles) {
    const auto root = libraryFolder("not-utf8");
    const std::string odd = "Caf\xE9 \xFF.wav";          // Latin-1 and a stray byte
    const std::string oddPack = "Pr\xEAt/take \xC3.wav"; // a folder of Latin-1, a cut-short sequence
    addSound(root, odd);
    addSound(root, oddPack, 2);
    addSound(root, "plain.wav");
    const ScanOutput first = performScan(root, nullptr);
    ASSERT_EQ(first.result.library.items.size(), 3u);
    EXPECT_EQ(first.stats.noWaveform, 0) << "each file was read through its own bytes";
    // Items are looked up by the text form of the name, while the file on disk has the raw bytes.
    // fileNameText is the bridge between the two throughout this test.
    const auto& item = indexedItem(first, fileNameText(odd));
    EXPECT_EQ(item.file, fileNameText(odd));
    EXPECT_EQ(item.name, fileNameText("Caf\xE9 \xFF"));
    // EF BF BD is U+FFFD in UTF-8. The check fixes just the start, leaving open what else the text
    // carries to tell the original bytes apart.
    EXPECT_TRUE(item.name.starts_with("Caf\xEF\xBF\xBD")) << "shown with a replacement character";
    // The hash is taken over the converted text of the path and not over the raw bytes, so the id
    // can be recomputed from the stored rel alone.
    EXPECT_EQ(item.id, hexEncodeDigest(sha256(item.rel)));
    const auto& packed = indexedItem(first, fileNameText(oddPack));
    EXPECT_EQ(packed.pack, fileNameText("Pr\xEAt"));
    for (const auto& each : first.indexedItems) {
        // Goes back from the stored text to a path that can be opened. The asserts come before
        // each use of the optional values, which must not be read when empty.
        const auto file = LibraryStore::fileInside(root, each.rel);
        ASSERT_TRUE(file) << each.rel;
        EXPECT_TRUE(fs::is_regular_file(*file)) << each.rel;
        const auto peaks = computePeaks(*file, kLibraryWaveformSlices);
        ASSERT_TRUE(peaks) << each.rel << ": the decoder opens the file by its stored path";
        EXPECT_EQ(*peaks, first.result.peaks.at(each.id)) << each.rel;
    }
    // The way back must yield the exact raw bytes; a path that merely looked the same would name
    // no file.
    EXPECT_EQ(*LibraryStore::fileInside(root, item.rel), root / odd);

    // The index written and read again keeps the names, and a rescan reuses every waveform.
    const fs::path indexFile = root.parent_path() / "not-utf8-index.json";
    // The index is written beside the library folder and not into it, so the rescan below still
    // walks the same files.
    ASSERT_TRUE(LibraryIndex::save(indexOf(root, first), indexFile));
    const auto loaded = LibraryIndex::load(indexFile, root.string());
    ASSERT_TRUE(loaded.index) << loaded.failure.reason();
    EXPECT_EQ(loaded.index->items, first.indexedItems);
    const ScanOutput second = performScan(root, &*loaded.index);
    // A name that changed on its way through the index would no longer match its file and would
    // show up as one removed and one new item; three reused and none removed rule that out.
    EXPECT_EQ(second.stats.reusedPeaks, 3);
    EXPECT_EQ(second.stats.computedPeaks, 0);
    EXPECT_EQ(second.stats.removedFiles, 0);
}

// A copy cut inside its data keeps a header that states the whole length: it is counted and named
// among the files that could not be read, with no waveform, scan after scan; what is whole is drawn.
TEST(LibraryScan, aCopyCutInsideItsDataIsNamedAmongTheUnreadable) {
    const auto root = libraryFolder("cut");
    addSound(root, "Good/whole.wav");
    addSound(root, "Good/whole.flac");
    ASSERT_TRUE(test_sounds::writeCutSound(root / "Cut/half.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    ASSERT_TRUE(test_sounds::writeCutSound(root / "Cut/frames.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
    const ScanOutput first = performScan(root, nullptr);
    const LibraryIndex index = indexOf(root, first);
    const ScanOutput second = performScan(root, &index);
    // The second scan starts from the index of the first and must report the cut files again,
    // although neither of them has changed.
    for (const ScanOutput* output : {&first, &second}) {
        EXPECT_EQ(output->stats.noWaveform, 2);
        EXPECT_EQ(std::set<std::string>(output->stats.unreadable.begin(), output->stats.unreadable.end()),
                  (std::set<std::string>{"Cut/half.wav", "Cut/frames.flac"}));
        // The cut files stay in the library as items; what they lack is a waveform.
        EXPECT_EQ(output->result.library.items.size(), 4u);
        for (const char* rel : {"Good/whole.wav", "Good/whole.flac"}) {
            EXPECT_TRUE(output->result.peaks.contains(hexEncodeDigest(sha256(rel)))) << rel;
        }
    }
}

TEST(LibraryScan, everyFileThatCannotBeReadIsNamedUpToTheLimit) {
    const auto root = libraryFolder("unreadable");
    addSound(root, "Good/fine.wav");
    std::string wav;
    {
        // Written just to get the bytes of a valid WAV file to damage, and deleted before the scan
        // so that it does not become an item.
        addSound(root, "source.tmp.wav");
        wav = test_sounds::readBytes(root / "source.tmp.wav");
        fs::remove(root / "source.tmp.wav");
    }
    addText(root, "Bad/empty.wav", "");
    // 30 bytes end inside the format chunk: 12 for the RIFF header and 8 for the chunk header
    // leave 10 of its 16 bytes.
    addText(root, "Bad/truncated.wav", wav.substr(0, 30));
    // A real FLAC file begins with "fLaC"; one wrong letter leaves the extension as the last sign
    // of a sound.
    addText(root, "Bad/wrong magic.flac", "fLaX" + std::string(200, '\0'));
    std::string huge = wav.substr(0, 44);
    huge[4] = huge[5] = huge[6] = '\xFF';     // RIFF size
    huge[40] = huge[41] = huge[42] = '\xFF';  // data size
    // The size is little-endian, so this is its highest byte and the field now reads 0x7FFFFFFF,
    // about 2 GB. The copy ends after its 44 header bytes, so none of that data exists.
    huge[43] = '\x7F';
    addText(root, "Bad/huge.wav", huge);
    addText(root, std::string("Bad/odd \xFF.mp3"), "ID3 and then nothing");
    const ScanOutput output = performScan(root, nullptr);
    EXPECT_EQ(output.stats.noWaveform, 5);
    EXPECT_EQ(std::set<std::string>(output.stats.unreadable.begin(), output.stats.unreadable.end()),
              (std::set<std::string>{"Bad/empty.wav", "Bad/truncated.wav", "Bad/wrong magic.flac",
                                     "Bad/huge.wav", fileNameText("Bad/odd \xFF.mp3")}));

    // More than the limit: the first ones in processing order are named, all are counted.
    const auto many = libraryFolder("unreadable-many");
    // Starting at 10000 keeps the names at five digits, so that their order as text equals their
    // order as numbers and the first and last named file can be predicted.
    for (std::size_t n = 0; n < kUnreadableNameLimit + 5; ++n) {
        addText(many, "Bad/" + std::to_string(10000 + n) + ".wav", "");
    }
    const ScanOutput crowded = performScan(many, nullptr);
    EXPECT_EQ(crowded.stats.noWaveform, static_cast<std::int64_t>(kUnreadableNameLimit + 5));
    // An ASSERT, since front() and back() below must not be called on an empty list.
    ASSERT_EQ(crowded.stats.unreadable.size(), kUnreadableNameLimit);
    EXPECT_EQ(crowded.stats.unreadable.front(), "Bad/10000.wav");
    EXPECT_EQ(crowded.stats.unreadable.back(), "Bad/" + std::to_string(10000 + kUnreadableNameLimit - 1) + ".wav");
}

TEST(LibraryScan, soundExtensionsAreRecognisedWhateverTheirCase) {
    struct Case {
        const char* name;
        bool sound;
    };
    for (const Case& c : std::vector<Case>{{"a.wav", true},
                                           {"a.WAV", true},
                                           {"a.Mp3", true},
                                           {"a.aif", true},
                                           {"a.AIFF", true},
                                           {"a.m4a", true},
                                           {"a.caf", true},
                                           {"a.flac", true},
                                           {"a.ogg", true},
                                           {"a.mp4", false},
                                           {"a.opus", false},
                                           {"a.wav.txt", false},
                                           {"wav", false},
                                           {"a.", false},
                                           {"a", false}}) {
        // What follows the last dot decides, so "a.wav.txt" is no sound, and "wav" without a dot
        // has no extension at all. The check takes a bare name, and no such file exists here.
        EXPECT_EQ(hasAudioFileExtension(c.name), c.sound) << c.name;
    }
}

// Copies into any folder of the library (a duplicate beside its sound, an import into a pack) are written
// under locked partial names; the scan's walk, which lists every folder, removes those a kill left.
TEST(LibraryScan, theWalkRemovesCopiesAKillCutShortAnywhereAndLeavesCopiesInProgressAndFinishedOnes) {
    const auto root = libraryFolder("partial-copies");
    addSound(root, "Packs/Rain/Heavy/Roof.wav");
    addSound(root, "Packs/Rain/Heavy/Roof copy.wav"); // a finished duplicate
    addSound(root, "Door.wav");
    const std::string half(4096, 'x');
    // One leftover three folders down and one in the root, so a clean-up limited to the top level
    // would be noticed. An empty path means that the leftover could not be made, hence the
    // asserts.
    const fs::path deep = test::killedPartialCopy(root / "Packs" / "Rain" / "Heavy", half);
    const fs::path top = test::killedPartialCopy(root, half);
    ASSERT_FALSE(deep.empty());
    ASSERT_FALSE(top.empty());
    // Age is what separates these two from `recent` below: all three are unlocked leftovers of
    // killed copies, but the recent one is not aged and has to stay.
    test::ageLeftover(deep);
    test::ageLeftover(top);
    // Cut short a moment ago: its copy may still be on its way (another process of ours), so it stays.
    const fs::path recent = test::killedPartialCopy(root / "Packs" / "Rain", half);
    // Still being written: locked, however old its last write.
    const LockedPartialFile writing(root / "Packs");
    // Aged on purpose, so that the lock is the one reason left to keep it. `writing` must live
    // until the checks are done, because the lock is held through this object.
    test::ageLeftover(writing.path());
    // A hidden file that only looks like one, and one inside a hidden folder, which the walk never lists.
    addText(root, "Packs/.zav-partial-short", "mine");
    // Old and unlocked like a real leftover, so just the shape of its name can spare it.
    test::ageLeftover(root / "Packs/.zav-partial-short");
    fs::create_directories(root / ".cache");
    const fs::path hidden = test::killedPartialCopy(root / ".cache", half);
    // A genuine leftover, and old enough to be removed; it survives because the walk does not
    // enter the hidden folder.
    test::ageLeftover(hidden);

    const ScanOutput output = performScan(root, nullptr);
    EXPECT_FALSE(fs::exists(deep));
    EXPECT_FALSE(fs::exists(top));
    EXPECT_TRUE(fs::exists(recent));
    EXPECT_TRUE(fs::exists(writing.path()));
    EXPECT_TRUE(fs::exists(root / "Packs/.zav-partial-short"));
    EXPECT_TRUE(fs::exists(hidden));
    // The partial files that stay on disk must not be listed as sounds either, while the finished
    // duplicate is an ordinary item.
    EXPECT_EQ(relsOf(output), (std::set<std::string>{"Packs/Rain/Heavy/Roof.wav",
                                                     "Packs/Rain/Heavy/Roof copy.wav", "Door.wav"}));
}

} // namespace
} // namespace zav
