/*
 * Checks how a studio mix is packed with its audio files into a project and unpacked again.
 * collectFiles copies the sources of the layers into a studio folder and returns a map from layer
 * id to file name, which together with the mix forms a StudioProjectEntry. restoredMix takes such
 * an entry and copies the listed files into a destination, pointing the layers at the copies. The
 * tests work on real files below a folder of their own, so they can look at what was copied, what
 * was left alone and what was refused.
 */
#include "composition/model/StudioCoding.h"
#include "composition/model/StudioProjectEntry.h"
#include "platform/AtomicFile.h"
#include "platform/TestRun.h"
#include "platform/Uuid.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace zav {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A fresh folder per test inside the run's private folder.
class StudioProjectEntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The new uuid keeps tests apart even when they share the run folder, so counts of files
        // are not disturbed by leftovers.
        root = testRunFolder() / ("project-entry-" + newUuidText());
        fs::create_directories(root);
    }

    // Callers pass paths whose parent folders do not exist yet and rely on the write to make them.
    // Returning the path lets a file be made and named in one statement.
    fs::path write(const fs::path& path, const std::string& bytes) {
        writeFileAtomically(path, bytes);
        return path;
    }

    // The file need not exist: some tests pass a path to nothing, or to a folder, to see the layer
    // skipped. The layer keeps the id it was constructed with, which later serves as the key in
    // the files map.
    static StudioLayer layerPlaying(const fs::path& path) {
        StudioLayer layer;
        layer.sound = StudioSound::recording(path.stem().string(), 1);
        layer.sourcePath = path.string();
        return layer;
    }

    static std::vector<fs::path> filesIn(const fs::path& folder) {
        std::vector<fs::path> files;
        // With the error_code overload a folder that does not exist gives an empty list instead of
        // an exception. The refusal cases below need this, as their destination may not have been
        // made.
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder, error)) {
            files.push_back(entry.path());
        }
        return files;
    }

    fs::path root;
};

TEST_F(StudioProjectEntryTest, jsonForm) {
    StudioProjectEntry entry;
    entry.mix.name = "Door";
    entry.mix.layers = {StudioLayer{}};
    // The key is the whole layer id and the value is a file name that starts with the first eight
    // characters of that id.
    entry.files[entry.mix.layers[0].id] = entry.mix.layers[0].id.substr(0, 8) + " Take 2.wav";
    const auto written = entry.toJson();
    // Sorted keys would put "files" first, so this shows that the written order is kept.
    EXPECT_EQ(written.begin().key(), "mix");
    EXPECT_EQ(StudioProjectEntry::fromJson(json::parse(written.dump())), entry);

    const std::string mix = R"({"name":"Door","layers":[]})";
    // Unlike a sound, an entry is read strictly. The rows lack "mix", lack "files", hold a number
    // as a file name, hold an array instead of the map, and lack the name of the mix. An extra
    // key, tested after the loop, is accepted.
    for (const std::string& text : std::vector<std::string>{
             R"({"files":{}})", R"({"mix":)" + mix + "}", R"({"mix":)" + mix + R"(,"files":{"A":7}})",
             R"({"mix":)" + mix + R"(,"files":[]})", R"({"mix":{"layers":[]},"files":{}})"}) {
        EXPECT_THROW((void)StudioProjectEntry::fromJson(json::parse(text)), StudioDecodeError) << text;
    }
    EXPECT_NO_THROW(
        (void)StudioProjectEntry::fromJson(json::parse(R"({"mix":)" + mix + R"(,"files":{},"extra":1})")));
}

TEST_F(StudioProjectEntryTest, collectingCopiesEachSourceUnderItsLayersPrefix) {
    const fs::path take = write(root / "sources" / "Take 2.wav", "RIFF take two");
    StudioMix mix;
    mix.name = "Door";
    // Two layers share one source on purpose: each gets its own copy, and the id prefix keeps the
    // two equal file names from colliding.
    mix.layers = {layerPlaying(take), layerPlaying(take), layerPlaying(root / "sources" / "gone.wav"),
                  StudioLayer{}};
    const fs::path studio = root / "package" / "studio";

    const auto files = StudioProjectEntry::collectFiles(mix, studio);
    ASSERT_EQ(files.size(), 2u) << "a missing file and a layer without a source are left out";
    for (std::size_t i = 0; i < 2; ++i) {
        const std::string& id = mix.layers[i].id;
        const std::string& name = files.at(id);
        EXPECT_EQ(name, id.substr(0, 8) + " Take 2.wav");
        EXPECT_EQ(readFile(studio / name), "RIFF take two");
    }
    EXPECT_NE(files.at(mix.layers[0].id), files.at(mix.layers[1].id));
    EXPECT_EQ(filesIn(studio).size(), 2u);
}

