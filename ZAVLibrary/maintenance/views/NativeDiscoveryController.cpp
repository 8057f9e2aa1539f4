/*
 * Runs the gathering of sounds from chosen folders into one central folder: scan, review, plan,
 * approval, transfer. All state lives on the main thread; the three long steps are coroutines that
 * hand a request to the shared pool and come back to apply the result. A change to the selection,
 * a pool or a plan option makes a new plan, and a revision number lets late results of older plans
 * be dropped. `busy_` covers scan and transfer and locks editing, while planning leaves the
 * controls usable. Closing or quitting during such work waits until it has ended.
 */
#include "maintenance/views/NativeDiscoveryController.h"

#include "controls/buttons/NativeButton.h"
#include "controls/buttons/NativeCheck.h"
#include "controls/buttons/NativePopup.h"
#include "controls/dialogs/NativeAlert.h"
#include "controls/layout/LayoutKit.h"
#include "controls/layout/NativeActionBar.h"
#include "controls/layout/SectionCard.h"
#include "controls/popups/NativeWindowMotion.h"
#include "controls/tables/NativeTableScrollView.h"
#include "controls/tables/NativeTableView.h"
#include "controls/text/NativeLabel.h"
#include "controls/text/NativeSearchField.h"
#include "design/NativePalette.h"
#include "design/NativeSurface.h"
#include "design/NativeWindowStyle.h"
#include "design/TypeScale.h"
#include "maintenance/CentralizationText.h"
#include "maintenance/views/MaintenanceWindowFrame.h"
#include "maintenance/views/VisibleCellWidgets.h"
#include "model/NativeLibraryModel.h"
#include "platform/FileManager.h"
#include "platform/FolderBookmark.h"
#include "platform/ThreadPool.h"
#include "platform/Uuid.h"
#include "storage/app/NativeActivityCenter.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace zav {

namespace {

// Least time in seconds between two progress lines in the summary, so about eight updates a second
// at most; showProgress applies it.
constexpr double kProgressInterval = 0.12;
// Shared by the table style and cellContainer, so that a cell's control stays lower than its row:
// 66 - 10 = 56.
constexpr int kReviewRowHeight = 66;

QString qText(const std::string& text) {
    return QString::fromStdString(text);
}

// Lets go of a large value (a plan, an index of 100,000 entries) on the shared pool, so that freeing it
// never holds the main thread.
template <class Value>
void discardInBackground(Value& value) {
    // For a shared pointer such as `plan_` this hands over one reference; the plan itself is freed
    // when no other member or running request still holds it.
    auto held = std::make_shared<Value>(std::move(value));
    // Members passed in stay in use, so they are put back to a definite empty value instead of
    // being left in a moved-from state.
    value = Value{};
    ThreadPool::shared().executor(TaskPriority::utility).execute([held]() mutable { held.reset(); });
}

// The bottom bar's activity spinner: an arc turning while shown.
class GatherSpinner final : public QWidget {
public:
    explicit GatherSpinner(QWidget* parent = nullptr)
        : QWidget(parent) {
        setFixedSize(18, 18);
        timer_.setInterval(50);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] {
            // Twelve steps of 30 degrees, 50 ms apart, make a full turn in 600 ms. The modulo
            // keeps the angle between 0 and 330.
            angle_ = (angle_ + 30) % 360;
            update();
        });
    }
    // Visibility and timer change together, so a hidden spinner causes no repaints or timer
    // wakeups.
    void setSpinning(bool on) {
        setVisible(on);
        on ? timer_.start() : timer_.stop();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(NativePalette::textSecondary().resolve(), 2);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise, so the minus sign
        // makes the arc turn clockwise. The span of 270 * 16 draws three quarters of a circle, and
        // the inset of 2 leaves room for the pen's width.
        painter.drawArc(QRectF(2, 2, 14, 14), -angle_ * 16, 270 * 16);
    }

private:
    QTimer timer_;
    int angle_ = 0;
};

NativeLabel* gatherLabel(const QString& text, TextStyle style, const DynamicColour& colour, int lines,
                         LineBreakMode mode) {
    return makeMaintenanceLabel(text, fontForTextStyle(style), colour, lines, mode);
}

// A label and its control, the label 128 wide.
QWidget* labelledRow(const QString& title, QWidget* control) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    NativeLabel* label = gatherLabel(title, TextStyle::body, NativePalette::textPrimary(), 1, LineBreakMode::truncateTail);
    // Replaces the Ignored width policy that makeMaintenanceLabel sets. With the fixed 128 and the
    // gap of 12, the controls of different rows start at the same 140.
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    label->setFixedWidth(128);
    layout->addWidget(label, 0, Qt::AlignVCenter);
    layout->addWidget(control, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    return row;
}

// A cell's control inset 8 on both sides, centred vertically, at most the row height less 10 high.
QWidget* cellContainer(QWidget* control, std::optional<int> fixedHeight = std::nullopt) {
    auto* container = new QWidget;
    auto* layout = new QHBoxLayout(container);
    layout->setContentsMargins(8, 0, 8, 0);
    // The general limit goes first, because a fixed height sets minimum and maximum and so
    // overrides it: the pool popup passes 36 and ends up 36 high instead of up to 56.
    control->setMaximumHeight(kReviewRowHeight - 10);
    if (fixedHeight) {
        control->setFixedHeight(*fixedHeight);
    }
    layout->addWidget(control, 1, Qt::AlignVCenter);
    return container;
}

} // namespace

// ---- The window ---------------------------------------------------------------------------------------

class NativeDiscoveryController::Window final : public QWidget {
public:
    explicit Window(NativeDiscoveryController& controller)
        : controller_(controller) {}

protected:
    // While work runs, the close is refused and shouldClose notes the wish; completePendingClose
    // calls close() again later and this handler then lets it through. Only an accepted close
    // reaches windowWillClose, which gives the folders back.
    void closeEvent(QCloseEvent* event) override {
        if (!controller_.shouldClose()) {
            event->ignore();
            return;
        }
        event->accept();
        controller_.windowWillClose();
    }

private:
    NativeDiscoveryController& controller_;
};

// What a scan needs, gathered on the main thread so that the worker reads neither the controller
// nor the model. The coroutine and the pool task share it, so it lasts until both are done.
struct NativeDiscoveryController::ScanRequest {
    std::vector<std::filesystem::path> roots;
    std::filesystem::path destination;
    std::vector<SoundCentralization::Category> categories;
    std::set<std::string> projectPaths;
    // The same object as the controller's `cancellation_`; a stop asked for on the main thread
    // reaches the worker through it.
    std::shared_ptr<Cancellation> cancellation;
    std::string activityID;
};

// The inputs of one plan. The discovery and the selection are shared as const snapshots: edits in
// the review replace them with new objects, so a worker can go on reading the old ones without a
// lock.
struct NativeDiscoveryController::PlanRequest {
    std::shared_ptr<const Discovery> discovery;
    std::shared_ptr<const std::set<std::string>> selected;
    SoundCentralization::Layout layout = SoundCentralization::Layout::categoryAndPack;
    SoundCentralization::Policy policy = SoundCentralization::Policy::keepOriginals;
    bool cleanEmptyFolders = true;
    std::shared_ptr<Cancellation> cancellation;
    // The value of `planRevision_` when the plan was asked for. A result whose number no longer
    // matches is dropped.
    std::int64_t revision = 0;
};

// The approved transfer. It holds its own copy of the plan, so the run and its closing steps don't
// depend on what happens to `plan_` meanwhile.
struct NativeDiscoveryController::RunRequest {
    Plan plan;
    std::shared_ptr<Cancellation> cancellation;
    std::string activityID;
    bool connect = false;
};

