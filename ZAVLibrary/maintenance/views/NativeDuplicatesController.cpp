/*
 * Lists groups of duplicate sounds in a one-column table and sends the unwanted copies to the
 * Trash. A finished check lands in showGroups, which stores the groups and their first keepers;
 * reloadRows then flattens them into rows_, which the table model and makeCell read by index.
 * Buttons in the cells lead back through setKeeper or trash, and trashFinished prunes the groups
 * without a new check. Rows and keepers refer to groups by index, so a change of groups_ needs
 * matching keepers_ and rows_ before the table is drawn again.
 */
#include "maintenance/views/NativeDuplicatesController.h"

#include "controls/buttons/NativeButton.h"
#include "controls/dialogs/ErrorPresentation.h"
#include "controls/dialogs/NativeAlert.h"
#include "controls/popups/NativeWindowMotion.h"
#include "controls/tables/NativeTableScrollView.h"
#include "controls/tables/NativeTableView.h"
#include "controls/tables/NativeTextCell.h"
#include "controls/text/NativeLabel.h"
#include "design/NativePalette.h"
#include "design/NativeSurface.h"
#include "design/NativeWindowStyle.h"
#include "design/TypeScale.h"
#include "maintenance/views/MaintenanceWindowFrame.h"
#include "maintenance/views/VisibleCellWidgets.h"
#include "model/NativeLibraryModel.h"
#include "platform/NumberFormat.h"
#include "storage/files/LibraryFileActionResult.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

namespace zav {
namespace {

constexpr int kHeaderRowHeight = 40;
// Handed to the table as its general row height; reloadRows then shrinks the header rows to
// kHeaderRowHeight one by one.
constexpr int kSoundRowHeight = 44;

QString duplicatesText(const std::string& text) {
    return QString::fromStdString(text);
}

// Exactly one line cuts the text off at its end; any other count, 0 included, wraps at words.
NativeLabel* duplicatesLabel(const QString& text, const QFont& font, const DynamicColour& colour, int lines) {
    return makeMaintenanceLabel(text, font, colour, lines, lines == 1 ? LineBreakMode::truncateTail : LineBreakMode::wordWrap);
}

} // namespace

// The table's rows: one column, a row per `Row`; the cells are views.
class NativeDuplicatesController::Model final : public QAbstractTableModel {
public:
    // Keeps no rows of its own but reads the controller's through the reference, so the controller
    // changes rows_ first and calls reload afterwards.
    Model(NativeDuplicatesController& controller, QObject* parent)
        : QAbstractTableModel(parent)
        , controller_(controller) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : static_cast<int>(controller_.rows_.size());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : 1; }
    // Answers the accessible text alone, since the visible text comes from the cell widgets. The
    // header of a group of three reads "3 copies", a sound row gives the sound's display name.
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || role != Qt::AccessibleTextRole || index.row() >= rowCount()) {
            return {};
        }
        const Row& row = controller_.rows_[static_cast<std::size_t>(index.row())];
        const auto& group = controller_.groups_[row.group];
        if (row.kind == Row::Kind::header) {
            return QStringLiteral("%1 copies").arg(group.size());
        }
        return duplicatesText(controller_.model_.displayName(group[row.position]));
    }
    // Enabled but neither selectable nor editable: a row is acted on through the buttons in its
    // cell.
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
    }
    void reload() {
        beginResetModel();
        endResetModel();
    }

private:
    NativeDuplicatesController& controller_;
};

// The queue is kept as a plain pointer, so it has to outlive the controller made with these
// services.
NativeDuplicatesController::Services NativeDuplicatesController::desktopServices(MainQueue& queue) {
    Services services;
    services.queue = &queue;
    services.confirm = [](std::size_t count) {
        NativeAlert alert;
        alert.messageText = duplicatesText(duplicates::confirmMessage(count));
        alert.informativeText = QString::fromUtf8(duplicates::kConfirmInformative);
        // The order of the buttons matters: the confirmation counts as given when the response is
        // that of the first button added.
        alert.addButton(QStringLiteral("Move to Trash"));
        alert.addButton(QStringLiteral("Cancel"));
        return presentAlert(alert) == kAlertFirstButtonResponse;
    };
    services.presentError = [](const Failure& failure) { presentError(failure); };
    return services;
}

