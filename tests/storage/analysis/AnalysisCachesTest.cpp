/*
 * Runs the analysis caches against real folders and files made for the test run. A pass is given
 * the ids of the wanted sounds, reuses stored entries whose signature still matches the file,
 * calls the supplied function for the rest, and writes the cache back. The tests mostly run a
 * pass, change one thing on disk or in the cache, and run it again to see which files are analysed
 * anew. Counting or recording functions stand in for or wrap the analysis, and because a pass can
 * call them from several threads, their records are locked and sorted before comparison.
 */
#include "storage/analysis/AnalysisCaches.h"

#include "../../TestSounds.h"
#include "TestSignals.h"
#include "platform/Sha256.h"
#include "platform/Task.h"
#include "platform/TestRun.h"
#include "storage/library/FileNameText.h"
#include "storage/library/LibraryScan.h"
#include "storage/library/LibraryStore.h"
#include "storage/analysis/PropertyList.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <thread>

namespace zav {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The counter gives each call a parent folder of its own, so tests can all name their root
// "Library" and put cache files beside it, outside the folder being listed. The counter has no
// lock, so call this from the test's own thread.
fs::path freshFolder(const std::string& name) {
    static int counter = 0;
    const fs::path folder = testRunFolder() / ("caches-" + std::to_string(++counter)) / name;
    fs::create_directories(folder);
    return folder;
}

// An id is the hex SHA-256 of the path relative to the library root, with forward slashes, for
// example of "Pack/hit.flac". It depends on neither the contents nor where the root lies.
std::string idOf(const std::string& rel) {
    return hexEncodeDigest(sha256(rel));
}

// Writes WAV data whatever the extension says; the defaults make 4,000 frames. A failed assertion
// ends this helper but not the test that called it.
void writeTone(const fs::path& file, double seconds = 0.5, double hz = 440) {
    ASSERT_TRUE(test_sounds::writeSound(
        file, test_sounds::sine(1, static_cast<std::int64_t>(seconds * 8000), 8000, hz, 0.5f), 8000,
        SF_FORMAT_WAV | SF_FORMAT_PCM_16));
}

// Builds the set of wanted ids that a pass expects. The listing order is lost here.
std::unordered_set<std::string> idsOf(const std::vector<ListedAudioFile>& files) {
    std::unordered_set<std::string> ids;
    for (const auto& file : files) {
        ids.insert(file.id);
    }
    return ids;
}

// Goes around writeAnalysisCache, so a test can store versions, roots and entries which that
// function would not produce.
void writePlist(const fs::path& file, const json& value) {
    const auto bytes = binaryPropertyList(value);
    ASSERT_TRUE(bytes);
    test_sounds::writeBytes(file, std::string(bytes->begin(), bytes->end()));
}

// A print function that counts its calls and gives a fixed print per file name.
struct CountingPrinter {
    // Atomic because the pass may run the print function on several threads at once.
    std::atomic<int> calls{0};
    // Guards names, which several threads may extend.
    std::mutex lock;
    // Filled in whatever order the threads get there, so sort it before comparing more than one
    // name.
    std::vector<std::string> names;