// Wires the controller to the real engine, dialogs and file manager. The functions share one
// engine and keep it alive, so a worker that copied one of them can finish after the controller is
// gone. The queue is held by plain pointer and has to outlive the controller.
NativeDiscoveryController::Services NativeDiscoveryController::desktopServices(MainQueue& queue) {
    auto engine = std::make_shared<SoundCentralization>();
    Services services;
    services.queue = &queue;
    services.discover = [engine](const auto& roots, const auto& destination, const auto& categories,
                                 const auto& projectPaths, const Cancellation& cancellation, const auto& progress) {
        return engine->discover(roots, destination, categories, projectPaths, cancellation, progress);
    };
    services.makePlan = [engine](const Discovery& discovery, const std::set<std::string>& selected,
                                 SoundCentralization::Layout layout, SoundCentralization::Policy policy, bool clean,
                                 const Cancellation* cancellation) {
        return engine->makePlan(discovery, selected, layout, policy, clean, cancellation);
    };
    services.execute = [engine](const Plan& plan, const Cancellation& cancellation, const auto& progress) {
        return engine->execute(plan, cancellation, progress);
    };
    services.resolve = [engine](const std::filesystem::path& folder) { return engine->resolvedFolderURL(folder); };
    services.chooseFolders = [](QWidget* parent, const QString& title, const QString& message, bool several) {
        QFileDialog dialog(parent, title);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
        dialog.setLabelText(QFileDialog::Accept, several ? QStringLiteral("Approve") : QStringLiteral("Choose"));
        dialog.setToolTip(message);
        // Stays empty when the dialog is dismissed, which both callers take as "change nothing".
        std::vector<std::filesystem::path> folders;
        if (dialog.exec() == QDialog::Accepted) {
            for (const QString& file : dialog.selectedFiles()) {
                folders.emplace_back(file.toStdString());
            }
        }
        return folders;
    };
    services.presentAlert = [](const NativeAlert& alert) { return presentAlert(alert); };
    services.reveal = [](const std::filesystem::path& file) { revealInFileManager(file); };
    return services;
}

NativeDiscoveryController::NativeDiscoveryController(NativeLibraryModel& model, Services services)
    : model_(model)
    , services_(std::move(services)) {
    // Has to come first: setRoots and refreshState both write to widgets that build creates.
    build();
    // A known library source becomes the first scan location. setRoots ends with refreshState
    // itself, so both branches leave the controls matching the state.
    if (std::optional<std::filesystem::path> source = model_.library().sourceRootURL()) {
        setRoots({*source});
    } else {
        refreshState();
    }
}

NativeDiscoveryController::~NativeDiscoveryController() {
    // Work still running keeps nothing of this window: it sees the stop and its results find no window.
    if (cancellation_) {
        cancellation_->stop();
    }
    if (planCancellation_) {
        planCancellation_->stop();
    }
    planTask_.cancel();
    FolderAccess& access = services_.folderAccess ? *services_.folderAccess : FolderAccess::system();
    // Gives back each folder that openScope got access to. tearDown empties the list when it does
    // the same, so a folder isn't released twice.
    for (const auto& scope : scopes_) {
        access.stopAccessing(scope);
    }
}

