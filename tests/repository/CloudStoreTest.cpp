/*
 * Checks how CloudStore connects a folder, lists it, resolves relative paths and copies sounds
 * into a library, using real files in a temporary folder. The fixture builds stores whose folder
 * panel is a lambda with a fixed reply, so connecting needs no dialog. Stores made in one test
 * share one defaults file, so a folder connected through one is found by another. A counting
 * access object shows that access taken for an operation is given back, and a refusing one leads
 * to the denied error. Listing, path resolution and copying are static calls that need no
 * connection.
 */
#include "repository/CloudStore.h"

#include "../TestSounds.h"
#include "RepositoryTestSupport.h"
#include "platform/AtomicFile.h"
#include "platform/FolderBookmark.h"
#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <fstream>

namespace zav {
namespace {

namespace fs = std::filesystem;
using testing::namesIn;
using testing::TemporaryFolder;

// Makes the parent folders first, because ofstream does not create them. The default single byte
// gives a file that exists under a sound's name but has no readable length.
void touch(const fs::path& file, std::string_view bytes = "x") {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// The length in seconds is frames divided by rate: 96000 frames at 48000 make 2 seconds, and 4410
// at 44100 make 0.1.
bool writeWav(const fs::path& file, std::int64_t frames, int rate) {
    return test_sounds::writeSound(file, test_sounds::sine(1, frames, rate, 440, 0.25f), rate,
                                   SF_FORMAT_WAV | SF_FORMAT_PCM_16);
}

// Keeps the order of the entries, so comparing the result checks the sorting as well as the
// selection.
std::vector<std::string> relsOf(const std::vector<CloudStore::Entry>& entries) {
    std::vector<std::string> rels;
    for (const auto& entry : entries) {
        rels.push_back(entry.rel);
    }
    return rels;
}

// Replaces only the decision to grant, so a store using it still finds its saved folder and then
// fails at the access step.
class RefusingAccess final : public FolderAccess {
protected:
    bool grants(const fs::path&) override { return false; }
};

class CloudStoreTest : public ::testing::Test {
protected:
    // An empty choice plays a panel closed without picking a folder. The store is handed pointers
    // to the defaults and the access object, so a test's own access object must outlive the store.
    // Without one, the fixture's counting object is used.
    CloudStore store(std::optional<fs::path> chosen, FolderAccess* access = nullptr) {
        return CloudStore(CloudStore::Services{&defaults, access != nullptr ? access : &counting,
                                               [this, chosen](const CloudStore::FolderPanel& panel) {
                                                   shownPanel = panel;
                                                   return chosen;
                                               }});
    }

    // Declared before the defaults because their path is built from it, and members are
    // initialized in declaration order.
    TemporaryFolder folder;
    UserDefaults defaults{folder / "defaults.json"};
    FolderAccess counting;
    // Stays empty until a store opens its panel, then holds the texts it was asked to show.
    std::optional<CloudStore::FolderPanel> shownPanel;
};

TEST_F(CloudStoreTest, connectingRemembersTheFolderAndListingUsesItWithBalancedAccess) {
    const fs::path cloud = folder / "Dropbox Sounds";
    ASSERT_TRUE(writeWav(cloud / "Zap.wav", 96000, 48000));
    CloudStore unconnected = store(std::nullopt);
    EXPECT_FALSE(unconnected.isConnected());
    // Closing the panel is not an error: connect returns nothing, and the store remains
    // unconnected for the listing below.
    EXPECT_FALSE(unconnected.connect().has_value());
    EXPECT_EQ(shownPanel->title, "Choose a cloud folder of sounds");
    EXPECT_EQ(shownPanel->button, "Connect");
    try {
        unconnected.listConnected();
        // Reached only when nothing was thrown, so a listing that wrongly succeeds is reported
        // too.
        ADD_FAILURE() << "listed without a connection";
    } catch (const CloudStore::Failure& failure) {
        EXPECT_EQ(failure.error(), CloudStore::CloudError::notConnected);
        EXPECT_EQ(failure.message(), "No cloud folder is connected");
    }

    CloudStore connected = store(cloud);
    const auto connection = connected.connect();
    ASSERT_TRUE(connection.has_value());
    EXPECT_EQ(connection->label, "Dropbox Sounds");
    // The label is the folder's last path component, and it is saved as well as returned.
    EXPECT_EQ(defaults.string(CloudStore::kLabelKey), "Dropbox Sounds");
    EXPECT_TRUE(connected.isConnected());
    const auto entries = connected.listConnected();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].rel, "Zap.wav");
    ASSERT_TRUE(entries[0].seconds.has_value());
    EXPECT_DOUBLE_EQ(*entries[0].seconds, 2.0);
    // One grant has been counted in total and none is still open, so the listing gave back what it
    // took.
    EXPECT_EQ(counting.openCount(), 0);
    EXPECT_EQ(counting.grantedCount(), 1);

