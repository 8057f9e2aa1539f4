// The Projects page's workspace: the selected project's header, summary, description, history,
// references and the rows of its cue table.
#include "pages/projects/NativeProjectsController.h"

#include "controls/buttons/NativeButton.h"
#include "controls/buttons/NativeInformationBadge.h"
#include "controls/buttons/NativeMenuButton.h"
#include "controls/buttons/NativePopup.h"
#include "controls/layout/LayoutKit.h"
#include "controls/layout/NativeActionBar.h"
#include "controls/layout/NativeContentScrollView.h"
#include "controls/layout/NativeControlCluster.h"
#include "controls/menus/NativeCommandMenu.h"
#include "controls/tables/KeptScrollBar.h"
#include "controls/tables/NativeTableView.h"
#include "controls/text/NativeLabel.h"
#include "design/ColourHelpers.h"
#include "design/NativeIcons.h"
#include "design/NativePalette.h"
#include "design/NativeSurface.h"
#include "design/TypeScale.h"
#include "model/NativeLibraryModel.h"
#include "model/ProjectServices.h"
#include "pages/projects/NativeProjectCueCells.h"
#include "projects/ProjectCardTexts.h"
#include "projects/ProjectsDocument.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QScrollBar>
#include <QItemSelectionModel>
#include <QMenu>

#include <set>

namespace zav {

namespace {

QString paneText(const std::string& text) {
    return QString::fromStdString(text);
}

NativeLabel* makePaneLabel(TextStyle style, const DynamicColour& colour, QWidget* parent) {
    auto* label = new NativeLabel(QString(), parent);
    label->setFont(fontForTextStyle(style));
    label->setTextColour(colour);
    label->setMaximumNumberOfLines(0);
    label->setLineBreakMode(LineBreakMode::wordWrap);
    return label;
}

// The key that carries a row's selection across rebuilds: "rel", else "name", else empty.
std::string cueSelectionKey(const nlohmann::json& cue) {
    // Cues that share a key are restored together, and a cue with neither text falls under the
    // empty key.
    if (const std::string* rel = jsonText(cue, "rel")) {
        return *rel;
    }
    if (const std::string* name = jsonText(cue, "name")) {
        return *name;
    }
    return {};
}

// Keeps the workspace's document at least as high as the scroll view showing it, so the cue table
// takes the height the rest leaves.
class WorkspaceHeightFollower final : public QObject {
public:
    // The viewport becomes the parent, so the follower lives exactly as long as the widget it
    // watches and nobody has to keep a pointer to it.
    WorkspaceHeightFollower(QWidget& viewport, QWidget& document)
        : QObject(&viewport)
        , document_(&document) {
        viewport.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The document is held by `QPointer` because it can be destroyed before the viewport; a
        // resize after that is ignored.
        if (event->type() == QEvent::Resize && document_) {
            // The cast holds because the filter is installed on the viewport alone. A viewport
            // resized to 700 gives the document a minimum height of 700, and the table, the only
            // stretching item in the stack, gets what the other rows leave.
            document_->setMinimumHeight(static_cast<QWidget*>(watched)->height());
        }
        // False lets the viewport go on to handle the event itself; the filter only observes.
        return false;
    }

private:
    QPointer<QWidget> document_;
};

} // namespace

// Builds the pane once, with placeholder content, and stores its views in the members that
// `renderDetail` later fills. Each handler captures a `QPointer` to the page, so a click or signal
// that arrives after the page is gone does nothing. The card is returned without an owner, so the
// caller has to place it in a parent.
QWidget* NativeProjectsController::buildWorkspace() {
    QPointer<NativeProjectsController> self(this);
    auto document = std::make_unique<QWidget>();
    auto* stack = new QVBoxLayout(document.get());
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);