    std::function<std::optional<AudioPrint>(const fs::path&)> function() {
        // The returned function keeps a pointer to this printer, so the printer has to outlive the
        // pass that uses it.
        return [this](const fs::path& file) -> std::optional<AudioPrint> {
            // Counted before the name is looked at, so files that give no print are included.
            ++calls;
            {
                std::lock_guard guard(lock);
                names.push_back(file.filename().string());
            }
            // Plays the part of a file that cannot be analysed, without needing a damaged one.
            if (file.filename().string().starts_with("unprintable")) {
                return std::nullopt;
            }
            // The print is 16 bytes holding the length of the file name, so "a.wav" gives sixteen
            // fives and a test can tell which file a print belongs to.
            const auto byte = static_cast<std::uint8_t>(file.filename().string().size());
            return AudioPrint{std::vector<std::uint8_t>(16, byte)};
        };
    }
};

// ---- Signatures, paths, listing --------------------------------------------------------------------------

TEST(AnalysisCaches, SignaturesWriteSizeAndTimeAsTheyReadBack) {
    // A signature is the size, a dash and the time. A whole number of seconds keeps its ".0", so
    // the same time is written the same way each time and compares equal as text.
    EXPECT_EQ(AnalysisCaches::fileSignature(1234, 1700000000.0), "1234-1700000000.0");
    EXPECT_EQ(AnalysisCaches::fileSignature(1234, 1700000000.25), "1234-1700000000.25");
    // Near 1.7 billion, neighbouring doubles lie about 0.00000024 apart, so seven decimals are
    // enough to read the same value back. The further digits in the literal do not survive.
    EXPECT_EQ(AnalysisCaches::fileSignature(0, 1700000000.123456789), "0-1700000000.1234567");
    // An unknown size is written as -1 and an unknown time as 0.0, so there is still a signature
    // to compare.
    EXPECT_EQ(AnalysisCaches::fileSignature(std::nullopt, std::nullopt), "-1-0.0");
    EXPECT_EQ(AnalysisCaches::fileSignature(5, -1.5), "5--1.5");
    EXPECT_EQ(AnalysisCaches::fileSignature(5, 0.1), "5-0.1");
}

TEST(AnalysisCaches, StandardizedPathsLoseDotsAndTrailingSlashes) {
    EXPECT_EQ(AnalysisCaches::standardizedPath("/a/b/"), "/a/b");
    // The single dot is dropped, and "b" is cancelled by the two dots after it.
    EXPECT_EQ(AnalysisCaches::standardizedPath("/a/./b/../c"), "/a/c");
    // The root folder is the exception to losing the trailing slash, since nothing would be left
    // of it.
    EXPECT_EQ(AnalysisCaches::standardizedPath("/"), "/");
}

TEST(AnalysisCaches, BatchesAreEightTimesTheWorkers) {
    // Four workers, for instance, give batches of 32.
    EXPECT_EQ(AnalysisCaches::batchSize(), 8u * static_cast<std::size_t>(LibraryStore::analysisWorkers()));
}

TEST(AnalysisCaches, ListingFindsSoundFilesInFolderOrderAndSkipsTheRest) {
    const fs::path root = freshFolder("Library");
    writeTone(root / "b.wav");
    // The extension has to be recognised in upper case as well.
    writeTone(root / "A.WAV");
    // The contents are WAV data, so a listing that includes this file goes by the name and does
    // not look inside.
    writeTone(root / "Pack" / "hit.flac");
    writeTone(root / "Pack" / "Sub" / "deep.ogg");
    test_sounds::writeBytes(root / "notes.txt", "not a sound");
    // A leading dot hides a file, and on the next line a whole folder with everything in it.
    writeTone(root / ".hidden.wav");
    writeTone(root / ".Hidden Folder" / "x.wav");
    // A plug-in folder is treated as one unit, so sounds inside it are not part of the library.
    writeTone(root / "Plugin.vst3" / "inside.wav");
    writeTone(root / "Bundle.thing" / "inside.wav");
    // This file marks the folder as a bundle although its extension is unknown, so the sound next
    // to it is skipped.
    test_sounds::writeBytes(root / "Bundle.thing" / "Contents" / "Info.plist", "<plist/>");
    // Following this link would list the sounds in "Pack" a second time under other ids.
    fs::create_directory_symlink(root / "Pack", root / "Linked folder");
    fs::create_symlink(root / "b.wav", root / "link.wav");

    const auto files = AnalysisCaches::listAudioFiles(root);
    std::vector<std::string> rels;
    for (const auto& file : files) {
        rels.push_back(file.file.lexically_relative(root).string());
        EXPECT_EQ(file.id, idOf(rels.back()));
        const auto size = static_cast<std::int64_t>(fs::file_size(file.file));
        // The size comes first in the signature. The time after it is left open, since the test
        // does not set it.
        EXPECT_TRUE(file.signature.starts_with(std::to_string(size) + "-")) << file.signature;
    }
    // Upper-case letters come before lower-case ones: "A.WAV" before "b.wav", and "Sub" before
    // "hit.flac" inside "Pack".
    EXPECT_EQ(rels, (std::vector<std::string>{"A.WAV", "Pack/Sub/deep.ogg", "Pack/hit.flac", "b.wav"}));
    // A root that does not exist gives an empty list, not an error.
    EXPECT_TRUE(AnalysisCaches::listAudioFiles(root / "missing").empty());
}

// A name that is not UTF-8 is a sound like the others: listed under the identity the scan gives it
// (the digest of its name's text), at the file its bytes name, so its analyses are made and found.
TEST(AnalysisCaches, ListingTakesNamesThatAreNotUTF8UnderTheScansIdentity) {
    const fs::path root = freshFolder("Odd names");
    writeTone(root / "plain.wav");
    // The byte E9 followed by a plain letter or a dot is not valid UTF-8. It occurs in both the
    // folder and the file name, so each part of the path is covered.
    writeTone(root / "Pack \xE9t\xE9" / "caf\xE9.wav"); // Latin-1 bytes
    writeTone(root / "lone \xFF byte.flac");
    const auto files = AnalysisCaches::listAudioFiles(root);
    ASSERT_EQ(files.size(), 3u);
    std::set<std::string> listed;
    for (const auto& file : files) {
        // Holds only if the path keeps the original bytes. A path rebuilt from the readable text
        // would name a file that does not exist.
        EXPECT_TRUE(fs::is_regular_file(file.file)) << file.file;
        listed.insert(file.id);
    }
    const ScanOutput scan = performScan(root, nullptr);
    std::set<std::string> scanned;
    for (const auto& item : scan.result.library.items) {
        scanned.insert(item.id);
    }
    // Compared as sets, because the order of the two results does not matter here. A differing id
    // would leave an analysis stored under a key the library does not look up.
    EXPECT_EQ(listed, scanned);
    // The digest is taken from the converted text and not from the raw bytes of the name.
    EXPECT_TRUE(listed.contains(idOf(fileNameText("lone \xFF byte.flac"))));
}

// The stop is requested before the listing begins. It must throw instead of returning a short
// list, because a caller would take the sounds left out as gone.
TEST(AnalysisCaches, ListingThrowsWhenCancelled) {
    const fs::path root = freshFolder("Library");
    writeTone(root / "a.wav");
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(AnalysisCaches::listAudioFiles(root, stop.get_token()), CancellationError);
}

// ---- The cache files -----------------------------------------------------------------------------------

TEST(AnalysisCaches, WrittenCachesReadBackAndCarryVersionAndRoot) {
    const fs::path root = freshFolder("Library");
    // The folder "support" does not exist yet, so writing the cache has to create it.
    const fs::path file = root.parent_path() / "support" / "sound-prints.plist";
    AnalysisEntries entries;
    entries["one"] = {"10-1.0", AnalysisCaches::printEntry(AudioPrint{std::vector<std::uint8_t>(8, 9)})};
    entries["two"] = {"20-2.5", AnalysisCaches::measurementEntry(AcousticProfile{})};
    // The third value names the model that made the entry. The two entries above leave it empty.
    entries["three"] = {"30-3.0", json{{"rain", 0.5}}, "clap-zero-shot-1 clap-hub-aaaa-native1"};
    // The root is given in a roundabout form and read back below in its plain one. This works
    // because the path is standardized before it is stored.
    AnalysisCaches::writeAnalysisCache(entries, root / "Sub" / "..", file);
    EXPECT_EQ(AnalysisCaches::readAnalysisCache(file, root), entries);

    const std::string bytes = test_sounds::readBytes(file);
    // These eight characters open every binary property list of this format version.
    EXPECT_TRUE(bytes.starts_with("bplist00"));
    const auto document =
        parsePropertyList(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    ASSERT_TRUE(document);
    EXPECT_EQ((*document)["version"], 1);
    EXPECT_EQ((*document)["root"], root.string());
    EXPECT_EQ((*document)["entries"]["one"]["t"], "10-1.0");
    // The print travels as raw bytes, not as a list of numbers or as text.
    EXPECT_EQ((*document)["entries"]["one"]["p"]["d"], json::binary(std::vector<std::uint8_t>(8, 9)));
    // The model that made an entry is kept beside it only when there is one.
    EXPECT_EQ((*document)["entries"]["one"].size(), 2u);
    EXPECT_EQ((*document)["entries"]["three"]["m"], "clap-zero-shot-1 clap-hub-aaaa-native1");

    // A sound heard without classes is an empty dictionary and reads back as one; a payload that could
    // not be read (null) is left out rather than written as that dictionary.
    entries["heard"] = {"40-4.0", json::object(), "clap-zero-shot-1 clap-hub-aaaa-native1"};
    // The copy gets one extra entry, so that entries stays the expected result after reading.
    AnalysisEntries unreadable = entries;
    unreadable["unread"] = {"50-5.0", json(), "clap-zero-shot-1 clap-hub-aaaa-native1"};
    AnalysisCaches::writeAnalysisCache(unreadable, root, file);
    // The unread sound is missing from the result, so it looks like one not yet analysed rather
    // than one heard without classes.
    EXPECT_EQ(AnalysisCaches::readAnalysisCache(file, root), entries);
}

TEST(AnalysisCaches, ACacheThatIsNotExactlyRightReadsAsEmpty) {
    const fs::path root = freshFolder("Library");
    const fs::path file = root.parent_path() / "sound-measurements.plist";
    const json goodEntries = {
        {"abc", {{"t", "1-1.0"}, {"p", {{"d", json::binary({1, 2, 3, 4, 5, 6, 7, 8})}}}}}};
    const json good = {{"version", 1}, {"root", root.string()}, {"entries", goodEntries}};
    writePlist(file, good);
    // Proves that the untouched document is readable. Without this, the cases below could all come
    // back empty for some unrelated reason.
    ASSERT_EQ(AnalysisCaches::readAnalysisCache(file, root).size(), 1u);

    struct Case {
        const char* name;
        std::function<void()> write;
    };
    // Replaces one key of the good document and returns the write as a function for later. That
    // function holds its own copy of the document, since the local one is gone when it runs.
    const auto with = [&](const char* key, json value) {
        json changed = good;
        changed[key] = std::move(value);
        return [=] { writePlist(file, changed); };
    };
    // Each case breaks one thing. The version must be the integer 1, so 1.0 fails, and the root
    // must match as exact text, so a trailing slash fails. One entry of the wrong kind makes the
    // whole file read as empty.
    const std::vector<Case> cases{
        {"version 2", with("version", 2)},
        {"version as a real", with("version", 1.0)},
        {"version as text", with("version", "1")},
        {"a root with a trailing slash", with("root", root.string() + "/")},
        {"another root", with("root", "/elsewhere")},
        {"root as a number", with("root", 5)},
        {"entries as a list", with("entries", json::array())},
        {"an entry that is no dictionary", with("entries", {{"abc", "text"}})},
        {"no version",
         [&] {
             json changed = good;
             changed.erase("version");
             writePlist(file, changed);
         }},
        {"a list at the top", [&] { writePlist(file, json::array({good})); }},
        {"truncated",
         [&] {
             // A binary property list keeps the data needed to find its objects at the very end,
             // so losing 10 bytes there makes it unreadable.
             const auto bytes = *binaryPropertyList(good);
             test_sounds::writeBytes(
                 file,
                 std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() - 10)));
         }},
        {"JSON instead", [&] { test_sounds::writeBytes(file, good.dump()); }},
        {"empty", [&] { test_sounds::writeBytes(file, ""); }},
        {"missing", [&] { fs::remove(file); }},
    };
    for (const Case& c : cases) {
        // Replaces what the case before it wrote. The "missing" case comes last because it removes
        // the file.
        c.write();
        EXPECT_TRUE(AnalysisCaches::readAnalysisCache(file, root).empty()) << c.name;
    }
    // A folder in its place cannot be read either.
    fs::remove(file);
    // The path exists now but cannot be opened as a file, which must read as empty too and not
    // throw.
    fs::create_directory(file);
    EXPECT_TRUE(AnalysisCaches::readAnalysisCache(file, root).empty());
}

