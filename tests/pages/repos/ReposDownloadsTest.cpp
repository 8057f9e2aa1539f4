// The Downloads workspace driven as a person would: listings that keep the selection, the actions of
// the selection bar with their dialogs answered from a script, the credits and the link import.
#include "ReposPageFixture.h"

#include "controls/buttons/NativeButton.h"
#include "controls/buttons/NativeMenuButton.h"
#include "controls/text/NativeLabel.h"
#include "pages/repos/NativeReposTable.h"
#include "platform/AtomicFile.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QMenu>

#include <gtest/gtest.h>

namespace zav::testing {
namespace {

namespace fs = std::filesystem;

// Stands in for a send that succeeds. The message is taken by value, so it lives in the
// coroutine's own frame until the task is run.
Task<RepositoryTasks::SendOutcome> reposSent(std::string message) {
    co_return RepositoryTasks::SendOutcome{true, std::move(message)};
}

// Stands in for a download whose server cannot be reached. The co_return after the throw is never
// reached, but it makes this a coroutine, so the failure travels inside the task to whoever awaits
// it and is not thrown at the call.
Task<InboxEntry> reposUnreachable() {
    throw DownloadManager::Failure(DownloadManager::kUnreachableMessage);
    co_return InboxEntry{};
}

// Drives the page through its real buttons and checks the files on disk afterwards. A dialog's
// answer must be queued before the click that opens it, and a listing must settle before its rows
// are read.
class ReposDownloadsTest : public ReposPageFixture {
protected:
    // The files are put in place before the page is made, so its first listing already holds them.
    // Tests that need sidecars add their downloads themselves and pass an empty list.
    void open(const std::vector<std::string>& files) {
        for (const std::string& file : files) {
            addDownload(file);
        }
        makePage();
        show();
    }