    backButton_ = new NativeButton(QStringLiteral("All projects"), QStringLiteral("chevron.left"), [self] {
        if (self) {
            self->closeProject();
        }
    });
    backButton_->setObjectName(QStringLiteral("projectBack"));
    backButton_->setTreatment(ButtonTreatment::quiet);
    stack->addWidget(backButton_, 0, Qt::AlignLeft);
    // The extra space adds to the stack's own spacing of 12, so -4 leaves a gap of 8 between the
    // back button and the header.
    stack->addSpacing(8 - 12);

    // Header row: name, free space, status and the working-project toggle; the summary row below it.
    auto* headerRow = new QWidget;
    auto* headerLayout = new QHBoxLayout(headerRow);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(12);
    heading_ = new NativeLabel(QStringLiteral("Choose a project"), headerRow);
    heading_->setFont(systemFont(17, QFont::DemiBold));
    heading_->setTextColour(NativePalette::textPrimary());
    heading_->setMaximumNumberOfLines(1);
    heading_->setLineBreakMode(LineBreakMode::truncateTail);
    // With the width hint ignored, a long project name can't push the popup and the button out of
    // the row. The heading takes the free width and is cut at its end; `renderDetail` puts the
    // whole name in the tool tip.
    heading_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    headerLayout->addWidget(heading_, 1);
    statusPopup_ = new NativePopup(headerRow);
    statusPopup_->setObjectName(QStringLiteral("projectStatus"));
    // Items are added in the order of `projectStatuses()`, so an item's index is also its index in
    // that list. `renderDetail` and `statusChosen` both translate by that index, so adding,
    // sorting or leaving out an item here would make them show or store the wrong status.
    for (const auto& [value, label] : projectStatuses()) {
        statusPopup_->addItem(paneText(label));
    }
    statusPopup_->setFixedWidth(132);
    setControlAccessibilityLabel(QStringLiteral("Project status"), *statusPopup_);
    statusPopup_->setHandler([self](NativePopup&) {
        if (self) {
            self->statusChosen();
        }
    });
    headerLayout->addWidget(statusPopup_);
    workButton_ = new NativeButton(QStringLiteral("Work on this project"), QStringLiteral("checkmark.circle"), [self] {
        if (self) {
            self->toggleWorkingProject();
        }
    });
    workButton_->setObjectName(QStringLiteral("projectWorkToggle"));
    // `renderDetail` switches this button between two titles of different length; the fixed width
    // keeps the status popup beside it from moving.
    workButton_->setFixedWidth(196);
    workButton_->setAnimatesTitleChanges(false);
    headerLayout->addWidget(workButton_);

    detail_ = new NativeInformationBadge(QString(), true);
    detail_->setObjectName(QStringLiteral("projectSummaryInfo"));
    // The tile colour is built once, but resolved on each call, so the 45 % fill follows the
    // appearance it is asked for.
    detail_->setFillColour(DynamicColour([](const Appearance& appearance) {
        static const DynamicColour tile = adaptiveHexColour("#F1F1F3", "#36363A");
        return withAlpha(tile.resolve(appearance), 0.45);
    }));
    detail_->setRadius(8);
    detail_->applyPaletteRole();
    reviewLinks_ = new NativeButton(QStringLiteral("Review sound links"), QStringLiteral("info.circle"), [self] {
        if (self) {
            self->reviewSoundLinks();
        }
    });
    reviewLinks_->setObjectName(QStringLiteral("projectReviewLinks"));
    reviewLinks_->setTreatment(ButtonTreatment::subtle);
    reviewLinks_->setToolTip(QStringLiteral("Review sound files that are missing or need confirmation"));
    auto* summaryRow = new NativeActionBar({detail_, reviewLinks_, new NativeFlexibleGap}, 12);
    summaryRow->setObjectName(QStringLiteral("projectSummaryRow"));
    auto* headerStack = new QWidget;
    auto* headerStackLayout = new QVBoxLayout(headerStack);
    headerStackLayout->setContentsMargins(0, 0, 0, 0);
    headerStackLayout->setSpacing(8);
    headerStackLayout->addWidget(headerRow);
    headerStackLayout->addWidget(summaryRow);
    stack->addWidget(headerStack);