NativeDuplicatesController::NativeDuplicatesController(NativeLibraryModel& model, Services services)
    : model_(model)
    , services_(std::move(services)) {
    // The widgets must exist before the check, because even an immediate one writes to the
    // summary, the button and the table. build also dereferences services_.queue, so a null queue
    // is not allowed here.
    build();
    runCheck();
}

// The waiting coroutine may still resume later; the cancelled job and its emptied QPointer both
// keep it from touching the controller.
NativeDuplicatesController::~NativeDuplicatesController() {
    search_.cancel();
}

void NativeDuplicatesController::build() {
    QPointer<NativeDuplicatesController> self(this);
    window_ = std::make_unique<QWidget>();
    QVBoxLayout& stack = makeMaintenanceWindowStack(*window_, QStringLiteral("Duplicates"),
                                                    QStringLiteral("duplicatesWindow"), {760, 560}, {560, 360});

    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(duplicatesLabel(QStringLiteral("Duplicates"), fontForTextStyle(TextStyle::title2),
                                      NativePalette::textPrimary(), 0));
    // Starts empty; runCheck or reloadRows fills in the text.
    summary_ = duplicatesLabel(QString(), fontForTextStyle(TextStyle::body), NativePalette::textSecondary(), 2);
    summary_->setObjectName(QStringLiteral("duplicatesSummary"));
    titles->addWidget(summary_);
    checkAgain_ = new NativeButton(QStringLiteral("Check again"), QStringLiteral("arrow.clockwise"), [self] {
        if (self) {
            self->runCheck();
        }
    });
    trashAll_ = new NativeButton(QStringLiteral("Trash all duplicates…"), QStringLiteral("trash"), [self] {
        if (self) {
            self->trashAllDuplicates();
        }
    });
    trashAll_->setTreatment(ButtonTreatment::primary);
    trashAll_->setObjectName(QStringLiteral("duplicatesTrashAll"));
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    header->addLayout(titles, 1);
    header->addWidget(checkAgain_, 0, Qt::AlignVCenter);
    header->addWidget(trashAll_, 0, Qt::AlignVCenter);
    stack.addLayout(header, 0);

    auto* card = new NativeSurface(NativeSurface::PaletteRole::fixed, NativePalette::surfaceFill(), 16, false, false);
    card->setBorderColour(NativePalette::cardBorder());
    card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(6, 6, 6, 6);
    table_ = new NativeTableView;
    table_->setObjectName(QStringLiteral("DuplicatesTable"));
    // setModel does not take ownership, so the table is made the model's parent and frees it.
    tableModel_ = new Model(*this, table_);
    table_->setModel(tableModel_);
    table_->horizontalHeader()->hide();
    styleNativeTable(*table_, kSoundRowHeight);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The column is ignored, as the model has just one.
    cells_ = new VisibleCellWidgets(*table_, [this](int row, int) { return makeCell(row); });
    tableScroll_ = new NativeTableScrollView(*table_, QString::fromUtf8(duplicates::kEmptyList), *services_.queue);
    tableScroll_->setTransparent(true);
    cardLayout->addWidget(tableScroll_);
    stack.addWidget(card, 1);
}

// Checks again even right after construction, so keeper choices from an earlier showing are lost.
// The parent should be a top-level window, as a child's frame is not in screen coordinates. With a
// parent frame of 1000 by 800 at (100, 100) the centre is (599, 499), and a 760 by 560 window
// moves to (219, 219).
void NativeDuplicatesController::present(QWidget* parent) {
    runCheck();
    if (parent != nullptr) {
        const QRect frame = parent->frameGeometry();
        window_->move(frame.center() - QPoint(window_->width() / 2, window_->height() / 2));
    }
    presentWindowWithMotion(*window_, std::nullopt, *services_.queue);
}

