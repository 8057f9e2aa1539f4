/*
 * Runs StudioTilePeaks against a temporary cache folder, an invented build and a render function
 * that returns fixed peaks. After load, renders happen on the utility queue and results arrive on
 * the main queue; both are manual, so a test decides how far the work gets. The harness outlives
 * the loaders it makes, and its folder therefore serves as the cache between two launches. The
 * file name carries the build version and the catalogue size, which is how a later launch knows
 * whether a cache is its own.
 */
#include "TemporaryFolder.h"
#include "TestSounds.h"

#include "composition/model/StudioKind.h"
#include "platform/ManualMainQueue.h"
#include "storage/analysis/PropertyList.h"
#include "studio/session/StudioTilePeaks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

// The tiles' waveforms: read from the build's card waveform cache, the missing ones rendered one at a
// time (instruments first), the cache written once after the last.
namespace zav {
namespace {

namespace fs = std::filesystem;

// A null version leaves the key out, and any other value is stored as it is, so a test can also
// pass a number where text is expected.
nlohmann::json tilePeaksBundle(const std::string& identifier, const nlohmann::json& version) {
    nlohmann::json info = {{"CFBundleIdentifier", identifier}};
    if (!version.is_null()) {
        info["CFBundleVersion"] = version;
    }
    return info;
}

// A small catalogue: two kinds and one instrument, rendered by a function that records its keys.
struct TilePeaksHarness {
    StudioTilePeaks make(const std::string& identifier = "com.zavlib.mac", const std::string& version = "7") {
        // The last value is the catalogue size. It is 2 here and ends up in the file name, as in
        // card-waveforms-7-2.plist for version 7.
        StudioTilePeaks::Services services{queue, utility, tilePeaksBundle(identifier, version), folder.path(),
                                           {"kind-a", "kind-b"}, {"piano"}, 2};
        // The callbacks keep a pointer to the harness, so it must outlive every loader made here
        // and every job still queued.
        services.render = [this](const std::string& key) {
            rendered.push_back(key);
            return StudioTilePeaks::Peaks{0.25f, 1.0f, 0.5f};
        };
        services.returnMemory = [this] { ++memoryReturns; };
        return StudioTilePeaks(std::move(services));
    }
    // Renders on the utility queue and hands them over on the main queue until nothing is left.
    void run() {
        // A finished render posts its result to the main queue, and handling that starts the next
        // render. Neither queue is done until both are empty in the same pass.
        while (utility.runPending() + queue.runPending() > 0) {
        }
    }
    fs::path cacheFolder(const std::string& identifier = "com.zavlib.mac") const {
        return folder.path() / ("ZAV Vorlek Studio " + identifier);
    }
    // A missing folder gives an empty list. Subfolders are listed too, so leftovers of either sort
    // would show up.
    std::vector<fs::path> cacheFiles(const std::string& identifier = "com.zavlib.mac") const {
        std::vector<fs::path> files;
        if (fs::exists(cacheFolder(identifier))) {
            for (const auto& entry : fs::directory_iterator(cacheFolder(identifier))) {
                files.push_back(entry.path().filename());
            }
        }
        // Directory order is unspecified; sorting makes the comparison stable.
        std::sort(files.begin(), files.end());
        return files;
    }