    // Created without a parent; adding it to the stack gives it one.
    descriptionLabel_ = makePaneLabel(TextStyle::caption1, NativePalette::textSecondary(), nullptr);
    stack->addWidget(descriptionLabel_);

    historyBox_ = new QWidget;
    auto* historyLayout = new QVBoxLayout(historyBox_);
    historyLayout->setContentsMargins(0, 0, 0, 0);
    historyLayout->setSpacing(8);
    auto* historyTitle = new NativeLabel(QStringLiteral("Used in edits"), historyBox_);
    historyTitle->setFont(systemFont(13, QFont::DemiBold));
    historyTitle->setTextColour(NativePalette::textPrimary());
    historyLayout->addWidget(historyTitle);
    historyLabel_ = makePaneLabel(TextStyle::caption1, NativePalette::textSecondary(), historyBox_);
    historyLabel_->setObjectName(QStringLiteral("projectHistory"));
    historyLayout->addWidget(historyLabel_);
    stack->addWidget(historyBox_);
    // 4 on top of the stack's spacing of 12 makes a gap of 16 above the command bar.
    stack->addSpacing(16 - 12);

    // The project's commands; the references menu is the pane's own.
    openSounds_ = new NativeButton(QStringLiteral("Open in Explorer"), QStringLiteral("zav.explorer"), [self] {
        // The project ID is read at the time of the click, so this one button serves whichever
        // project is selected then. Without a handler or a selection it does nothing.
        if (self && self->onOpenSounds && self->selectedID_) {
            self->onOpenSounds(paneText(*self->selectedID_));
        }
    });
    openSounds_->setObjectName(QStringLiteral("projectOpenSounds"));
    openSounds_->setToolTip(QStringLiteral("Search, preview, shape and send this project's sounds in Explorer"));
    // The menu belongs to the document and is created empty; `updateReferences` fills it and
    // refills it when the links change.
    referenceMenu_ = new QMenu(QStringLiteral("References"), document.get());
    referenceButton_ = new NativeButton(QStringLiteral("References"), QStringLiteral("link"), [self] {
        if (self && self->referenceButton_->window()) {
            presentActionsMenu(*self->referenceMenu_, *self->referenceButton_, QPoint(), true,
                               NativeInputOrigin::pointer);
        }
    });
    referenceButton_->setToolTip(QStringLiteral("Project references"));
    setControlAccessibilityLabel(QStringLiteral("References"), *referenceButton_);
    // Turns a member function without arguments into a guarded button handler. `QPointer` has no
    // `->*` operator, hence the call through `data()`.
    const auto command = [self](void (NativeProjectsController::*method)()) {
        return [self, method] {
            if (self) {
                (self.data()->*method)();
            }
        };
    };
    addSoundsButton_ = new NativeButton(QStringLiteral("Add sounds…"), QStringLiteral("plus"),
                                        command(&NativeProjectsController::addLibrarySounds));
    addSoundsButton_->setObjectName(QStringLiteral("projectAddSounds"));
    // The handler gets only the position of the choice, so the order of these titles has to match
    // the indexes in `addFromChoice`.
    addFromButton_ = new NativeMenuButton(QStringLiteral("Add from…"), {QStringLiteral("Files…"), QStringLiteral("Paths…")},
                                          {}, [self](int index) {
                                              if (self) {
                                                  self->addFromChoice(index);
                                              }
                                          });
    addFromButton_->setObjectName(QStringLiteral("projectAddFrom"));
    detailsButton_ = new NativeButton(QStringLiteral("Details…"), QStringLiteral("pencil"),
                                      command(&NativeProjectsController::editDetails));
    detailsButton_->setObjectName(QStringLiteral("projectDetails"));
    // `runMoreAction` acts on the position alone: the six titles stand for 0 to 5. Moving one
    // without changing that method would run another command, for example "Delete project…" in the
    // place of "Empty project…".
    moreButton_ = new NativeMenuButton(
        QStringLiteral("More…"),
        {QStringLiteral("Share project…"), QStringLiteral("Find missing sounds…"), QStringLiteral("Copy project paths"),
         QStringLiteral("Save playlist…"), QStringLiteral("Empty project…"), QStringLiteral("Delete project…")},
        {}, [self](int index) {
            if (self) {
                self->runMoreAction(index);
            }
        });
    moreButton_->setObjectName(QStringLiteral("projectMoreActions"));
    moreButton_->setToolTip(QStringLiteral("Share, reconnect, export, or manage this project"));
    // The help texts run parallel to the six titles above, one for each in the same order, so a
    // new or moved choice needs the same change here.
    moreButton_->setChoiceHelp(
        {QStringLiteral("Export a project package to share, with the audio you choose to include."),
         QStringLiteral("Find project sounds in your library and choose replacements for missing or uncertain files."),
         QStringLiteral("Copy the full file paths of this project's available sounds."),
         QStringLiteral("Export this project's available sound paths as a playlist."),
         QStringLiteral("Remove sounds from this project. The project and audio files are kept."),
         QStringLiteral("Delete this project. The audio files in your library are kept.")});
    auto* bar = new NativeActionBar(
        {new NativeControlCluster({{openSounds_}}, nullptr, false, false),
         new NativeControlCluster({{addSoundsButton_, addFromButton_}}, nullptr, false, false),
         new NativeFlexibleGap,
         new NativeControlCluster({{referenceButton_, detailsButton_}}, nullptr, false, false),
         new NativeControlCluster({{moreButton_}}, nullptr, false, false)},
        8);
    bar->setObjectName(QStringLiteral("projectCollectionActions"));
    projectActionBar_ = bar;
    stack->addWidget(bar);