TEST(AnalysisCaches, MeasurementPayloadsRoundHalvesAwayFromZero) {
    // Each field has its own number of decimals: seconds and silence three, level and flatness
    // four, centroid one, attack and shape two.
    const AcousticProfile profile{1.23456, 0.123456, 1234.56, 0.55555, 12.345, true, 2.345, 0.0005};
    const json entry = AnalysisCaches::measurementEntry(profile);
    EXPECT_DOUBLE_EQ(entry["s"].get<double>(), 1.235);
    EXPECT_DOUBLE_EQ(entry["l"].get<double>(), 0.1235);
    EXPECT_DOUBLE_EQ(entry["c"].get<double>(), 1234.6);
    EXPECT_DOUBLE_EQ(entry["f"].get<double>(), 0.5556);
    EXPECT_DOUBLE_EQ(entry["a"].get<double>(), 12.35);
    EXPECT_EQ(entry["r"], 1);
    // Rising is stored as the integer 1 or 0, unlike the profile's own JSON form, which uses a
    // boolean.
    EXPECT_TRUE(entry["r"].is_number_integer());
    EXPECT_DOUBLE_EQ(entry["sh"].get<double>(), 2.35);
    // 0.0005 is half a thousandth. Away from zero it becomes 0.001, while rounding halves to the
    // even neighbour would give 0.
    EXPECT_DOUBLE_EQ(entry["q"].get<double>(), 0.001);
    EXPECT_EQ(AnalysisCaches::measurementEntry(AcousticProfile{}).at("r"), 0);
    EXPECT_EQ(entry.size(), 8u);

    const auto back = AnalysisCaches::measurementFromEntry(entry);
    ASSERT_TRUE(back);
    // Rounding is not undone on the way back, so a profile from the cache can differ slightly from
    // a freshly measured one.
    EXPECT_DOUBLE_EQ(back->seconds, 1.235);
    EXPECT_TRUE(back->rising);
    json partial = entry;
    // One missing key is enough to refuse the whole entry, so no field is filled with a default.
    partial.erase("sh");
    EXPECT_FALSE(AnalysisCaches::measurementFromEntry(partial));
}