// A running check is not cancelled; its result still fills the rows of the hidden window.
void NativeDuplicatesController::close() {
    window_->close();
}

void NativeDuplicatesController::runCheck() {
    // Cancelled before either path is taken, otherwise a slow earlier check could overwrite the
    // result of this one.
    search_.cancel();
    search_ = {};
    const auto count = static_cast<std::int64_t>(model_.items().size());
    // 500 sounds still take the direct path, which has its rows ready on return; 501 go to the
    // background and leave the table empty until awaitCheck delivers.
    if (count <= static_cast<std::int64_t>(kImmediateLimit)) {
        showGroups(model_.findExactDuplicates());
        return;
    }
    summary_->setText(duplicatesText("Checking for duplicates in " + formatDecimal(count) + " sounds…"));
    trashAll_->setEnabled(false);
    // Cleared together, because a row left behind would index into a group that is gone.
    groups_.clear();
    keepers_.clear();
    rows_.clear();
    tableModel_->reload();
    cells_->reload();
    tableScroll_->updateEmptyState();
    tableScroll_->loadingView().setState(NativeLoadingView::State::loading(QStringLiteral("Checking for duplicates")), 0.18);
    // Keeping the job is what lets the next check or the destructor cancel it.
    search_ = spawn(*services_.queue, awaitCheck(QPointer<NativeDuplicatesController>(this)));
}

// Static, with the controller passed as a QPointer copied into the coroutine's frame, because the
// controller may be destroyed while the search is awaited.
Task<void> NativeDuplicatesController::awaitCheck(QPointer<NativeDuplicatesController> self) {
    if (!self) {
        co_return;
    }
    LibraryDuplicates::Groups groups = co_await self->model_.findAudioDuplicates();
    const std::stop_token stop = co_await currentStopToken();
    // Both tests are needed after the wait: the stop request marks a check replaced by a newer
    // one, the pointer tells whether the controller still exists.
    if (!stop.stop_requested() && self) {
        self->showGroups(std::move(groups));
    }
}

void NativeDuplicatesController::showGroups(duplicates::Groups groups) {
    // The overlay's state is chosen before the move below, after which `groups` no longer tells
    // whether something was found.
    tableScroll_->loadingView().setState(groups.empty() ? NativeLoadingView::State::empty()
                                                        : NativeLoadingView::State::ready(QStringLiteral("Duplicates found")),
                                         0);
    groups_ = std::move(groups);
    // Keepers are picked afresh, so a choice made with setKeeper does not survive a new check.
    keepers_ = duplicates::firstKeepers(groups_);
    reloadRows();
}

// Turns the groups into a flat list, each header followed by its sounds. Groups of two and three
// sounds give seven rows, with headers at rows 0 and 3. Called after every change of groups,
// keepers or the library's busy state, as the buttons take their state when built.
void NativeDuplicatesController::reloadRows() {
    rows_.clear();
    for (std::size_t group = 0; group < groups_.size(); ++group) {
        rows_.push_back({Row::Kind::header, group, 0});
        for (std::size_t position = 0; position < groups_[group].size(); ++position) {
            rows_.push_back({Row::Kind::sound, group, position});
        }
    }
    // The reset comes first: it rebuilds the header's sections at the default height, so sizes set
    // before it would be lost.
    tableModel_->reload();
    QHeaderView* heights = table_->verticalHeader();
    for (std::size_t row = 0; row < rows_.size(); ++row) {
        if (rows_[row].kind == Row::Kind::header) {
            heights->resizeSection(static_cast<int>(row), kHeaderRowHeight);
        }
    }
    // Follows the resizing, because the choice of rows to build depends on their heights. The
    // reset has also dropped the old cell widgets, which the helper does not notice by itself.
    cells_->reload();
    tableScroll_->updateEmptyState();
    summary_->setText(duplicatesText(duplicates::summaryLine(groups_, keepers_)));
    trashAll_->setEnabled(!groups_.empty() && !model_.mutatingSounds());
    // An enabled button needs no explanation; when disabled, having no groups takes precedence
    // over a busy library.
    trashAll_->setToolTip(trashAll_->isEnabled() ? QString()
                          : groups_.empty()     ? QStringLiteral("No duplicates to move to the Trash")
                                                : QStringLiteral("Wait until the library finishes changing files"));
}