    // The selection bar: hidden until rows are selected.
    selectionCount_ = new NativeLabel(QString());
    selectionCount_->setFont(fontForTextStyle(TextStyle::body));
    selectionCount_->setTextColour(NativePalette::textSecondary());
    selectionCount_->setMaximumNumberOfLines(1);
    // A fixed width keeps the buttons after the count in place while its text changes with the
    // selection.
    selectionCount_->setFixedWidth(100);
    selectionCount_->setObjectName(QStringLiteral("projectSelectionCount"));
    playSelection_ = new NativeButton(QStringLiteral("Preview"), QStringLiteral("play.fill"),
                                      command(&NativeProjectsController::previewSelectedCue));
    removeSelection_ = new NativeButton(QStringLiteral("Remove selected cues"), QStringLiteral("minus"),
                                        command(&NativeProjectsController::removeSelectedCues));
    clearSelection_ = new NativeButton(QStringLiteral("Clear selection"), QStringLiteral("xmark"),
                                       command(&NativeProjectsController::clearCueSelection));
    auto* selectionBar = new NativeActionBar(
        {selectionCount_, playSelection_, removeSelection_, new NativeFlexibleGap, clearSelection_}, 8);
    selectionBar->setObjectName(QStringLiteral("projectCueSelectionActions"));
    selectionBar->hide();
    selectionBar_ = selectionBar;
    stack->addWidget(selectionBar);

