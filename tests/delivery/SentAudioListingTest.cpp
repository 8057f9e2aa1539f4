/*
 * Checks how the sent audio store lists, removes, expires and prunes copies, using real files in a
 * temporary folder. A typical test writes records and sounds separately, opens a store over both
 * and compares its answers with the fixture's list of trashed paths and its count of changes.
 * Records and files are set up apart because either can exist without the other, and the store has
 * to cope with both cases. The last test needs no folder: it checks how the cleanup period is read
 * from saved state.
 */
#include "SentAudioFixture.h"

namespace zav {
namespace {

using testing::Date;
using testing::dateOf;
using Listing = testing::SentAudioFixture;
using Entry = NativeSentAudioStore::Entry;

// Keeps the order of the entries, so comparing the result checks the sorting as well as the
// content.
std::vector<std::string> pathsOf(const std::vector<Entry>& entries) {
    std::vector<std::string> paths;
    for (const Entry& entry : entries) {
        paths.push_back(entry.record.path);
    }
    return paths;
}

TEST_F(Listing, recordsFirstThenUntrackedFilesLatestUseFirst) {
    const NativeSentRecord older = record("Sent Audio/older.wav", {"CapCut"}, "2026-01-10T00:00:00Z");
    const NativeSentRecord newer = record("Sent Audio/newer.wav", {"Dragged"}, "2026-02-10T00:00:00Z");
    // Shares its last use with older and stands after it in the file, so the expected list also
    // shows that a tie keeps the file's order.
    const NativeSentRecord sameAsOlder =
        record("Editor Transfers/T1/01 b.wav", {"CapCut"}, "2026-01-10T00:00:00Z");
    const NativeSentRecord gone = record("Sent Audio/gone.wav", {"CapCut"}, "2026-03-10T00:00:00Z");
    store({older, newer, sameAsOlder, gone});
    file("Sent Audio/older.wav", std::string(100, 'o'));
    file("Sent Audio/newer.wav", std::string(50, 'n'));
    file("Editor Transfers/T1/01 b.wav", "b");
    // The extension is in capitals, and the file must still be listed as a sound.
    file("Sent Audio/earlier version.WAV", "e");
    file("Editor Transfers/T1/02 c.m4a", "c");
    // Neither this project file nor the .aac below may appear as untracked. The contents are
    // dummies throughout, so the extension has to decide.
    file("Editor Transfers/T1/T1.fcpxml", "<fcpxml/>");
    file("Sent Audio/odd.aac", "aac");
    // A leading dot alone does not hide a sound: this one is expected among the untracked files.
    file("Sent Audio/.hidden.wav", "h");
    // A folder with a sound's extension, which must not be taken for a file.
    std::filesystem::create_directories(directory / "Sent Audio" / "folder.wav");
    // What renders and preparations write before they name a copy is no copy.
    file("Sent Audio/3F2A9C11-0B7D-4E21-9A3C-5D6E7F8091A2.wav", "r");
    file("Editor Transfers/T1/.preparing-3F2A9C11-0B7D-4E21-9A3C-5D6E7F8091A2.wav", "p");
    file("Editor Transfers/T1/3F2A9C11-0B7D-4E21-9A3C-5D6E7F8091A2.wav", "r");
    // Here the identifier follows a title, so this is a named copy and is listed, unlike the bare
    // identifiers above.
    file("Sent Audio/Door 3F2A9C11-0B7D-4E21-9A3C-5D6E7F8091A2.wav", "d");

    auto sent = open();
    const std::vector<Entry> entries = sent->entries();
    // Records by last use; untracked files carry their creation date, which is newer than the records'
    // here, so they lead; the record whose file is gone is not listed, nor is its path untracked.
    std::vector<std::string> untracked;
    std::vector<std::string> tracked;
    for (const Entry& entry : entries) {
        (entry.untracked ? untracked : tracked).push_back(entry.record.path);
    }
    EXPECT_EQ(tracked, (std::vector<std::string>{"Sent Audio/newer.wav", "Sent Audio/older.wav",
                                                 "Editor Transfers/T1/01 b.wav"}));
    // Files made moments apart have creation dates too close to rely on, so the untracked paths
    // are sorted before comparing. The tracked paths are left alone, as their order is what is
    // being tested.
    std::sort(untracked.begin(), untracked.end());
    EXPECT_EQ(untracked, (std::vector<std::string>{"Editor Transfers/T1/02 c.m4a", "Sent Audio/.hidden.wav",
                                                   "Sent Audio/Door 3F2A9C11-0B7D-4E21-9A3C-5D6E7F8091A2.wav",
                                                   "Sent Audio/earlier version.WAV"}));
    for (const Entry& entry : entries) {
        if (entry.record.path == "Sent Audio/older.wav") {
            EXPECT_EQ(entry.size, 100);
            EXPECT_EQ(entry.url, directory / "Sent Audio" / "older.wav");
            EXPECT_EQ(entry.record, older);
        }
        if (entry.record.path == "Sent Audio/earlier version.WAV") {
            EXPECT_EQ(entry.record.title, "earlier version");
            EXPECT_EQ(entry.record.edit, "Made by an earlier version");
            EXPECT_EQ(entry.record.token, std::nullopt);
            EXPECT_EQ(entry.record.created, entry.record.lastUsed);
            EXPECT_TRUE(entry.record.uses.empty());
            EXPECT_EQ(entry.size, 1);
        }
        // An untracked file in a transfer folder gets an empty edit, while the one in Sent Audio
        // above gets the fixed sentence. Both take their title from the file name without its
        // extension.
        if (entry.record.path == "Editor Transfers/T1/02 c.m4a") {
            EXPECT_EQ(entry.record.edit, "");
            EXPECT_EQ(entry.record.title, "02 c");
        }
    }
    EXPECT_EQ(sent->records().size(), 4u); // listing changes nothing
    EXPECT_EQ(changes, 0);
}

TEST_F(Listing, entriesWithEqualLastUseKeepTheirRecordOrder) {
    std::vector<NativeSentRecord> records;
    for (int i = 0; i < 6; ++i) {
        records.push_back(record("Sent Audio/" + std::to_string(i) + ".wav", {}, "2026-01-01T00:00:00Z"));
        file(records.back().path);
    }
    // Puts record 3 one day ahead of the rest, so it must lead while 0, 1, 2, 4 and 5 stay in file
    // order. A sort that is not stable could shuffle those five.
    records[3].lastUsed = dateOf("2026-01-02T00:00:00Z");
    store(records);
    EXPECT_EQ(pathsOf(open()->entries()),
              (std::vector<std::string>{"Sent Audio/3.wav", "Sent Audio/0.wav", "Sent Audio/1.wav",
                                        "Sent Audio/2.wav", "Sent Audio/4.wav", "Sent Audio/5.wav"}));
}

TEST_F(Listing, recordsThatLeadOutOfTheFolderAreNeverListedTrashedOrExpired) {
    const std::filesystem::path secret = root / "secret.wav";
    testing::writeText(secret, "keep me");
    std::filesystem::create_directories(directory / "Sent Audio");
    std::filesystem::create_symlink(secret, directory / "Sent Audio" / "link.wav");
    std::vector<NativeSentRecord> records;
    // Four ways out of the folder: an absolute path, a leading "..", a ".." further in, and a link
    // inside the folder whose target lies outside. The last one looks harmless as text, so
    // comparing path strings would not catch it.
    for (const std::string& path :
         {secret.string(), std::string("../secret.wav"), std::string("Sent Audio/../../secret.wav"),
          std::string("Sent Audio/link.wav")}) {
        // Used by CapCut alone and years old, these records would be due for expiry if their paths
        // were acceptable. An expiry count of 0 is therefore down to the paths.
        records.push_back(record(path, {"CapCut"}, "2020-01-01T00:00:00Z"));
    }
    store(records);
    auto sent = open();
    EXPECT_TRUE(sent->entries().empty());
    EXPECT_EQ(sent->expireCopies(NativeCopyCleanup::twoDays, clock), 0);
    // remove() returns the paths it did not remove, spelled as they were passed in. The records
    // stay as well, as the count of 4 below shows.
    EXPECT_EQ(sent->remove({secret, directory / ".." / "secret.wav"}),
              (std::vector<std::filesystem::path>{secret, directory / ".." / "secret.wav"}));
    EXPECT_TRUE(trashed.empty());
    EXPECT_EQ(readFileText(secret), "keep me");
    EXPECT_EQ(sent->records().size(), 4u);
}

TEST_F(Listing, removalTrashesFilesAndDropsTheirRecordsOrKeepsBothWhenTheTrashRefuses) {
    const std::filesystem::path a = file("Sent Audio/a.wav");
    const std::filesystem::path b = file("Sent Audio/b.wav");
    store({record("Sent Audio/a.wav"), record("Sent Audio/b.wav"), record("Sent Audio/gone.wav"),
           record("Sent Audio/a.wav")});
    auto sent = open();
    refused.insert(b);
    // Only b comes back as not removed. The file of gone.wav is already missing, so there is
    // nothing to move and its record can simply be dropped.
    EXPECT_EQ(sent->remove({a, b, directory / "Sent Audio" / "gone.wav"}),
              (std::vector<std::filesystem::path>{b}));
    EXPECT_EQ(trashed, (std::vector<std::filesystem::path>{a}));
    EXPECT_EQ(pathsOf(sent->entries()), (std::vector<std::string>{"Sent Audio/b.wav"}));
    ASSERT_EQ(sent->records().size(), 1u); // both records of a and the gone file's record went
    // Three records went in one call, yet the listener hears of a single change.
    EXPECT_EQ(changes, 1);
    // A second store over the same folder must read back what the first one holds.
    EXPECT_EQ(open()->records(), sent->records());

    EXPECT_TRUE(sent->remove({}).empty()); // still saves
    EXPECT_EQ(changes, 2);
}

TEST_F(Listing, aTransferFolderGoesWithItsLastSoundButNotBefore) {
    const std::filesystem::path first = file("Editor Transfers/T1/01 a.wav");
    const std::filesystem::path second = file("Editor Transfers/T1/02 b.wav");
    // The project file and .DS_Store are not sounds, so they do not keep the folder alive once the
    // second sound has gone; they leave with it.
    file("Editor Transfers/T1/T1.fcpxml");
    file("Editor Transfers/T1/.DS_Store");
    store({record("Editor Transfers/T1/01 a.wav", {"CapCut"}),
           record("Editor Transfers/T1/02 b.wav", {"CapCut"})});
    auto sent = open();
    EXPECT_TRUE(sent->remove({first}).empty());
    EXPECT_TRUE(std::filesystem::exists(directory / "Editor Transfers" / "T1"));
    EXPECT_TRUE(sent->remove({second}).empty());
    // The folder follows its last sound through the same Trash callback, as a third item. After
    // the first removal it had to stay, because 02 b.wav was still in it.
    EXPECT_EQ(trashed,
              (std::vector<std::filesystem::path>{first, second, directory / "Editor Transfers" / "T1"}));
    EXPECT_TRUE(sent->records().empty());
}

TEST_F(Listing, theFolderRuleHoldsOnlyForFoldersDirectlyInEditorTransfers) {
    const std::filesystem::path nested = file("Editor Transfers/T1/deeper/a.wav");
    const std::filesystem::path sentAudio = file("Sent Audio/a.wav");
    const std::filesystem::path loose = file("Editor Transfers/a.wav");
    // No records were stored, so this also shows that remove() works on untracked files.
    auto sent = open();
    EXPECT_TRUE(sent->remove({nested, sentAudio, loose}).empty());
    // Just the three sounds go, though their folders hold no sound afterwards. "deeper" lies one
    // level too far down, Sent Audio is not inside Editor Transfers, and the loose file's parent
    // is Editor Transfers itself.
    EXPECT_EQ(trashed, (std::vector<std::filesystem::path>{nested, sentAudio, loose}));
    EXPECT_TRUE(std::filesystem::exists(directory / "Editor Transfers" / "T1" / "deeper"));
    EXPECT_TRUE(std::filesystem::exists(directory / "Sent Audio"));
    EXPECT_TRUE(std::filesystem::exists(directory / "Editor Transfers"));
}

TEST_F(Listing, aTransferFolderThatTheTrashRefusesStays) {
    const std::filesystem::path only = file("Editor Transfers/T1/01 a.wav");
    auto sent = open();
    refused.insert(directory / "Editor Transfers" / "T1");
    // The sound itself went, so the result is empty: a refused folder is not reported as a failed
    // removal.
    EXPECT_TRUE(sent->remove({only}).empty());
    EXPECT_TRUE(std::filesystem::is_directory(directory / "Editor Transfers" / "T1"));
}

TEST_F(Listing, whichRecordsMayExpire) {
    // A record may expire when it has at least one use, every use is CapCut and it is not a voice.
    // Repeated CapCut uses are fine, but one other use is enough to keep the copy.
    const std::vector<std::pair<NativeSentRecord, bool>> cases = {
        {record("a", {"CapCut"}), true},
        {record("a", {"CapCut", "CapCut"}), true},
        {record("a", {"CapCut", "Dragged"}), false},
        {record("a", {"After Effects"}), false},
        {record("a", {}), false},
        {record("a", {"CapCut"}, "2026-01-01T00:00:00Z", true), false},
    };
    for (const auto& [sentRecord, expirable] : cases) {
        EXPECT_EQ(isExpirable(sentRecord), expirable) << ::testing::PrintToString(sentRecord.uses);
    }
}

TEST_F(Listing, copiesUsedOnlyByCapCutExpireStrictlyBeforeTheCutOff) {
    // A week before this is 2026-03-01T12:00:00Z. a.wav was last used one second earlier and goes;
    // b.wav lies exactly on the cut-off and stays.
    const Date now = dateOf("2026-03-08T12:00:00Z");
    store({
        record("Editor Transfers/T1/a.wav", {"CapCut"}, "2026-03-01T11:59:59Z"), // 7 days and 1 s
        record("Editor Transfers/T1/b.wav", {"CapCut"}, "2026-03-01T12:00:00Z"), // exactly 7 days
        record("Editor Transfers/T2/c.wav", {"CapCut"}, "2026-03-02T12:00:00Z"), // 6 days
        record("Editor Transfers/T3/d.wav", {"CapCut", "Dragged"}, "2020-01-01T00:00:00Z"),
        record("Sent Audio/voice.wav", {"CapCut"}, "2020-01-01T00:00:00Z", true),
        record("Editor Transfers/T4/gone.wav", {"CapCut"}, "2020-01-01T00:00:00Z"), // already gone
    });
    for (const char* path :
         {"Editor Transfers/T1/a.wav", "Editor Transfers/T1/b.wav", "Editor Transfers/T2/c.wav",
          "Editor Transfers/T3/d.wav", "Sent Audio/voice.wav"}) {
        file(path);
    }
    auto sent = open();
    EXPECT_EQ(sent->expireCopies(NativeCopyCleanup::never, now), 0);
    EXPECT_EQ(changes, 0);
    // The count covers records, not files moved: a.wav and the already missing gone.wav make 2,
    // while trashed gains one path. Of the six records, four remain.
    EXPECT_EQ(sent->expireCopies(NativeCopyCleanup::week, now), 2);
    EXPECT_EQ(trashed, (std::vector<std::filesystem::path>{directory / "Editor Transfers/T1/a.wav"}));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(sent->records().size(), 4u);
    // Nothing left to expire: no save.
    EXPECT_EQ(sent->expireCopies(NativeCopyCleanup::week, now), 0);
    EXPECT_EQ(changes, 1);
    // The cut-off is now 2026-03-06T12:00:00Z, so b.wav and c.wav go too. d.wav and voice.wav
    // remain despite their age, because of the other use and the voice flag.
    EXPECT_EQ(sent->expireCopies(NativeCopyCleanup::twoDays, now), 2);
    EXPECT_EQ(sent->records().size(), 2u);
}

TEST_F(Listing, anExpiryTheTrashRefusesCountsOnlyWhatWent) {
    store({record("Sent Audio/a.wav", {"CapCut"}, "2020-01-01T00:00:00Z"),
           record("Sent Audio/b.wav", {"CapCut"}, "2020-01-01T00:00:00Z")});
    file("Sent Audio/a.wav");
    const std::filesystem::path b = file("Sent Audio/b.wav");
    refused.insert(b);
    auto sent = open();
    // Both copies are old enough, but b.wav is refused, so it is left out of the count and keeps
    // its record for a later attempt.
    EXPECT_EQ(sent->expireCopies(NativeCopyCleanup::month, clock), 1);
    EXPECT_EQ(pathsOf(sent->entries()), (std::vector<std::string>{"Sent Audio/b.wav"}));
}

TEST_F(Listing, pruningDropsRecordsWithoutFilesAndSavesOnlyWhenAnyWent) {
    file("Sent Audio/kept.wav");
    // The last path does lead to the existing kept.wav, but by stepping out of the folder and back
    // in, so its record is dropped like the absolute one.
    store({record("Sent Audio/kept.wav"), record("Sent Audio/gone.wav"), record("/etc/hostname"),
           record("../" + directory.filename().string() + "/Sent Audio/kept.wav")});
    auto sent = open();
    sent->pruneMissing();
    EXPECT_EQ(changes, 1);
    ASSERT_EQ(sent->records().size(), 1u);
    EXPECT_EQ(sent->records()[0].path, "Sent Audio/kept.wav");
    sent->pruneMissing();
    EXPECT_EQ(changes, 1);
}

TEST(CopyCleanupTest, theStoredIntegerNamesThePeriodAndAnythingElseIsAWeek) {
    // The value must be a JSON integer that names a known period. 2.0 is a floating-point number
    // and "7" is text, so neither is read as a number of days, and the largest unsigned value must
    // not wrap round into a valid one.
    const std::vector<std::pair<nlohmann::json, NativeCopyCleanup>> cases = {
        {0, NativeCopyCleanup::never},
        {2, NativeCopyCleanup::twoDays},
        {14, NativeCopyCleanup::twoWeeks},
        {30, NativeCopyCleanup::month},
        {7, NativeCopyCleanup::week},
        {3, NativeCopyCleanup::week},
        {-2, NativeCopyCleanup::week},
        {"7", NativeCopyCleanup::week},
        {"0", NativeCopyCleanup::week},
        {2.0, NativeCopyCleanup::week},
        {true, NativeCopyCleanup::week},
        {nullptr, NativeCopyCleanup::week},
        {std::numeric_limits<std::uint64_t>::max(), NativeCopyCleanup::week},
    };
    for (const auto& [value, period] : cases) {
        EXPECT_EQ(copyCleanupFromState({{"native:copy-cleanup-days", value}}), period) << value.dump();
    }
    EXPECT_EQ(copyCleanupFromState(nlohmann::json::object()), NativeCopyCleanup::week);
    // 14 days of 86,400 seconds make 1,209,600.
    EXPECT_EQ(copyCleanupPeriod(NativeCopyCleanup::twoWeeks), std::chrono::seconds(1'209'600));
    // No value rather than zero: a period of zero would put the cut-off at the present moment and
    // make older copies due at once.
    EXPECT_EQ(copyCleanupPeriod(NativeCopyCleanup::never), std::nullopt);
}

} // namespace
} // namespace zav