// Creates all widgets once and connects them; what is enabled, shown or primary is settled later
// by refreshControls. Qt's parent chain takes over the raw widgets as they join the layouts, and
// the members keep plain pointers to them.
void NativeDiscoveryController::build() {
    QPointer<NativeDiscoveryController> self(this);
    // Turns a member function into a button callback that does nothing once the controller is
    // gone.
    const auto act = [self](void (NativeDiscoveryController::*method)()) {
        return [self, method] {
            if (self) {
                (self.data()->*method)();
            }
        };
    };
    window_ = std::make_unique<Window>(*this);
    QVBoxLayout& stack = makeMaintenanceWindowStack(*window_, QStringLiteral("Gather sounds"),
                                                    QStringLiteral("gatherSoundsWindow"), {1100, 790}, {930, 690});

    // Step 1: where to look.
    // One path a line; a path too long for its line wraps rather than hiding the next location.
    locationLabel_ = gatherLabel(QString(), TextStyle::body, NativePalette::textPrimary(), 3, LineBreakMode::charWrap);
    locationLabel_->setFont(systemFont(13));
    addLocations_ = new NativeButton(QStringLiteral("Add locations…"), QStringLiteral("folder.badge.plus"),
                                     act(&NativeDiscoveryController::chooseLocations));
    clearLocations_ = new NativeButton(QStringLiteral("Clear"), QStringLiteral("xmark"),
                                       act(&NativeDiscoveryController::removeAllLocations));
    clearLocations_->setToolTip(QStringLiteral("Remove every scan location"));
    scanButton_ = new NativeButton(QStringLiteral("Scan"), QStringLiteral("magnifyingglass"),
                                   act(&NativeDiscoveryController::startScan));
    scanButton_->setToolTip(QStringLiteral("Scan the locations for sounds"));
    scanButton_->setTreatment(ButtonTreatment::primary);
    auto* spacer = new QWidget;
    // Takes up the card's spare height, so the buttons stay at its lower edge however few
    // locations are listed.
    spacer->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto* locationBar = new NativeActionBar({addLocations_, clearLocations_, new NativeFlexibleGap, scanButton_}, 8);
    std::unique_ptr<NativeSurface> whereCard = makeSectionHeader(
        QStringLiteral("Choose where to look"), QStringLiteral("Folders and drives you approve, with all their subfolders."),
        std::nullopt, 1, {locationLabel_, spacer, locationBar});

    // Step 2: the central library.
    chooseDestination_ = new NativeButton(QStringLiteral("Choose destination…"), QStringLiteral("folder"),
                                          act(&NativeDiscoveryController::chooseCentralFolder));
    destinationLabel_ = gatherLabel(QStringLiteral("No destination selected"), TextStyle::caption1,
                                    NativePalette::textSecondary(), 1, LineBreakMode::truncateMiddle);
    auto* destinationRow = new QWidget;
    auto* destinationLayout = new QHBoxLayout(destinationRow);
    destinationLayout->setContentsMargins(0, 0, 0, 0);
    destinationLayout->setSpacing(12);
    destinationLayout->addWidget(chooseDestination_, 0, Qt::AlignVCenter);
    destinationLayout->addWidget(destinationLabel_, 1, Qt::AlignVCenter);
    layoutChoice_ = new NativePopup;
    // The order matters: preparePlan casts the chosen index straight to
    // SoundCentralization::Layout, so a new or moved item has to match that enumeration.
    layoutChoice_->addItems({QStringLiteral("By pool"), QStringLiteral("Original packs"),
                             QStringLiteral("Pool + original packs")});
    layoutChoice_->selectItem(2);
    layoutChoice_->setFixedWidth(236);
    layoutChoice_->setAccessibleName(QStringLiteral("Central folder organization"));
    // Installed after the first selection. At this point the table, the model and the summary that
    // preparePlan works on don't exist yet.
    layoutChoice_->setHandler([self](NativePopup&) {
        if (self) {
            self->preparePlan();
        }
    });
    policyChoice_ = new NativePopup;
    // preparePlan and refreshControls recognise the moving choice by index 1, so these two items
    // can't trade places alone.
    policyChoice_->addItems({QStringLiteral("Keep originals · copy"), QStringLiteral("Move unprotected sounds")});
    policyChoice_->selectItem(0);
    policyChoice_->setFixedWidth(236);
    policyChoice_->setAccessibleName(QStringLiteral("Copy or move sounds"));
    policyChoice_->setHandler([self](NativePopup&) {
        if (self) {
            self->preparePlan();
        }
    });
    cleanup_ = new NativeCheck(QStringLiteral("Remove only folders emptied by these moves"), CheckState::on,
                               [self](bool) {
                                   if (self) {
                                       self->preparePlan();
                                   }
                               });
    cleanup_->setFont(systemFont(13));
    // This choice isn't part of a plan. It matters for the approval and for the state of the
    // controls, so a change refreshes the state and leaves the plan as it is.
    connect_ = new NativeCheck(QStringLiteral("Use the central folder as my library source"), CheckState::on,
                               [self](bool) {
                                   if (self) {
                                       self->refreshState();
                                   }
                               });
    connect_->setFont(systemFont(13));
    std::unique_ptr<NativeSurface> centralCard = makeSectionHeader(
        QStringLiteral("Choose the central library"),
        QStringLiteral("Where the sounds you approve are gathered and organized."),
        QStringLiteral("Detected project audio is always copied, so its originals stay in place. Keep originals also "
                       "protects media other locations refer to. Remove only folders emptied by these moves applies "
                       "when you move sounds."),
        2,
        {destinationRow, labelledRow(QStringLiteral("Organize by"), layoutChoice_),
         labelledRow(QStringLiteral("Bring sounds in"), policyChoice_), cleanup_, connect_});

    auto* cards = new QHBoxLayout;
    cards->setSpacing(16);
    cards->addWidget(whereCard.release(), 1);
    cards->addWidget(centralCard.release(), 1);
    // Joining the stack gives both released cards a Qt parent, which owns them from here on. Their
    // equal stretch of 1 splits the width evenly.
    stack.addLayout(cards, 0);

    // Step 3: the review.
    selectAllButton_ = new NativeButton(QStringLiteral("Select all"), std::nullopt, act(&NativeDiscoveryController::selectAll));
    selectNoneButton_ = new NativeButton(QStringLiteral("Select none"), std::nullopt, act(&NativeDiscoveryController::selectNone));
    notesButton_ = new NativeButton(QStringLiteral("Scan notes"), QStringLiteral("doc.text"),
                                    act(&NativeDiscoveryController::showScanNotes));
    reviewSearch_ = new NativeSearchField;
    reviewSearch_->setPlaceholder(QStringLiteral("Filter discovered sounds…"));
    reviewSearch_->setFixedWidth(260);
    reviewSearch_->setAccessibleName(QStringLiteral("Filter discovered sounds"));
    // Typing changes which rows are shown; the selection and the plan still cover the sounds that
    // the filter hides.
    QObject::connect(reviewSearch_, &QLineEdit::textChanged, this, [this] { applyFilter(); });
    auto* reviewBar = new NativeActionBar(
        {selectAllButton_, selectNoneButton_, new NativeFlexibleGap, notesButton_, reviewSearch_}, 8);

    table_ = new NativeTableView;
    table_->setObjectName(QStringLiteral("gatherReviewTable"));
    // The model holds no rows itself but reads them from the controller. The table is its parent
    // and frees it.
    reviewModel_ = new DiscoveryReviewModel(*this, table_);
    table_->setModel(reviewModel_);
    styleNativeTable(*table_, kReviewRowHeight);
    // Which sounds come in is decided by the check in each row, so the table's own selection is
    // turned off.
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* header = dynamic_cast<NativeTableHeaderView*>(table_->horizontalHeader());
    Q_ASSERT(header != nullptr);
    const int widths[] = {270, 145, 120, 340};
    const int minimums[] = {125, 125, 110, 125};
    // Header sections exist once the model has reported its four columns, so this has to follow
    // setModel. The first three start at 270 + 145 + 120 = 535 together and can be dragged; the
    // last one takes the rest of the width.
    for (int column = 0; column < 4; ++column) {
        header->resizeSection(column, widths[column]);
        header->setColumnMinimumWidth(column, minimums[column]);
        header->setSectionResizeMode(column, column == 3 ? QHeaderView::Stretch : QHeaderView::Interactive);
    }
    // The callback receives row then column, while reviewCell takes column then row, hence the
    // swap.
    cells_ = new VisibleCellWidgets(*table_, [this](int row, int column) { return reviewCell(column, row); });
    tableScroll_ = new NativeTableScrollView(*table_, QStringLiteral("Scan your approved locations to review the sounds found."),
                                             *services_.queue);
    tableScroll_->setMinimumHeight(190);
    std::unique_ptr<NativeSurface> reviewCard =
        makeSectionHeader(QStringLiteral("Review"),
                          QStringLiteral("Choose which sounds to bring in. Pools are suggestions you can change."),
                          std::nullopt, 3, {reviewBar, tableScroll_});
    // Lets this card, with the stretch of 1 below, take the height the window gains when it grows;
    // the cards above and the bottom bar keep theirs.
    reviewCard->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    stack.addWidget(reviewCard.release(), 1);

    // The bottom bar.
    auto* spinner = new GatherSpinner;
    spinner->setSpinning(false);
    // Kept as a plain QWidget, since GatherSpinner is known in this source alone; showSpinner
    // casts it back.
    spinner_ = spinner;
    summary_ = gatherLabel(QStringLiteral("Choose scan locations and a central library folder."), TextStyle::body,
                           NativePalette::textSecondary(), 3, LineBreakMode::wordWrap);
    summary_->setObjectName(QStringLiteral("gatherSummary"));
    cancelButton_ = new NativeButton(QStringLiteral("Cancel"), QStringLiteral("xmark"), act(&NativeDiscoveryController::cancelWork));
    logButton_ = new NativeButton(QStringLiteral("Transfer record"), QStringLiteral("doc.text"),
                                  act(&NativeDiscoveryController::revealTransferRecord));
    approveButton_ = new NativeButton(QStringLiteral("Review & approve…"), QStringLiteral("checkmark"),
                                      act(&NativeDiscoveryController::confirmApproval));
    approveButton_->setTreatment(ButtonTreatment::primary);
    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(12);
    bottom->addWidget(spinner_, 0, Qt::AlignVCenter);
    bottom->addWidget(summary_, 1, Qt::AlignVCenter);
    bottom->addWidget(cancelButton_, 0, Qt::AlignVCenter);
    bottom->addWidget(logButton_, 0, Qt::AlignVCenter);
    bottom->addWidget(approveButton_, 0, Qt::AlignVCenter);
    stack.addLayout(bottom, 0);
}

// ---- State ----------------------------------------------------------------------------------------------

std::vector<std::string> NativeDiscoveryController::poolNames() const {
    return discovery::poolNames(model_.poolList());
}

// Goes from table row to file in two steps, because a filter leaves gaps: with `displayed_`
// holding {4, 9}, row 1 is files[9]. It needs a discovery, and a row past the end throws from
// at().
const SoundCentralization::File& NativeDiscoveryController::displayedFile(std::size_t row) const {
    return discovery_->files.at(displayed_.at(row));
}

// Finds the planned entry of a source path, or null when the reviewed plan has none. `reviewed_`
// holds positions in `reviewedPlan_`, so the two have to be replaced together. It reads that plan
// and not `plan_`, which is empty while a new plan is being made. The pointer leads into the plan
// and is good as long as that plan is held.
const SoundCentralization::Entry* NativeDiscoveryController::reviewedEntry(const std::string& sourcePath) const {
    const auto found = reviewed_.find(sourcePath);
    return found == reviewed_.end() || !reviewedPlan_ ? nullptr : &reviewedPlan_->entries.at(found->second);
}

// The full answer for confirmApproval, built from the given entries. It copies each source path
// into a set, a cost that grows with the plan, which is why the frequent refreshes use
// uncoveredCount.
std::set<std::string>
NativeDiscoveryController::uncoveredProjectSounds(const std::vector<SoundCentralization::Entry>& entries) {
    std::set<std::string> planned;
    for (const auto& entry : entries) {
        planned.insert(entry.file.source.string());
    }
    std::optional<std::filesystem::path> central;
    if (destination_) {
        central = services_.resolve(*destination_);
    }
    return discovery::uncoveredProjectSounds(model_.projectSoundPaths(), planned, central);
}

// Asks for the uncovered sounds as if nothing were planned, then leaves out those the current plan
// contains.
std::size_t NativeDiscoveryController::uncoveredCount() {
    // The plan's entries are found through their index, so that a large review costs only its project
    // sounds here.
    std::optional<std::filesystem::path> central;
    if (destination_) {
        central = services_.resolve(*destination_);
    }
    std::size_t count = 0;
    for (const std::string& path : discovery::uncoveredProjectSounds(model_.projectSoundPaths(), {}, central)) {
        // The index counts only if it belongs to the current plan. With five paths returned and
        // three of them indexed the result is 2; while a new plan is being made `plan_` is null
        // and all five count.
        if (!plan_ || !reviewed_.contains(path) || reviewedPlan_ != plan_) {
            ++count;
        }
    }
    return count;
}