    // The cue table: one row per cue.
    cuesTable_ = new NativeProjectCuesTable;
    cuesTable_->setObjectName(QStringLiteral("projectCuesTable"));
    cuesModel_ = new NativeProjectCuesModel(*this, cuesTable_);
    // `setModel` gives the view a new selection model, so it has to run before the
    // `selectionChanged` connection below, which takes whatever `selectionModel()` returns at that
    // moment.
    cuesTable_->setModel(cuesModel_);
    styleNativeTable(*cuesTable_, 50);
    // A project of thousands of cues shows its scroll bars on every frame: they are drawn from kept
    // pictures while at rest.
    KeptScrollBar::install(*cuesTable_);
    cuesTable_->setItemDelegate(new NativeProjectCueTextDelegate(cuesTable_));
    cuesTable_->setSelectionBehavior(QAbstractItemView::SelectRows);
    cuesTable_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    cuesTable_->setDragEnabled(true);
    cuesTable_->setAcceptDrops(true);
    cuesTable_->setDragDropMode(QAbstractItemView::DragDrop);
    // `acceptDrop` receives the dropped data but no row, so there is no insertion position that an
    // indicator could show.
    cuesTable_->setDropIndicatorShown(false);
    cuesTable_->onStartDrag = [self](int row) {
        if (self) {
            self->startCueDrag(row);
        }
    };
    // Both drop callbacks answer false once the page is gone, so a late drop is refused.
    cuesTable_->validateDrop = [self](const QMimeData& data) { return self && self->validateCueDrop(data); };
    cuesTable_->acceptDrop = [self](const QMimeData& data) { return self && self->acceptCueDrop(data); };
    // The clicked index isn't used: the preview goes by the table's selection, which the first
    // press of a double click has normally set already.
    QObject::connect(cuesTable_, &QAbstractItemView::doubleClicked, cuesTable_, [self](const QModelIndex&) {
        if (self) {
            self->previewSelectedCue();
        }
    });
    // While `renderDetail` syncs the rows and restores the selection, `refreshing_` holds these
    // signals back, because rows, cues and selection may not agree yet. It then updates the
    // summary once itself.
    QObject::connect(cuesTable_->selectionModel(), &QItemSelectionModel::selectionChanged, cuesTable_, [self] {
        if (self && !self->refreshing_) {
            self->updateSelectionSummary();
        }
    });
    // The wave and preview cells are widgets laid over the rows, not painted by the table, so
    // scrolling must place them again; the same goes for a changed column width below.
    QObject::connect(cuesTable_->verticalScrollBar(), &QScrollBar::valueChanged, cuesTable_, [self] {
        if (self) {
            self->placeCueCells();
        }
    });
    QObject::connect(cuesTable_->horizontalHeader(), &QHeaderView::sectionResized, cuesTable_, [self] {
        if (self) {
            self->placeCueCells();
        }
    });
    cueScroll_ = new NativeTableScrollView(*cuesTable_, QStringLiteral("Add sounds, or drop audio files here."),
                                           mainQueue_);
    cueScroll_->setObjectName(QStringLiteral("projectCuesScroll"));
    cueScroll_->setMinimumHeight(190);
    // The columns are fitted first because the cells take their place from the column widths. The
    // cells are placed even when no width changed, as a change of height alone brings other rows
    // into view.
    cueScroll_->setViewportDidLayout([self] {
        if (self) {
            self->fitToWidth();
            self->placeCueCells();
        }
    });
    // This is the stack's only stretch factor, so the table gets all spare height, and never asks
    // for less than 190.
    stack->addWidget(cueScroll_, 1);

    // Ownership by `unique_ptr` ends here, after everything has been added; from now on the widget
    // tree holds the document.
    QWidget* workspaceDocument = document.release();
    auto scroll = makeVerticalScrollView(*workspaceDocument);
    scroll->setObjectName(QStringLiteral("projectWorkspaceScroll"));
    new WorkspaceHeightFollower(*scroll->viewport(), *workspaceDocument);
    auto* content = new QWidget;
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->addWidget(scroll.release());
    auto card = makeCard(std::unique_ptr<QWidget>(content), std::nullopt, 16);
    card->setObjectName(QStringLiteral("projectWorkspace"));
    workspace_ = card.release();
    // Hidden from the start, since no project is selected when the pane is built.
    workspace_->hide();
    return workspace_;
}