    testing::TemporaryFolder folder{"tile-peaks"};
    ManualMainQueue queue;
    ManualMainQueue utility;
    std::vector<std::string> rendered;
    int memoryReturns = 0;
};

void writeCardCache(const fs::path& file, const nlohmann::json& root) {
    fs::create_directories(file.parent_path());
    const auto bytes = binaryPropertyList(root);
    // A failed assertion leaves only this helper, not the test that called it. The test would go
    // on without the file.
    ASSERT_TRUE(bytes.has_value());
    test_sounds::writeBytes(file, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

TEST(StudioTilePeaks, theCacheIsNamedAfterTheBuildAndOnlyOurBuildsHaveOne) {
    const fs::path caches = "/caches";
    struct Case {
        nlohmann::json info;
        std::optional<std::string> file;
    };
    // The version must be text: a missing one and the number 412 both become 0. The identifier
    // must be one of the known builds as a whole, so a beta build passes, while one that merely
    // begins the same way and goes on with path parts gets no cache. 189 is the catalogue size
    // passed in below.
    const Case cases[] = {
        {tilePeaksBundle("com.zavlib.mac", "412"), "ZAV Vorlek Studio com.zavlib.mac/card-waveforms-412-189.plist"},
        {tilePeaksBundle("com.zavlib.mac.beta", "9"), "ZAV Vorlek Studio com.zavlib.mac.beta/card-waveforms-9-189.plist"},
        {tilePeaksBundle("com.zavlib.mac", nullptr), "ZAV Vorlek Studio com.zavlib.mac/card-waveforms-0-189.plist"},
        {tilePeaksBundle("com.zavlib.mac", 412), "ZAV Vorlek Studio com.zavlib.mac/card-waveforms-0-189.plist"},
        {tilePeaksBundle("org.other.app", "1"), std::nullopt},
        {tilePeaksBundle("com.zavlib.mac/../../x", "1"), std::nullopt},
        {nlohmann::json{{"CFBundleIdentifier", 3}}, std::nullopt},
        {nlohmann::json::object(), std::nullopt},
    };
    for (const Case& c : cases) {
        const auto path = StudioTilePeaks::cardWaveformsPath(c.info, caches, 189);
        EXPECT_EQ(path, c.file ? std::optional(caches / *c.file) : std::nullopt) << c.info.dump();
    }
}

TEST(StudioTilePeaks, aFirstLaunchRendersInstrumentsFirstAndASecondLaunchRendersAndWritesNothing) {
    TilePeaksHarness h;
    {
        StudioTilePeaks peaks = h.make();
        std::vector<std::string> handed;
        peaks.onPeaks = [&](const std::string& key, const StudioTilePeaks::Peaks&) { handed.push_back(key); };
        peaks.load();
        // Already true although no queue has run, so a caller can tell straight after load that
        // tiles are still to come.
        EXPECT_TRUE(peaks.rendering());
        h.run();
        EXPECT_EQ(h.rendered, (std::vector<std::string>{"instrument:piano", "kind-a", "kind-b"}));
        EXPECT_EQ(handed, h.rendered) << "each as it arrives";
        EXPECT_FALSE(peaks.rendering());
        // Memory is given back once after the last render, not after each of the three.
        EXPECT_EQ(h.memoryReturns, 1);
    }
    ASSERT_EQ(h.cacheFiles(), std::vector<fs::path>{"card-waveforms-7-2.plist"});
    // Compared again at the end: an equal time shows that the second launch did not rewrite the
    // file, even with the same contents.
    const auto written = fs::last_write_time(h.cacheFolder() / "card-waveforms-7-2.plist");

    h.rendered.clear();
    StudioTilePeaks again = h.make();
    std::map<std::string, StudioTilePeaks::Peaks> handed;
    again.onPeaks = [&](const std::string& key, const StudioTilePeaks::Peaks& values) { handed[key] = values; };
    again.load();
    // Checked before any queue runs, so the cached tiles must have been handed over inside load
    // itself.
    EXPECT_EQ(handed.size(), 3u) << "every tile from the cache, before any render";
    EXPECT_EQ(handed["kind-a"], (StudioTilePeaks::Peaks{0.25f, 1.0f, 0.5f}));
    EXPECT_FALSE(again.rendering());
    h.run();
    EXPECT_TRUE(h.rendered.empty());
    EXPECT_EQ(fs::last_write_time(h.cacheFolder() / "card-waveforms-7-2.plist"), written);
}

TEST(StudioTilePeaks, aNewVersionDeletesTheOldFileAndAPartialCacheRendersOnlyTheMissingTiles) {
    TilePeaksHarness h;
    // This file belongs to version 6. Its peaks for kind-a and the piano would be usable, but they
    // must not be read, so both are rendered again.
    writeCardCache(h.cacheFolder() / "card-waveforms-6-2.plist",
                   {{"kind-a", {0.5}}, {"instrument:piano", {0.1}}, {"kind-b", nlohmann::json::array()}});
    test_sounds::writeBytes(h.cacheFolder() / "notes.txt", "left over");
    fs::create_directories(h.cacheFolder() / "old folder");
    // The current file knows only kind-b, with an empty list. An empty list is a stored answer,
    // unlike a missing key, so the other two are the only tiles rendered.
    writeCardCache(h.cacheFolder() / "card-waveforms-7-2.plist", {{"kind-b", nlohmann::json::array()}});

    StudioTilePeaks peaks = h.make("com.zavlib.mac", "7");
    peaks.load();
    h.run();
    EXPECT_EQ(h.rendered, (std::vector<std::string>{"instrument:piano", "kind-a"}))
        << "a kind stored with no peaks is not rendered again";
    // The old file, the text file and the folder are all gone; whatever is not the current cache
    // file is removed.
    EXPECT_EQ(h.cacheFiles(), std::vector<fs::path>{"card-waveforms-7-2.plist"});
    const auto stored = StudioTilePeaks::readCardWaveforms(h.cacheFolder() / "card-waveforms-7-2.plist");
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->size(), 3u);
    EXPECT_TRUE(stored->at("kind-b").empty());
    // These are the harness's values and not the 0.5 from the old file, which shows where they
    // came from.
    EXPECT_EQ(stored->at("kind-a"), (StudioTilePeaks::Peaks{0.25f, 1.0f, 0.5f}));
}

TEST(StudioTilePeaks, anotherBuildRendersEverythingAndNeverWrites) {
    TilePeaksHarness h;
    // The second launch has to render all three again, as the first one left nothing behind to
    // read.
    for (int launch = 0; launch < 2; ++launch) {
        h.rendered.clear();
        StudioTilePeaks peaks = h.make("org.example.studio", "7");
        peaks.load();
        h.run();
        EXPECT_EQ(h.rendered.size(), 3u);
    }
    EXPECT_TRUE(h.cacheFiles("org.example.studio").empty());
    // The folder itself must be missing too, since cacheFiles would also be empty for a folder
    // without files.
    EXPECT_FALSE(fs::exists(h.cacheFolder("org.example.studio")));
}

TEST(StudioTilePeaks, aCorruptMistypedOrHugeCacheIsIgnoredAndReplaced) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> write;
    };
    // One wrong value spoils the whole file: a single text among the numbers is enough. The
    // garbage and the huge file both begin with the binary property list marker, so looking at the
    // first bytes does not rule them out.
    const Case cases[] = {
        {"garbage", [](const fs::path& file) {
             fs::create_directories(file.parent_path());
             test_sounds::writeBytes(file, "bplist00 not really");
         }},
        {"an array at the root", [](const fs::path& file) { writeCardCache(file, nlohmann::json::array({1, 2})); }},
        {"a text among the peaks", [](const fs::path& file) { writeCardCache(file, {{"kind-a", {0.5, "loud"}}}); }},
        {"a number for a list", [](const fs::path& file) { writeCardCache(file, {{"kind-a", 0.5}}); }},
        {"100 MB", [](const fs::path& file) {
             fs::create_directories(file.parent_path());
             test_sounds::writeBytes(file, "bplist00");
             // Grows the file to 100 * 1024 * 1024 bytes, filled with zeros, without the test
             // having to write them.
             fs::resize_file(file, 100U << 20U);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TilePeaksHarness h;
        const fs::path file = h.cacheFolder() / "card-waveforms-7-2.plist";
        c.write(file);
        EXPECT_FALSE(StudioTilePeaks::readCardWaveforms(file).has_value());
        StudioTilePeaks peaks = h.make();
        peaks.load();
        h.run();
        // All three tiles are rendered, so nothing from the rejected file was used. The new file
        // then takes its place under the same name.
        EXPECT_EQ(h.rendered.size(), 3u);
        const auto stored = StudioTilePeaks::readCardWaveforms(file);
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(stored->size(), 3u);
    }
}

TEST(StudioTilePeaks, aJobWhoseOwnerWentWritesNothing) {
    TilePeaksHarness h;
    {
        // The loader goes away between the first render and its handover. Running the queues
        // afterwards must neither start the second render nor write a file holding just one tile.
        StudioTilePeaks peaks = h.make();
        peaks.load();
        h.utility.runPending(); // the first render is done; its result waits for the main queue
    }
    h.run();
    EXPECT_EQ(h.rendered.size(), 1u);
    EXPECT_TRUE(h.cacheFiles().empty());
}

TEST(StudioTilePeaks, aCatalogueTileHasSeventyTwoPeaksAndAnUnknownKeyNone) {
    const StudioTilePeaks::Peaks kind = StudioTilePeaks::renderCatalogueTile(StudioKind::all().front().id);
    EXPECT_EQ(kind.size(), 72u);
    // A correct count could still be all silence, so at least one peak has to be above zero.
    EXPECT_GT(*std::max_element(kind.begin(), kind.end()), 0.0f);
    // An unknown key gives an empty list rather than an error, a result the cache can store like
    // any other.
    EXPECT_TRUE(StudioTilePeaks::renderCatalogueTile("no-such-kind").empty());
    ManualMainQueue main;
    ManualMainQueue utility;
    const auto services = StudioTilePeaks::catalogueServices(main, utility);
    // Blocks count along with the kinds. Adding either changes the size and with it the cache's
    // file name, so an older file is not taken for a full one.
    EXPECT_EQ(services.catalogueSize, StudioKind::all().size() + StudioKind::blocks().size());
    EXPECT_EQ(services.kinds.size(), services.catalogueSize);
}

} // namespace
} // namespace zav