TEST_F(StudioProjectEntryTest, collectingWithoutFilesMakesNoFolderAndNeverReplaces) {
    StudioMix mix;
    // The second path is the root folder itself. It exists but is not a regular file, so it is
    // skipped like the missing one.
    mix.layers = {layerPlaying(root / "gone.wav"), layerPlaying(root)};
    const fs::path studio = root / "package" / "studio";
    EXPECT_TRUE(StudioProjectEntry::collectFiles(mix, studio).empty());
    EXPECT_FALSE(fs::exists(root / "package")) << "a folder is only made for a first copy";

    const fs::path first = write(root / "a.wav", "first");
    const fs::path second = write(root / "b.wav", "second");
    mix.layers = {layerPlaying(first), layerPlaying(second)};
    // The name the second layer's copy will need is taken beforehand. Layers are copied in order,
    // so the first copy succeeds before the second throws, and nothing is rolled back.
    const std::string blocked = mix.layers[1].id.substr(0, 8) + " b.wav";
    write(studio / blocked, "already there");
    EXPECT_THROW((void)StudioProjectEntry::collectFiles(mix, studio), fs::filesystem_error);
    EXPECT_EQ(readFile(studio / blocked), "already there");
    EXPECT_EQ(readFile(studio / (mix.layers[0].id.substr(0, 8) + " a.wav")), "first")
        << "earlier copies stay";
}

TEST_F(StudioProjectEntryTest, restoringCopiesIntoTheDestination) {
    const fs::path take = write(root / "sources" / "Take 2.wav", "take two");
    StudioMix mix;
    mix.name = "Door";
    // These fields belong to the place the mix came from; restoring has to clear the saved path
    // and renew the date, which is why both are given recognisable old values.
    mix.savedPath = "/music/Door.wav";
    mix.modified = StudioDate{1000};
    mix.layers = {layerPlaying(take), StudioLayer{}};
    const fs::path studio = root / "package" / "studio";
    const StudioProjectEntry entry{mix, StudioProjectEntry::collectFiles(mix, studio)};
    const fs::path destination = root / "Studio recordings";

    // Taken before restoring, so the new modification date can be checked with >= without knowing
    // the exact time.
    const StudioDate before = StudioDate::now();
    const StudioMix first = StudioProjectEntry::restoredMix(entry, studio, destination);
    // The same entry is restored a second time into the same folder to show that neither the mix
    // id nor the copied files collide.
    const StudioMix second = StudioProjectEntry::restoredMix(entry, studio, destination);
    for (const StudioMix* restored : {&first, &second}) {
        EXPECT_NE(restored->id, mix.id);
        EXPECT_FALSE(restored->savedPath);
        EXPECT_GE(restored->modified, before);
        ASSERT_EQ(restored->layers.size(), 2u);
        // Layer ids stay the same, unlike the id of the mix, so the files map can still be matched
        // to the layers.
        EXPECT_EQ(restored->layers[0].id, mix.layers[0].id);
        ASSERT_TRUE(restored->layers[0].sourcePath);
        const fs::path copy(*restored->layers[0].sourcePath);
        EXPECT_EQ(copy.parent_path(), destination);
        EXPECT_TRUE(copy.filename().string().starts_with("Imported "));
        EXPECT_TRUE(copy.filename().string().ends_with(" " + mix.layers[0].id.substr(0, 8) + " Take 2.wav"));
        // The name is "Imported ", eight characters, a space and then the collected name. That
        // last part has 8 + 1 + 10 = 19 characters, the 10 being "Take 2.wav"; the first part has
        // 18, so the whole has 37.
        EXPECT_EQ(copy.filename().string().size(), std::string("Imported 12345678 ").size() + 19);
        EXPECT_EQ(readFile(copy), "take two");
        EXPECT_EQ(fs::status(copy).permissions() & fs::perms::mask,
                  fs::perms::owner_read | fs::perms::owner_write)
            << "private, as the microphone takes beside it";
        // The second layer had no source and has no entry in the map, so it comes back without
        // one.
        EXPECT_FALSE(restored->layers[1].sourcePath);
    }
    EXPECT_NE(first.id, second.id);
    EXPECT_NE(*first.layers[0].sourcePath, *second.layers[0].sourcePath);

    const auto both = StudioProjectEntry::restoreMixes({entry, entry}, studio, destination);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].name, "Door");
}