// Looks the selected ID up in the store each time and returns a copy of the record, so a caller
// can keep it while the store changes. None means either that nothing is selected or that the
// selected ID no longer has a project, so `selectedID_` alone doesn't prove that a project exists.
std::optional<nlohmann::json> NativeProjectsController::selectedProject() const {
    if (!selectedID_) {
        return std::nullopt;
    }
    for (const nlohmann::json& project : model_.projects().projects()) {
        if (const std::string* id = jsonText(project, "id"); id && *id == *selectedID_) {
            return project;
        }
    }
    return std::nullopt;
}

// Rebuilds the whole pane from the store, or returns early when the signature is the same as at
// the last rebuild. The order inside matters: the selection is remembered from the old cues, then
// the cues are replaced, the rows synced, the selection restored, and the cells and summary
// updated last.
void NativeProjectsController::renderDetail(bool force) {
    if (!isViewLoaded()) {
        return;
    }
    if (force) {
        // An emptied signature differs from the new one, so the check below doesn't return early.
        detailSignature_.clear();
    }
    NativeProjectStore& store = model_.projects();
    const std::optional<std::string> working = workingID();
    // These five values decide whether the pane is out of date. Anything new that the pane shows
    // must feed one of them or be followed by `renderDetail(true)`, otherwise its change goes
    // unnoticed.
    const std::string signature = projectDetailSignature(store.presentationRevision(), model_.libraryRevision(),
                                                         listMinusPeaks(), selectedID_, working);
    if (signature == detailSignature_) {
        return;
    }
    ++detailRebuilds_;
    // Stored before the work starts, so a nested unforced call with the same state returns at once
    // instead of rebuilding again.
    detailSignature_ = signature;

    std::set<std::string> remembered;
    // Only a rebuild of the same project keeps its selection; otherwise cues of another project
    // with the same path or name would come up selected. This must run before `cues_` is replaced,
    // because the selected row numbers refer to the old cues.
    if (selectedID_ == lastDetailProjectID_) {
        for (const QModelIndex& index : cuesTable_->selectionModel()->selectedRows()) {
            if (std::size_t(index.row()) < cues_.size()) {
                remembered.insert(cueSelectionKey(cues_[std::size_t(index.row())]));
            }
        }
    }
    lastDetailProjectID_ = selectedID_;

    const std::optional<nlohmann::json> project = selectedProject();
    // Without a project an empty object stands in, so the code below needs no second path. The
    // reference keeps the resulting temporary alive to the end of the function, which `name`
    // relies on, as it points into it.
    const nlohmann::json& record = project ? *project : nlohmann::json::object();
    const std::string* name = jsonText(record, "name");
    const QString headingText = name ? paneText(*name) : QStringLiteral("Project");
    heading_->setText(headingText);
    heading_->setToolTip(headingText);

    std::string history;
    // Without a project the popup and the working toggle keep their last state, while the empty
    // history text hides the history box.
    if (project) {
        const std::string status = projectStatus(*project);
        // A status that isn't in the list shows as the first item.
        int statusIndex = 0;
        for (std::size_t index = 0; index < projectStatuses().size(); ++index) {
            if (projectStatuses()[index].first == status) {
                statusIndex = int(index);
            }
        }
        statusPopup_->selectItem(statusIndex);
        // Compares two optionals. Having found a project means that `selectedID_` is set, so two
        // empty values can't count as equal here.
        const bool isWorking = working == selectedID_;
        workButton_->setTitle(isWorking ? QStringLiteral("Current project") : QStringLiteral("Work on this project"));
        workButton_->setTreatment(isWorking ? ButtonTreatment::subtle : ButtonTreatment::primary);
        workButton_->setAccessibleDescription(isWorking ? QStringLiteral("Current project")
                                                        : QStringLiteral("Not current"));
        workButton_->setToolTip(
            isWorking ? QStringLiteral("Sounds you send or drag into your editor are added here. Click to stop.")
                      : QStringLiteral("Make this the project you are working on: quick search lists it first and "
                                       "sounds you use are collected here."));
        history = projectHistoryText(*project, 5);
    }
    historyLabel_->setText(paneText(history));
    historyBox_->setVisible(!history.empty());

    // `cues_` and `resolvedCues_` are parallel: entry n of both describes table row n. They are
    // replaced together, before the table is synced, since `selectRows` and `reviewSoundLinks`
    // index them by row without a range check.
    cues_ = projectCues(record);
    resolvedCues_.clear();
    for (const nlohmann::json& cue : cues_) {
        resolvedCues_.push_back(store.resolveCue(cue));
    }
    refreshing_ = true;
    syncTableRowsAndReloadVisible(*cuesTable_);
    // Selection is restored by key, not by row. If B is selected in A, B, C and A is removed, B is
    // now row 0 and is selected there; keeping row 1 would have selected C. With nothing
    // remembered, this clears the selection.
    selectRows([&](int row) {
        return !remembered.empty() && remembered.count(cueSelectionKey(cues_[std::size_t(row)])) > 0;
    });
    refreshing_ = false;
    // Runs after the selection is back, because a wave cell is filled according to whether its row
    // is selected.
    placeCueCells();
    updateSelectionSummary();

    updateReferences(record);

    const std::size_t review = projectReviewCount(resolvedCues_);
    reviewLinks_->setTitle(paneText(projectReviewTitle(review)));
    reviewLinks_->setVisible(review > 0);

    const PeaksByID& peaks = model_.peaks();
    // A sound without peaks gives none rather than 0, so that an unknown length can be told from
    // an empty one.
    const double total = projectCuesLength(cues_, resolvedCues_, [&peaks](const std::string& id) -> std::optional<double> {
        const auto found = peaks.find(id);
        return found == peaks.end() ? std::nullopt : std::optional<double>(found->second.d);
    });
    const auto count = static_cast<std::int64_t>(cues_.size());
    const QString summary = paneText(projectSummaryText(count, total));
    detail_->setText(summary);
    detail_->setAccessibleName(summary);
    // The deadline is copied out of the record; a missing one becomes none and is passed on to
    // `dueText` as such.
    const std::optional<std::string> deadline =
        jsonText(record, "deadline") ? std::optional<std::string>(*jsonText(record, "deadline")) : std::nullopt;
    const QString help =
        paneText(projectSummaryHelp(record, dueText(deadline, now()), count, total, projectUsedCount(cues_)));
    detail_->setToolTip(help);
    detail_->setAccessibleDescription(help);

    const QString description = paneText(projectDescriptionText(record));
    descriptionLabel_->setText(description);
    descriptionLabel_->setToolTip(description);
    // A hidden label takes no room in the stack, so a project without a description leaves no gap.
    descriptionLabel_->setVisible(!description.isEmpty());
}