// Uses the keepers of the moment, so the answer changes after setKeeper. The group index is not
// checked here.
duplicates::Group NativeDuplicatesController::itemsToTrash(std::size_t group) const {
    return duplicates::itemsToTrash(groups_, keepers_, group);
}

// The arguments were captured when the cell was made, and the groups may have been replaced since.
// An index out of range or a sound no longer in that group is therefore ignored.
void NativeDuplicatesController::setKeeper(const LibrarySnapshot::Item& sound, std::size_t group) {
    if (group >= groups_.size()) {
        return;
    }
    const auto& members = groups_[group];
    if (std::none_of(members.begin(), members.end(), [&](const auto& item) { return item.id == sound.id; })) {
        return;
    }
    keepers_[group] = sound.id;
    reloadRows();
}

// Joins the extras of all groups into one batch, so the user confirms once. Groups of two and
// three with one keeper each give 1 + 2 = 3 sounds.
void NativeDuplicatesController::trashAllDuplicates() {
    duplicates::Group sounds;
    for (std::size_t group = 0; group < groups_.size(); ++group) {
        const duplicates::Group extra = itemsToTrash(group);
        sounds.insert(sounds.end(), extra.begin(), extra.end());
    }
    trash(sounds);
}

void NativeDuplicatesController::trash(const duplicates::Group& sounds) {
    // Tested before asking, so that no dialog appears for an empty batch or while the library is
    // still changing files.
    if (sounds.empty() || model_.mutatingSounds()) {
        return;
    }
    if (!services_.confirm(sounds.size())) {
        return;
    }
    QPointer<NativeDuplicatesController> self(this);
    // Copied out so that a failure can still be shown if the controller is gone when the batch
    // ends. The callback copies `sounds` too, since the reference may be to a caller's temporary.
    std::function<void(const Failure&)> presentFailure = services_.presentError;
    model_.duplicateOrTrashSounds(LibraryFileAction::trash, sounds,
                                  [self, sounds, presentFailure](const LibraryFileActionResult& result) {
                                      if (self) {
                                          self->trashFinished(result, sounds);
                                      } else if (auto failure = result.failureError()) {
                                          presentFailure(*failure);
                                      }
                                  });
    // Redraws at once so that the Trash buttons are disabled while the batch runs; trashFinished
    // redraws them again.
    reloadRows();
}

void NativeDuplicatesController::trashFinished(const LibraryFileActionResult& result, const duplicates::Group& sent) {
    if (std::optional<LibraryStoreError> failure = result.failureError()) {
        services_.presentError(*failure);
    }
    // Runs after a failure as well, because part of the batch may have completed. It works on the
    // present groups, which a check may have replaced since the batch was sent.
    duplicates::Remaining remaining =
        duplicates::afterRemoval(groups_, keepers_, duplicates::removedIDs(sent, result.completed));
    groups_ = std::move(remaining.groups);
    keepers_ = std::move(remaining.keepers);
    reloadRows();
}