// The model is reset first, so that the cell widgets are then built for the new rows and the empty
// state is judged last. `displayed_` has to be up to date before the call.
void NativeDiscoveryController::reloadTable() {
    reviewModel_->reload();
    cells_->reload();
    tableScroll_->updateEmptyState();
}

// The full refresh. It rebuilds the visible cells too, which is what makes their checks and popups
// follow `busy_`; refreshControls alone doesn't touch the rows.
void NativeDiscoveryController::refreshState() {
    reloadTable();
    refreshControls();
}

// Updates the checks in place, without rebuilding cells. Rows outside the model and rows without a
// widget are passed over.
void NativeDiscoveryController::refreshIncludeChecks() {
    for (int row : cells_->rows()) {
        if (row >= reviewModel_->rowCount()) {
            continue;
        }
        QWidget* cell = table_->indexWidget(reviewModel_->index(row, 0));
        if (cell == nullptr) {
            continue;
        }
        // The first column's cell holds a single NativeCheck, so a search by type finds the right
        // one.
        if (auto* include = cell->findChild<NativeCheck*>()) {
            const bool on = selected_->contains(displayedFile(static_cast<std::size_t>(row)).source.string());
            include->setState(on ? CheckState::on : CheckState::off);
        }
    }
}

// Collects the facts into a plain StateInput, lets discovery::controlState decide and then applies
// the answer. Rules about what is enabled or visible belong there; this method just carries values
// both ways.
void NativeDiscoveryController::refreshControls() {
    discovery::StateInput input;
    input.busy = busy_;
    input.planning = planning_;
    input.roots = roots_.size();
    input.hasDestination = destination_.has_value();
    input.hasDiscovery = discovery_ != nullptr;
    if (discovery_) {
        input.warnings = discovery_->warnings;
    }
    // Without a plan the entry and move counts keep StateInput's own defaults.
    if (plan_) {
        input.planEntries = plan_->entries.size();
        input.planMoves = static_cast<std::size_t>(std::count_if(
            plan_->entries.begin(), plan_->entries.end(),
            [](const auto& entry) { return entry.operation == SoundCentralization::Operation::move; }));
    }
    input.hasReport = report_.has_value();
    input.reportHasJournal = report_ && report_->journal.has_value();
    input.connect = connect_->state() == CheckState::on;
    input.uncovered = uncoveredCount();
    input.movesUnprotected = policyChoice_->indexOfSelectedItem() == 1;
    const discovery::ControlState state = discovery::controlState(input);

    for (QWidget* control : std::initializer_list<QWidget*>{addLocations_, clearLocations_, chooseDestination_, layoutChoice_,
                                                            policyChoice_, connect_, reviewSearch_}) {
        control->setEnabled(state.editable);
    }
    cleanup_->setEnabled(state.cleanup);
    selectAllButton_->setEnabled(state.selectAll);
    selectNoneButton_->setEnabled(state.selectAll);
    scanButton_->setEnabled(state.scan);
    scanButton_->setTreatment(state.scanIsPrimary ? ButtonTreatment::primary : ButtonTreatment::standard);
    approveButton_->setTreatment(state.approveIsPrimary ? ButtonTreatment::primary : ButtonTreatment::standard);
    approveButton_->setEnabled(state.approve);
    cancelButton_->setVisible(state.cancelVisible);
    logButton_->setVisible(state.recordVisible);
    notesButton_->setVisible(state.notesVisible);
    // No summary in the state means that the text on screen stays. That keeps lines set by a
    // caller; a caller whose text must win in any case sets it after this refresh.
    if (state.summary) {
        summary_->setText(qText(*state.summary));
    }
    if (state.tooltip) {
        summary_->setToolTip(qText(*state.tooltip));
    }
}

// Drops everything found, planned or reported for the previous locations or destination. `roots_`
// and `destination_` stay.
void NativeDiscoveryController::resetReview() {
    // Comes first, so that a plan still being made can't put its entries into the emptied review.
    stopPlanning();
    discovery_.reset();
    filter_ = {};
    discardInBackground(plan_);
    report_.reset();
    setSelected({});
    discardInBackground(reviewed_);
    discardInBackground(reviewedPlan_);
    // These are positions in the files of the discovery just dropped, so they have to go before
    // the table is reloaded.
    displayed_.clear();
    reloadTable();
    summary_->setText(qText(discovery::readySummary(roots_.size(), destination_.has_value())));
}

// Ends planning in three ways, since each covers another moment: the stop reaches a worker inside
// makePlan, the cancel reaches the task, and the new revision turns away a result already on its
// way back. `planning_` is cleared here because that result will no longer do it.
void NativeDiscoveryController::stopPlanning() {
    if (planCancellation_) {
        planCancellation_->stop();
    }
    planTask_.cancel();
    ++planRevision_;
    planning_ = false;
}

void NativeDiscoveryController::present(QWidget* parent) {
    // Showing the window again withdraws an earlier wish to close it, so work still running no
    // longer ends by closing it.
    closeWhenFinished_ = false;
    // tearDown gave the folders back when the window closed, so access is opened again. openScope
    // passes over those still open.
    for (const auto& root : std::vector<std::filesystem::path>(roots_)) {
        openScope(root);
    }
    if (destination_) {
        openScope(*destination_);
    }
    // Closing also ended any planning, so the review gets a new plan. After a finished transfer
    // the report stays on screen instead.
    if (!busy_ && discovery_ && !report_) {
        preparePlan();
    }
    // Centres a hidden window over its parent; one already visible keeps the place the user gave
    // it. At 1100 by 790 the corner lies 550 left of and 395 above the parent's centre.
    if (parent != nullptr && !window_->isVisible()) {
        const QRect frame = parent->frameGeometry();
        window_->move(frame.center() - QPoint(window_->width() / 2, window_->height() / 2));
    }
    presentWindowWithMotion(*window_, std::nullopt, *services_.queue);
}

// ---- Locations and central folder ------------------------------------------------------------------------

void NativeDiscoveryController::openScope(const std::filesystem::path& folder) {
    // One access per folder, to be matched by one release. A folder taken off the locations stays
    // open until tearDown or the destructor.
    if (std::find(scopes_.begin(), scopes_.end(), folder) != scopes_.end()) {
        return;
    }
    FolderAccess& access = services_.folderAccess ? *services_.folderAccess : FolderAccess::system();
    // A refused folder isn't recorded, so it is not released later and the next call tries it
    // again.
    if (access.startAccessing(folder)) {
        scopes_.push_back(folder);
    }
}

void NativeDiscoveryController::chooseLocations() {
    if (busy_) {
        return;
    }
    std::vector<std::filesystem::path> chosen =
        services_.chooseFolders(window_.get(), QStringLiteral("Choose locations to discover sounds"),
                                QStringLiteral("Approve folders or drives to scan, including all their subfolders."), true);
    if (chosen.empty()) {
        return;
    }
    // New folders are added to the present ones; setRoots puts the joined list through
    // sortedUniqueRoots. It also tests `busy_` again, which matters because the dialog runs its
    // own event loop.
    std::vector<std::filesystem::path> roots = roots_;
    roots.insert(roots.end(), chosen.begin(), chosen.end());
    setRoots(std::move(roots));
}

void NativeDiscoveryController::removeAllLocations() {
    setRoots({});
}

// The single way in which locations change. It does nothing while a scan or transfer runs. Any
// call, even with the same folders, discards the review, because its sounds belong to the earlier
// list.
void NativeDiscoveryController::setRoots(std::vector<std::filesystem::path> roots) {
    if (busy_) {
        return;
    }
    roots_ = discovery::sortedUniqueRoots(std::move(roots));
    for (const auto& root : std::vector<std::filesystem::path>(roots_)) {
        openScope(root);
    }
    resetReview();
    QStringList paths;
    for (const auto& root : roots_) {
        paths << qText(root.string());
    }
    locationLabel_->setText(paths.isEmpty() ? QStringLiteral("No scan locations selected") : paths.join(QLatin1Char('\n')));
    locationLabel_->setToolTip(paths.join(QLatin1Char('\n')));
    refreshState();
}