// Refills the references menu only when the links differ from those it was last built from, then
// sets the button's state on every call. The kept links start as an empty array, which matches the
// empty menu, so a first project with no links builds nothing.
void NativeProjectsController::updateReferences(const nlohmann::json& project) {
    const nlohmann::json links = projectLinks(project);
    if (links != linksSignature_) {
        linksSignature_ = links;
        ++referenceMenuBuilds_;
        // Clearing deletes the actions the menu owns, and their connections go with them, so old
        // addresses can't be triggered after a rebuild.
        referenceMenu_->clear();
        QPointer<NativeProjectsController> self(this);
        for (const ProjectReference& reference : projectReferences(links)) {
            const QString title = paneText(reference.title);
            const QUrl url(paneText(reference.url));
            QAction* item = referenceMenu_->addAction(QIcon(QPixmap::fromImage(symbolImage(QStringLiteral("link"), title))), title);
            item->setData(url);
            item->setToolTip(paneText(reference.url));
            // The address is captured by value because `reference` ends with its loop pass, long
            // before the item is chosen.
            QObject::connect(item, &QAction::triggered, referenceMenu_, [self, url] {
                if (self) {
                    self->openReference(url);
                }
            });
        }
    }
    // The button goes by the items actually made, not by the links, so links that yield no
    // reference leave it disabled.
    const bool hasItems = !referenceMenu_->actions().isEmpty();
    referenceButton_->setEnabled(hasItems);
    referenceButton_->setToolTip(hasItems ? QStringLiteral("Open a project reference link")
                                          : QStringLiteral("No reference links. Add them in Details."));
    setControlAccessibilityLabel(QStringLiteral("References"), *referenceButton_);
}

