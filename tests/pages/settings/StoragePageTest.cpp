// The Storage section: its texts, and the page over a real sent-audio store whose Trash the test keeps.
#include "StorageFixture.h"
#include "ScopedVariable.h"
#include "controls/buttons/NativeButton.h"
#include "controls/buttons/NativeInfoButton.h"
#include "controls/buttons/NativePopup.h"
#include "controls/tables/NativeTableView.h"
#include "controls/text/NativeLabel.h"
#include "delivery/NativeDeliveryServices.h"
#include "delivery/NativeSentAudioStore.h"
#include "delivery/RenderedFXCache.h"
#include "pages/settings/NativeStoragePage.h"
#include "platform/DateText.h"
#include "platform/Executor.h"
#include "platform/NumberFormat.h"

#include <QMenu>

#include <fstream>

namespace zav {
namespace {

using Events = std::vector<std::string>;
using Clock = std::chrono::system_clock;

// Builds an entry in memory, with no file behind it. The default size of 1,500,000 bytes is what
// the detail line prints as "1.5 MB", because sizes count in thousands rather than in 1,024s.
NativeSentAudioEntry sentEntry(std::string path, std::vector<std::string> uses, Clock::time_point lastUsed,
                               std::int64_t size = 1'500'000, bool voice = false) {
    NativeSentAudioEntry entry;
    entry.record.path = std::move(path);
    entry.record.title = "Whoosh";
    entry.record.uses = std::move(uses);
    entry.record.lastUsed = lastUsed;
    entry.record.voice = voice;
    // Reads the path back from the record, since `path` itself was moved from a few lines above
    // and no longer holds a usable value.
    entry.url = "/sent" / std::filesystem::path(entry.record.path);
    entry.size = size;
    return entry;
}

// Tests of the pure text functions. They need no page, model or disk, only a fixed number format
// and a fixed moment that stands for the present.
class StorageTexts : public ::testing::Test {
protected:
    // The expected texts hold "1.5 MB" and "1,234", so they depend on the locale. It is set
    // through a free function and would outlast the test object, which is why TearDown sets it
    // again.
    void SetUp() override { setFormattingLocale("en_US"); }
    void TearDown() override { setFormattingLocale(""); }
    // A constant moment instead of the real clock, so that ages and removal times come out the
    // same on every run.
    const Clock::time_point now = Clock::time_point(std::chrono::hours(24 * 20'000));
};

// The detail line is put together from parts joined by " · ": uses, age, size and, for some
// entries, what happens to the file. Applications come first and are joined by "and"; the markers
// "Dragged" and "Saved" become phrases after them. The first letter is a capital whichever part
// leads.
TEST_F(StorageTexts, theDetailLineNamesUsesAgeSizeAndRemoval) {
    const auto days = [](int count) { return std::chrono::hours(24 * count); };
    // The expected ages go through the same formatter as the code under test, so the cases pin
    // down which moment is shown and where it stands, not how the formatter words it.
    const DateTime at = std::chrono::time_point_cast<std::chrono::milliseconds>(now);
    struct Case {
        NativeSentAudioEntry entry;
        NativeCopyCleanup period;
        std::string detail;
    };
    // An untracked entry has no uses to tell, so its line starts with the age, and not with "Not
    // sent yet" as a tracked entry without uses does.
    NativeSentAudioEntry earlier = sentEntry("Sent Audio/old.wav", {}, now - days(3), 2'000);
    earlier.untracked = true;
    // A removal time appears only for a copy under "Editor Transfers" with a period other than
    // never. With a week, a copy used 1 day ago goes in 7 − 1 = 6 days; one used 10 days ago is 3
    // days overdue, and its time is held at the present instead of lying in the past. Files under
    // "Sent Audio" get no removal time, and a voiceover says that it is kept.
    const std::vector<Case> cases = {
        {sentEntry("Editor Transfers/T/a.wav", {"CapCut", "Dragged"}, now - std::chrono::seconds(30)),
         NativeCopyCleanup::never, "Used in CapCut, dragged into an app · used just now · 1.5 MB"},
        {sentEntry("Sent Audio/a.wav", {"Dragged"}, now - days(2)), NativeCopyCleanup::week,
         "Dragged into an app · used " + formatRelativeDateTime(at - days(2), at) + " · 1.5 MB"},
        {sentEntry("Sent Audio/a.wav", {"Premiere Pro", "Saved", "After Effects"},
                   now - std::chrono::seconds(5)),
         NativeCopyCleanup::week,
         "Used in Premiere Pro and After Effects, saved as a file · used just now · 1.5 MB"},
        {sentEntry("Sent Audio/a.wav", {}, now - std::chrono::seconds(5), 512), NativeCopyCleanup::week,
         "Not sent yet · used just now · 512 bytes"},
        // Past its time: removed now.
        {sentEntry("Editor Transfers/T/a.wav", {"CapCut"}, now - days(10)), NativeCopyCleanup::week,
         "Used in CapCut · used " + formatRelativeDateTime(at - days(10), at) + " · 1.5 MB · removed " +
             formatRelativeDateTime(at, at)},
        {sentEntry("Editor Transfers/T/a.wav", {"CapCut"}, now - days(1)), NativeCopyCleanup::week,
         "Used in CapCut · used " + formatRelativeDateTime(at - days(1), at) + " · 1.5 MB · removed " +
             formatRelativeDateTime(at + days(6), at)},
        {sentEntry("Sent Audio/v.wav", {"CapCut"}, now - std::chrono::seconds(1), 10, true),
         NativeCopyCleanup::week, "Used in CapCut · used just now · 10 bytes · voiceover, kept"},
        {earlier, NativeCopyCleanup::week, "Used " + formatRelativeDateTime(at - days(3), at) + " · 2 KB"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(storageEntryDetail(c.entry, now, c.period), c.detail);
    }
    // The entry's record still holds the title "Whoosh"; being untracked takes precedence over it.
    EXPECT_EQ(storageEntryTitle(earlier), "Edited sound from an earlier version");
    NativeSentAudioEntry edited = sentEntry("Sent Audio/a.wav", {}, now);
    // The edit text follows the title after a dash, so two versions of one sound can be told apart
    // in the list.
    edited.record.edit = "−2 st";
    EXPECT_EQ(storageEntryTitle(edited), "Whoosh — −2 st");
}

// One set of entries serves all the counts below, each entry being there to be caught by one
// filter and missed by another. An untracked file counts as earlier and not as a version, although
// it lies in "Sent Audio" too.
TEST_F(StorageTexts, filtersSummariesAndTrashTexts) {
    NativeSentAudioEntry earlier = sentEntry("Sent Audio/old.wav", {}, now, 1'000);
    earlier.untracked = true;
    const std::vector<NativeSentAudioEntry> entries = {
        sentEntry("Sent Audio/a.wav", {"Premiere Pro"}, now, 1'000'000),
        sentEntry("Sent Audio Extra/b.wav", {}, now, 1), // another folder whose name only begins alike
        sentEntry("Editor Transfers/T/c.wav", {"CapCut"}, now, 500'000),
        sentEntry("Editor Transfers/T/v.wav", {"CapCut"}, now, 500'000, true),
        earlier,
    };
    EXPECT_EQ(storageSummary(entries, StorageFilter::versions), "1 file · 1 MB");
    // Both files under "Editor Transfers" count here, 500,000 bytes each. The temporary filter in
    // the next check leaves out the voiceover and so finds one.
    EXPECT_EQ(storageSummary(entries, StorageFilter::copies), "2 files · 1 MB");
    EXPECT_EQ(storageSummary(entries, StorageFilter::temporary), "1 file · 500 KB");
    EXPECT_EQ(storageSummary(entries, StorageFilter::earlier), "1 file · 1 KB");
    EXPECT_EQ(storageSummary({}, StorageFilter::all), "None");
    EXPECT_EQ(previewCacheSummary({}), "Empty");
    EXPECT_EQ(previewCacheSummary({1'234, 40'000'000}), "1,234 files · 40 MB");
    // The entries add up to 1,000,000 + 1 + 500,000 + 500,000 + 1,000 = 2,001,001 bytes. The cache
    // adds 1,000,000, and 3,001,001 rounds to "3 MB".
    EXPECT_EQ(storageTotal(entries, {1, 1'000'000}), "3 MB");
    // An index outside the filters, on either side, falls back to showing everything.
    EXPECT_EQ(storageFilterAt(9), StorageFilter::all);
    EXPECT_EQ(storageFilterAt(-1), StorageFilter::all);

    // CapCut is left out although two entries name it: its files are copies, while the
    // applications returned are those whose projects link to the file in the store.
    EXPECT_EQ(linkingApplications(entries), (std::vector<std::string>{"Premiere Pro"}));
    EXPECT_EQ(trashQuestion(1), "Move 1 file to the Trash?");
    EXPECT_EQ(trashQuestion(2), "Move 2 files to the Trash?");
    // Only the beginnings are compared. The function prints the names it is handed, so "Dragged"
    // would appear as if it were an application; choosing the names is up to the caller.
    EXPECT_TRUE(trashInformation({"Premiere Pro"}).starts_with("Used in Premiere Pro. Projects there link"));
    EXPECT_TRUE(
        trashInformation({"Dragged", "Final Cut Pro"}).starts_with("Used in Dragged and Final Cut Pro."));
    EXPECT_TRUE(trashInformation({}).starts_with("You can put them back from the Trash"));
    EXPECT_EQ(trashFailureText(1), "1 file could not be moved to the Trash.");
    EXPECT_EQ(trashFailureText(3), "3 files could not be moved to the Trash.");
    // Zero has a sentence of its own instead of "Removed 0", one takes the singular, and larger
    // counts are grouped by the locale.
    EXPECT_EQ(removedCopiesStatus(0), "No CapCut copies are old enough to remove");
    EXPECT_EQ(removedCopiesStatus(1), "Removed 1 CapCut copy");
    EXPECT_EQ(removedCopiesStatus(1'234), "Removed 1,234 CapCut copies");
}

using StoragePage = testing::StorageFixture;

// The empty state, in which every summary has a text and every action must cope with no selection.
// The menu is prepared with no row under the pointer and has to end up without items.
TEST_F(StoragePage, withNothingSentTheSummarySaysNoneAndNothingCanBeDone) {
    NativeStoragePage& page = storage();
    EXPECT_EQ(page.versionsValue().text(), QStringLiteral("None"));
    EXPECT_EQ(page.copiesValue().text(), QStringLiteral("None"));
    EXPECT_EQ(page.earlierValue().text(), QStringLiteral("None"));
    EXPECT_EQ(page.cacheValue().text(), QStringLiteral("Empty"));
    EXPECT_EQ(page.table().model()->rowCount(), 0);
    EXPECT_EQ(enabledButtons(), (std::vector<bool>{false, false, false, false}));
    page.prepareMenu(page.menu(), std::nullopt);
    EXPECT_TRUE(menuTitles().empty());
    // Every action without a selection does nothing.
    page.moveSelectionToTrash();
    page.playSelection();
    // The fixture's model writes "change" here, and other tests in this file find errors, sounds
    // and reveals in the same list, so an empty list shows that neither action got as far as any
    // of them.
    EXPECT_TRUE(events.empty());
}

// The summary's help names the folder the copies are really kept in, from "~" inside the home folder.
TEST_F(StoragePage, theHelpNamesTheFolderTheFilesAreKeptIn) {
    const std::filesystem::path kept = store().directory();
    // Makes the store's parent the home folder before the page is shown, so that the path has a
    // part to shorten. With the store in /t/audio and the home folder /t, the help has to begin
    // "Kept in ~/audio.".
    ScopedVariable home("HOME", kept.parent_path().string());
    const QString expected = QStringLiteral("Kept in ~/") + QString::fromStdString(kept.filename().string()) + '.';
    std::vector<QString> tips;
    storage();
    // The section may hold other info buttons, so the wanted one is found by how its text begins,
    // and exactly one has to match.
    for (const NativeInfoButton* info : page().sectionPage("storage")->findChildren<NativeInfoButton*>()) {
        if (info->toolTip().startsWith(QStringLiteral("Kept in "))) {
            tips.push_back(info->toolTip());
        }
    }
    ASSERT_EQ(tips.size(), 1u);
    EXPECT_TRUE(tips.front().startsWith(expected)) << tips.front().toStdString();
}

// Rows run from the last used to the oldest, so the ages of 1, 2 and 3 days fix them: row 0 is the
// version whose sound is in the library, row 1 the one whose sound is not, row 2 the CapCut copy.
// Each file has 1,000 bytes, which gives the "2 KB" and "1 KB" of the summaries.
TEST_F(StoragePage, theSelectionDecidesWhichActionsAndMenuItemsAct) {
    model->content().setItems({testing::itemAt("Pack/Whoosh.wav")});
    const std::string knownID = testing::itemAt("Pack/Whoosh.wav").id;
    sent("Sent Audio/known.wav", {"Premiere Pro"}, 1, knownID);
    sent("Sent Audio/deleted.wav", {"Dragged"}, 2, "no-such-sound");
    sent("Editor Transfers/T/copy.wav", {"CapCut"}, 3);
    NativeStoragePage& page = storage();
    ASSERT_EQ(page.shown().size(), 3U);
    EXPECT_EQ(page.versionsValue().text(), QStringLiteral("2 files · 2 KB"));
    EXPECT_EQ(page.copiesValue().text(), QStringLiteral("1 file · 1 KB"));

    page.selectRows({0, 1});
    // The second and fourth buttons work on several rows. The first needs exactly one row, and the
    // third also needs that row's sound to be in the library, which is why it stays off for row 1
    // and comes on for row 0.
    EXPECT_EQ(enabledButtons(), (std::vector<bool>{false, true, false, true}));
    page.selectRows({1});
    EXPECT_EQ(enabledButtons(), (std::vector<bool>{true, true, false, true}));
    page.selectRows({0});
    EXPECT_EQ(enabledButtons(), (std::vector<bool>{true, true, true, true}));
    std::vector<std::string> shownSounds;
    page.onShowSound = [&](const std::string& id) { shownSounds.push_back(id); };
    page.showOriginal();
    EXPECT_EQ(shownSounds, (std::vector<std::string>{knownID}));

    // A right-click on a selected row keeps the selection; on another row it selects that row alone.
    page.selectRows({0, 1});
    page.prepareMenu(page.menu(), 1);
    EXPECT_EQ(page.selectedRows(), (std::vector<int>{0, 1}));
    EXPECT_EQ(menuTitles(), (std::vector<QString>{QStringLiteral("Play"), QStringLiteral("Show in Files"),
                                                  QStringLiteral("Show original sound"), QStringLiteral("-"),
                                                  QStringLiteral("Move to Trash…")}));
    page.prepareMenu(page.menu(), 2);
    EXPECT_EQ(page.selectedRows(), (std::vector<int>{2}));

    // Filters keep what is still shown selected.
    page.selectRows({0, 2});
    page.filterPopup().choose(static_cast<int>(StorageFilter::copies));
    ASSERT_EQ(page.shown().size(), 1U);
    // The selection follows the entry and not the row number: the copy was row 2 and is row 0 in
    // the filtered list. Back under all it is row 2 again, while the version that the filter hid
    // does not become selected once more.
    EXPECT_EQ(page.selectedRows(), (std::vector<int>{0}));
    page.filterPopup().choose(static_cast<int>(StorageFilter::all));
    EXPECT_EQ(page.selectedRows(), (std::vector<int>{2}));

    page.revealSelection();
    EXPECT_EQ(events.back(), "reveal " + (store().directory() / "Editor Transfers/T/copy.wav").string());
}

// Takes one pair of files through three outcomes: the question declined, the Trash refusing, and
// success. The page's question is replaced by a function that notes what it was asked, so no
// dialog opens.
TEST_F(StoragePage, trashingAsksNamingLinkingEditorsAndReportsWhatStayed) {
    sent("Sent Audio/premiere.wav", {"Premiere Pro", "CapCut"}, 1);
    sent("Editor Transfers/T/capcut.wav", {"CapCut"}, 1);
    NativeStoragePage& page = storage();
    std::vector<std::pair<std::int64_t, std::vector<std::string>>> asked;
    bool answer = false;
    page.confirm = [&](std::int64_t count, const std::vector<std::string>& applications) {
        asked.emplace_back(count, applications);
        return answer;
    };
    page.selectRows({0, 1});
    page.moveSelectionToTrash();
    ASSERT_EQ(asked.size(), 1U);
    EXPECT_EQ(asked[0].first, 2);
    // Only Premiere Pro is named. CapCut is among the uses of both files but does not link to
    // them, and a copy used by CapCut alone, as in the next question, names nobody.
    EXPECT_EQ(asked[0].second, (std::vector<std::string>{"Premiere Pro"}));
    EXPECT_EQ(page.entries().size(), 2U);

    answer = true;
    refuseTrash = true;
    page.selectRows({1});
    page.moveSelectionToTrash();
    EXPECT_TRUE(asked.back().second.empty());
    // This is the whole list, so declining left no event before it, and a move that fails entirely
    // gives the error without the sound.
    EXPECT_EQ(events, (Events{"error: 1 file could not be moved to the Trash."}));
    refuseTrash = false;
    page.selectRows({0, 1});
    page.moveSelectionToTrash();
    EXPECT_EQ(events.back(), "sound");
    EXPECT_TRUE(page.entries().empty());
    // The fixture's Trash is a flat folder, so the file arrives under its bare name without "Sent
    // Audio".
    EXPECT_TRUE(std::filesystem::exists(trash / "premiere.wav"));
    EXPECT_EQ(page.table().model()->rowCount(), 0);
}

// Choosing a period stores its days and applies it straight away. Only CapCut copies are affected:
// the file under "Sent Audio" is 30 days old and outlives every period tried here.
TEST_F(StoragePage, aShorterPeriodRemovesExpiredCapCutCopiesAtOnce) {
    sent("Editor Transfers/T/old.wav", {"CapCut"}, 3);
    sent("Editor Transfers/T/new.wav", {"CapCut"}, 1);
    sent("Sent Audio/linked.wav", {"Final Cut Pro"}, 30);
    NativeStoragePage& page = storage();
    EXPECT_EQ(page.copyCleanupPopup().indexOfSelectedItem(), 1); // nothing stored: a week
    page.copyCleanupPopup().choose(4);
    // Zero days stands for never, so nothing goes, and removing by hand finds nothing old enough
    // either.
    EXPECT_EQ(stored("native:copy-cleanup-days"), 0);
    EXPECT_EQ(page.entries().size(), 3U);
    page.removeExpiredCopies();
    EXPECT_EQ(model->status(), "No CapCut copies are old enough to remove");

    page.copyCleanupPopup().choose(0);
    EXPECT_EQ(stored("native:copy-cleanup-days"), 2);
    // With 2 days the copy used 3 days ago goes and the one used 1 day ago stays.
    EXPECT_EQ(page.entries().size(), 2U);
    EXPECT_EQ(page.copiesValue().text(), QStringLiteral("1 file · 1 KB"));

    model->setStateValue("native:copy-cleanup-days", 9'999); // not a period: a week
    // At 8 days this copy is just past the week that the unusable value falls back to. Had 9,999
    // been taken as days, it would have stayed.
    sent("Editor Transfers/T/week.wav", {"CapCut"}, 8);
    const auto revision = model->statusRevision();
    page.removeExpiredCopies();
    EXPECT_EQ(model->status(), "Removed 1 CapCut copy");
    EXPECT_EQ(model->statusRevision(), revision + 1);
    EXPECT_EQ(page.entries().size(), 2U);
    // One sound for each of the two removals that found something. Storing never, and the attempt
    // that removed nothing, were silent.
    EXPECT_EQ(events, (Events{"sound", "sound"}));

    page.setCopyCleanup(5);
    page.editSendingPopup().choose(1);
    EXPECT_EQ(stored("native:edit-sending"), "finished");
    page.setEditSending(2);
    EXPECT_EQ(stored("native:edit-sending"), "finished");
    // The three calls above add one event between them, and index 2 leaves the stored choice for
    // sending as it was.
    EXPECT_EQ(events.size(), 3U);
}

TEST_F(StoragePage, theSentFolderIsMadeBeforeItIsShownAndTheCacheEmpties) {
    NativeStoragePage& page = storage();
    const std::filesystem::path sentFolder = store().directory() / "Sent Audio";
    // Taken away while the page is already up, so the folder can only be back because showing it
    // made it.
    std::filesystem::remove_all(sentFolder);
    page.showSentAudioFolder();
    EXPECT_TRUE(std::filesystem::is_directory(sentFolder));
    EXPECT_EQ(events, (Events{"reveal " + sentFolder.string()}));

    std::filesystem::create_directories(pageServices.previewCache);
    std::ofstream(pageServices.previewCache / "a.wav") << "abc";
    // The page does not watch the cache folder; its text changes when the summary is refreshed.
    page.refreshSummary();
    EXPECT_EQ(page.cacheValue().text(), QStringLiteral("1 file · 3 bytes"));
    // Looked up by object name from the window down, so the test does not depend on where in the
    // layout the button sits.
    auto* clear = page.table().window()->findChild<NativeButton*>(QStringLiteral("storageClearCache"));
    ASSERT_NE(clear, nullptr);
    clear->click();
    EXPECT_EQ(page.cacheValue().text(), QStringLiteral("Empty"));
    // Clearing removes what is in the folder and keeps the folder itself; is_empty would throw if
    // it were gone.
    EXPECT_TRUE(std::filesystem::is_empty(pageServices.previewCache));
    EXPECT_EQ(events.back(), "sound");
}

TEST_F(StoragePage, oddFilesInTheFoldersAreListedAsEarlierVersions) {
    const std::filesystem::path sentFolder = store().directory() / "Sent Audio";
    std::filesystem::create_directories(sentFolder);
    // These bytes are not valid UTF-8, so the listing has to carry a name that has no exact text
    // form.
    std::ofstream(sentFolder / std::string("\xff\xfe name.wav")) << "x";
    const std::filesystem::path locked = sentFolder / "locked.wav";
    std::ofstream(locked) << "y";
    // Done after writing, because the file could not be opened for it afterwards. The size can
    // still be read without permission to read the content, so the file is counted.
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    NativeStoragePage& page = storage();
    ASSERT_EQ(page.shown().size(), 2U);
    EXPECT_EQ(page.rowTitle(0), QStringLiteral("Edited sound from an earlier version"));
    EXPECT_EQ(page.earlierValue().text(), QStringLiteral("2 files · 2 bytes"));
    // A row past the end gives an empty title instead of reading beyond the list.
    EXPECT_EQ(page.rowTitle(5), QString());
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
}

TEST_F(StoragePage, aBackgroundListingLandsOnTheMainQueueAndANewerOneWins) {
    sent("Sent Audio/first.wav", {"Dragged"}, 1);
    testing::HeldWork background;
    // Set before storage() is first called, since the page gets its services when it is made. From
    // here on a listing takes two steps: its work waits in `background`, and its result then waits
    // in `queue`.
    pageServices.background = &background;
    NativeStoragePage& page = storage();
    background.runAll();
    queue.runPending();
    // What the first listing set off (the Library row's check of a CLAP pair in the hub's cache) runs too,
    // so that only the listings below are held.
    background.runAll();
    queue.runPending();
    ASSERT_EQ(page.entries().size(), 1U);

    // A record whose file went is forgotten once the listing lands.
    std::filesystem::remove(store().directory() / "Sent Audio/first.wav");
    sent("Sent Audio/second.wav", {"Dragged"}, 1);
    page.refreshSummary();
    page.refreshSummary();
    // Both refreshes are held, so the earlier one was not cancelled. The page has to sort out by
    // itself which result counts.
    ASSERT_EQ(background.held.size(), 2U);
    background.runAll();
    EXPECT_EQ(page.entries().size(), 1U); // nothing applied before the main queue runs
    queue.runPending();
    ASSERT_EQ(page.entries().size(), 1U);
    EXPECT_EQ(page.entries()[0].record.path, "Sent Audio/second.wav");
    // The store is cleared up along with the list: the record of first.wav is gone, not merely
    // hidden from the page.
    EXPECT_EQ(store().records().size(), 1U);

    // A listing that lands after the page is gone is dropped.
    page.refreshSummary();
    // Destroys the page while its listing is still held, so `page` must not be used from here on.
    // There is nothing to compare; the test passes if the late result touches nothing that is
    // gone.
    settings.reset();
    background.runAll();
    queue.runPending();
}

} // namespace
} // namespace zav