    // Access refused, then a folder that no longer resolves (the bookmark stays).
    RefusingAccess refusing;
    try {
        // This store never called connect. It gets past the notConnected check because the earlier
        // store saved the folder in the shared defaults.
        store(cloud, &refusing).listConnected();
        ADD_FAILURE() << "listed without access";
    } catch (const CloudStore::Failure& failure) {
        EXPECT_EQ(failure.error(), CloudStore::CloudError::denied);
        EXPECT_EQ(failure.message(), "The system would not grant access to that folder");
    }
    fs::remove_all(cloud);
    EXPECT_THROW(connected.listConnected(), CloudStore::Failure);
    EXPECT_TRUE(connected.isConnected());
}

// The expected order puts a folder's own files before its subfolders, ignores case (kick before
// Take) and compares numbers by value (9 before 10).
TEST_F(CloudStoreTest, listingKeepsSoundsOfSixLevelsInFileManagerOrder) {
    const fs::path cloud = folder / "cloud";
    ASSERT_TRUE(writeWav(cloud / "kick 10.wav", 4410, 44100));
    touch(cloud / "kick 9.wav");
    touch(cloud / "Zap.wav");
    touch(cloud / "Take.WAV");
    touch(cloud / "a/boom.wav");
    // Six path components, counting the file name, is the deepest entry listed; the next file has
    // seven and is left out.
    touch(cloud / "a/b/c/d/e/deep.aiff");
    touch(cloud / "a/b/c/d/e/f/too-deep.wav");
    touch(cloud / "a/notes.txt");
    touch(cloud / "a/tune.mid");
    touch(cloud / "a/clip.webm");
    // A leading dot hides a file, and on a folder it hides what lies inside.
    touch(cloud / ".hidden.wav");
    touch(cloud / ".secret/inside.wav");
    touch(cloud / "loops/rain.ogg", "not really ogg");
    touch(cloud / "loops/rain.flac", "not really flac");
    // The link is left out even though its target is a listed sound.
    fs::create_symlink(cloud / "Zap.wav", cloud / "link.wav");
    fs::create_directory_symlink(cloud, cloud / "a/loop"); // a loop, never followed
    // The byte 0xff cannot occur in UTF-8, so this name is not valid text and the file is not
    // listed.
    touch(cloud / std::string("bad\xff name.wav"));

    const auto entries = CloudStore::list(cloud);
    EXPECT_EQ(relsOf(entries),
              (std::vector<std::string>{"kick 9.wav", "kick 10.wav", "Take.WAV", "Zap.wav", "a/boom.wav",
                                        "a/b/c/d/e/deep.aiff", "loops/rain.flac", "loops/rain.ogg"}));
    // Entry 1 is the one real WAV here; its size is that of the whole file, header included.
    EXPECT_EQ(entries[1].bytes, static_cast<std::int64_t>(fs::file_size(cloud / "kick 10.wav")));
    ASSERT_TRUE(entries[1].seconds.has_value());
    EXPECT_DOUBLE_EQ(*entries[1].seconds, 0.1);
    // The extension is lowered for comparison while the name keeps its spelling.
    EXPECT_EQ(entries[2].ext, "wav");
    EXPECT_EQ(entries[2].name, "Take.WAV");
    EXPECT_FALSE(entries[0].seconds.has_value()) << "one byte is no sound";
    EXPECT_FALSE(entries[6].seconds.has_value()) << "converted formats are not opened";
    EXPECT_FALSE(entries[7].seconds.has_value());
}

TEST_F(CloudStoreTest, aListingStopsAtFiveHundredEntries) {
    const fs::path cloud = folder / "many";
    for (int i = 0; i < 600; ++i) {
        touch(cloud / ("s" + std::to_string(i) + ".mp3"));
    }
    // The text files outnumber the sounds but must not use up the 500 places, whichever folder is
    // read first.
    for (int i = 0; i < 2000; ++i) {
        touch(cloud / "noise" / ("n" + std::to_string(i) + ".txt"));
    }
    EXPECT_EQ(CloudStore::list(cloud).size(), 500u);
}

TEST_F(CloudStoreTest, relativePathsMustStayInsideTheRoot) {
    const fs::path root = folder / "root";
    touch(root / "a/b.wav");
    touch(folder / "outside.wav");
    fs::create_symlink(folder / "outside.wav", root / "escape.wav");
    fs::create_symlink(root / "a/b.wav", root / "inner.wav");
    // Refused are steps to the parent, a single dot component, a colon, eight components, paths
    // with no component at all, and a link whose target lies outside the root.
    for (const char* refused : {"../x.wav", "a/./x.wav", "c:x.wav", "1/2/3/4/5/6/7/8.wav", "", "///",
                                "escape.wav", "a/../../x.wav"}) {
        EXPECT_FALSE(CloudStore::resolveInside(refused, root).has_value()) << refused;
    }
    // Empty components from doubled slashes are dropped.
    EXPECT_EQ(CloudStore::resolveInside("a//b.wav", root), root / "a/b.wav");
    // A link that stays inside is accepted, and the result is the link's own path, not its
    // target's.
    EXPECT_EQ(CloudStore::resolveInside("inner.wav", root), root / "inner.wav");
    // Seven components still pass, one more than a listing shows.
    EXPECT_EQ(CloudStore::resolveInside("1/2/3/4/5/6/7.wav", root), root / "1/2/3/4/5/6/7.wav");
}

TEST_F(CloudStoreTest, copiesTakeCleanFreeNamesAndKeepEarlierCopiesOnFailure) {
    const fs::path root = folder / "cloud";
    const fs::path library = folder / "library";
    fs::create_directories(library);
    // Takes the name that Boom.WAV would get once its extension is lowered, which forces the
    // number 2.
    touch(library / "Boom.wav", "old");
    touch(root / "Boom.WAV", "new boom");
    touch(root / "x/.hidden.wav", "hidden");
    touch(root / "x/?.wav", "question");
    touch(root / "x/README", "no extension");
    touch(root / "x/a#b.wav", "number sign");
    fs::create_symlink(root / "Boom.WAV", root / "x/link.wav");

    // The result maps each requested path to the name given in the library. Leading dots go, a
    // stem with nothing usable becomes "sound", and a link is copied as its target's bytes under
    // the link's name.
    const auto copied = CloudStore::copyIntoLibrary(
        {"Boom.WAV", "x/.hidden.wav", "x/?.wav", "x/README", "x/a#b.wav", "x/link.wav"}, root, library);
    EXPECT_EQ(copied, (std::map<std::string, std::string>{{"Boom.WAV", "Boom 2.wav"},
                                                          {"x/.hidden.wav", "hidden.wav"},
                                                          {"x/?.wav", "sound.wav"},
                                                          {"x/README", "README"},
                                                          {"x/a#b.wav", "a#b.wav"},
                                                          {"x/link.wav", "link.wav"}}));
    EXPECT_EQ(readFile(library / "Boom.wav"), "old");
    EXPECT_EQ(readFile(library / "Boom 2.wav"), "new boom");
    EXPECT_EQ(readFile(library / "link.wav"), "new boom");

    const fs::path second = folder / "second";
    fs::create_directories(second);
    try {
        // The third path is missing, so the two copies before it remain and README, which comes
        // after it, is not copied.
        CloudStore::copyIntoLibrary({"Boom.WAV", "x/a#b.wav", "x/gone.wav", "x/README"}, root, second);
        ADD_FAILURE() << "copied a missing file";
    } catch (const CloudStore::Failure& failure) {
        EXPECT_EQ(failure.error(), CloudStore::CloudError::denied);
    }
    EXPECT_EQ(namesIn(second), (std::vector<std::string>{"Boom.wav", "a#b.wav"}));
}

TEST_F(CloudStoreTest, namesSplitAndCleanByTheirRules) {
    // The split is at the last dot, except that a leading dot starts the stem: .profile has no
    // extension. A trailing dot is dropped and leaves the extension empty.
    const std::pair<const char*, std::pair<std::string, std::string>> splits[] = {
        {"Boom.WAV", {"Boom", "wav"}},  {".hidden.wav", {".hidden", "wav"}},
        {".profile", {".profile", ""}}, {"take.1.aif", {"take.1", "aif"}},
        {"README", {"README", ""}},     {"x.", {"x", ""}},
    };
    for (const auto& [name, expected] : splits) {
        EXPECT_EQ(CloudStore::splitName(name), expected) << name;
    }
    // Separators, colons and control characters become dashes, outer spaces and leading dots are
    // trimmed, 90 characters are cut to 80, and an unusable stem becomes "sound".
    const std::pair<std::string, std::string> stems[] = {
        {"  Kick: hard  ", "Kick- hard"},
        {"...", "sound"},
        {"..x", "x"},
        {"a\tb", "a-b"},
        {"a#b", "a#b"},
        {"?", "sound"},
        {std::string(90, 'z'), std::string(80, 'z')},
        {". . name", "name"},
        {"a/b\\c", "a-b-c"},
    };
    for (const auto& [stem, expected] : stems) {
        EXPECT_EQ(CloudStore::sanitizedStem(stem), expected) << stem;
    }
}

} // namespace
} // namespace zav