// Addresses come from the project record and can have any scheme, so only http and https are
// passed on. A `file:` address, or a text without a scheme, is dropped silently. The test of
// `urlOpener` matters too: calling an empty `std::function` throws.
void NativeProjectsController::openReference(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && urlOpener) {
        urlOpener(url);
    }
}

// Replaces the table's selection with the rows that `wanted` accepts. They are collected first and
// applied in one call, so the selection changes once and not row by row; if no row is accepted,
// the selection ends up empty.
void NativeProjectsController::selectRows(const std::function<bool(int row)>& wanted) {
    QItemSelection selection;
    const int columns = cuesModel_->columnCount();
    for (int row = 0; row < cuesModel_->rowCount(); ++row) {
        if (wanted(row)) {
            // The range spans all columns because `selectedRows()` only returns rows that are
            // selected in full.
            selection.select(cuesModel_->index(row, 0), cuesModel_->index(row, columns - 1));
        }
    }
    cuesTable_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

// Clears the working project when it is the selected one, else makes the selected one the working
// project, replacing any other. The forced render updates the button at once, whatever the
// signature says.
void NativeProjectsController::toggleWorkingProject() {
    if (!selectedProject()) {
        return;
    }
    NativeProjectStore& store = model_.projects();
    store.setWorkingProject(workingID() == selectedID_ ? std::nullopt : selectedID_);
    renderDetail(true);
}

void NativeProjectsController::statusChosen() {
    const int index = statusPopup_->indexOfSelectedItem();
    // -1 means that no item is selected, and 0 to 3 are the accepted statuses; a fifth status in
    // the list would need a higher bound here. The project check also guarantees that
    // `*selectedID_` below has a value.
    if (!selectedProject() || index < 0 || index > 3) {
        return;
    }
    const std::string value = projectStatuses()[std::size_t(index)].first;
    // The edit captures its own copy of the status text, so it doesn't depend on this function's
    // local variable.
    model_.projects().updateProject(*selectedID_, std::nullopt,
                                    [value](nlohmann::json& record) { record["status"] = value; });
}

// The selection is dropped before `refresh`, which then runs with no project open. Passing the
// last query keeps the search text in force, and the cleared signature makes the next detail
// render a full one.
void NativeProjectsController::closeProject() {
    selectedID_.reset();
    detailSignature_.clear();
    refresh(lastQuery_);
}

void NativeProjectsController::reviewSoundLinks() {
    // Selects the cues that need a look: those that resolved to no library item and those whose
    // item is only a guess. If row 0 has a firm match, row 1 a guess and row 2 no item, rows 1 and
    // 2 are selected. `refreshing_` isn't set here, so the selection summary follows through the
    // signal.
    selectRows([this](int row) {
        const CueResolution& resolution = resolvedCues_[std::size_t(row)];
        return !resolution.item || resolution.match == CueResolution::Match::guess;
    });
    const QModelIndexList rows = cuesTable_->selectionModel()->selectedRows();
    // When no cue needs review the previous selection has been cleared and the table stays where
    // it was scrolled.
    if (!rows.isEmpty()) {
        cuesTable_->scrollTo(rows.front());
    }
    if (cuesTable_->window()) {
        cuesTable_->setFocus(Qt::OtherFocusReason);
    }
}

} // namespace zav
