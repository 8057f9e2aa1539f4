// The Cloud folder workspace: one connected folder of sounds, listed off the main thread (only the last
// listing is shown, with the selection kept by path), and the chosen sounds copied into the library.
#include "pages/repos/NativeReposController.h"

#include "controls/buttons/NativeButton.h"
#include "design/NativeWindowStyle.h"
#include "model/NativeLibraryModel.h"
#include "pages/repos/NativeReposTableParts.h"
#include "platform/FailureSentence.h"
#include "storage/library/LibraryStore.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QItemSelection>
#include <QItemSelectionModel>
#include <QLabel>

#include <algorithm>
#include <set>

namespace zav {

// The desktop's folder dialog with the store's title, message and button.
CloudStore::FolderChooser NativeReposController::desktopCloudChooser() {
    // The closure is stored in cloudStore_, and the store is copied into background tasks, so it
    // can outlive the page. It holds the page weakly: once the page or its view is gone, the
    // dialog simply opens without a parent.
    QPointer<NativeReposController> weak(this);
    return [weak](const CloudStore::FolderPanel& texts) -> std::optional<std::filesystem::path> {
        QWidget* parent = weak && weak->root_ ? weak->root_->window() : nullptr;
        QFileDialog panel(parent, QString::fromStdString(texts.title));
        styleNativeWindow(panel);
        // Qt's own dialog is required here: a native panel has no widget layout to put the message
        // label into, and the cast to QGridLayout below would find nothing.
        panel.setOption(QFileDialog::DontUseNativeDialog, true);
        panel.setFileMode(QFileDialog::Directory);
        panel.setOption(QFileDialog::ShowDirsOnly, true);
        panel.setLabelText(QFileDialog::Accept, QString::fromStdString(texts.button));
        if (auto* grid = qobject_cast<QGridLayout*>(panel.layout())) {
            auto* message = new QLabel(QString::fromStdString(texts.message));
            message->setWordWrap(true);
            // rowCount() names the first row past the existing ones, so the message lands below
            // the dialog's controls and spans the full width. The layout hands the label to the
            // dialog, which deletes it.
            grid->addWidget(message, grid->rowCount(), 0, 1, grid->columnCount());
        }
        if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) {
            return std::nullopt;
        }
        return std::filesystem::path(panel.selectedFiles().constFirst().toStdString());
    };
}

void NativeReposController::reloadCloud() {
    if (!root_) {
        return;
    }
    // A snapshot service stands in for the store: its listing is applied at once on the calling
    // thread, with no task and no generation.
    if (services_.cloudSnapshot) {
        ReposCloudListing listing = services_.cloudSnapshot();
        applyCloudListing(std::move(listing.entries), listing.connected, listing.label);
        return;
    }
    // A listing still running belongs to the earlier connection: it never lands.
    cloudTask_.cancel();
    // Cancelling is cooperative, so the number backs it up. A listing started as 4 that resumes
    // after a reload made it 5 sees 4 != 5 and drops its result. The number also rises when
    // disconnected, which shuts out a walk from before the disconnect.
    const std::uint64_t generation = ++cloudGeneration_;
    if (!cloudStore_.isConnected()) {
        applyCloudListing({}, false, std::string());
        return;
    }
    struct Walked {
        std::vector<CloudStore::Entry> entries;
        std::optional<std::string> error;
    };
    // The lambda captures nothing and takes all it needs as parameters: these are copied into the
    // coroutine frame, while captures would die with the lambda object when reloadCloud returns.
    auto listing = [](QPointer<NativeReposController> page, CloudStore store, Executor* work,
                      std::uint64_t generation, std::string label) -> Task<void> {
        const std::stop_token stop = co_await currentStopToken();
        auto walk = [store, stop]() {
            try {
                // A failed walk comes back as a value, so the main thread gets an empty list and a
                // sentence instead of an exception leaving the task.
                return Walked{store.listConnected(stop), std::nullopt};
            } catch (const std::exception& error) {
                return Walked{{}, failureSentence(error)};
            }
        };
        Walked walked = co_await runOn(*work, std::move(walk));
        // The page is tested first because the generation is read through it; it may have been
        // destroyed while the walk ran.
        if (!page || stop.stop_requested() || page->cloudGeneration_ != generation) {
            co_return;
        }
        page->applyCloudListing(std::move(walked.entries), true, label);
        if (walked.error) {
            page->showMessage(*walked.error);
        }
    };
    cloudTask_ = spawn(queue_, listing(QPointer<NativeReposController>(this), cloudStore_, &background(), generation,
                                       cloudStore_.label()));
}