    void select(int row) {
        NativeReposTable* list = page->table(RepoTable::downloads);
        // Replaces the selection, so exactly one row is chosen, and the posted events then let the
        // page take notice of it.
        list->selectionModel()->select(list->model()->index(row, 0),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        test::runPostedEvents();
    }

    // Gives the file name and not the row, so a test can follow one download across listings that
    // move it.
    std::optional<std::string> selectedFile() const {
        const auto record = page->selectedDownload();
        return record ? std::optional(record->file) : std::nullopt;
    }

    // The sidecar shares the sound's stem: Rain.wav has Rain.provenance.json. A missing sidecar
    // and one that cannot be decoded both give nullopt.
    std::optional<Provenance> sidecar(const std::string& stem) const {
        const fs::path file = downloadsFolder() / (stem + ".provenance.json");
        return fs::exists(file) ? Provenance::decode(readFile(file)) : std::nullopt;
    }

    bool scanStarted() const { return model->loading().scanTask().isValid(); }

    // Types the four texts into the licence dialog's fields and answers `button`.
    void answerProvenance(int button, std::vector<std::pair<const char*, QString>> texts) {
        // The texts are captured by value because the dialog opens after this function has
        // returned. Each name must be the object name of one of the dialog's fields; fields not
        // named keep what the dialog filled in.
        answer(button, [texts](const NativeAlert& alert) {
            for (const auto& [name, text] : texts) {
                alert.accessory->findChild<QLineEdit*>(QString::fromUtf8(name))->setText(text);
            }
        });
    }
};

TEST_F(ReposDownloadsTest, aNewListingKeepsTheSelectionByFileNameAndAnUnchangedOneLeavesTheTableAlone) {
    open({"Rain.wav", "Thunder.wav", "Wind.wav"});
    ASSERT_EQ(page->downloads().size(), 3U);
    EXPECT_EQ(page->downloadCount()->text(), QStringLiteral("3 downloads · saved in your library"));
    select(1);
    // Later checks compare with this count, since a needless reload would leave the same rows and
    // could not be seen in them.
    const int reloads = page->downloadTableReloads();

    page->refresh(true);
    settle();
    EXPECT_EQ(page->downloadTableReloads(), reloads) << "same files, same revision";
    EXPECT_EQ(selectedFile(), "Thunder.wav");

    // A new file before the selected one moves it down a row; the selection follows the file.
    addDownload("Hail.wav");
    page->refresh(true);
    settle();
    EXPECT_EQ(page->downloadTableReloads(), reloads + 1);
    EXPECT_EQ(selectedFile(), "Thunder.wav");
    // Hail, Rain, Thunder, Wind: the selected file has moved from row 1 to row 2.
    EXPECT_EQ(page->table(RepoTable::downloads)->selectionModel()->selectedRows().front().row(), 2);

    // The same files for a new library revision reload the table and keep the selection.
    model->content().raiseLibraryRevision();
    page->refresh(false);
    settle();
    EXPECT_EQ(page->downloadTableReloads(), reloads + 2);
    EXPECT_EQ(selectedFile(), "Thunder.wav");

    // Renamed outside the page: nothing stays selected, and the bar goes.
    fs::rename(downloadsFolder() / "Thunder.wav", downloadsFolder() / "Storm.wav");
    page->refresh(true);
    settle();
    EXPECT_FALSE(selectedFile().has_value());
    EXPECT_TRUE(page->downloadSelection()->isHidden());

    // One record reads in the singular.
    for (const char* file : {"Hail.wav", "Rain.wav", "Storm.wav"}) {
        // Only Wind.wav is left of the four.
        fs::remove(downloadsFolder() / file);
    }
    page->refresh(true);
    settle();
    EXPECT_EQ(page->downloadCount()->text(), QStringLiteral("1 download · saved in your library"));
}

TEST_F(ReposDownloadsTest, withoutAFolderOrItsDownloadsTheListIsEmptyAndTheFolderIsClosedAgain) {
    // Taken before the page exists; the same count after two listings shows that each opening was
    // matched by a closing.
    const std::int64_t opened = FolderAccess::system().openCount();
    open({"Rain.wav"});
    page->refresh(true);
    settle();
    EXPECT_EQ(FolderAccess::system().openCount(), opened) << "every listing closed the library folder";
    // A library without its Downloads folder is an ordinary empty list, not an error.
    fs::remove_all(downloadsFolder());
    page->refresh(true);
    settle();
    EXPECT_TRUE(page->downloads().empty());
    EXPECT_EQ(page->downloadCount()->text(), QStringLiteral("0 downloads · saved in your library"));
    EXPECT_FALSE(page->creditsButton()->isEnabled()) << "nothing to credit";

    model->library().rootURLOverride = folder / "no such library";
    addDownload("Rain.wav");
    page->refresh(true);
    settle();
    EXPECT_TRUE(page->downloads().empty());
    EXPECT_TRUE(errors.empty()) << "no message";
}

// The bytes ff and fe never occur in UTF-8. Converted to text, both names could turn into the same
// replacement characters and the rename would go unnoticed, so names have to be kept and compared
// as raw bytes.
TEST_F(ReposDownloadsTest, namesThatAreNotUtf8AreListedAndEveryChangeOfThemShows) {
    open({"\xff\xfe.wav"});
    ASSERT_EQ(page->downloads().size(), 1U);
    fs::rename(downloadsFolder() / "\xff\xfe.wav", downloadsFolder() / "\xfe\xff.wav");
    page->refresh(true);
    settle();
    ASSERT_EQ(page->downloads().size(), 1U);
    EXPECT_EQ(page->downloads().front().file, "\xfe\xff.wav");
}

TEST_F(ReposDownloadsTest, previewPlaysAScannedDownloadAndAsksForAScanOtherwise) {
    open({"Rain.wav", "Wind.wav"});
    // Only Rain.wav is made known to the library. Both files are listed, but a preview plays the
    // library's sound, found by its path "Downloads/Rain.wav".
    scanDownload("Rain.wav", 2);
    page->refresh(true);
    settle();
    select(0);
    page->previewDownloadButton()->click();
    const std::string rain = model->byRel().find("Downloads/Rain.wav")->id;
    EXPECT_EQ(model->transport().playingID(), rain);
    EXPECT_TRUE(model->transport().wantsPlayback());
    EXPECT_FALSE(scanStarted());

    // Wind.wav is on disk but unknown to the library, so the click starts a scan and leaves the
    // playing sound as it is.
    select(1);
    page->previewDownloadButton()->click();
    EXPECT_EQ(page->message(), "Scan the library to preview this download.");
    EXPECT_TRUE(scanStarted());
    EXPECT_EQ(model->transport().playingID(), rain) << "nothing else plays";
}

TEST_F(ReposDownloadsTest, renameIgnoresBlanksShowsTheStoresRefusalAndMovesTheSidecarAlong) {
    addDownload("Rain.wav", "https://creativecommons.org/publicdomain/zero/1.0/");
    open({});
    select(0);

    answerText(QStringLiteral("   "));
    page->renameDownloadButton()->click();
    EXPECT_EQ(alerts.back(), "Rename download");
    EXPECT_TRUE(fs::exists(downloadsFolder() / "Rain.wav")) << "blanks rename nothing";
    EXPECT_FALSE(scanStarted());

    answerText(QStringLiteral("."));
    page->renameDownloadButton()->click();
    // Exactly one error: the blank name before it was dropped without a message, while "." reaches
    // the store and is refused.
    ASSERT_EQ(errors.size(), 1U);
    EXPECT_EQ(errors.back(), "That name is not usable");
    EXPECT_TRUE(fs::exists(downloadsFolder() / "Rain.wav"));

    // A path is not a place to move to: its pieces make a name inside Downloads.
    answerText(QStringLiteral("../Heavy rain"));
    page->renameDownloadButton()->click();
    settle();
    // The slash ends up as a dash and the extension is put back, so "../Heavy rain" becomes
    // "-Heavy rain.wav" and stays in Downloads.
    EXPECT_TRUE(fs::exists(downloadsFolder() / "-Heavy rain.wav"));
    EXPECT_FALSE(fs::exists(folder / "library" / "Heavy rain.wav"));
    ASSERT_TRUE(sidecar("-Heavy rain"));
    // Moving the sidecar is not enough: the file name inside it must change too, or it would
    // describe a sound that no longer exists.
    EXPECT_EQ(sidecar("-Heavy rain")->file, "-Heavy rain.wav");
    EXPECT_TRUE(scanStarted());
    ASSERT_EQ(page->downloads().size(), 1U);
    EXPECT_EQ(page->downloads().front().name, "-Heavy rain") << "refreshed";
    EXPECT_EQ(selectedFile(), std::nullopt) << "the old file name is gone";

    // A name of 1,000 characters keeps its first 80.
    select(0);
    answerText(QString(1000, QLatin1Char('a')));
    page->renameDownloadButton()->click();
    settle();
    // The limit counts the stem only; the extension comes on top of the 80 characters.
    EXPECT_TRUE(fs::exists(downloadsFolder() / (std::string(80, 'a') + ".wav")));

    // The download vanished meanwhile: the store's sentence, nothing refreshed.
    select(0);
    // Deleted without a refresh, so the page still offers the row and the store is the one to find
    // the file missing.
    fs::remove(downloadsFolder() / (std::string(80, 'a') + ".wav"));
    answerText(QStringLiteral("Storm"));
    page->renameDownloadButton()->click();
    EXPECT_EQ(errors.back(), "That download is no longer on disk");
}

// Follows one dialog through a download without a sidecar and one with it. In the first case
// digest and size are taken from the file; in the second the stored values stay, and only what the
// person changed is replaced.
TEST_F(ReposDownloadsTest, licenceDetailsMakeARecordFromTheFileOrKeepTheStoredOne) {
    open({"Rain.wav"});
    addDownload("Wind.wav", "Sampling+", "wx");
    Provenance stored = *Provenance::decode(readFile(downloadsFolder() / "Wind.provenance.json"));
    stored.license = "https://freesound.org/licenses/sampling+";
    // A digest and a size that do not match the real file, so a record rebuilt from the file would
    // show at once.
    stored.sha256 = std::string(64, 'b');
    stored.sizeBytes = 7;
    writeFileAtomically(downloadsFolder() / "Wind.provenance.json", stored.encode());
    page->refresh(true);
    settle();

    // Cancel writes nothing; the fields show the record's name without a provenance.
    select(0);
    QString shownTitle;
    // The number is the index of the button: 0 is Save, 1 is Cancel. Capturing by reference works
    // here because the dialog is answered inside the click below, while these variables still
    // exist.
    answer(1, [&](const NativeAlert& alert) {
        shownTitle = alert.accessory->findChild<QLineEdit*>(QStringLiteral("provenanceTitle"))->text();
        EXPECT_EQ(alert.buttonTitles(), (std::vector<QString>{QStringLiteral("Save"), QStringLiteral("Cancel")}));
        EXPECT_EQ(alert.accessory->size(), QSize(430, 140));
    });
    page->provenanceButton()->click();
    EXPECT_EQ(alerts.back(), "Download provenance");
    EXPECT_EQ(shownTitle, QStringLiteral("Rain"));
    EXPECT_FALSE(sidecar("Rain"));

    // Save makes a record from the file.
    answerProvenance(0, {{"provenanceTitle", QStringLiteral(" Rain ")},
                         {"provenanceAuthor", QStringLiteral("ana")},
                         {"provenanceLicense", QStringLiteral("https://creativecommons.org/licenses/by/4.0/")}});
    page->provenanceButton()->click();
    settle();
    const std::optional<Provenance> made = sidecar("Rain");
    ASSERT_TRUE(made);
    // The title is stored as typed, blanks included.
    EXPECT_EQ(made->title, " Rain ");
    EXPECT_EQ(made->source, "url");
    // The test file is 4,096 bytes of "x", which gives 4 whole KiB and the digest checked below.
    EXPECT_EQ(made->sizeBytes, 4096);
    EXPECT_EQ(made->sizeKb, 4);
    EXPECT_EQ(made->sha256, DownloadManager::sha256Hex(std::string(4096, 'x')));
    // Nobody typed this label; it is worked out from the licence link.
    EXPECT_EQ(made->licenseName, "CC-BY");
    EXPECT_EQ(page->downloads().front().provenance, made) << "refreshed";

    // The stored record keeps its digest, size and label when only the title changes.
    select(1);
    answerProvenance(0, {{"provenanceTitle", QStringLiteral("Wind gust")}});
    page->provenanceButton()->click();
    settle();
    const std::optional<Provenance> kept = sidecar("Wind");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->title, "Wind gust");
    // The licence text was not touched, so its stored label stays and is not worked out anew from
    // the link.
    EXPECT_EQ(kept->licenseName, "Sampling+");
    EXPECT_EQ(kept->sha256, std::string(64, 'b'));
    EXPECT_EQ(kept->sizeBytes, 7);