// ---- The print pass ------------------------------------------------------------------------------------

TEST(AudioPrintPass, ComputesOnceAndReusesWhileFilesAreUnchanged) {
    const fs::path root = freshFolder("Library");
    const fs::path cache = root.parent_path() / "sound-prints.plist";
    writeTone(root / "a.wav");
    writeTone(root / "Pack" / "bb.wav");
    writeTone(root / "unprintable.wav");
    const auto listed = AnalysisCaches::listAudioFiles(root);
    const auto wanted = idsOf(listed);

    CountingPrinter first;
    const auto prints = AnalysisCaches::computeAudioPrints(wanted, root, cache, first.function());
    // The unprintable file is tried as well, which makes three calls for two prints.
    EXPECT_EQ(first.calls.load(), 3);
    EXPECT_EQ(prints.size(), 2u);
    EXPECT_EQ(prints.at(idOf("a.wav")).values, std::vector<std::uint8_t>(16, 5));
    ASSERT_TRUE(fs::exists(cache));
    const auto stored = AnalysisCaches::readAnalysisCache(cache, root);
    EXPECT_EQ(stored.size(), 2u); // the unprintable file has no entry and is tried again

    CountingPrinter second;
    const auto again = AnalysisCaches::computeAudioPrints(wanted, root, cache, second.function());
    EXPECT_EQ(again, prints);
    // The two unchanged files come from the cache. A failure is not remembered, so that file is
    // tried in every pass.
    EXPECT_EQ(second.names, std::vector<std::string>{"unprintable.wav"});

    // One more byte makes a file new to the pass.
    test_sounds::writeBytes(root / "a.wav", test_sounds::readBytes(root / "a.wav") + std::string(1, '\0'));
    CountingPrinter third;
    // The same wanted ids still fit, because an id comes from the path. The longer file changes
    // its signature, and that makes the stored print stale.
    AnalysisCaches::computeAudioPrints(wanted, root, cache, third.function());
    // The threads may reach the files in either order.
    std::sort(third.names.begin(), third.names.end());
    EXPECT_EQ(third.names, (std::vector<std::string>{"a.wav", "unprintable.wav"}));
}