void NativeDiscoveryController::chooseCentralFolder() {
    if (busy_) {
        return;
    }
    std::vector<std::filesystem::path> chosen =
        services_.chooseFolders(window_.get(), QStringLiteral("Choose your central sound library"),
                                QStringLiteral("Sounds will be organized here after you review and approve."), false);
    if (!chosen.empty()) {
        setDestination(chosen.front());
    }
}

// Changes the central folder and discards the review, since planned destinations lie inside the
// old one. It does nothing while work runs.
void NativeDiscoveryController::setDestination(const std::filesystem::path& folder) {
    if (busy_) {
        return;
    }
    // Set before resetReview, whose summary depends on whether there is a destination.
    destination_ = folder;
    openScope(folder);
    resetReview();
    destinationLabel_->setText(qText(folder.string()));
    destinationLabel_->setToolTip(qText(folder.string()));
    // Rechecks the locations against the resolved central folder and keeps those that rootsOutside
    // returns. This goes through setRoots, so the label and the open folders follow the shorter
    // list.
    setRoots(discovery::rootsOutside(roots_, services_.resolve(folder), services_.resolve));
    refreshState();
}

// ---- Scan -------------------------------------------------------------------------------------------------

void NativeDiscoveryController::showSpinner(bool on) {
    static_cast<GatherSpinner*>(spinner_)->setSpinning(on);
}

// Prepares a scan on the main thread and starts the coroutine. Without a destination nothing
// happens, since the scan is given that folder as well.
void NativeDiscoveryController::startScan() {
    if (busy_ || !destination_) {
        return;
    }
    auto request = std::make_shared<ScanRequest>();
    request->categories = discovery::poolCategories(model_.poolList());
    request->projectPaths = model_.projectSoundPaths();
    // Has to run before the summary is set, because it writes a ready line of its own.
    resetReview();
    busy_ = true;
    // Forgets the last run's time, so the first progress line of this scan shows at once.
    lastProgress_.reset();
    cancellation_ = std::make_shared<Cancellation>();
    summary_->setText(QStringLiteral("Discovering sounds…"));
    showSpinner(true);
    refreshState();
    // A fresh id ties this scan's begin in the activity center to the finish or cancel that
    // follows.
    request->activityID = "task:" + newUuidText();
    model_.activity().begin(request->activityID, "Discovering sounds…", 0);
    request->roots = roots_;
    request->destination = *destination_;
    request->cancellation = cancellation_;
    worker_ = spawn(*services_.queue, runScan(QPointer<NativeDiscoveryController>(this), std::move(request)));
}

// Starts and ends on the main queue, with the scan itself on the pool in between. The controller
// may be destroyed during the wait, so `self` is tested before the first use and again after it,
// and the worker gets copies in place of the controller.
Task<void> NativeDiscoveryController::runScan(QPointer<NativeDiscoveryController> self,
                                              std::shared_ptr<ScanRequest> request) {
    if (!self) {
        co_return;
    }
    MainQueue* queue = self->services_.queue;
    auto discover = self->services_.discover;
    // discover calls this from its own thread, so it does no more than post. `self` is tested
    // inside the posted block, on the main thread, where the widgets may be touched.
    SoundCentralization::ScanProgress progress = [self, queue](std::size_t folders, std::size_t sounds) {
        queue->post([self, folders, sounds] {
            if (self) {
                self->reportScanProgress(folders, sounds);
            }
        });
    };
    // The filter's folded paths are made here too, off the main thread.
    using Found = std::pair<std::shared_ptr<const Discovery>, discovery::ReviewFilter>;
    // Capturing the request keeps the roots, the categories and the Cancellation alive for the
    // worker, even when the controller has let go of its own.
    auto work = [discover, request, progress] {
        auto found = std::make_shared<const Discovery>(discover(request->roots, request->destination,
                                                                request->categories, request->projectPaths,
                                                                *request->cancellation, progress));
        // Built before `found` is moved into the result, as it reads the files through that
        // pointer.
        discovery::ReviewFilter filter(found->files);
        return Found(std::move(found), std::move(filter));
    };
    std::optional<Found> found;
    std::exception_ptr error;
    try {
        found = co_await runOn(ThreadPool::shared().executor(TaskPriority::userInitiated), std::move(work));
    } catch (...) {
        // Kept and passed on, so that failScan can sort a cancellation from a real failure by
        // rethrowing it.
        error = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (found) {
        self->finishScan(std::move(found->first), std::move(found->second), request->activityID);
    } else {
        self->failScan(error, request->activityID);
    }
}

void NativeDiscoveryController::reportScanProgress(std::size_t folders, std::size_t sounds) {
    showProgress(discovery::scanProgressLine(folders, sounds));
}

// Shows a progress line for a scan or a transfer, with limits. Lines posted before the work ended
// may arrive after it; the test of `busy_` keeps them from replacing the final summary.
void NativeDiscoveryController::showProgress(const std::string& text) {
    if (!busy_) {
        return;
    }
    const auto now = services_.queue->now();
    // With lines arriving at 0.00, 0.05 and 0.13 s, the first is shown, the second dropped and the
    // third shown, as 0.13 is over 0.12. A dropped line isn't made up for later.
    if (lastProgress_ && MainQueue::Seconds(now - *lastProgress_).count() <= kProgressInterval) {
        return;
    }
    lastProgress_ = now;
    summary_->setText(qText(text));
}

void NativeDiscoveryController::finishScan(std::shared_ptr<const Discovery> found, discovery::ReviewFilter filter,
                                           const std::string& activityID) {
    // Cleared before applyDiscovery, because preparePlan makes no plan while `busy_` is set.
    busy_ = false;
    showSpinner(false);
    model_.activity().finish(activityID, discovery::scanFinishedMessage(found->files.size()), true);
    applyDiscovery(std::move(found), std::move(filter));
    cancellation_.reset();
    worker_ = {};
    // Comes last: it may close the window or call the quit completion, and both expect the work to
    // be over.
    completePendingClose();
}

void NativeDiscoveryController::failScan(const std::exception_ptr& error, const std::string& activityID) {
    busy_ = false;
    showSpinner(false);
    try {
        // Rethrown to choose by type. The cancellation handler stands before the general one, so a
        // stop by the user is recorded as cancelled and not as a failed scan.
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        model_.activity().cancel(activityID);
        summary_->setText(QStringLiteral("Scan cancelled. No files changed."));
    } catch (const std::exception& failure) {
        const std::string description = centralization::describe(failure);
        model_.activity().finish(activityID, description, false);
        summary_->setText(qText(description));
    }
    // Rebuilds the cells and controls now that `busy_` is false, which gives back the locations,
    // the destination and the scan button according to the state.
    refreshState();
    cancellation_.reset();
    worker_ = {};
    completePendingClose();
}

// Asks the running work to stop and returns at once. `busy_` stays set until the worker has
// answered and one of the finishing methods has run. When idle there is no `cancellation_` and
// nothing happens.
void NativeDiscoveryController::cancelWork() {
    if (cancellation_) {
        cancellation_->stop();
    }
}

void NativeDiscoveryController::showScanNotes() {
    if (!discovery_ || discovery_->warnings.empty()) {
        return;
    }
    NativeAlert alert;
    alert.messageText = QStringLiteral("Some locations could not be scanned");
    alert.informativeText =
        QStringLiteral("Accessible sounds are listed for review. You can approve additional locations and scan again.");
    alert.addButton(QStringLiteral("Done"));
    QStringList warnings;
    for (const auto& warning : discovery_->warnings) {
        warnings << qText(warning);
    }
    auto* scroll = new QScrollArea;
    // A fixed size with scrolling keeps the alert the same height however many warnings there are;
    // the label inside has no line limit.
    scroll->setFixedSize(540, 230);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("background: transparent;"));
    NativeLabel* notes = gatherLabel(warnings.join(QStringLiteral("\n\n")), TextStyle::caption1,
                                     NativePalette::textSecondary(), 0, LineBreakMode::wordWrap);
    scroll->setWidget(notes);
    alert.accessory = scroll;
    services_.presentAlert(alert);
}