    // Clearing the licence gives "unrecorded".
    select(1);
    answerProvenance(0, {{"provenanceLicense", QString()}});
    page->provenanceButton()->click();
    settle();
    // Here the licence text did change, so the old "Sampling+" may not survive.
    EXPECT_EQ(sidecar("Wind")->licenseName, "unrecorded");

    // A file that went away is not described.
    select(1);
    fs::remove(downloadsFolder() / "Wind.wav");
    // The sidecar outlives its sound here, and its bytes are compared afterwards to show that the
    // refusal came before any writing.
    const std::string before = readFile(downloadsFolder() / "Wind.provenance.json");
    answerProvenance(0, {{"provenanceAuthor", QStringLiteral("nobody")}});
    page->provenanceButton()->click();
    EXPECT_EQ(errors.back(), "That download is no longer on disk");
    EXPECT_EQ(readFile(downloadsFolder() / "Wind.provenance.json"), before);
}

// Rain's sidecar claims to belong to Thunder.wav. Saving must go by the selected row and correct
// the name; trusting the sidecar would write Thunder's record and leave Rain's wrong.
TEST_F(ReposDownloadsTest, aSidecarNamingAnotherFileIsSavedAsThisDownloadsOwn) {
    open({"Rain.wav", "Thunder.wav"});
    Provenance foreign;
    foreign.file = "Thunder.wav";
    foreign.title = "Thunder";
    foreign.license = "CC0";
    foreign.licenseName = "CC0";
    writeFileAtomically(downloadsFolder() / "Rain.provenance.json", foreign.encode());
    page->refresh(true);
    settle();
    select(0);
    answerProvenance(0, {{"provenanceAuthor", QStringLiteral("ana")}});
    page->provenanceButton()->click();
    settle();
    EXPECT_EQ(sidecar("Rain")->file, "Rain.wav");
    EXPECT_FALSE(sidecar("Thunder")) << "the other download's sidecar is not written";
}

TEST_F(ReposDownloadsTest, trashAsksStopsPlaybackAndMovesSoundAndSidecar) {
    addDownload("Rain.wav", "CC0", "ana");
    open({});
    scanDownload("Rain.wav", 2);
    page->refresh(true);
    settle();
    select(0);
    page->previewDownload();
    ASSERT_TRUE(model->transport().playingID().has_value());

    // No answer is queued, and the dialog then counts as cancelled: the file stays and the sound
    // plays on.
    page->trashDownloadButton()->click(); // answered Cancel
    EXPECT_EQ(alerts.back(), "Move this download to Trash?");
    EXPECT_TRUE(fs::exists(downloadsFolder() / "Rain.wav"));
    EXPECT_TRUE(model->transport().playingID().has_value());

    // Stopped before the file goes: the sound is still there when playback ends.
    bool presentAtStop = false;
    // The callback is set only when the dialog is confirmed, so it sees only what follows. If the
    // file went before playback stopped, it would find nothing on disk and the flag would stay
    // false.
    answer(0, [&](const NativeAlert&) {
        model->onTransport = [&] {
            if (!model->transport().playingID() && !presentAtStop) {
                presentAtStop = fs::exists(downloadsFolder() / "Rain.wav");
            }
        };
    });
    page->trashDownloadButton()->click();
    settle();
    EXPECT_TRUE(presentAtStop);
    EXPECT_FALSE(model->transport().playingID().has_value());
    EXPECT_FALSE(fs::exists(downloadsFolder() / "Rain.wav"));
    // The sidecar has to leave with its sound, because it is found by stem alone and would
    // otherwise remain for a later Rain.wav.
    EXPECT_FALSE(fs::exists(downloadsFolder() / "Rain.provenance.json"));
    EXPECT_TRUE(page->downloads().empty());
    EXPECT_TRUE(scanStarted());
    model->onTransport = nullptr; // it reads this test's variables, which the model outlives
}

TEST_F(ReposDownloadsTest, copyAllCreditsPutsTheReportOnTheClipboardOnceEnabled) {
    open({});
    // The button follows the last listing, so it stays off until a refresh has found the new
    // download.
    EXPECT_FALSE(page->creditsButton()->isEnabled());
    addDownload("Rain.wav", "CC-BY", "ana");
    page->refresh(true);
    settle();
    ASSERT_TRUE(page->creditsButton()->isEnabled());
    EXPECT_EQ(page->creditsButton()->toolTip(), QStringLiteral("Copy the credits report for every download"));
    // Puts known text on the clipboard first, so a report left from elsewhere cannot make the
    // checks pass.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    page->creditsButton()->click();
    settle();
    const QString report = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(report.contains(QStringLiteral("ATTRIBUTION REQUIRED (1)"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("by ana"))) << report.toStdString();
    EXPECT_EQ(page->message(), "Credits copied");
    EXPECT_EQ(toasts(), (std::vector<std::string>{"Credits copied"}));

    // Without a library folder the click fails at once, so the error is read without settling.
    model->library().rootURLOverride.reset();
    page->creditsButton()->click();
    EXPECT_EQ(errors.back(), "Choose a Source folder first");
}

TEST_F(ReposDownloadsTest, theLinkIsImportedAsTypedAndSendingGoesThroughTheEditorSender) {
    std::vector<std::pair<std::string, NativeEditorDestination>> sent;
    std::vector<std::string> fetched;
    addDownload("Rain.wav");
    NativeReposController::Services services = pageServices();
    // The services are replaced before the page is made from them. These lambdas are not
    // coroutines themselves: they note their arguments during the call and return a task made by a
    // helper, so no captured reference is needed after a suspension.
    services.send = [&sent](std::vector<NativeEditorAudio> sounds, NativeEditorDestination destination, bool,
                            std::optional<fs::path>) {
        sent.emplace_back(sounds.front().url.filename().string(), destination);
        return reposSent("Ready to drag into Final Cut Pro");
    };
    services.download = [&fetched](std::string link, fs::path, DownloadManager::Request) {
        fetched.push_back(link);
        return reposUnreachable();
    };
    makePage(services);
    show();

    page->directField()->setText(QStringLiteral("  https://example.com/a.wav "));
    ASSERT_TRUE(page->importButton()->isEnabled());
    page->importButton()->click();
    settle();
    // The page hands over the text exactly as it stands in the field, blanks included.
    EXPECT_EQ(fetched, (std::vector<std::string>{"  https://example.com/a.wav "})) << "not trimmed here";
    // The import failed, and the person can correct or retry the link without typing it again.
    EXPECT_EQ(page->directField()->text(), QStringLiteral("  https://example.com/a.wav ")) << "the field keeps it";

    select(0);
    NativeMenuButton& send = *page->sendDownloadButton();
    const QList<QAction*> choices = send.choicesMenu().actions();
    // The choice is looked up by its visible title, so the test does not depend on the menu's
    // order; a missing entry stops the test before the iterator is read.
    const auto finalCut = std::find_if(choices.begin(), choices.end(),
                                       [](QAction* action) { return action->text() == QStringLiteral("Final Cut Pro"); });
    ASSERT_NE(finalCut, choices.end());
    send.choose(*finalCut);
    settle();
    // One choice from the menu makes one send, with the selected sound's file and the chosen
    // destination.
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(sent.front(), (std::pair<std::string, NativeEditorDestination>{"Rain.wav", NativeEditorDestination::finalCut}));
    EXPECT_EQ(page->message(), "Ready to drag into Final Cut Pro");
}

} // namespace
} // namespace zav::testing