TEST(AudioPrintPass, DeletedSoundsLeaveTheFileAndUnwantedOnesStay) {
    const fs::path root = freshFolder("Library");
    const fs::path cache = root.parent_path() / "sound-prints.plist";
    writeTone(root / "keep.wav");
    writeTone(root / "gone.wav");
    writeTone(root / "other.wav");
    CountingPrinter printer;
    AnalysisCaches::computeAudioPrints(idsOf(AnalysisCaches::listAudioFiles(root)), root, cache,
                                       printer.function());
    ASSERT_EQ(AnalysisCaches::readAnalysisCache(cache, root).size(), 3u);

    // Only "keep" is wanted now; "gone" left the library; "other" is not wanted and stays untouched.
    fs::remove(root / "gone.wav");
    CountingPrinter next;
    // The set of wanted ids limits what is computed and returned, not what stays in the cache.
    const auto prints = AnalysisCaches::computeAudioPrints({idOf("keep.wav")}, root, cache, next.function());
    EXPECT_EQ(next.calls.load(), 0);
    EXPECT_EQ(prints.size(), 1u);
    const auto stored = AnalysisCaches::readAnalysisCache(cache, root);
    // "keep" and "other" remain. Whether an entry is dropped depends on its file being gone from
    // the library, not on its being wanted.
    EXPECT_EQ(stored.size(), 2u);
    EXPECT_TRUE(stored.contains(idOf("other.wav")));
    EXPECT_FALSE(stored.contains(idOf("gone.wav")));

    // Nothing wanted and nothing dropped: the file is not written at all.
    const auto before = fs::last_write_time(cache);
    // Gives the clock time to move on, so that a rewrite would show as a later time.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    AnalysisCaches::computeAudioPrints({}, root, cache, next.function());
    EXPECT_EQ(fs::last_write_time(cache), before);
}