// ---- Review and plan -----------------------------------------------------------------------------------------

void NativeDiscoveryController::setSelected(std::set<std::string> selected) {
    // Puts a new set in place and leaves the old one untouched, because a plan being made may
    // still be reading it.
    selected_ = std::make_shared<const std::set<std::string>>(std::move(selected));
}

// Takes over a finished scan: each sound found starts out included, an old report goes, and the
// first plan is begun. The filter has to be the one built from these same files, since its matches
// are positions in them.
void NativeDiscoveryController::applyDiscovery(std::shared_ptr<const Discovery> found, discovery::ReviewFilter filter) {
    discovery_ = std::move(found);
    filter_ = std::move(filter);
    std::set<std::string> all;
    for (const auto& file : discovery_->files) {
        // The end hint makes insertion cheap when the files come sorted by path; in another order
        // the set is still right, just slower to fill.
        all.insert(all.end(), file.source.string());
    }
    setSelected(std::move(all));
    report_.reset();
    applyFilter();
    preparePlan();
}

void NativeDiscoveryController::selectAll() {
    if (busy_ || !discovery_) {
        return;
    }
    // Taken from the whole discovery, so sounds hidden by the filter are included as well;
    // selectNone likewise clears them all.
    std::set<std::string> all;
    for (const auto& file : discovery_->files) {
        all.insert(all.end(), file.source.string());
    }
    setSelected(std::move(all));
    preparePlan();
}

void NativeDiscoveryController::selectNone() {
    if (busy_ || !discovery_) {
        return;
    }
    setSelected({});
    preparePlan();
}

void NativeDiscoveryController::setIncluded(const std::string& sourcePath, bool included) {
    if (busy_) {
        return;
    }
    // Works on a copy, for the sake of a worker that may hold the current set. Adding a path twice
    // or removing an absent one changes nothing.
    std::set<std::string> selected = *selected_;
    if (included) {
        selected.insert(sourcePath);
    } else {
        selected.erase(sourcePath);
    }
    setSelected(std::move(selected));
    preparePlan();
}

// Gives one sound another pool and plans again. A path that isn't in the discovery is ignored.
void NativeDiscoveryController::setCategory(const std::string& sourcePath, const std::string& name) {
    if (busy_ || !discovery_) {
        return;
    }
    const auto found = std::find_if(discovery_->files.begin(), discovery_->files.end(),
                                    [&](const auto& file) { return file.source.string() == sourcePath; });
    if (found == discovery_->files.end()) {
        return;
    }
    // The discovery is copied, not edited, because a plan being made may be reading it. The order
    // of the files stays, so the positions in `displayed_` still point to the same sounds.
    auto changed = std::make_shared<Discovery>(*discovery_);
    changed->files[static_cast<std::size_t>(found - discovery_->files.begin())].category = name;
    discovery_ = std::move(changed);
    preparePlan();
}

void NativeDiscoveryController::applyFilter() {
    const std::string text = reviewSearch_->text().toStdString();
    // The result holds positions in the discovery's files, not files. An empty review gives no
    // rows, whatever the search text.
    displayed_ = discovery_ ? filter_.matches(text) : std::vector<std::size_t>{};
    reloadTable();
}

// The common end of each edit that affects a plan. It replaces the plan under way, so several
// quick changes leave one result that counts, the last.
void NativeDiscoveryController::preparePlan() {
    if (busy_ || !discovery_) {
        // With nothing to plan, a changed option can still alter the controls, so they are
        // refreshed all the same.
        refreshState();
        return;
    }
    // The same steps as in stopPlanning, except that `planning_` goes straight on to true for the
    // new request.
    if (planCancellation_) {
        planCancellation_->stop();
    }
    planTask_.cancel();
    ++planRevision_;
    auto request = std::make_shared<PlanRequest>();
    request->discovery = discovery_;
    request->selected = selected_;
    // The clamp keeps the cast inside the three layouts: an index of -1 would become 0, the first
    // one.
    request->layout = static_cast<SoundCentralization::Layout>(std::clamp(layoutChoice_->indexOfSelectedItem(), 0, 2));
    request->policy = policyChoice_->indexOfSelectedItem() == 1 ? SoundCentralization::Policy::moveUnprotected
                                                                : SoundCentralization::Policy::keepOriginals;
    request->cleanEmptyFolders = cleanup_->state() == CheckState::on;
    planCancellation_ = std::make_shared<Cancellation>();
    request->cancellation = planCancellation_;
    request->revision = planRevision_;
    planning_ = true;
    // Without a current plan confirmApproval refuses, so nothing outdated can be approved.
    // `reviewedPlan_` still holds the same plan for the rows.
    discardInBackground(plan_);
    summary_->setText(QStringLiteral("Preparing reviewed destinations…"));
    // The rows keep their planned entries until the new plan arrives; only their checks follow now.
    refreshIncludeChecks();
    refreshControls();
    planTask_ = spawn(*services_.queue, runPlan(QPointer<NativeDiscoveryController>(this), std::move(request)));
}

// Makes the plan on the pool from the request's snapshots and returns to the main queue to apply
// it. As in runScan, `self` is tested again after the wait.
Task<void> NativeDiscoveryController::runPlan(QPointer<NativeDiscoveryController> self,
                                              std::shared_ptr<PlanRequest> request) {
    if (!self) {
        co_return;
    }
    auto makePlan = self->services_.makePlan;
    // The entries' index by source path is made here too, off the main thread.
    using Made = std::pair<Plan, std::unordered_map<std::string, std::size_t>>;
    auto work = [makePlan, request] {
        Plan plan = makePlan(*request->discovery, *request->selected, request->layout, request->policy,
                             request->cleanEmptyFolders, request->cancellation.get());
        std::unordered_map<std::string, std::size_t> index;
        index.reserve(plan.entries.size());
        for (std::size_t position = 0; position < plan.entries.size(); ++position) {
            // Entries for sources A and B give {A: 0, B: 1}. Should a source occur twice, emplace
            // keeps the first position.
            index.emplace(plan.entries[position].file.source.string(), position);
        }
        return Made(std::move(plan), std::move(index));
    };
    std::optional<Made> plan;
    std::string failure;
    // Both outcomes go on to the main-thread methods below, and an outdated one is dropped there
    // by its revision, message included.
    try {
        plan = co_await runOn(ThreadPool::shared().executor(TaskPriority::userInitiated), std::move(work));
    } catch (const CancellationError&) {
        failure = "Preparation stopped.";
    } catch (const std::exception& error) {
        failure = centralization::describe(error);
    }
    // Tells whether `planTask_` was cancelled while the pool was working, which the plan itself
    // doesn't show.
    const std::stop_token stop = co_await currentStopToken();
    if (!self) {
        co_return;
    }
    if (plan) {
        self->applyPlan(std::move(plan->first), std::move(plan->second), request->revision, stop.stop_requested());
    } else {
        self->failPlan(failure, request->revision);
    }
}

// Takes a plan only if it is still the latest. After two quick changes with revisions 5 and 6, the
// result for 5 finds `planRevision_` at 6 and is dropped, leaving `planning_` set for the one
// still to come.
void NativeDiscoveryController::applyPlan(Plan plan, std::unordered_map<std::string, std::size_t> index,
                                          std::int64_t revision, bool cancelled) {
    if (revision != planRevision_ || cancelled) {
        return;
    }
    // Index and plan change together, before any cell is rebuilt, because reviewedEntry uses the
    // one to look into the other.
    discardInBackground(reviewed_);
    reviewed_ = std::move(index);
    discardInBackground(reviewedPlan_);
    plan_ = std::make_shared<const Plan>(std::move(plan));
    // Both members share one plan now; uncoveredCount compares them to see that the index is
    // current.
    reviewedPlan_ = plan_;
    planning_ = false;
    // The matches don't depend on the plan, but this also reloads the table, so the cells show the
    // new actions and destinations.
    applyFilter();
    refreshControls();
}

