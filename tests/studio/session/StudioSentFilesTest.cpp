/*
 * Checks how a sound's key is tied to a file name in the sends folder, and how a layer's path is
 * traced back to that key. The link is a JSON object from key to file name. studioSentFileName
 * picks a name from that record and an exists callback, and studioSentFilesWith returns a record
 * with the choice stored, so a caller has to keep that result before asking for the next sound.
 * studioSentSoundKey goes the other way, from path to key.
 */
#include "studio/session/StudioSentFiles.h"

#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <set>

namespace zav {
namespace {

// Keys are compared as text: the path lookup below answers for an upper-case id like these but not
// for a lower-case key.
constexpr const char* kDoorA = "11111111-2222-3333-4444-555555555555";
constexpr const char* kDoorB = "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE";
constexpr const char* kDoorC = "0A0A0A0A-BBBB-CCCC-DDDD-EEEEEEEEEEEE";

TEST(StudioSentFiles, soundsOfOneNameAreNumberedAndKeepTheirFiles) {
    // Starts as JSON null, not an object, so the first pass also covers a record that was never
    // written.
    nlohmann::json record;
    std::set<std::string> folder;
    // The set stays empty throughout this test, so the numbers come from the record alone.
    const auto exists = [&folder](const std::string& name) { return folder.contains(name); };
    std::vector<std::string> names;
    for (const char* key : {kDoorA, kDoorB, kDoorC}) {
        const StudioSentFileName named = studioSentFileName(&record, key, "Door", exists);
        EXPECT_TRUE(named.added);
        // Without storing each name before the next pass, the second sound would see the same
        // empty record and get "Door.wav" again.
        record = studioSentFilesWith(&record, key, named.fileName);
        names.push_back(named.fileName);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Door.wav", "Door 2.wav", "Door 3.wav"}));
    // Sent again, and after a rename: the same file, nothing added.
    const StudioSentFileName again = studioSentFileName(&record, kDoorB, "Window", exists);
    // The key's own entry wins over the title passed in, so "Window" has no effect.
    EXPECT_EQ(again.fileName, "Door 2.wav");
    EXPECT_FALSE(again.added);
    EXPECT_EQ(record.size(), 3u);
}

TEST(StudioSentFiles, aFileSomethingElsePutInTheFolderIsLeftAlone) {
    const std::set<std::string> folder{"Door.wav"};
    // With no record at all, the callback is what rules out "Door.wav" and moves the choice on to
    // 2.
    const auto named = studioSentFileName(nullptr, kDoorA, "Door",
                                          [&folder](const std::string& name) { return folder.contains(name); });
    EXPECT_EQ(named.fileName, "Door 2.wav");
    // Names differing in case are other names.
    const nlohmann::json record{{kDoorB, "door.wav"}};
    EXPECT_EQ(studioSentFileName(&record, kDoorA, "Door", {}).fileName, "Door.wav");
}

TEST(StudioSentFiles, entriesThatNameNoFileInTheFolderCountForNothing) {
    // One entry for each way to be unusable: a path upwards, a subfolder, a number and an empty
    // name. "not a uuid" survives because reading judges the file name, not the form of the key.
    nlohmann::json record{{kDoorA, "../../.bashrc"}, {kDoorB, "sub/Door.wav"}, {kDoorC, 12},
                          {"not a uuid", "Door.wav"}, {"E", ""}};
    const auto entries = readStudioSentFiles(&record);
    EXPECT_EQ(entries, (std::map<std::string, std::string>{{"not a uuid", "Door.wav"}}));
    // The sound whose entry escaped the folder gets a name inside it, and its entry is replaced.
    const StudioSentFileName named = studioSentFileName(&record, kDoorA, "Door", {});
    // "Door.wav" is held by the "not a uuid" entry, so the first free name is number 2.
    EXPECT_EQ(named.fileName, "Door 2.wav");
    EXPECT_TRUE(named.added);
    const nlohmann::json updated = studioSentFilesWith(&record, kDoorA, named.fileName);
    EXPECT_EQ(updated[kDoorA], "Door 2.wav");
    EXPECT_EQ(updated[kDoorC], 12); // other entries stay as stored
    // A root that is null, text or an array reads as empty, and storing into it starts a new
    // object instead of failing.
    for (const nlohmann::json& odd : {nlohmann::json(), nlohmann::json("text"), nlohmann::json::array({1, 2})}) {
        EXPECT_TRUE(readStudioSentFiles(&odd).empty());
        EXPECT_EQ(studioSentFilesWith(&odd, kDoorA, "Door.wav"), (nlohmann::json{{kDoorA, "Door.wav"}}));
    }
    // "x..wav" has no separator and is still refused, as is a backslash, which Linux allows in a
    // file name.
    for (const char* bad : {"", ".", "..", "a/b.wav", "a\\b.wav", "x..wav"}) {
        EXPECT_FALSE(isStudioSentFileName(bad)) << bad;
    }
    EXPECT_TRUE(isStudioSentFileName("Door 2.wav"));
}

TEST(StudioSentFiles, aLargeRecordStillGivesTheNextFreeName) {
    nlohmann::json record = nlohmann::json::object();
    // i = 0 stores "Door.wav", i = 1 "Door 2.wav" and i = 9999 "Door 10000.wav", so there is no
    // gap and 10001 is the first free number.
    for (int i = 0; i < 10000; ++i) {
        record[std::to_string(i)] = i == 0 ? std::string("Door.wav") : "Door " + std::to_string(i + 1) + ".wav";
    }
    EXPECT_EQ(studioSentFileName(&record, kDoorA, "Door", {}).fileName, "Door 10001.wav");
}

TEST(StudioSentFiles, aLayerIsFromStudioInTheSendsFolderOrAnyPlacedCopiesFolder) {
    const std::filesystem::path sends = "/home/me/.local/share/ZAV Library/Studio Sends";
    const nlohmann::json record{{kDoorA, "Door.wav"}, {"door-lower-case-key", "Lower.wav"}};
    struct Case {
        const char* story;
        std::string file;
        std::optional<std::string> key;
    } cases[] = {
        {"the sends folder", sends.string() + "/Door.wav", kDoorA},
        {"a trailing dot component", sends.string() + "/./Door.wav", kDoorA},
        {"a way round through ..", sends.string() + "/../Studio Sends/Door.wav", kDoorA},
        {"the copies beside a saved project", "/Volumes/Work/Job/ZAV Vorlek Sounds/Door.wav", kDoorA},
        {"the right name elsewhere", "/home/me/Desktop/Door.wav", std::nullopt},
        {"a folder that only starts like it", "/x/ZAV Vorlek Sounds Old/Door.wav", std::nullopt},
        {"a name no entry holds", sends.string() + "/Window.wav", std::nullopt},
        {"an entry whose key is no upper-case id", sends.string() + "/Lower.wav", std::nullopt},
        {"no file at all", "", std::nullopt},
        {"a folder", sends.string() + "/", std::nullopt},
    };
    // Both folder and file name must fit. The copies folder is known by its whole name, wherever
    // it lies, while the sends folder must match the path passed in.
    for (const Case& c : cases) {
        EXPECT_EQ(studioSentSoundKey(c.file, sends, &record), c.key) << c.story;
    }
    EXPECT_FALSE(studioSentSoundKey(sends.string() + "/Door.wav", sends, nullptr));
}

TEST(StudioSentFiles, aLayerPathLoopingThroughLinksIsReadAsWrittenAndAnswersAtOnce) {
    testing::TemporaryFolder folder("sent-files");
    const std::filesystem::path loop = folder.path() / "loop";
    // The link points at itself, so asking the file system to resolve it would fail with too many
    // levels of links.
    std::filesystem::create_directory_symlink(loop, loop);
    // This folder is never created, so a match can't depend on it existing on disk.
    const std::filesystem::path sends = folder.path() / "Studio Sends";
    const nlohmann::json record{{kDoorA, "Door.wav"}};
    EXPECT_FALSE(studioSentSoundKey((loop / "loop" / "Door.wav").string(), sends, &record));
    // Through the loop and back out by "..": the sends folder as written.
    EXPECT_EQ(studioSentSoundKey((loop / ".." / "Studio Sends" / "Door.wav").string(), sends, &record), kDoorA);
}

} // namespace
} // namespace zav