TEST(AudioPrintPass, ACacheOfAnotherFolderOrVersionIsRebuiltWhole) {
    const fs::path root = freshFolder("Library");
    const fs::path cache = root.parent_path() / "sound-prints.plist";
    writeTone(root / "a.wav");
    const auto listed = AnalysisCaches::listAudioFiles(root);
    ASSERT_EQ(listed.size(), 1u);
    // The id and signature are right and the payload is a valid print of eight ones. That leaves
    // the version or the root as the reason for not reusing it.
    const json entries = {
        {listed[0].id,
         {{"t", listed[0].signature}, {"p", {{"d", json::binary(std::vector<std::uint8_t>(8, 1))}}}}}};
    for (const json& document : {json{{"version", 2}, {"root", root.string()}, {"entries", entries}},
                                 json{{"version", 1}, {"root", "/another"}, {"entries", entries}}}) {
        writePlist(cache, document);
        CountingPrinter printer;
        const auto prints =
            AnalysisCaches::computeAudioPrints(idsOf(listed), root, cache, printer.function());
        EXPECT_EQ(printer.calls.load(), 1);
        // Sixteen fives come from the printer. The stored eight ones would show that the old entry
        // had been used after all.
        EXPECT_EQ(prints.at(listed[0].id).values, std::vector<std::uint8_t>(16, 5));
        // Reading succeeds again, so the pass has replaced the unusable file with one of the right
        // version and root.
        const auto stored = AnalysisCaches::readAnalysisCache(cache, root);
        ASSERT_EQ(stored.size(), 1u);
    }
    // A truncated file is rebuilt whole.
    const std::string whole = test_sounds::readBytes(cache);
    test_sounds::writeBytes(cache, whole.substr(0, whole.size() / 2));
    // Makes sure that half the file really is unreadable before the rebuild is tested.
    ASSERT_TRUE(AnalysisCaches::readAnalysisCache(cache, root).empty());
    CountingPrinter again;
    AnalysisCaches::computeAudioPrints(idsOf(listed), root, cache, again.function());
    EXPECT_EQ(again.calls.load(), 1);
    EXPECT_EQ(AnalysisCaches::readAnalysisCache(cache, root).size(), 1u);

    // A stored entry whose bytes are no print is recomputed.
    writePlist(
        cache,
        json{{"version", 1},
             {"root", root.string()},
             {"entries",
              {{listed[0].id, {{"t", listed[0].signature}, {"p", {{"d", json::binary({1, 2, 3})}}}}}}}});
    CountingPrinter printer;
    AnalysisCaches::computeAudioPrints(idsOf(listed), root, cache, printer.function());
    // Three bytes do not form a print, so the matching signature alone does not save the entry.
    EXPECT_EQ(printer.calls.load(), 1);
}

TEST(AudioPrintPass, WorksInBatchesWithProgressAfterEach) {
    const fs::path root = freshFolder("Library");
    for (int i = 0; i < 100; ++i) {
        // One byte is enough, as the counting printer looks at the name and does not open the
        // file.
        test_sounds::writeBytes(root / ("s" + std::to_string(1000 + i) + ".wav"), "x");
    }
    // Five of them were printed before and are reused.
    const auto listed = AnalysisCaches::listAudioFiles(root);
    ASSERT_EQ(listed.size(), 100u);
    const fs::path cache = root.parent_path() / "sound-prints.plist";
    // Stores prints under the current signatures of the first five files, so the pass starts with
    // five done.
    AnalysisEntries reused;
    for (int i = 0; i < 5; ++i) {
        reused[listed[static_cast<std::size_t>(i)].id] = {
            listed[static_cast<std::size_t>(i)].signature,
            AnalysisCaches::printEntry(AudioPrint{std::vector<std::uint8_t>(8, 3)})};
    }
    AnalysisCaches::writeAnalysisCache(reused, root, cache);

    std::vector<std::pair<std::size_t, std::size_t>> reports;
    CountingPrinter printer;
    AnalysisPassOptions options;
    // Set by hand because the default depends on the number of workers, which would change the
    // expected reports.
    options.batchSize = 32;
    options.progress = [&](std::size_t done, std::size_t total) { reports.emplace_back(done, total); };
    const auto prints =
        AnalysisCaches::computeAudioPrints(idsOf(listed), root, cache, printer.function(), options);
    EXPECT_EQ(prints.size(), 100u);
    EXPECT_EQ(printer.calls.load(), 95);
    // The five reused prints are reported first. The remaining 95 go in batches of 32, 32 and 31,
    // which gives 37, 69 and 100. The total covers all wanted sounds, not just the computed ones.
    EXPECT_EQ(reports,
              (std::vector<std::pair<std::size_t, std::size_t>>{{5, 100}, {37, 100}, {69, 100}, {100, 100}}));
}