namespace zav {
namespace {

TEST_F(CloudStoreTest, anOperationRunsWithAccessHeldAndDisconnectingForgetsBothKeys) {
    const fs::path cloud = folder / "Sounds";
    fs::create_directories(cloud);
    CloudStore connected = store(cloud);
    EXPECT_THROW(connected.withAccess([](const fs::path&) { return 0; }), CloudStore::Failure) << "not connected";
    ASSERT_TRUE(connected.connect());
    EXPECT_EQ(connected.label(), "Sounds");
    // The count is 1 inside the operation and 0 after it, so access spans exactly the call. The
    // operation's return value is passed on.
    const fs::path seen = connected.withAccess([this](const fs::path& root) {
        EXPECT_EQ(counting.openCount(), 1);
        return root;
    });
    // Canonical forms are compared because the same folder may be spelled differently when links
    // are on the way to it.
    EXPECT_EQ(fs::canonical(seen), fs::canonical(cloud));
    EXPECT_EQ(counting.openCount(), 0);
    // An operation's error passes through and the access still ends.
    EXPECT_THROW(connected.withAccess([](const fs::path&) -> int { throw std::runtime_error("copy failed"); }),
                 std::runtime_error);
    EXPECT_EQ(counting.openCount(), 0);
    // Refused access is `denied`.
    RefusingAccess refusing;
    try {
        store(cloud, &refusing).withAccess([](const fs::path&) { return 0; });
        ADD_FAILURE() << "access was refused";
    } catch (const CloudStore::Failure& failure) {
        EXPECT_EQ(failure.error(), CloudStore::CloudError::denied);
    }

    // Both keys must go: the bookmark decides the connection, and a label left behind would still
    // name the old folder.
    connected.disconnect();
    EXPECT_FALSE(defaults.value(CloudStore::kBookmarkKey).has_value());
    EXPECT_FALSE(defaults.value(CloudStore::kLabelKey).has_value());
    EXPECT_FALSE(connected.isConnected());
    EXPECT_EQ(connected.label(), "");
}

} // namespace
} // namespace zav