// A listed name is judged by where it leads after links and ".." are resolved, not by its
// spelling. A refusal does not throw: the mix is still returned, with that layer lacking a source.
TEST_F(StudioProjectEntryTest, restoringRefusesPathsThatLeaveTheFolder) {
    const fs::path studio = root / "package" / "studio";
    fs::create_directories(studio);
    write(studio / "inside.wav", "inside");
    const fs::path outside = write(root / "secret.wav", "secret");
    fs::create_symlink(outside, studio / "link-out.wav");
    fs::create_symlink(studio / "inside.wav", studio / "link-in.wav");
    fs::create_directories(studio / "folder.wav");
    const fs::path linkedFolder = root / "linked-studio";
    fs::create_directory_symlink(studio, linkedFolder);

    struct Case {
        const char* name;
        std::string listed;
        std::optional<fs::path> folder;
        bool restored;
    };
    // "../studio/inside.wav" ends inside the folder and is accepted, while "link-out.wav" looks
    // like a plain name but leads outside and is refused. The studio folder itself must not be a
    // link, even when it points to a good folder, and a target must be a regular file.
    const Case cases[] = {
        {"a plain name", "inside.wav", studio, true},
        {"a link to a file inside", "link-in.wav", studio, true},
        {"climbing out", "../../secret.wav", studio, false},
        {"climbing out and back", "../studio/inside.wav", studio, true},
        {"an absolute path", outside.string(), studio, false},
        {"a link to a file outside", "link-out.wav", studio, false},
        {"a folder", "folder.wav", studio, false},
        {"the folder itself", ".", studio, false},
        {"nothing there", "missing.wav", studio, false},
        {"a studio folder that is a link", "inside.wav", linkedFolder, false},
        {"no studio folder", "inside.wav", std::nullopt, false},
    };
    for (const Case& c : cases) {
        StudioProjectEntry entry;
        entry.mix.name = "Mix";
        entry.mix.layers = {StudioLayer{}};
        // A path from the exporting machine means nothing here. It must be gone after a refusal
        // too, or the layer would point at an unrelated place.
        entry.mix.layers[0].sourcePath = "/exporting/machine/take.wav";
        entry.files[entry.mix.layers[0].id] = c.listed;
        // A new destination for each row lets the file count below speak for that row alone.
        const fs::path destination = root / ("destination-" + newUuidText());
        const StudioMix mix = StudioProjectEntry::restoredMix(entry, c.folder, destination);
        EXPECT_EQ(mix.layers[0].sourcePath.has_value(), c.restored) << c.name;
        EXPECT_EQ(filesIn(destination).size(), c.restored ? 1u : 0u)
            << c.name << ": nothing is copied when refused";
        if (c.restored) {
            EXPECT_EQ(readFile(*mix.layers[0].sourcePath), "inside") << c.name;
        }
    }

    StudioProjectEntry unlisted;
    unlisted.mix.layers = {StudioLayer{}};
    // The map is searched by layer id, so a file that exists and could be restored is still not
    // used for a layer with another id.
    unlisted.files[newUuidText()] = "inside.wav";
    EXPECT_FALSE(StudioProjectEntry::restoredMix(unlisted, studio, root / "unlisted").layers[0].sourcePath)
        << "a file listed under another id";
}

// Reading the manifest and copying files are two steps. entriesOfManifest reads all entries first,
// so one bad entry throws before restoreMixes has touched the destination.
TEST_F(StudioProjectEntryTest, aRefusedManifestChangesNothingOnDisk) {
    const fs::path studio = root / "package" / "studio";
    write(studio / "inside.wav", "inside");
    StudioProjectEntry good;
    good.mix.name = "Good";
    good.mix.layers = {StudioLayer{}};
    good.files[good.mix.layers[0].id] = "inside.wav";

    // The good entry comes first on purpose: reading and copying entry by entry would already have
    // copied its file before meeting the bad one.
    json manifest = {{"name", "Project"},
                     {"studio", json::array({json::parse(good.toJson().dump()),
                                             json::parse(R"({"mix":{"name":"Bad"},"files":{}})")})}};
    const fs::path destination = root / "Studio recordings";
    try {
        const auto entries = StudioProjectEntry::entriesOfManifest(manifest);
        (void)StudioProjectEntry::restoreMixes(entries, studio, destination);
        FAIL() << "a manifest with an entry that does not read must be refused";
    } catch (const StudioDecodeError& error) {
        // The message carries the path to the fault: index 1 of the "studio" array, then the key
        // that its mix lacks.
        EXPECT_EQ(std::string(error.what()), "studio[1].mix.layers: missing");
    }
    EXPECT_FALSE(fs::exists(destination));

    // With the bad entry removed the same manifest restores, which shows that the refusal came
    // from that entry alone.
    manifest["studio"].erase(1);
    const auto mixes = StudioProjectEntry::restoreMixes(StudioProjectEntry::entriesOfManifest(manifest),
                                                        studio, destination);
    ASSERT_EQ(mixes.size(), 1u);
    EXPECT_TRUE(mixes[0].layers[0].sourcePath);
    // A project without a "studio" key simply has no mixes, but a "studio" value of the wrong type
    // is refused.
    EXPECT_TRUE(StudioProjectEntry::entriesOfManifest(json{{"name", "Project"}}).empty());
    EXPECT_THROW((void)StudioProjectEntry::entriesOfManifest(json{{"studio", "x"}}), StudioDecodeError);
}

} // namespace
} // namespace zav