TEST(AudioPrintPass, CancellationEndsThePassBetweenBatchesWithoutWriting) {
    const fs::path root = freshFolder("Library");
    for (int i = 0; i < 20; ++i) {
        test_sounds::writeBytes(root / ("s" + std::to_string(i) + ".wav"), "x");
    }
    const fs::path cache = root.parent_path() / "sound-prints.plist";
    std::stop_source stop;
    std::atomic<int> calls{0};
    AnalysisPassOptions options;
    options.batchSize = 4;
    options.stopToken = stop.get_token();
    options.progress = [&](std::size_t done, std::size_t) {
        // With batches of four, the count reaches 8 after the second batch, and the stop is
        // requested from inside that report.
        if (done >= 8) {
            stop.request_stop();
        }
    };
    const auto print = [&](const fs::path&) -> std::optional<AudioPrint> {
        ++calls;
        return AudioPrint{std::vector<std::uint8_t>(8, 1)};
    };
    EXPECT_THROW(AnalysisCaches::computeAudioPrints(idsOf(AnalysisCaches::listAudioFiles(root)), root, cache,
                                                    print, options),
                 CancellationError);
    // The batch under way is finished and no other begins, so exactly 8 of the 20 files are
    // printed.
    EXPECT_EQ(calls.load(), 8);
    // The eight finished prints are given up with the pass, so a cancelled run leaves no partial
    // cache.
    EXPECT_FALSE(fs::exists(cache));
}

TEST(AudioPrintPass, WithoutACacheFileEverythingIsComputedAndNothingWritten) {
    const fs::path root = freshFolder("Library");
    writeTone(root / "a.wav");
    CountingPrinter printer;
    const auto prints = AnalysisCaches::computeAudioPrints(idsOf(AnalysisCaches::listAudioFiles(root)), root,
                                                           std::nullopt, printer.function());
    EXPECT_EQ(prints.size(), 1u);
    EXPECT_EQ(printer.calls.load(), 1);
    // The parent folder holds the library folder and nothing else, so no cache was written beside
    // it.
    EXPECT_EQ(std::distance(fs::directory_iterator(root.parent_path()), fs::directory_iterator()), 1);
}

TEST(AudioPrintPass, RealPrintsOfRealFilesRunInParallelWithoutRaces) {
    const fs::path root = freshFolder("Library");
    for (int i = 0; i < 24; ++i) {
        // Length and pitch both change with i, from 0.3 s at 200 Hz to 1.45 s at 1,350 Hz, so the
        // files take different times to print and finish out of step.
        writeTone(root / ("tone" + std::to_string(i) + ".wav"), 0.3 + 0.05 * i, 200.0 + 50.0 * i);
    }
    const fs::path cache = root.parent_path() / "sound-prints.plist";
    AnalysisPassOptions options;
    // Makes three batches of eight, so several real files are decoded within one batch.
    options.batchSize = 8;
    options.priority = TaskPriority::userInitiated;
    const auto prints = AnalysisCaches::computeAudioPrints(
        idsOf(AnalysisCaches::listAudioFiles(root)), root, cache,
        [](const fs::path& file) { return AudioPrint::read(file); }, options);
    ASSERT_EQ(prints.size(), 24u);
    for (int i = 0; i < 24; ++i) {
        const std::string name = "tone" + std::to_string(i) + ".wav";
        // Reads the file again on this thread alone. A result mixed up between threads or stored
        // under the wrong id would differ.
        EXPECT_EQ(prints.at(idOf(name)), AudioPrint::read(root / name)) << name;
    }
}

// ---- The pass of all three analyses --------------------------------------------------------------------