// Builds an unparented widget that the table takes over. Handlers hold copies of the sound and
// group index rather than references, since a reload can replace groups_ and rows_ while a button
// still exists.
QWidget* NativeDuplicatesController::makeCell(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= rows_.size()) {
        return nullptr;
    }
    const Row row = rows_[static_cast<std::size_t>(index)];
    const duplicates::Group& group = groups_[row.group];
    QPointer<NativeDuplicatesController> self(this);
    const std::size_t groupIndex = row.group;
    if (row.kind == Row::Kind::header) {
        auto* cell = new QWidget;
        auto* layout = new QHBoxLayout(cell);
        layout->setContentsMargins(10, 0, 6, 0);
        layout->setSpacing(8);
        const PeakSnapshot* peaks = nullptr;
        // The first sound's waveform supplies the duration for the whole group; without one the
        // header is made without a duration. The group must not be empty.
        if (const auto found = model_.peaks().find(group.front().id); found != model_.peaks().end()) {
            peaks = &found->second;
        }
        NativeLabel* text = duplicatesLabel(
            duplicatesText(duplicates::groupHeader(group.size(), peaks ? std::optional<double>(peaks->d) : std::nullopt,
                                                   duplicates::trashedKb(groups_, keepers_, groupIndex))),
            systemFont(12, QFont::DemiBold), NativePalette::textSecondary(), 1);
        text->setObjectName(QStringLiteral("duplicatesGroupHeader"));
        const std::size_t extra = itemsToTrash(groupIndex).size();
        // The label's count is fixed when the cell is built, for instance "Trash the other 2" for
        // three copies, but the click works out the sounds again.
        auto* button = new NativeButton(QStringLiteral("Trash the other %1").arg(extra), QStringLiteral("trash"), [self, groupIndex] {
            if (self) {
                self->trash(self->itemsToTrash(groupIndex));
            }
        });
        button->setTreatment(ButtonTreatment::subtle);
        button->setEnabled(!model_.mutatingSounds());
        if (model_.mutatingSounds()) {
            button->setToolTip(QStringLiteral("Wait until the library finishes changing files"));
        }
        layout->addWidget(text, 1, Qt::AlignVCenter);
        layout->addWidget(button, 0, Qt::AlignVCenter);
        return cell;
    }
    const LibrarySnapshot::Item sound = group[row.position];
    const QString name = duplicatesText(model_.displayName(sound));
    const auto keeper = keepers_.find(groupIndex);
    // Compared by id; a group without a keeper entry shows Keep on each of its sounds.
    const bool kept = keeper != keepers_.end() && keeper->second == sound.id;
    const PeakSnapshot* peaks = nullptr;
    if (const auto found = model_.peaks().find(sound.id); found != model_.peaks().end()) {
        peaks = &found->second;
    }
    auto* accessory = new QWidget;
    auto* layout = new QHBoxLayout(accessory);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addStretch(1);
    NativeLibraryModel* model = &model_;
    auto* play = new NativeButton(QString(), QStringLiteral("play.fill"), [self, model, sound] {
        if (self) {
            model->playSound(sound, false, false, std::nullopt, std::nullopt);
        }
    });
    play->setFixedWidth(32);
    play->setToolTip(QStringLiteral("Preview ") + name);
    play->setAccessibleName(QStringLiteral("Preview ") + name);
    const NativeButton::Handler choose = [self, sound, groupIndex] {
        if (self) {
            self->setKeeper(sound, groupIndex);
        }
    };
    // Clicking Kept chooses the same sound again and merely rebuilds the rows.
    auto* keep = kept ? new NativeButton(QStringLiteral("Kept"), QStringLiteral("checkmark"), choose)
                      : new NativeButton(QStringLiteral("Keep"), std::nullopt, choose);
    keep->setFixedWidth(92);
    keep->setTreatment(kept ? ButtonTreatment::standard : ButtonTreatment::subtle);
    keep->setAccessibleName(kept ? QStringLiteral("Keeping ") + name : QStringLiteral("Keep ") + name + QStringLiteral(" instead"));
    layout->addWidget(play, 0, Qt::AlignVCenter);
    layout->addWidget(keep, 0, Qt::AlignVCenter);
    // The two button widths plus twice the spacing, 140 in all; a change to either width above has
    // to be repeated here.
    accessory->setFixedWidth(32 + 92 + 8 + 8);
    auto* cell = new NativeTextCell(name, false, duplicatesText(duplicates::detailLine(sound, peaks)), std::nullopt, accessory);
    // Starts from the cell's own font so that family and size stay and just the weight marks the
    // kept sound.
    QFont title = cell->titleField().font();
    title.setWeight(kept ? QFont::Medium : QFont::Normal);
    cell->titleField().setFont(title);
    // The relative path tells apart copies that share a display name.
    cell->setToolTip(duplicatesText(sound.rel));
    return cell;
}

} // namespace zav