// Leaves `plan_` empty, as preparePlan had discarded it, so approval stays closed until a later
// plan succeeds. The rows keep the entries of the last good plan.
void NativeDiscoveryController::failPlan(const std::string& description, std::int64_t revision) {
    if (revision != planRevision_) {
        return;
    }
    planning_ = false;
    summary_->setText(qText(description));
    refreshState();
}

// ---- Approval and run -------------------------------------------------------------------------------------------

void NativeDiscoveryController::confirmApproval() {
    // Repeats the conditions here instead of relying on the button being disabled.
    if (busy_ || planning_ || !plan_ || plan_->entries.empty()) {
        return;
    }
    const bool connect = connect_->state() == CheckState::on;
    // The library isn't moved over to the central folder while a sound used by a project would be
    // left uncovered. With the connect check off this doesn't stand in the way.
    if (connect && !uncoveredProjectSounds(plan_->entries).empty()) {
        return;
    }
    const discovery::Approval texts = discovery::approvalTexts(*plan_, connect);
    NativeAlert alert;
    alert.messageText = qText(texts.message);
    alert.informativeText = qText(texts.informative);
    alert.addButton(QStringLiteral("Approve & centralize"));
    alert.addButton(QStringLiteral("Cancel"));
    // A copy taken before the alert opens, so the run gets exactly the plan that the alert
    // describes, whatever becomes of `plan_` in the meantime.
    const Plan approved = *plan_;
    // Approval is the first button added above; any other answer leaves files and review as they
    // were.
    if (services_.presentAlert(alert) == kAlertFirstButtonResponse) {
        startCentralization(approved, connect);
    }
}

// Locks the window, then starts the transfer of an approved plan. The test of `busy_` is made
// again because the alert came between the first test and this call.
void NativeDiscoveryController::startCentralization(const Plan& plan, bool connect) {
    if (busy_) {
        return;
    }
    busy_ = true;
    // Tells the model that a transfer is running; endRun and failCentralization are the two places
    // that take it back.
    model_.centralizingSounds = true;
    showSpinner(true);
    summary_->setText(QStringLiteral("Centralizing approved sounds…"));
    // Raises the revision, so no late plan can replace the review while its sounds are being
    // transferred.
    stopPlanning();
    lastProgress_.reset();
    cancellation_ = std::make_shared<Cancellation>();
    refreshState();
    auto request = std::make_shared<RunRequest>();
    request->plan = plan;
    request->cancellation = cancellation_;
    request->activityID = "task:" + newUuidText();
    request->connect = connect;
    model_.activity().begin(request->activityID, "Centralizing sounds…", 0);
    worker_ = spawn(*services_.queue, runCentralization(QPointer<NativeDiscoveryController>(this), std::move(request)));
}

// Follows the pattern of runScan: `execute` works on the pool with the request it shares, and the
// outcome is handled on the main queue if the controller still exists.
Task<void> NativeDiscoveryController::runCentralization(QPointer<NativeDiscoveryController> self,
                                                        std::shared_ptr<RunRequest> request) {
    if (!self) {
        co_return;
    }
    MainQueue* queue = self->services_.queue;
    auto execute = self->services_.execute;
    const std::string activityID = request->activityID;
    SoundCentralization::RunProgress progress = [self, queue, activityID](std::size_t done, std::size_t total) {
        queue->post([self, done, total, activityID] {
            if (self) {
                self->reportCentralizeProgress(done, total, activityID);
            }
        });
    };
    auto work = [execute, request, progress] { return execute(request->plan, *request->cancellation, progress); };
    std::optional<Report> report;
    std::string failure;
    try {
        report = co_await runOn(ThreadPool::shared().executor(TaskPriority::userInitiated), std::move(work));
    } catch (const CancellationError& error) {
        failure = error.what();
    } catch (const std::exception& error) {
        failure = centralization::describe(error);
    }
    if (!self) {
        co_return;
    }
    if (report) {
        self->finishCentralization(*report, request->plan, request->connect, activityID);
    } else {
        self->failCentralization(failure, activityID);
    }
}

void NativeDiscoveryController::reportCentralizeProgress(std::size_t done, std::size_t total,
                                                         const std::string& activityID) {
    // The summary line is held to the progress interval, while the activity center below gets each
    // step.
    showProgress(discovery::runProgressLine(done, total));
    model_.activity().progress(activityID, static_cast<std::int64_t>(done), static_cast<std::int64_t>(total));
}

// Settles a run that gave a report, even a cancelled or partly failed one. `plan` comes from the
// request, so it is the plan that was carried out.
void NativeDiscoveryController::finishCentralization(const Report& report, const Plan& plan, bool connect,
                                                     const std::string& activityID) {
    model_.activity().finish(activityID, discovery::runActivityMessage(report), report.failures.empty());
    report_ = report;
    // The library moves over to the central folder only after a complete run: one failed file, a
    // cancellation or a waiting quit is enough to leave the source alone.
    const bool switchSource = connect && !report.cancelled && report.failures.empty() && !terminationCompletion_;
    if (switchSource) {
        // A failure here comes after the files were transferred. The report is already stored, so
        // the transfer record stays reachable, and the review keeps its plan and selection.
        try {
            model_.repointToCentralCopies(plan.destination, report.receipts);
        } catch (const std::exception& error) {
            summary_->setText(qText(discovery::failureSummary(centralization::describe(error))));
            endRun();
            return;
        }
    } else if (!report.receipts.empty()) {
        model_.scanLibrary(false);
    }
    summary_->setText(qText(discovery::reportSummary(report)));
    summary_->setToolTip(qText(discovery::reportTooltip(report)));
    // The plan is spent and goes, along with its index and the selection, so it can't be approved
    // a second time. The discovery stays, and its rows come back unchecked and without planned
    // entries.
    discardInBackground(plan_);
    setSelected({});
    discardInBackground(reviewed_);
    discardInBackground(reviewedPlan_);
    applyFilter();
    endRun();
}

// For a run that ended without a report. Unlike a finished run it keeps `plan_` and the selection,
// so the same plan can be approved again.
void NativeDiscoveryController::failCentralization(const std::string& description, const std::string& activityID) {
    model_.activity().finish(activityID, description, false);
    busy_ = false;
    model_.centralizingSounds = false;
    showSpinner(false);
    cancellation_.reset();
    worker_ = {};
    refreshState();
    // Set after refreshState, so that a summary chosen from the general state doesn't cover the
    // reason for the failure.
    summary_->setText(qText(discovery::failureSummary(description)));
    completePendingClose();
}

// The closing steps of a run that gave a report. `busy_` is cleared before the refresh, which
// would otherwise lock the controls again, and completePendingClose goes last because it may close
// the window.
void NativeDiscoveryController::endRun() {
    busy_ = false;
    model_.centralizingSounds = false;
    showSpinner(false);
    cancellation_.reset();
    worker_ = {};
    refreshState();
    completePendingClose();
}

void NativeDiscoveryController::revealTransferRecord() {
    if (report_ && report_->journal) {
        services_.reveal(*report_->journal);
    }
}

// ---- Closing and quitting ----------------------------------------------------------------------------------------

bool NativeDiscoveryController::shouldClose() {
    if (!busy_) {
        return true;
    }
    // Remembers the wish, so completePendingClose can close the window once the worker has
    // answered the stop below.
    closeWhenFinished_ = true;
    if (cancellation_) {
        cancellation_->stop();
    }
    summary_->setText(QStringLiteral("Stopping after the current file…"));
    return false;
}