TEST(SoundAnalysisPass, FillsAllThreeCachesWithOneDecodePerChangedFile) {
    const fs::path root = freshFolder("Library");
    const fs::path support = root.parent_path() / "support";
    const AnalysisCaches::SoundAnalysisFiles files{support / AnalysisCaches::kPrintsFileName,
                                                   support / AnalysisCaches::kMeasurementsFileName,
                                                   support / AnalysisCaches::kClassesFileName};
    ASSERT_TRUE(test_sounds::writeSound(root / "noise.wav", {test_signals::whiteNoise(2, 16000)}, 16000,
                                        SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    ASSERT_TRUE(test_sounds::writeSound(root / "beep.wav", {test_signals::sine(1000, 2, 16000)}, 16000,
                                        SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    // Listed because of its extension, but it cannot be decoded, so it gives none of the three
    // analyses.
    test_sounds::writeBytes(root / "broken.wav", "not a sound at all");
    const auto wanted = idsOf(AnalysisCaches::listAudioFiles(root));

    std::mutex lock;
    std::vector<std::pair<std::string, SoundAnalysisKinds>> calls;
    // Wraps the real analysis and records which kinds were asked for. The lock covers just the
    // record, so the decoding itself can still run in parallel.
    const AnalysisCaches::SoundAnalyzer analyzer = [&](const fs::path& file, SoundAnalysisKinds kinds) {
        {
            std::lock_guard guard(lock);
            calls.emplace_back(file.filename().string(), kinds);
        }
        return analyzeSoundFile(file, kinds);
    };
    const auto first = AnalysisCaches::computeSoundAnalyses(wanted, root, files, {}, analyzer);
    // One call per file covers all three kinds. Separate passes would have decoded each file three
    // times.
    EXPECT_EQ(calls.size(), 3u);
    EXPECT_EQ(first.prints.size(), 2u);
    EXPECT_EQ(first.profiles.size(), 2u);
    EXPECT_EQ(first.classes.size(), 2u);
    EXPECT_TRUE(first.classes.at(idOf("noise.wav")).confidences().contains("noise"));
    EXPECT_TRUE(first.classes.at(idOf("beep.wav")).confidences().contains("beep"));
    EXPECT_NEAR(first.profiles.at(idOf("beep.wav")).centroid, 1000, 30);
    // The print made during the shared decode has to equal the one made by itself, or the two ways
    // of filling the cache would disagree.
    EXPECT_EQ(first.prints.at(idOf("beep.wav")), AudioPrint::read(root / "beep.wav"));

    // A second pass decodes only the file that gave nothing; a file whose measurement alone is gone is
    // decoded for that alone.
    auto measurements = AnalysisCaches::readAnalysisCache(*files.measurements, root);
    // Takes out one measurement while the print and classes of the same file stay in their own
    // caches.
    measurements.erase(idOf("noise.wav"));
    AnalysisCaches::writeAnalysisCache(measurements, root, *files.measurements);
    // The record is shared by all three passes, so it is emptied before each new one.
    calls.clear();
    const auto second = AnalysisCaches::computeSoundAnalyses(wanted, root, files, {}, analyzer);
    std::sort(calls.begin(), calls.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].first, "broken.wav");
    EXPECT_EQ(calls[1].first, "noise.wav");
    // Asking for the profile alone shows that the missing kinds are worked out per file and per
    // cache.
    EXPECT_TRUE(calls[1].second.profile);
    EXPECT_FALSE(calls[1].second.print);
    EXPECT_FALSE(calls[1].second.classes);
    EXPECT_EQ(second.prints, first.prints);
    EXPECT_EQ(second.classes, first.classes);
    EXPECT_EQ(second.profiles.size(), 2u);

    // Classes another model made (a CLAP pair's) are made again by this pass, which writes its own
    // without a model; what it does not make again keeps the model it was stored with.
    auto classes = AnalysisCaches::readAnalysisCache(*files.classes, root);
    // The signature is left as it was, so the foreign model is the sole reason to make this entry
    // again. The altered payload would show if it were reused.
    classes.at(idOf("beep.wav")).model = "clap-zero-shot-1 clap-hub-aaaa-native1";
    classes.at(idOf("beep.wav")).payload = json{{"engine", 0.9}};
    AnalysisCaches::writeAnalysisCache(classes, root, *files.classes);
    auto prints = AnalysisCaches::readAnalysisCache(*files.prints, root);
    // The same check for prints, on the other file, so that the two reasons can be told apart in
    // the calls.
    prints.at(idOf("noise.wav")).model = "another printer";
    AnalysisCaches::writeAnalysisCache(prints, root, *files.prints);
    calls.clear();
    const auto third = AnalysisCaches::computeSoundAnalyses(wanted, root, files, {}, analyzer);
    std::sort(calls.begin(), calls.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // "beep.wav" is decoded for its classes and "noise.wav" for its print. "broken.wav" comes back
    // as in the earlier passes.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].first, "beep.wav");
    EXPECT_TRUE(calls[0].second.classes);
    EXPECT_FALSE(calls[0].second.print);
    EXPECT_EQ(calls[1].first, "broken.wav");
    EXPECT_EQ(calls[2].first, "noise.wav");
    EXPECT_TRUE(calls[2].second.print);
    EXPECT_FALSE(calls[2].second.classes);
    // The planted "engine" class is gone, replaced by what the first pass heard.
    EXPECT_EQ(third.classes, first.classes);
    // The new entries are stored with an empty model, so the next pass of this kind can reuse
    // them.
    EXPECT_EQ(AnalysisCaches::readAnalysisCache(*files.classes, root).at(idOf("beep.wav")).model, "");
    EXPECT_EQ(AnalysisCaches::readAnalysisCache(*files.prints, root).at(idOf("noise.wav")).model, "");
}

} // namespace
} // namespace zav