void NativeReposController::applyCloudListing(std::vector<CloudStore::Entry> entries, bool connected,
                                              const std::string& label) {
    // The selection must be read as paths before cloud_ is replaced, since its row numbers refer
    // to the old listing. The table may not exist yet, in which case the data is still stored for
    // later.
    NativeReposTable* list = table(RepoTable::cloud);
    std::set<std::string> selected;
    if (list != nullptr) {
        for (const QModelIndex& index : list->selectionModel()->selectedRows()) {
            if (index.row() < static_cast<int>(cloud_.size())) {
                selected.insert(cloud_[static_cast<std::size_t>(index.row())].rel);
            }
        }
    }
    cloud_ = std::move(entries);
    cloudConnected_ = connected;
    if (list != nullptr) {
        static_cast<NativeReposTableModel*>(list->model())->reloadAll();
        QItemSelection again;
        // With a.wav and b.wav selected in rows 0 and 1, a new listing of b.wav and c.wav selects
        // row 0 alone. Paths that vanished drop out, and if none remain the selection ends up
        // empty.
        for (std::size_t row = 0; row < cloud_.size(); ++row) {
            if (selected.count(cloud_[row].rel) != 0) {
                const QModelIndex index = list->model()->index(static_cast<int>(row), 0);
                again.select(index, index);
            }
        }
        list->selectionModel()->select(again, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    if (cloudCount_ != nullptr) {
        cloudCount_->setText(QString::fromStdString(cloudCountText(connected, label, cloud_.size())));
        cloudCount_->updateGeometry();
    }
    if (auto* scroll = tableScroll(RepoTable::cloud)) {
        scroll->setEmptyText(QString::fromStdString(cloudEmptyText(connected)));
        scroll->updateEmptyState();
    }
    updateControls();
}

void NativeReposController::connectCloud() {
    (void)cloudStore_.connect();
    // The result of connect() is dropped because reloadCloud asks the store itself whether a
    // folder is connected.
    reloadCloud();
}

void NativeReposController::disconnectCloud() {
    cloudStore_.disconnect();
    reloadCloud();
}

void NativeReposController::addCloudSelectionToLibrary() {
    NativeReposTable* list = table(RepoTable::cloud);
    if (list == nullptr || cloudCopying_) {
        return;
    }
    std::vector<int> rows;
    for (const QModelIndex& index : list->selectionModel()->selectedRows()) {
        if (index.row() < static_cast<int>(cloud_.size())) {
            rows.push_back(index.row());
        }
    }
    // Qt gives selected rows in no promised order, so they are sorted to copy in listing order.
    // The paths are then taken by value, because a reload during the copy may replace cloud_.
    std::sort(rows.begin(), rows.end());
    std::vector<std::string> rels;
    for (const int row : rows) {
        rels.push_back(cloud_[static_cast<std::size_t>(row)].rel);
    }
    if (rels.empty()) {
        return;
    }
    FolderAccessScope root;
    try {
        // Access is obtained before cloudCopying_ is set, so a failure here can return without
        // having to clear the flag.
        root = model_.library().accessSourceRoot();
    } catch (const std::exception& error) {
        presentError(failureSentence(error));
        return;
    }
    // The copy reads from a folder a cloud service may still be fetching: off the main thread. The copies
    // land at the top of the library folder; copies made before a failure stay.
    auto copying = [](QPointer<NativeReposController> page, CloudStore store, FolderAccessScope library,
                      Executor* work, std::vector<std::string> rels) -> Task<void> {
        // The worker gets the destination as a plain path; the access scope itself stays in the
        // coroutine frame, open until the copy has returned.
        auto copy = [store, rels, destination = library.folder()]() -> std::optional<std::string> {
            try {
                store.withAccess([&rels, &destination](const std::filesystem::path& cloudRoot) {
                    return CloudStore::copyIntoLibrary(rels, cloudRoot, destination);
                });
                return std::nullopt;
            } catch (const std::exception& error) {
                return failureSentence(error);
            }
        };
        const std::optional<std::string> error = co_await runOn(*work, std::move(copy));
        // Ended before the page check, so access to the library is given back even when the page
        // closed during the copy.
        library.end();
        if (!page) {
            co_return;
        }
        page->cloudCopying_ = false;
        page->updateControls();
        if (error) {
            page->presentError(*error);
            co_return;
        }
        page->model_.scanLibrary(false);
    };
    // Set before the task is spawned, so that the task's own reset cannot come first and leave the
    // flag stuck on. While it is set, a second copy is refused above.
    cloudCopying_ = true;
    cloudCopy_ = spawn(queue_, copying(QPointer<NativeReposController>(this), cloudStore_, std::move(root),
                                       &background(), std::move(rels)));
    updateControls();
}

} // namespace zav
