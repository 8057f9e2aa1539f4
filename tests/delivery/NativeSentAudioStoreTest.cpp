/*
 * Runs the store of sent copies against real folders: opening it loads sent-audio.json,
 * registerCopy and noteUse change the records and save them, and save writes the whole list back.
 * The fixture's clock supplies the dates and the names of files set aside, and its changes counter
 * rises with each save, even one that fails. Paths are stored relative to the library folder, and
 * the same path rules decide which files may get a record and which may be handed back as an
 * existing copy.
 */
#include "SentAudioFixture.h"

#include "KilledCopy.h"
#include "platform/AtomicFile.h"

#include "search/SearchText.h"

#include <nlohmann/json.hpp>

namespace zav {
namespace {

using testing::dateOf;
using Store = testing::SentAudioFixture;

TEST_F(Store, recordsAreReadWhenTheStoreOpensAndWrittenSortedWithWholeSecondDates) {
    NativeSentRecord rendered = record("Sent Audio/Door \u2013 reversed 3fa9c2.wav", {"After Effects"});
    rendered.token = std::string(64, 'a');
    rendered.soundID = "sound-1";
    rendered.edit = "reversed";
    const NativeSentRecord prepared = record("Editor Transfers/1234/01 Door.wav", {"CapCut"});
    store({rendered, prepared});

    // Opening is enough to load the records, and they keep the order of the file.
    auto sent = open();
    EXPECT_EQ(sent->records(), (std::vector<NativeSentRecord>{rendered, prepared}));
    EXPECT_FALSE(sent->holdsUnreadableFile());

    sent->save();
    EXPECT_EQ(changes, 1);
    const nlohmann::json saved = nlohmann::json::parse(storedText());
    ASSERT_TRUE(saved.is_array());
    EXPECT_EQ(saved[0]["created"], "2026-01-01T00:00:00Z");
    EXPECT_EQ(saved[0]["token"], std::string(64, 'a'));
    // A record without token and sound id is written without those keys.
    EXPECT_FALSE(saved[1].contains("token"));
    EXPECT_FALSE(saved[1].contains("soundID"));
    // The exact count also notices a key that is later added to the format or written as null.
    EXPECT_EQ(saved[1].size(), 7u);
    // Pretty-printed, keys in order.
    const std::string text = storedText();
    // The key "created" directly after the opening brace shows both the indentation by two and
    // that the sorted keys start there.
    EXPECT_NE(text.find("\n  {\n    \"created\""), std::string::npos) << text;
    EXPECT_LT(text.find("\"lastUsed\""), text.find("\"path\""));
    EXPECT_LT(text.find("\"soundID\""), text.find("\"title\""));
}

// A missing file is an ordinary start and differs from an unreadable one: nothing is set aside,
// and a save without records writes an empty array.
TEST_F(Store, aMissingFileGivesNoRecordsAndTheFirstSaveMakesTheFolder) {
    auto sent = open();
    EXPECT_TRUE(sent->records().empty());
    EXPECT_FALSE(sent->holdsUnreadableFile());
    sent->save();
    EXPECT_EQ(nlohmann::json::parse(storedText()), nlohmann::json::array());
}

TEST_F(Store, anUnreadableFileIsKeptAsideBeforeTheFirstSaveNeverReplaced) {
    const NativeSentRecord good = record("Sent Audio/a.wav");
    // The second record is intact, yet the whole file counts as unreadable. Loading only the good
    // one would make the next save drop the other for good.
    nlohmann::json withoutVoice = nlohmann::json::parse(encodeSentRecords({good, good}));
    withoutVoice[0].erase("voice");
    // Dates are accepted only in whole seconds with a Z. The zone case below is refused too,
    // although 01:00:00+01:00 is the same instant as 00:00:00Z.
    nlohmann::json fractions = nlohmann::json::parse(encodeSentRecords({good}));
    fractions[0]["lastUsed"] = "2026-02-01T00:00:00.250Z";
    nlohmann::json zone = nlohmann::json::parse(encodeSentRecords({good}));
    zone[0]["created"] = "2026-01-01T01:00:00+01:00";
    nlohmann::json numberToken = nlohmann::json::parse(encodeSentRecords({good}));
    numberToken[0]["token"] = 7;
    const std::string whole = encodeSentRecords({good});
    // The last text is joined with char(0) because a plain literal converted to a string would end
    // at the null byte.
    const std::vector<std::string> unreadable = {
        whole.substr(0, whole.size() / 2), // truncated
        R"({"path": "Sent Audio/a.wav"})", // an object
        withoutVoice.dump(),
        fractions.dump(),
        zone.dump(),
        numberToken.dump(),
        std::string("[") + char(0) + "]",
    };
    for (const std::string& bytes : unreadable) {
        // The clock shows the same second for each case, so a file set aside by the case before
        // would force a numbered name on this one.
        std::filesystem::remove_all(directory);
        testing::writeText(directory / "sent-audio.json", bytes);
        auto sent = open();
        EXPECT_TRUE(sent->records().empty()) << bytes;
        EXPECT_TRUE(sent->holdsUnreadableFile()) << bytes;

        clock = dateOf("2026-03-01T09:30:00Z");
        // Registering saves by itself: the old bytes move to a name made from the clock,
        // 20260301T093000Z here, and only then does the new list take their place.
        sent->registerCopy(file("Sent Audio/new.wav"), std::nullopt, std::nullopt, "New", "", false,
                           "CapCut");
        EXPECT_EQ(readFileText(directory / "sent-audio.json.unreadable-20260301T093000Z"), bytes);
        const nlohmann::json saved = nlohmann::json::parse(storedText());
        ASSERT_EQ(saved.size(), 1u) << bytes;
        EXPECT_EQ(saved[0]["path"], "Sent Audio/new.wav");
        // The file on disk is now the store's own, so the flag must be cleared or the next save
        // would set a good file aside.
        EXPECT_FALSE(sent->holdsUnreadableFile());
    }
}

TEST_F(Store, twoUnreadableFilesInOneSecondAreBothKept) {
    testing::writeText(directory / "sent-audio.json", "first");
    // Each open() makes a new store while the clock stands still, so both saves arrive at the same
    // name. The second one has to move on to the suffix -2 instead of replacing the first file.
    open()->save();
    testing::writeText(directory / "sent-audio.json", "second");
    open()->save();
    EXPECT_EQ(readFileText(directory / "sent-audio.json.unreadable-20260301T093000Z"), "first");
    EXPECT_EQ(readFileText(directory / "sent-audio.json.unreadable-20260301T093000Z-2"), "second");
}

TEST_F(Store, aFiftyMegabyteFileThatIsNoRecordListIsSetAside) {
    // This is valid JSON, an array of one string, so it fails for its element and not its syntax.
    // The size, 52,428,800 bytes plus four of punctuation, must arrive in the set-aside file
    // uncut.
    std::string big = "[\"";
    big.append(50u << 20, 'x');
    big += "\"]";
    testing::writeText(directory / "sent-audio.json", big);
    auto sent = open();
    EXPECT_TRUE(sent->records().empty());
    sent->save();
    EXPECT_EQ(std::filesystem::file_size(directory / "sent-audio.json.unreadable-20260301T093000Z"),
              big.size());
}

TEST_F(Store, aFailedWriteChangesNothingAndStillReportsTheSave) {
    // A regular file at the folder's path makes the write fail for any user, whereas withdrawn
    // permissions would not stop an administrator.
    testing::writeText(directory, "a file where the folder should be");
    auto sent = open();
    sent->records().push_back(record("Sent Audio/a.wav"));
    sent->save();
    // The report says that the records changed, not that they reached the disk.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(readFileText(directory), "a file where the folder should be");
}

TEST_F(Store, relativePathsResolveLinksAndStayInsideTheFolder) {
    auto sent = open();
    const std::filesystem::path copy = file("Sent Audio/a.wav");
    EXPECT_EQ(sent->relativePath(copy), "Sent Audio/a.wav");
    // The file need not exist, so a path can be worked out before the copy is written.
    EXPECT_EQ(sent->relativePath(directory / "Sent Audio" / "not yet.wav"), "Sent Audio/not yet.wav");
    EXPECT_EQ(sent->relativePath(directory / "Sent Audio" / ".." / "Sent Audio" / "a.wav"),
              "Sent Audio/a.wav");
    // The folder itself has no relative path, with or without the trailing separator that
    // appending an empty path adds.
    EXPECT_EQ(sent->relativePath(directory), std::nullopt);
    EXPECT_EQ(sent->relativePath(directory / ""), std::nullopt);
    EXPECT_EQ(sent->relativePath(directory / ".." / "elsewhere.wav"), std::nullopt);
    EXPECT_EQ(sent->relativePath(root / "ZAV Library Other" / "a.wav"), std::nullopt); // a shared prefix only
    EXPECT_EQ(sent->relativePath(root / "elsewhere" / "a.wav"), std::nullopt);

    // The same folder reached through a link, from either side.
    std::filesystem::create_directory_symlink(directory, root / "linked");
    EXPECT_EQ(sent->relativePath(root / "linked" / "Sent Audio" / "a.wav"), "Sent Audio/a.wav");
    NativeSentAudioStore throughLink(root / "linked");
    // Here the store's own folder is the link. The copy's path does not begin with it as text, so
    // both sides have to be resolved before they are compared.
    EXPECT_EQ(throughLink.relativePath(copy), "Sent Audio/a.wav");
    // A link inside that leads out is outside.
    std::filesystem::create_directories(root / "outside");
    std::filesystem::create_directory_symlink(root / "outside", directory / "Sent Audio" / "out");
    // As text this path lies inside the folder; only following the link shows that it does not.
    EXPECT_EQ(sent->relativePath(directory / "Sent Audio" / "out" / "b.wav"), std::nullopt);
}

TEST_F(Store, anExistingCopyIsTheFirstRecordOfTheTokenOrAnEarlierTokenNamedFile) {
    const std::string token(64, 'c');
    NativeSentRecord first = record("Sent Audio/Door c.wav");
    first.token = token;
    NativeSentRecord second = record("Sent Audio/Door again.wav");
    second.token = token;
    store({first, second});
    // Only the second record's file exists at first, so returning it would be the tempting wrong
    // answer.
    file("Sent Audio/Door again.wav");
    auto sent = open();
    // The first record decides: its file is gone, so the earlier naming is tried, not the second record.
    EXPECT_EQ(sent->existingCopy(token), std::nullopt);
    const std::filesystem::path earlier = file("Sent Audio/" + token + ".wav");
    EXPECT_EQ(sent->existingCopy(token), earlier);
    const std::filesystem::path current = file("Sent Audio/Door c.wav");
    // Both files exist now, and the one named in the record wins over the one named after the
    // token.
    EXPECT_EQ(sent->existingCopy(token), current);
    EXPECT_EQ(sent->existingCopy(std::string(64, 'd')), std::nullopt);
}

TEST_F(Store, anExistingCopyIsNeverAFileOutsideSentAudio) {
    const std::filesystem::path outside = root / "secret.wav";
    testing::writeText(outside, "RIFF");
    file("Editor Transfers/1/x.wav");
    std::vector<NativeSentRecord> records;
    // An absolute path, a climb out of the folder, a climb hidden behind a permitted beginning,
    // and a file inside the library folder but not in "Sent Audio". The stored list is input like
    // any other and must not lead to these.
    for (const std::string& path :
         {outside.string(), std::string("../secret.wav"), std::string("Sent Audio/../../secret.wav"),
          std::string("Editor Transfers/1/x.wav")}) {
        NativeSentRecord pointing = record(path);
        // Each record needs its own token, t0 to t3, because only the first record of a token is
        // looked at and the others would go untested.
        pointing.token = "t" + std::to_string(records.size());
        records.push_back(pointing);
    }
    store(records);
    auto sent = open();
    for (const NativeSentRecord& pointing : sent->records()) {
        EXPECT_EQ(sent->existingCopy(*pointing.token), std::nullopt) << pointing.path;
    }
    // The token becomes a file name in the search for earlier copies, so without a check this one
    // would climb two levels, out of the library folder.
    EXPECT_EQ(sent->existingCopy("../../secret"), std::nullopt);
}

TEST_F(Store, newCopiesAreNamedFromTheSoundTheEditAndTheToken) {
    auto sent = open();
    const std::string token = "3fa9c2" + std::string(58, '0');
    const std::filesystem::path folder = directory / "Sent Audio";
    // The extension of the title is dropped, the edit follows after a dash, and only the first six
    // characters of the token are used. A shorter token such as "ab" goes in whole.
    EXPECT_EQ(sent->newCopyURL(token, "Door Slam.aif", "reversed"),
              folder / "Door Slam \u2013 reversed 3fa9c2.wav");
    // An empty title falls back to "Sound". In ".wav" the dot begins the name, so there is no
    // extension to remove.
    EXPECT_EQ(sent->newCopyURL(token, "", ""), folder / "Sound 3fa9c2.wav");
    EXPECT_EQ(sent->newCopyURL(token, ".wav", ""), folder / ".wav 3fa9c2.wav");
    // Slash, colon, backslash and tab each turn into a hyphen after the outer blanks are trimmed,
    // which makes " a/b:c\d" with its tab and "e" into "a-b-c-d-e".
    EXPECT_EQ(sent->newCopyURL("ab", " a/b:c\\d\te ", "1.50\u20133.25 s"),
              folder / "a-b-c-d-e \u2013 1.50\u20133.25 s ab.wav");
    EXPECT_EQ(sent->newCopyURL(token, "take\n2.wav", ""), folder / "take-2 3fa9c2.wav");
    // Blanks of any kind are trimmed, not only spaces.
    EXPECT_EQ(sent->newCopyURL(token, "\u3000\u00A0Door\u2003", ""), folder / "Door 3fa9c2.wav");
    // Asking for a name creates nothing on disk, not even the folder.
    EXPECT_FALSE(std::filesystem::exists(folder));

    // Title and edit are shortened together to 110 characters, so the edit "fades" vanishes here.
    // The token comes after the cut and is always kept whole.
    const std::string longName(200, 'n');
    EXPECT_EQ(sent->newCopyURL(token, longName + ".wav", "fades"),
              folder / (std::string(110, 'n') + " 3fa9c2.wav"));
}

TEST_F(Store, longTitlesWithCombiningMarksAreCutByCharactersAndStayAFileName) {
    auto sent = open();
    std::string title;
    // This gives 2,500 bytes. Even 110 of these characters would take 550, so the limit of 255
    // bytes for a file name has to cut earlier than the limit on characters.
    for (int i = 0; i < 500; ++i) {
        title += "e\u0301\u0323"; // one character of three code points, five bytes
    }
    const std::filesystem::path copy = sent->newCopyURL("3fa9c2aa", title, "");
    const std::string name = copy.filename().string();
    EXPECT_LE(name.size(), 255u);
    const std::string base = name.substr(0, name.size() - std::string(" 3fa9c2.wav").size());
    // A remainder would mean that a letter had lost one of its marks or that a code point was
    // split into invalid UTF-8.
    EXPECT_EQ(base.size() % 5, 0u); // cut between characters
    EXPECT_LE(searchCharacterCount(base), 110u);
    EXPECT_TRUE(name.ends_with(" 3fa9c2.wav"));
    // The copy can be written there.
    testing::writeText(copy, "RIFF");
    EXPECT_EQ(sent->relativePath(copy), "Sent Audio/" + name);

    std::string plain;
    for (int i = 0; i < 120; ++i) {
        plain += "\u00E9"; // two bytes each: 110 of them fit
    }
    // 110 characters of two bytes make 220, and " 3fa9c2.wav" adds 11. The sum of 231 is below
    // 255, so it is the character limit that decides here.
    EXPECT_EQ(sent->newCopyURL("3fa9c2", plain, "").filename().string().size(), 220u + 11u);
}

TEST_F(Store, registeringACopyTwiceKeepsOneRecordWithANewLastUseAndEachUseOnce) {
    auto sent = open();
    const std::filesystem::path copy = file("Sent Audio/Door 3fa9c2.wav");
    sent->registerCopy(copy, std::string("3fa9c2"), std::string("s1"), "Door", "reversed", false,
                       "After Effects");
    EXPECT_EQ(changes, 1);
    clock = dateOf("2026-03-02T10:00:00Z");
    // For a path already on record, only the token, the last use and the uses take new values;
    // sound, title, edit, voice and creation date keep those of the first registration.
    sent->registerCopy(copy, std::string("newtoken"), std::string("s2"), "Other", "other", true,
                       "After Effects");
    // Without a token the stored one stays, which is why "newtoken" is expected at the end. The
    // call after this one names no use either, adds nothing to the list and still counts as a
    // save.
    sent->registerCopy(copy, std::nullopt, std::nullopt, "Other", "", true, "Dragged");
    sent->registerCopy(copy, std::nullopt, std::nullopt, "Other", "", true, std::nullopt);
    EXPECT_EQ(changes, 4);
    ASSERT_EQ(sent->records().size(), 1u);
    const NativeSentRecord& kept = sent->records()[0];
    EXPECT_EQ(kept.path, "Sent Audio/Door 3fa9c2.wav");
    EXPECT_EQ(kept.token, "newtoken");
    EXPECT_EQ(kept.soundID, "s1");
    EXPECT_EQ(kept.title, "Door");
    EXPECT_EQ(kept.edit, "reversed");
    EXPECT_FALSE(kept.voice);
    EXPECT_EQ(kept.created, dateOf("2026-03-01T09:30:00Z"));
    EXPECT_EQ(kept.lastUsed, dateOf("2026-03-02T10:00:00Z"));
    EXPECT_EQ(kept.uses, (std::vector<std::string>{"After Effects", "Dragged"}));
    // What was saved reads back the same.
    EXPECT_EQ(open()->records(), sent->records());
}

TEST_F(Store, filesOutsideTheFolderAreNeitherRegisteredNorNoted) {
    auto sent = open();
    testing::writeText(root / "elsewhere.wav", "RIFF");
    sent->registerCopy(root / "elsewhere.wav", std::nullopt, std::nullopt, "X", "", false, "CapCut");
    sent->noteUse(root / "elsewhere.wav", "Dragged", clock);
    // An unregistered file inside gets no record from a use either.
    sent->noteUse(file("Sent Audio/unknown.wav"), "Dragged", clock);
    EXPECT_TRUE(sent->records().empty());
    // A refused file causes no save at all, so there is neither a report nor a records file.
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(std::filesystem::exists(directory / "sent-audio.json"));
}

TEST_F(Store, aNotedUseMovesTheLastUseAndAddsTheUseOnce) {
    store({record("Sent Audio/a.wav", {"CapCut"})});
    auto sent = open();
    // The date comes from the argument and not from the clock. The second call repeats the use,
    // which moves the date again but leaves the list as it is.
    sent->noteUse(directory / "Sent Audio" / "a.wav", "Dragged", dateOf("2026-04-01T12:00:00Z"));
    sent->noteUse(directory / "Sent Audio" / "a.wav", "Dragged", dateOf("2026-04-02T12:00:00Z"));
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(sent->records()[0].uses, (std::vector<std::string>{"CapCut", "Dragged"}));
    EXPECT_EQ(sent->records()[0].lastUsed, dateOf("2026-04-02T12:00:00Z"));
}

// Sent copies are written under locked partial names in "Sent Audio"; the store opens once a run and
// removes the ones a killed run left, never a finished copy or one still being written.
TEST_F(Store, openingTheStoreRemovesSentCopiesAKillCutShort) {
    const std::filesystem::path folder = directory / "Sent Audio";
    std::filesystem::create_directories(folder);
    const std::filesystem::path killed = test::killedPartialCopy(folder, std::string(4096, 'x'));
    // With an empty path there would be no leftover to remove, and the test would pass without
    // proving anything.
    ASSERT_FALSE(killed.empty());
    test::ageLeftover(killed);
    // Must stay alive until the store has been opened, since its lock is what tells it from the
    // killed copy. All three files are aged, so age cannot be what saves the two that remain.
    const LockedPartialFile writing(folder);
    test::ageLeftover(writing.path());
    writeFileAtomically(folder / "Door 3fa9c2.wav", "RIFF");
    test::ageLeftover(folder / "Door 3fa9c2.wav");

    auto sent = open();
    EXPECT_FALSE(std::filesystem::exists(killed));
    EXPECT_TRUE(std::filesystem::exists(writing.path()));
    EXPECT_TRUE(std::filesystem::exists(folder / "Door 3fa9c2.wav"));
}

} // namespace
} // namespace zav
