// The values behind an open project's commands: the cue table's texts, the playlist and copied paths,
// the lines of "Paths…", the split of files to add, and removing rows by position.
#include "platform/NumberFormat.h"
#include "projects/ProjectCommands.h"

#include <gtest/gtest.h>

namespace zav::testing {
namespace {

using json = nlohmann::json;
using Match = CueResolution::Match;

// The prefix keeps the id different from the path, so code that mixed up the two would not pass by
// chance.
LibrarySnapshot::Item commandItem(const std::string& rel) {
    LibrarySnapshot::Item item;
    item.id = "id-" + rel;
    item.rel = rel;
    return item;
}

// Builds a resolution that holds an item. Tests use a default CueResolution for a cue without one.
CueResolution resolvedTo(const std::string& rel, Match match = Match::id) {
    return CueResolution{commandItem(rel), match};
}

TEST(ProjectCommands, statusTextsHelpAndHighlightFollowTheMatch) {
    struct Case {
        Match match;
        bool hasItem;
        const char* text;
        const char* help;
        bool highlighted;
    };
    // A guess is the one case that has an item and is still highlighted, since it waits for
    // confirmation. An item's presence alone therefore does not decide the highlight.
    for (const Case& c : {Case{Match::id, true, "", "Linked to your library", false},
                          Case{Match::rel, true, "", "Linked to your library by its path", false},
                          Case{Match::guess, true, "Confirm match", "A likely match; confirm it is the right sound", true},
                          Case{Match::ambiguous, false, "Ambiguous", "Several sounds match; choose one", true},
                          Case{Match::missing, false, "Missing", "Not found in your library", true}}) {
        CueResolution resolution;
        // The text and help need only the match, but the highlight is asked of the whole
        // resolution, so the item is filled in to agree with it.
        resolution.match = c.match;
        if (c.hasItem) {
            resolution.item = commandItem("A.wav");
        }
        EXPECT_EQ(cueStatusText(c.match), c.text);
        EXPECT_EQ(cueStatusHelp(c.match), c.help);
        EXPECT_EQ(cueStatusIsHighlighted(resolution), c.highlighted) << c.text;
    }
}

TEST(ProjectCommands, lengthAndNameFallBackToTheCueThenToPlaceholders) {
    EXPECT_EQ(cueDurationText(1.234, json{{"dur", 9}}), "1.23 s"); // the library's length wins
    EXPECT_EQ(cueDurationText(std::nullopt, json{{"dur", 2}}), "2.00 s");
    // A length stored as text is not converted: "2" gives the dash, just like a cue with no
    // length.
    EXPECT_EQ(cueDurationText(std::nullopt, json{{"dur", "2"}}), "—");
    EXPECT_EQ(cueDurationText(std::nullopt, json::object()), "—");
    EXPECT_EQ(cueNameText(std::string("Door"), json{{"name", "Old"}}), "Door");
    EXPECT_EQ(cueNameText(std::nullopt, json{{"name", "Old"}}), "Old");
    EXPECT_EQ(cueNameText(std::nullopt, json{{"name", 3}}), "Missing sound");
}

TEST(ProjectCommands, thePlaylistListsEveryAvailableCueInOrderWithAFinalLineFeed) {
    const std::filesystem::path root = "/lib";
    CueResolution missing;
    const std::vector<CueResolution> cues = {resolvedTo("A/One.wav"), missing, resolvedTo("B/Two.wav", Match::guess),
                                             resolvedTo("A/One.wav", Match::rel)};
    // Four cues give three paths: the one without an item is skipped, while the repeated One.wav
    // stays, because a playlist may play a sound twice.
    const auto paths = availableCuePaths(root, cues);
    EXPECT_EQ(projectPlaylistText(paths), "#EXTM3U\n/lib/A/One.wav\n/lib/B/Two.wav\n/lib/A/One.wav\n");
    EXPECT_EQ(projectPathsText(paths), "/lib/A/One.wav\n/lib/B/Two.wav\n/lib/A/One.wav");
    // With no paths, the header's line feed is followed by the final one, which leaves an empty
    // line. The plain path text has no final line feed, so it is empty for an empty list.
    EXPECT_EQ(projectPlaylistText(availableCuePaths(root, {missing})), "#EXTM3U\n\n");
    EXPECT_EQ(projectPathsText({}), "");
}

TEST(ProjectCommands, thePlaylistNameIsTheSafeStemOfTheProjectName) {
    // The space, slash and space between the words become a single hyphen. A name with no usable
    // characters, or one that is not text, falls back to "Project".
    EXPECT_EQ(projectPlaylistFileName(json{{"name", "Harbour / Reel 2"}}), "Harbour-Reel-2.m3u");
    EXPECT_EQ(projectPlaylistFileName(json{{"name", "!!!"}}), "Project.m3u");
    EXPECT_EQ(projectPlaylistFileName(json{{"name", 7}}), "Project.m3u");
}

TEST(ProjectCommands, pathLinesAreTrimmedAndReadAsAbsoluteHomeOrLibraryPaths) {
    const std::filesystem::path root = "/lib";
    const std::filesystem::path home = "/home/me";
    // A relative line is placed under the library root, an absolute one is kept, and "~/" is
    // replaced by the home folder. The blank line yields no path, so four lines give three.
    EXPECT_EQ(soundPathLines("  Foley/Door.wav \n\n/abs/Hit.wav\n~/Music/Boom.wav", root, home),
              (std::vector<std::filesystem::path>{"/lib/Foley/Door.wav", "/abs/Hit.wav", "/home/me/Music/Boom.wav"}));
    EXPECT_TRUE(soundPathLines("\n \r\n\t\n", root, home).empty());
    // Another user's home is not looked up: the line stays a library path.
    EXPECT_EQ(soundPathLines("~nobody/x", root, home), (std::vector<std::filesystem::path>{"/lib/~nobody/x"}));
    std::string many;
    for (int line = 0; line < 5000; ++line) {
        many += "Pack/Sound " + std::to_string(line) + ".wav\n";
    }
    // A long paste is read in full, one path for each line, with no upper limit at this size.
    EXPECT_EQ(soundPathLines(many, root, home).size(), 5000u);
}

TEST(ProjectCommands, knownFilesAreAddedAndOnlyOtherSoundFilesAreCopied) {
    const std::filesystem::path root = "/lib";
    const std::map<std::string, LibrarySnapshot::Item> index = {{"Foley/Door.wav", commandItem("Foley/Door.wav")}};
    // Looks a sound up by its path relative to the root, with null for one that is not indexed.
    // The pointer leads into the index, which must outlive the call.
    const auto byRel = [&index](const std::string& rel) -> const LibrarySnapshot::Item* {
        const auto found = index.find(rel);
        return found == index.end() ? nullptr : &found->second;
    };
    // Paths are standardized before they are judged. "Foley/../Foley/Door.wav" becomes the known
    // Door, and "x/../../outside/Hit.flac" leaves the library and so counts as an outside file.
    // The ending ".WAV" is accepted in capitals. The text file and "passwd" are not sound files
    // and land in neither list.
    const SoundsToAdd split = splitSoundsToAdd(
        {"/outside/Boom.wav", "/lib/Foley/Door.wav", "/lib/New/Unindexed.WAV", "/lib/../etc/passwd",
         "/lib/Foley/../Foley/Door.wav", "/lib/x/../../outside/Hit.flac", "/outside/notes.txt"},
        root, byRel);
    // Door is listed twice, so the split itself does not remove duplicates.
    ASSERT_EQ(split.known.size(), 2u); // the second through its standardized path
    EXPECT_EQ(split.known[0].rel, "Foley/Door.wav");
    // A copy keeps the path as it was given, dots included. Standardizing serves the decision
    // only.
    EXPECT_EQ(split.copies, (std::vector<std::filesystem::path>{"/outside/Boom.wav", "/lib/New/Unindexed.WAV",
                                                                "/lib/x/../../outside/Hit.flac"}));
}

TEST(ProjectCommands, theAddedMessageGroupsTheCountAndKeepsTheSingular) {
    // Fixes the grouping sign, so that 1234 reads "1,234" whatever locale the machine uses.
    setFormattingLocale("en_US");
    EXPECT_EQ(addedSoundsMessage(0), "Added 0 sounds to the project");
    EXPECT_EQ(addedSoundsMessage(1), "Added 1 sound to the project");
    EXPECT_EQ(addedSoundsMessage(1234), "Added 1,234 sounds to the project");
    setFormattingLocale("");
}

TEST(ProjectCommands, removingRowsKeepsTheOthersInOrder) {
    const json cues = json::array({{{"name", "0"}}, {{"name", "1"}}, {{"name", "2"}}, {{"name", "3"}}});
    // Positions refer to the original list. Erasing row 0 first and then row 2 of the shortened
    // list would wrongly keep "1" and "2".
    EXPECT_EQ(cuesWithoutRows(cues, {0, 2}), json::array({{{"name", "1"}}, {{"name", "3"}}}));
    // Positions outside the list, here 7 and -1, are ignored and remove nothing.
    EXPECT_EQ(cuesWithoutRows(cues, {7, -1}), cues);
    // Cues that are not an array give an empty array, so the caller gets a list in either case.
    EXPECT_EQ(cuesWithoutRows(json("broken"), {0}), json::array());
}

} // namespace
} // namespace zav::testing