// False means that nothing is running: the completion isn't kept, and the caller can quit at once.
// True means that the work was asked to stop and the completion will be called when it has ended.
bool NativeDiscoveryController::requestTermination(std::function<void()> completion) {
    if (!busy_) {
        return false;
    }
    // While this is set, a run that still ends well doesn't switch the library source.
    terminationCompletion_ = std::move(completion);
    if (cancellation_) {
        cancellation_->stop();
    }
    summary_->setText(QStringLiteral("Finishing the current file before quitting…"));
    return true;
}

void NativeDiscoveryController::windowWillClose() {
    tearDown();
}

// Stops all work and gives the folders back. It leaves the review itself in place, so present can
// take it up again.
void NativeDiscoveryController::tearDown() {
    if (cancellation_) {
        cancellation_->stop();
    }
    if (planCancellation_) {
        planCancellation_->stop();
    }
    planTask_.cancel();
    ++planRevision_;
    planning_ = false;
    // A worker may still be reading or writing in these folders, so they stay open.
    // completePendingClose comes back here when `busy_` is false.
    if (busy_) {
        return;
    }
    FolderAccess& access = services_.folderAccess ? *services_.folderAccess : FolderAccess::system();
    for (const auto& scope : scopes_) {
        access.stopAccessing(scope);
    }
    // Emptied so that the destructor doesn't release them again and openScope asks for access
    // anew.
    scopes_.clear();
}

// The last step of each scan or transfer, for a quit or a close that had to wait. A quit goes
// first, and then the window isn't closed here.
void NativeDiscoveryController::completePendingClose() {
    if (terminationCompletion_) {
        // Taken out of the member before the call, so it runs once even if it leads back here. As
        // a local it also outlives the controller, should the completion destroy it; nothing of
        // the controller is used after it.
        std::function<void()> completion = std::exchange(terminationCompletion_, nullptr);
        tearDown();
        completion();
        return;
    }
    if (closeWhenFinished_) {
        closeWhenFinished_ = false;
        // Goes through closeEvent again; with `busy_` now false, shouldClose agrees and tearDown
        // follows.
        window_->close();
    }
}

// ---- Review cells --------------------------------------------------------------------------------------------------

QWidget* NativeDiscoveryController::reviewCell(int column, int row) {
    // A row may be asked for after the review has shrunk or been emptied; null stands for "no
    // widget".
    if (row < 0 || static_cast<std::size_t>(row) >= displayed_.size() || !discovery_) {
        return nullptr;
    }
    const SoundCentralization::File& file = displayedFile(static_cast<std::size_t>(row));
    // The handlers below hold this path and not the row number, which comes to mean another sound
    // as soon as the filter changes.
    const std::string source = file.source.string();
    const QString name = qText(file.source.filename().string());
    const SoundCentralization::Entry* entry = reviewedEntry(source);
    QPointer<NativeDiscoveryController> self(this);
    switch (column) {
    case 0: {
        // From here to the end of this case `row` is the widget and hides the row number; the file
        // was looked up before.
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        auto* include = new NativeCheck(QString(), selected_->contains(source) ? CheckState::on : CheckState::off,
                                        [self, source](bool on) {
                                            if (self) {
                                                self->setIncluded(source, on);
                                            }
                                        });
        include->setFont(systemFont(13));
        // Fixed when the cell is built. This holds because work that starts or ends reloads the
        // table, which builds the cells anew.
        include->setEnabled(!busy_);
        include->setAccessibleName(QStringLiteral("Include ") + name);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(4);
        NativeLabel* title = gatherLabel(name, TextStyle::headline, NativePalette::textPrimary(), 1, LineBreakMode::truncateMiddle);
        title->setObjectName(QStringLiteral("gatherSoundName"));
        NativeLabel* folder = gatherLabel(qText(file.source.parent_path().string()), TextStyle::caption1,
                                          NativePalette::textSecondary(), 1, LineBreakMode::truncateMiddle);
        texts->addWidget(title);
        texts->addWidget(folder);
        layout->addWidget(include, 0, Qt::AlignVCenter);
        layout->addLayout(texts, 1);
        row->setToolTip(qText(discovery::soundTooltip(file)));
        return cellContainer(row);
    }
    case 1: {
        auto* popup = new NativePopup;
        const std::vector<std::string> names = poolNames();
        QStringList titles;
        for (const auto& poolName : names) {
            titles << qText(poolName);
        }
        popup->addItems(titles);
        // indexOf gives -1 when the file's category isn't among the present pools.
        popup->selectItem(static_cast<int>(titles.indexOf(qText(file.category))));
        popup->setEnabled(!busy_);
        popup->setAccessibleName(QStringLiteral("Pool for ") + name);
        // Holds the list the popup was filled from, so an index still means the name shown even if
        // the pools change while the cell exists. An index outside the list is ignored.
        popup->setHandler([self, source, names](NativePopup& chosen) {
            const int index = chosen.indexOfSelectedItem();
            if (self && index >= 0 && static_cast<std::size_t>(index) < names.size()) {
                self->setCategory(source, names[static_cast<std::size_t>(index)]);
            }
        });
        return cellContainer(popup, 36);
    }
    case 2: {
        NativeLabel* label = gatherLabel(qText(discovery::operationText(file, entry)), TextStyle::caption1,
                                         NativePalette::textPrimary(), 1, LineBreakMode::truncateTail);
        if (std::optional<std::string> tip = discovery::operationTooltip(file, entry)) {
            label->setToolTip(qText(*tip));
        }
        return cellContainer(label);
    }
    case 3: {
        NativeLabel* label = gatherLabel(qText(discovery::destinationText(entry)), TextStyle::caption1,
                                         NativePalette::textSecondary(), 2, LineBreakMode::truncateMiddle);
        // A sound without a planned entry, such as one left out of the plan, has no full
        // destination to show as a tooltip.
        if (entry != nullptr) {
            label->setToolTip(qText(entry->destination.string()));
        }
        return cellContainer(label);
    }
    default:
        return nullptr;
    }
}

// ---- The table model ----------------------------------------------------------------------------------------------

DiscoveryReviewModel::DiscoveryReviewModel(NativeDiscoveryController& controller, QObject* parent)
    : QAbstractTableModel(parent)
    , controller_(controller) {}

int DiscoveryReviewModel::rowCount(const QModelIndex& parent) const {
    // A table has no children below its cells, so a valid parent gets 0; Qt expects this of flat
    // models.
    return parent.isValid() ? 0 : static_cast<int>(controller_.displayed().size());
}

int DiscoveryReviewModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 4;
}

// Answers for accessibility and tooltips alone. What is seen comes from the widgets of reviewCell,
// and text for the display role would be painted beneath them.
QVariant DiscoveryReviewModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || (role != Qt::AccessibleTextRole && role != Qt::ToolTipRole)) {
        return {};
    }
    const SoundCentralization::File& file = controller_.displayedFile(static_cast<std::size_t>(index.row()));
    const SoundCentralization::Entry* entry = controller_.reviewedEntry(file.source.string());
    if (role == Qt::ToolTipRole) {
        return index.column() == 0 ? qText(discovery::soundTooltip(file)) : QVariant();
    }
    switch (index.column()) {
    case 0:
        return qText(file.source.filename().string());
    case 1:
        return qText(file.category);
    case 2:
        return qText(discovery::operationText(file, entry));
    default:
        return qText(discovery::destinationText(entry));
    }
}

QVariant DiscoveryReviewModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Both arrays follow the column order used by reviewCell, data and the width tables in build;
    // a new column has to be added in each of them and in columnCount.
    static const char* const kTitles[] = {"Sound & original location", "Pool", "Action", "Destination inside central folder"};
    static const char* const kIdentifiers[] = {"sound", "category", "operation", "destination"};
    if (orientation != Qt::Horizontal || section < 0 || section > 3) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        return QString::fromUtf8(kTitles[section]);
    }
    if (role == NativeTableHeaderView::kIdentifierRole) {
        return QString::fromLatin1(kIdentifiers[section]);
    }
    return {};
}

// There are no rows stored here to update: the reset makes the view ask for the row count again,
// which then comes from the controller's current list.
void DiscoveryReviewModel::reload() {
    beginResetModel();
    endResetModel();
}

} // namespace zav
