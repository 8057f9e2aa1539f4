// The Downloads workspace: reading the library's Downloads folder off the main thread, showing a new
// listing without losing the selection, and the actions on a download (preview, rename, licence
// details, send, Trash), the credits of all downloads and the link import.
#include "pages/repos/NativeReposController.h"

#include "controls/buttons/NativeButton.h"
#include "controls/buttons/NativeMenuButton.h"
#include "controls/dialogs/ErrorPresentation.h"
#include "controls/dialogs/NativeAlert.h"
#include "controls/layout/NativeActionBar.h"
#include "controls/text/NativeLabel.h"
#include "delivery/views/EditorDestinationButton.h"
#include "design/NativePalette.h"
#include "design/TypeScale.h"
#include "model/NativeLibraryModel.h"
#include "pages/repos/NativeReposTableParts.h"
#include "pages/repos/ReposCellTexts.h"
#include "pages/repos/ReposProvenanceEdit.h"
#include "platform/AtomicFile.h"
#include "platform/DateText.h"
#include "platform/FailureSentence.h"
#include "platform/ThreadPool.h"
#include "storage/library/LibraryStore.h"

#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLineEdit>

#include <algorithm>
#include <array>

namespace zav {

// The executor is returned by reference and its address travels into the listing coroutine, so a
// supplied one must outlive every reading started with it.
Executor& NativeReposController::background() const {
    return services_.background != nullptr ? *services_.background
                                           : ThreadPool::shared().executor(TaskPriority::userInitiated);
}

// A presenter set in the hooks takes the alert; otherwise the namespace function does, qualified
// because this method hides its name. The answer is 1000 plus the button's index. The page may be
// gone by the time it returns, so callers that go on to use members check a `QPointer` first.
int NativeReposController::presentAlert(const NativeAlert& alert) const {
    return hooks_.present ? hooks_.present(alert) : zav::presentAlert(alert);
}

// The prompt goes through the page's own `presentAlert`, so a presenter set in the hooks answers
// text prompts as well as plain alerts.
std::optional<QString> NativeReposController::promptForText(const QString& message, const QString& value) const {
    return zav::promptForText(message, value, QString(),
                              [this](const NativeAlert& alert) { return presentAlert(alert); });
}

// ---- The listing --------------------------------------------------------------------------------------

void NativeReposController::reloadDownloads() {
    // The folder is opened here and closed by the reading, whichever way it ends; a newer reading
    // supersedes this one.
    ++downloadListings_;
    // Taken before the reading starts: if the library moves from revision 7 to 8 meanwhile, the
    // listing is still recorded as 7 and does not pass for the newer state.
    const std::int64_t revision = model_.libraryRevision();
    downloadsTask_.cancel();
    // Marks this reading as the current one. If reading 4 is still running when this becomes 5,
    // reading 4 finds the numbers differ when it ends and drops its result.
    const std::uint64_t generation = ++downloadsGeneration_;
    FolderAccessScope root;
    try {
        root = model_.library().accessSourceRoot();
    } catch (const std::exception&) {
        // A folder that cannot be opened shows as an empty list. The generation has already moved
        // on, so an older reading that ends later cannot fill the table again.
        applyDownloads(makeDownloadListing({}), revision);
        return;
    }
    // The lambda captures nothing on purpose. Coroutine parameters are kept in the coroutine's
    // frame, while captures would live in this local object, which is gone once `reloadDownloads`
    // returns and the reading is still under way.
    auto listing = [](QPointer<NativeReposController> page, FolderAccessScope folder, Executor* work,
                      std::uint64_t generation, std::int64_t revision) -> Task<void> {
        const std::stop_token stop = co_await currentStopToken();
        // Only the path goes to the background work; the page itself is touched again only after
        // the await.
        auto read = [path = folder.folder()] { return readDownloadListing(path); };
        const ReposDownloadListing result = co_await runOn(*work, std::move(read));
        // Access ends before the checks below, so a result that is dropped does not keep the
        // folder open.
        folder.end();
        // The page is tested first because the generation is read through it. A reading that was
        // stopped or overtaken changes nothing.
        if (page && !stop.stop_requested() && page->downloadsGeneration_ == generation) {
            page->applyDownloads(result, revision);
        }
    };
    downloadsTask_ =
        spawn(queue_, listing(QPointer<NativeReposController>(this), std::move(root), &background(), generation, revision));
}

void NativeReposController::applyDownloads(std::vector<DownloadRecord> records, std::int64_t revision) {
    applyDownloads(makeDownloadListing(std::move(records)), revision);
}

void NativeReposController::applyDownloads(const ReposDownloadListing& listing, std::int64_t revision) {
    if (downloadListingChanged(downloadsSignature_, lastDownloadsRevision_, listing.signature, revision)) {
        // Copied before the list is replaced, because a row number may mean another file
        // afterwards. If the selected file moves from row 2 to row 3, the search by file name
        // below finds it and selects row 3.
        const std::optional<DownloadRecord> selected = selectedDownload();
        downloads_ = listing.records;
        downloadsSignature_ = listing.signature;
        ++downloadTableReloads_;
        if (NativeReposTable* list = table(RepoTable::downloads)) {
            static_cast<NativeReposTableModel*>(list->model())->reloadAll();
            // Without an earlier selection, or when its file has left the listing, this is the end
            // position and the selection is cleared.
            const auto row = selected ? std::find_if(downloads_.begin(), downloads_.end(),
                                                     [&](const DownloadRecord& each) { return each.file == selected->file; })
                                      : downloads_.end();
            if (row != downloads_.end()) {
                list->selectionModel()->select(list->model()->index(static_cast<int>(row - downloads_.begin()), 0),
                                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            } else {
                list->clearSelection();
            }
        }
        if (auto* scroll = tableScroll(RepoTable::downloads)) {
            scroll->updateEmptyState();
        }
    }
    // Set after the comparison above, which needs the previous revision.
    lastDownloadsRevision_ = revision;
    // The label is null until the view is loaded; the list, signature and revision are kept up to
    // date regardless.
    if (downloadCount_ != nullptr) {
        downloadCount_->setText(QString::fromStdString(downloadCountText(downloads_.size())));
        downloadCount_->updateGeometry();
    }
    // Runs even when the table was left alone, since the buttons depend on the selection and on
    // other page state.
    updateControls();
}

// ---- Actions on the selected download -----------------------------------------------------------------

void NativeReposController::previewDownload() {
    const std::optional<DownloadRecord> record = selectedDownload();
    if (!record) {
        return;
    }
    // The library snapshot is looked up by the download's relative path; a null item means that no
    // scan has recorded the file yet.
    if (const LibrarySnapshot::Item* item = model_.byRel().find(downloadItemRel(*record))) {
        model_.playSound(*item, false, false, std::nullopt, true);
        return;
    }
    // Not scanned since it was downloaded.
    showMessage("Scan the library to preview this download.");
    model_.scanLibrary(false);
}

void NativeReposController::renameDownload() {
    const std::optional<DownloadRecord> record = selectedDownload();
    if (!record) {
        return;
    }
    // The prompt can outlast the page, so `alive` is tested before any member is used. The record
    // is a copy, so the rename applies to the download chosen at the start even if the selection
    // changes meanwhile.
    const QPointer<NativeReposController> alive(this);
    const std::optional<QString> name = promptForText(QStringLiteral("Rename download"), QString::fromStdString(record->name));
    // A cancelled prompt and an empty name both leave the download as it is.
    if (!alive || !name || name->isEmpty()) {
        return;
    }
    try {
        model_.library().setDownloadName(record->file, name->toStdString());
    } catch (const std::exception& error) {
        presentError(failureSentence(error));
        return;
    }
    // Forced, so the folder is read again even if the library revision has not changed; the scan
    // then brings the library up to date.
    refresh(true);
    model_.scanLibrary(false);
}

void NativeReposController::showProvenance() {
    const std::optional<DownloadRecord> record = selectedDownload();
    if (!record) {
        return;
    }
    const ProvenanceFields shown = provenanceFields(*record);
    NativeAlert alert;
    alert.messageText = QStringLiteral("Download provenance");
    alert.addButton(QStringLiteral("Save"));
    alert.addButton(QStringLiteral("Cancel"));
    // The grid of four labelled fields. The dialog owns it once shown, so the typed texts are followed
    // here: the fields may be gone when the answer comes back.
    auto* grid = new QWidget();
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setVerticalSpacing(10);
    layout->setHorizontalSpacing(12);
    // The order is shared by `values`, the `typed` slots and the `ProvenanceFields` built after
    // the dialog: slot 0 is the title, slot 3 the licence. Reordering one means reordering all of
    // them.
    const std::array<std::pair<const char*, const char*>, 4> rows = {
        std::pair{"Title", "provenanceTitle"}, std::pair{"Author", "provenanceAuthor"},
        std::pair{"Source page", "provenanceSourcePage"}, std::pair{"License URL", "provenanceLicense"}};
    const std::array<const std::string*, 4> values = {&shown.title, &shown.author, &shown.sourcePage, &shown.license};
    // Shared by this method and the field connections, so it outlives the widgets. Each slot is
    // first filled with the field's starting text, because `textChanged` reports only changes and
    // an untouched field would otherwise be saved empty.
    auto typed = std::make_shared<std::array<QString, 4>>();
    for (std::size_t index = 0; index < rows.size(); ++index) {
        auto* label = new NativeLabel(QString::fromUtf8(rows[index].first));
        label->setFont(fontForTextStyle(TextStyle::body));
        label->setTextColour(NativePalette::textSecondary());
        label->setMaximumNumberOfLines(0);
        label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        auto* field = new QLineEdit(QString::fromStdString(*values[index]));
        field->setObjectName(QString::fromUtf8(rows[index].second));
        field->setAccessibleName(QString::fromUtf8(rows[index].first));
        field->setFixedWidth(320);
        (*typed)[index] = field->text();
        QObject::connect(field, &QLineEdit::textChanged, field,
                         [typed, index](const QString& text) { (*typed)[index] = text; });
        layout->addWidget(label, static_cast<int>(index), 0);
        layout->addWidget(field, static_cast<int>(index), 1);
        if (index == 0) {
            alert.initialFocus = field;
        }
    }
    grid->resize(430, 140);
    const QPointer<QWidget> guarded(grid);
    alert.accessory = grid;
    const QPointer<NativeReposController> alive(this);
    const int response = presentAlert(alert);
    // A presenter from the hooks may answer without placing the grid in a dialog. It then has no
    // parent to delete it, so it is deleted here; if a dialog took it and is gone, the guard is
    // null.
    if (guarded && guarded->parent() == nullptr) {
        delete guarded.data(); // never shown
    }
    // Save is button 0 and answers 1000; Cancel answers 1001 and ends here with nothing written.
    if (!alive || response != alertResponse(0)) {
        return;
    }
    // The file is read whole (its size and digest make a new record); nothing is written when it cannot be.
    std::string bytes;
    try {
        // The folder access lasts only for this block, so it has ended before the record is
        // written.
        const FolderAccessScope root = model_.library().accessSourceRoot();
        bytes = readFile(LibraryStore::downloadFileURL(root.folder(), record->file));
    } catch (const std::exception& error) {
        presentError(failureSentence(error));
        return;
    }
    const ProvenanceFields fields{(*typed)[0].toStdString(), (*typed)[1].toStdString(), (*typed)[2].toStdString(),
                                  (*typed)[3].toStdString()};
    try {
        model_.library().writeProvenance(provenanceToSave(*record, fields, bytes, utcTimestampNow()));
    } catch (const std::exception& error) {
        presentError(failureSentence(error));
        return;
    }
    // Only the licence record changed, not the sound, so the listing is read again without a
    // library scan.
    refresh(true);
}

void NativeReposController::trashDownload() {
    const std::optional<DownloadRecord> record = selectedDownload();
    if (!record) {
        return;
    }
    NativeAlert alert;
    alert.messageText = QStringLiteral("Move this download to Trash?");
    alert.addButton(QStringLiteral("Move to Trash"));
    alert.addButton(QStringLiteral("Cancel"));
    const QPointer<NativeReposController> alive(this);
    // The alert has to run first: `alive` says something useful only after the answer is back.
    if (presentAlert(alert) != alertResponse(0) || !alive) {
        return;
    }
    // The sound may be playing from the file that goes.
    model_.stopPlayback();
    try {
        model_.library().trashDownload(record->file);
    } catch (const std::exception& error) {
        presentError(failureSentence(error));
        return;
    }
    refresh(true);
    model_.scanLibrary(false);
}

void NativeReposController::sendSelectedDownload(NativeEditorDestination destination) {
    // The selection is passed on as it is, so the tasks also receive an empty one.
    tasks_->sendSelectedDownload(selectedDownload(), destination);
}

void NativeReposController::copyCredits() {
    std::string report;
    try {
        // The report is made before the clipboard is touched, so a failure leaves the user's
        // clipboard contents in place.
        report = model_.library().creditsReport();
    } catch (const std::exception& error) {
        presentError(failureSentence(error));
        return;
    }
    QClipboard& clipboard = *QGuiApplication::clipboard();
    clipboard.clear();
    clipboard.setText(QString::fromStdString(report));
    showMessage("Credits copied");
}

void NativeReposController::importFromLink() {
    // The link field exists only once the view is loaded.
    if (direct_ == nullptr) {
        return;
    }
    tasks_->startDownload(direct_->text().toStdString(), RepositoryTasks::linkRequest());
    updateControls();
}

// ---- Construction ---------------------------------------------------------------------------------------

void NativeReposController::buildDownloadActions() {
    QPointer<NativeReposController> weak(this);
    // Makes a button that runs one of the page's methods. It holds the page weakly, so a click
    // that arrives after the page is gone does nothing.
    const auto action = [weak](const char* title, const char* symbol, void (NativeReposController::*run)()) {
        return new NativeButton(QString::fromUtf8(title), QString::fromUtf8(symbol), [weak, run] {
            if (weak) {
                ((*weak).*run)();
            }
        });
    };
    previewDownloadButton_ = action("Preview", "play.fill", &NativeReposController::previewDownload);
    renameDownloadButton_ = action("Rename…", "pencil", &NativeReposController::renameDownload);
    provenanceButton_ = action("License details…", "info.circle", &NativeReposController::showProvenance);
    // `release` gives up the smart pointer's ownership. Like the other buttons made here, it has
    // no owner until it is placed in the page's view tree.
    sendDownloadButton_ =
        makeEditorDestinationButton(QStringLiteral("Direct Drop…"),
                                    std::vector<NativeEditorDestination>(kEditorDestinations.begin(), kEditorDestinations.end()),
                                    [weak](NativeEditorDestination destination) {
                                        if (weak) {
                                            weak->sendSelectedDownload(destination);
                                        }
                                    })
            .release();
    trashDownloadButton_ = action("Trash…", "trash", &NativeReposController::trashDownload);
}

} // namespace zav
