/*
 * Runs the projects page of the library: an overview of project cards that can be filtered, sorted
 * and shown as grid or list, and a workspace for one selected project with its cue table. The
 * widgets are built on first request, and later changes flow through refresh, which rebuilds the
 * cards when a signature of their inputs differs from the last one, then shows either overview or
 * workspace depending on selectedID_. The cue model keeps no rows itself and reads cues_ and
 * resolvedCues_ from the page by row number. Sort order, layout and the working project live in
 * the library model and project store, so the page reads them back from there. Callbacks hold a
 * QPointer to the controller and do nothing once it is gone.
 */
#include "pages/projects/NativeProjectsController.h"

#include "controls/buttons/NativeButton.h"
#include "controls/buttons/NativePopup.h"
#include "controls/buttons/NativeSlidingSegments.h"
#include "controls/layout/LayoutKit.h"
#include "controls/layout/NativeActionBar.h"
#include "controls/layout/NativeContentScrollView.h"
#include "controls/layout/NativeControlCluster.h"
#include "controls/tables/NativeTableView.h"
#include "controls/text/NativeLabel.h"
#include "design/NativeIcons.h"
#include "design/NativePalette.h"
#include "design/TypeScale.h"
#include "model/NativeLibraryModel.h"
#include "model/ProjectServices.h"
#include "pages/projects/NativeCardGrid.h"
#include "pages/projects/NativeMenuAction.h"
#include "pages/projects/NativeProjectCard.h"
#include "platform/FileManager.h"
#include "platform/LocalizedCompare.h"
#include "projects/ProjectCommands.h"
#include "projects/ProjectsDocument.h"

#include <QAccessible>
#include <QBoxLayout>
#include <QDesktopServices>
#include <QHeaderView>
#include <QMenu>

#include <algorithm>
#include <utility>

namespace zav {

namespace {

// The bytes are read as UTF-8, which is what QString::fromStdString expects; toStdString makes the
// reverse trip for ids and queries.
QString pageText(const std::string& text) {
    return QString::fromStdString(text);
}

// Labels start empty because their text depends on the project list; rebuildOverview fills them
// in. The parent owns the label.
NativeLabel* makePageLabel(TextStyle style, const DynamicColour& colour, QWidget* parent) {
    auto* label = new NativeLabel(QString(), parent);
    label->setFont(fontForTextStyle(style));
    label->setTextColour(colour);
    return label;
}

} // namespace

// ---- Cue rows ---------------------------------------------------------------------------------------

NativeProjectCuesModel::NativeProjectCuesModel(const NativeProjectsController& page, QObject* parent)
    : NativeRowSyncModel(parent)
    , page_(page) {}

// The position in this list is the column number used by data(), headerData() and fitToWidth().
// Reordering or inserting an identifier therefore also means changing the titles in headerData().
const std::vector<std::string>& NativeProjectCuesModel::columnIdentifiers() {
    static const std::vector<std::string> identifiers = {"name", "wave", "duration", "status", "path", "actions"};
    return identifiers;
}

std::optional<int> NativeProjectCuesModel::wantedRowCount() const {
    return static_cast<int>(page_.cues_.size());
}

// The table is flat, so a valid parent index has no columns beneath it, as Qt expects of non-tree
// models.
int NativeProjectCuesModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columnIdentifiers().size());
}

// Answers from two vectors that run in parallel: the cue record as stored and its resolution
// against the library. A row that has passed the end of either one yields an empty value, which
// covers the time when the page has replaced its cues but the view still asks about old rows.
QVariant NativeProjectCuesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || std::size_t(index.row()) >= page_.cues_.size() ||
        std::size_t(index.row()) >= page_.resolvedCues_.size()) {
        return {};
    }
    const std::string& column = columnIdentifiers()[std::size_t(index.column())];
    if (column == "wave" || column == "actions") {
        return {}; // views of their own stand over these cells
    }
    const nlohmann::json& cue = page_.cues_[std::size_t(index.row())];
    const CueResolution& resolution = page_.resolvedCues_[std::size_t(index.row())];
    // The text is computed on demand because several roles share it: display, tooltip and
    // accessibility. Reaching the last return means the column is "name", since "wave" and
    // "actions" have left earlier.
    const auto title = [&]() -> QString {
        if (column == "status") {
            return pageText(cueStatusText(resolution.match));
        }
        if (column == "path") {
            const std::string* rel = jsonText(cue, "rel");
            return rel ? pageText(*rel) : QString();
        }
        if (column == "duration") {
            // Stays empty when the cue has no matching library item or that item has no peaks yet;
            // cueDurationText then has just the cue record to work from.
            std::optional<double> stored;
            if (resolution.item) {
                if (const auto found = page_.model_.peaks().find(resolution.item->id);
                    found != page_.model_.peaks().end()) {
                    stored = found->second.d;
                }
            }
            return pageText(cueDurationText(stored, cue));
        }
        // A matched cue passes the library's present display name along, so a renamed sound can
        // show its new name; an unmatched one passes nullopt and leaves the cue record as the
        // source.
        return pageText(cueNameText(resolution.item ? std::optional<std::string>(page_.model_.displayName(*resolution.item))
                                                    : std::nullopt,
                                    cue));
    };
    switch (role) {
    case Qt::DisplayRole:
        return title();
    case Qt::FontRole:
        if (column == "status" && cueStatusIsHighlighted(resolution)) {
            return systemFont(13, QFont::DemiBold);
        }
        return systemFont(13, column == "name" ? QFont::Medium : QFont::Normal);
    case Qt::ForegroundRole:
        if (column == "name" || (column == "status" && cueStatusIsHighlighted(resolution))) {
            return NativePalette::textPrimary().resolve();
        }
        return NativePalette::textSecondary().resolve();
    case Qt::ToolTipRole:
        // The name tooltip adds the relative path on a second line, which helps when the path
        // column has been hidden by fitToWidth() for lack of room.
        if (column == "name") {
            const std::string* rel = jsonText(cue, "rel");
            return title() + QLatin1Char('\n') + (rel ? pageText(*rel) : QString());
        }
        if (column == "status") {
            return pageText(cueStatusHelp(resolution.match));
        }
        return title();
    // Screen readers get the longer help sentence for the status column instead of the short
    // status word; other columns read out what they display.
    case Qt::AccessibleTextRole:
        return column == "status" ? pageText(cueStatusHelp(resolution.match)) : title();
    default:
        return {};
    }
}

QVariant NativeProjectCuesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Same order as columnIdentifiers(): section 2, for example, is titled "Length" and identified
    // as "duration". The last title is blank because the actions column has no heading.
    static const QStringList titles = {QStringLiteral("Sound"),  QStringLiteral("Waveform"),
                                       QStringLiteral("Length"), QStringLiteral("Status"),
                                       QStringLiteral("Path"),   QString()};
    if (orientation != Qt::Horizontal || section < 0 || section >= titles.size()) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        return titles[section];
    }
    // Hands the header the column's key rather than its visible title, so code that looks up a
    // column does not depend on the wording.
    if (role == NativeTableHeaderView::kIdentifierRole) {
        return pageText(columnIdentifiers()[std::size_t(section)]);
    }
    return {};
}

// ---- Page -------------------------------------------------------------------------------------------

NativeProjectsController::NativeProjectsController(NativeLibraryModel& model, MainQueue& mainQueue,
                                                   std::optional<QString> splitAutosaveName)
    : model_(model)
    , mainQueue_(mainQueue)
    , splitAutosaveName_(std::move(splitAutosaveName)) {
    // Both handlers are members with working defaults, so callers need no set-up, and either can
    // be replaced without touching the code that invokes it.
    urlOpener = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    revealPackage = [](const std::filesystem::path& package) { revealInFileManager(package); };
}

// The header actions are created without a parent and may be placed in a widget outside this page.
// If that has happened, the new parent owns them and they must not be deleted here; otherwise
// nobody else would free them. Deleting root_ takes the page's child widgets with it, and is
// harmless if the page was never built.
NativeProjectsController::~NativeProjectsController() {
    if (headerActions_ && !headerActions_->parent()) {
        delete headerActions_.data();
    }
    delete root_.data();
}

// Builds the page on first use. Since loadView() ends with a refresh, the returned widget already
// has its content.
QWidget& NativeProjectsController::view() {
    if (!root_) {
        loadView();
    }
    return *root_;
}

QWidget* NativeProjectsController::headerActions() {
    // Called for its side effect: the header buttons are created in loadView(), so without this
    // the pointer would still be null on a page that has not been shown.
    view();
    return headerActions_.data();
}

std::optional<QString> NativeProjectsController::selectedID() const {
    return selectedID_ ? std::optional<QString>(pageText(*selectedID_)) : std::nullopt;
}

std::optional<std::string> NativeProjectsController::workingID() const {
    return model_.projects().workingProjectID();
}

// A step that raises both revisions by the same amount leaves the result alone: 12 - 5 and 13 - 6
// are both 7. Used in the overview signature, this keeps such a step from forcing a rebuild of the
// cards.
std::int64_t NativeProjectsController::listMinusPeaks() const {
    return model_.listRevision() - model_.peaksRevision();
}

// Creates the widgets and then fills them. The final refresh() touches widgets from both
// buildOverview() and buildWorkspace(), so it has to stay after both calls.
void NativeProjectsController::loadView() {
    // Building the page discards an earlier selection, so callers that want a project open must
    // set selectedID_ after the view exists, as selectProject() does.
    selectedID_.reset();
    auto* root = new QWidget;
    root_ = root;
    root->setObjectName(QStringLiteral("projectsPage"));

    // Header actions: creating and importing projects.
    QPointer<NativeProjectsController> self(this);
    const auto newProjectCommand = [self] {
        if (self) {
            self->newProject();
        }
    };
    newProjectButton_ = new NativeButton(QStringLiteral("New project…"), QStringLiteral("folder.badge.plus"),
                                         newProjectCommand);
    importProjectButton_ = new NativeButton(QStringLiteral("Import project…"), QStringLiteral("square.and.arrow.down"),
                                            [self] {
                                                if (self) {
                                                    self->importProject();
                                                }
                                            });
    // No parent is given, because the cluster is handed out through headerActions() for placement
    // elsewhere; the destructor covers the case where that does not happen.
    headerActions_ = new NativeControlCluster({{newProjectButton_, importProjectButton_}}, nullptr, false, false);
    headerActions_->setObjectName(QStringLiteral("projectLibraryActions"));

    auto* rootStack = new QVBoxLayout(root);
    rootStack->setContentsMargins(24, 8, 24, 24);
    rootStack->setSpacing(16);
    resultCount_ = makePageLabel(TextStyle::caption1, NativePalette::textSecondary(), root);
    resultCount_->setObjectName(QStringLiteral("projectStoreNotice"));
    resultCount_->setMaximumNumberOfLines(2);
    resultCount_->setLineBreakMode(LineBreakMode::truncateTail);
    rootStack->addWidget(resultCount_);

    // Overview and workspace share this column, and refresh() hides one while showing the other,
    // so the visible one gets the height left under the notice label.
    auto* column = new QWidget(root);
    column->setObjectName(QStringLiteral("projectDetailColumn"));
    auto* columnStack = new QVBoxLayout(column);
    columnStack->setContentsMargins(0, 0, 0, 0);
    columnStack->setSpacing(0);
    columnStack->addWidget(buildOverview());
    columnStack->addWidget(buildWorkspace());
    rootStack->addWidget(column, 1);

    refresh(QString());
}

// Builds the toolbar, the card grid and the empty state inside one scroll view. Grid and empty
// state are both in the stack from the start; rebuildOverview() decides which of them is visible.
QWidget* NativeProjectsController::buildOverview() {
    QPointer<NativeProjectsController> self(this);
    auto* document = new QWidget;

    statusFilter_ = new NativeSlidingSegments({QStringLiteral("Active"), QStringLiteral("In review"),
                                               QStringLiteral("Delivered"), QStringLiteral("Archived"),
                                               QStringLiteral("All")},
                                              {}, document);
    statusFilter_->setObjectName(QStringLiteral("projectStatusFilter"));
    statusFilter_->setSelectedSegment(0);
    statusFilter_->setAccessibleName(QStringLiteral("Show projects"));
    statusFilter_->setAction([self] {
        if (self) {
            self->statusFilterChanged();
        }
    });

    overviewCount_ = makePageLabel(TextStyle::caption1, NativePalette::textSecondary(), document);
    overviewCount_->setObjectName(QStringLiteral("projectOverviewCount"));

    sortChoice_ = new NativePopup(document);
    sortChoice_->addItems({QStringLiteral("Recently changed"), QStringLiteral("Name"), QStringLiteral("Deadline")});
    sortChoice_->setFixedWidth(170);
    setControlAccessibilityLabel(QStringLiteral("Sort projects"), *sortChoice_);
    // The stored choice is restored before the handler is attached, so restoring it cannot run
    // sortChanged(), which would refresh a page whose grid does not exist yet. The layout choice
    // below follows the same order.
    sortChoice_->selectItem(projectSortIndex(model_.stateValue("native:project-sort")));
    sortChoice_->setHandler([self](NativePopup&) {
        if (self) {
            self->sortChanged();
        }
    });

    layoutChoice_ = new NativeSlidingSegments(
        {}, {{QStringLiteral("square.grid.2x2"), QStringLiteral("Grid")}, {QStringLiteral("list.bullet"), QStringLiteral("List")}},
        document);
    layoutChoice_->setObjectName(QStringLiteral("projectLayoutChoice"));
    layoutChoice_->setAccessibleName(QStringLiteral("Project view: grid or list"));
    // Must be read before the grid is set up further down, since column count and gap depend on
    // it.
    overviewLayout_ = projectOverviewLayout(model_.stateValue("native:project-layout"));
    layoutChoice_->setSelectedSegment(overviewLayout_ == ProjectOverviewLayout::list ? 1 : 0);
    layoutChoice_->setAction([self] {
        if (self) {
            self->setOverviewLayout(self->layoutChoice_->selectedSegment() == 1 ? ProjectOverviewLayout::list
                                                                               : ProjectOverviewLayout::grid);
        }
    });
    // The layout switch sets the height for the other controls in the bar, so that popup and both
    // segment controls line up.
    const int controlHeight = layoutChoice_->sizeHint().height();
    sortChoice_->setRowHeight(controlHeight);
    sortChoice_->setFixedHeight(controlHeight);
    statusFilter_->setFixedHeight(controlHeight);

    auto* toolbar = new NativeActionBar({statusFilter_, overviewCount_, new NativeFlexibleGap, sortChoice_, layoutChoice_},
                                        12, document);
    toolbar->setObjectName(QStringLiteral("projectOverviewActions"));

    grid_ = new NativeCardGrid(document);
    grid_->setObjectName(QStringLiteral("projectGrid"));
    grid_->setAccessibleName(QStringLiteral("Projects"));
    grid_->setMinimumCard(280);
    // List layout is the same grid limited to one column with a gap of 8; grid layout allows up to
    // three columns with a gap of 16. setOverviewLayout() repeats these pairs and has to agree
    // with them.
    grid_->setMaximumColumns(overviewLayout_ == ProjectOverviewLayout::list ? 1 : 3);
    grid_->setGap(overviewLayout_ == ProjectOverviewLayout::list ? 8 : 16);

    // Empty state: artwork, heading, explanation and the first command.
    overviewEmpty_ = new QWidget(document);
    overviewEmpty_->setObjectName(QStringLiteral("projectEmptyWorkspace"));
    overviewEmpty_->setMinimumHeight(360);
    auto* emptyOuter = new QVBoxLayout(overviewEmpty_);
    emptyOuter->setContentsMargins(0, 0, 0, 0);
    emptyOuter->addStretch(1);
    auto* art = new NativeEmptySoundArt(overviewEmpty_);
    art->setFixedSize(112, 72);
    emptyOuter->addWidget(art, 0, Qt::AlignHCenter);
    emptyOuter->addSpacing(12);
    emptyHeading_ = makePageLabel(TextStyle::title2, NativePalette::textPrimary(), overviewEmpty_);
    emptyHeading_->setFont(systemFont(15, QFont::DemiBold));
    emptyHeading_->setAlignment(Qt::AlignHCenter);
    emptyOuter->addWidget(emptyHeading_, 0, Qt::AlignHCenter);
    emptyOuter->addSpacing(12);
    emptyDetail_ = makePageLabel(TextStyle::body, NativePalette::textSecondary(), overviewEmpty_);
    emptyDetail_->setAlignment(Qt::AlignHCenter);
    emptyDetail_->setMaximumNumberOfLines(0);
    emptyDetail_->setLineBreakMode(LineBreakMode::wordWrap);
    // Equal minimum and maximum pin the width at 420, so the wrapped text breaks at a steady width
    // instead of following the size hint of a centred label.
    emptyDetail_->setMaximumWidth(420);
    emptyDetail_->setMinimumWidth(420);
    emptyOuter->addWidget(emptyDetail_, 0, Qt::AlignHCenter);
    emptyOuter->addSpacing(12);
    emptyNewProjectButton_ = new NativeButton(QStringLiteral("New project…"), QStringLiteral("folder.badge.plus"),
                                              [self] {
                                                  if (self) {
                                                      self->newProject();
                                                  }
                                              },
                                              overviewEmpty_);
    emptyOuter->addWidget(emptyNewProjectButton_, 0, Qt::AlignHCenter);
    // With a stretch of 1 above and 2 below, the content sits above the middle: 90 spare pixels
    // would split into 30 above and 60 below.
    emptyOuter->addStretch(2);

    auto* stack = new QVBoxLayout(document);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(16);
    stack->addWidget(toolbar);
    stack->addWidget(grid_);
    stack->addWidget(overviewEmpty_);
    stack->addStretch(1);

    auto scroll = makeVerticalScrollView(*document);
    scroll->setObjectName(QStringLiteral("projectOverview"));
    // Ownership leaves the unique_ptr here; the scroll view is then owned through the widget tree
    // once loadView() adds it to the column's layout.
    overview_ = scroll.release();
    return overview_;
}

// Brings the page in line with the store, the library and the given search text. It is cheap to
// call repeatedly, because the cards are rebuilt only if the signature has changed, while
// visibility, detail and column fit are brought up to date on each call.
void NativeProjectsController::refresh(const QString& filter) {
    if (!isViewLoaded()) {
        return;
    }
    lastQuery_ = filter;
    NativeProjectStore& store = model_.projects();
    // A control with no selection may report a negative index; it is treated as the first segment,
    // "Active". rebuildOverview() applies the same rule, so signature and filter agree.
    const int filterIndex = std::max(0, statusFilter_->selectedSegment());
    // Gathers what the overview depends on: store, library and list revisions, query, filter, sort
    // order and working project. A new input to the cards needs to be added here too, or a change
    // in it would leave old cards standing.
    const std::string signature =
        projectOverviewSignature(store.presentationRevision(), model_.libraryRevision(), listMinusPeaks(),
                                 filter.toStdString(), filterIndex, sortChoice_->indexOfSelectedItem(), workingID());
    if (signature != renderSignature_) {
        rebuildOverview(signature);
    }
    // The selected project may have been removed since the last refresh; dropping the selection
    // returns the page to the overview.
    if (selectedID_ && !store.project(*selectedID_)) {
        selectedID_.reset();
    }
    // Has to be worked out before the visibility changes below, as the workspace is no longer
    // hidden afterwards.
    const bool opening = selectedID_ && workspace_->isHidden();
    overview_->setVisible(!selectedID_);
    workspace_->setVisible(selectedID_.has_value());
    renderDetail(false);
    // The workspace coming into view is fitted before it is first drawn: its look while hidden was never
    // on screen, so the References title changes without the slide of the bar.
    referenceButton_->setAnimatesTitleChanges(!opening);
    fitToWidth();
    referenceButton_->setAnimatesTitleChanges(true);
}

// Caches the case-folded search text of the projects, so typing in the search field does not fold
// the records again while the revision stands still. Entry i belongs to projects[i], including
// entries that are not objects, because the caller uses one index for both. The reference is to
// the member itself, so the next rebuild changes its contents.
const std::vector<std::string>& NativeProjectsController::recordTexts(const nlohmann::json& projects) {
    const std::int64_t revision = model_.projects().presentationRevision();
    if (revision != recordTextsRevision_ || recordTexts_.size() != projects.size()) {
        recordTexts_.clear();
        for (const nlohmann::json& project : projects) {
            recordTexts_.push_back(foldedForContains(projectRecordText(project)));
        }
        recordTextsRevision_ = revision;
        ++recordTextBuilds_;
    }
    return recordTexts_;
}

// Filters, sorts and draws the projects, then updates the count, the empty state and the store's
// notice. Order matters: manifests_ must be filled before rebuildCards(), which looks up each
// card's manifest there.
void NativeProjectsController::rebuildOverview(const std::string& signature) {
    ++overviewRebuilds_;
    renderSignature_ = signature;
    NativeProjectStore& store = model_.projects();
    // The document's own list, read in place: a copy of a large document would cost more than the rest.
    static const nlohmann::json noProjects = nlohmann::json::array();
    // as_const selects the const access to the document, so merely reading it cannot go through a
    // mutable overload.
    const nlohmann::json& document = std::as_const(store).document();
    // The document may not be an object, or may lack a "projects" array; both cases end up with
    // the empty noProjects list rather than an exception.
    const auto list = document.is_object() ? document.find("projects") : document.end();
    const nlohmann::json& projects =
        document.is_object() && list != document.end() && list->is_array() ? *list : noProjects;
    const std::vector<std::string>& texts = recordTexts(projects);
    const std::string query = lastQuery_.toStdString();
    const std::string foldedQuery = foldedForContains(query);
    const int filterIndex = std::max(0, statusFilter_->selectedSegment());

    displayed_.clear();
    for (std::size_t index = 0; index < projects.size(); ++index) {
        if (projects[index].is_object() &&
            projectPassesFilter(projects[index], filterIndex, foldedQuery, texts[index])) {
            // Matches are copied, so displayed_ can be sorted and reused by a later layout change
            // without disturbing the document's own order.
            displayed_.push_back(projects[index]);
        }
    }
    manifests_.clear();
    for (const nlohmann::json& project : displayed_) {
        if (const std::string* id = jsonText(project, "id")) {
            // If two displayed records share an id, the later one's manifest replaces the earlier.
            manifests_.insert_or_assign(*id, makeManifest(model_, project, false));
        }
    }
    const std::optional<std::string> working = workingID();
    const int sortIndex = sortChoice_->indexOfSelectedItem();
    // A stable sort keeps projects that compare equal in document order, so cards do not swap
    // places between rebuilds. The working project is passed in because the comparison takes it
    // into account.
    std::stable_sort(displayed_.begin(), displayed_.end(), [&](const nlohmann::json& a, const nlohmann::json& b) {
        return projectSortsBefore(a, b, working, sortIndex);
    });
    rebuildCards();

    overviewCount_->setText(pageText(projectOverviewCountText(displayed_.size(), !query.empty())));
    const bool empty = displayed_.empty();
    overviewEmpty_->setVisible(empty);
    grid_->setVisible(!empty);
    // Looks at the unfiltered list, so the empty state can tell a library without projects from a
    // filter or search that matches none of them.
    const bool hasProjects = std::any_of(projects.begin(), projects.end(),
                                         [](const nlohmann::json& project) { return project.is_object(); });
    const ProjectEmptyState state = projectEmptyState(hasProjects, !query.empty());
    emptyHeading_->setText(pageText(state.heading));
    emptyDetail_->setText(pageText(state.detail));

    const std::optional<std::string>& notice = store.loadNotice();
    resultCount_->setText(pageText(notice.value_or("")));
    resultCount_->setToolTip(pageText(notice.value_or("")));
    resultCount_->setVisible(notice.has_value() && !notice->empty());
}

// Replaces the cards from displayed_ and manifests_ without filtering or sorting again, which is
// why a layout change can call it directly.
void NativeProjectsController::rebuildCards() {
    for (NativeProjectCard* card : cards_) {
        card->hide();
        card->setParent(nullptr);
        // Deletion is deferred because the rebuild may have been started from a card's own
        // callback, which is still running. Hiding and unparenting first takes the card out of the
        // grid at once.
        card->deleteLater();
    }
    cards_.clear();
    for (const nlohmann::json& project : displayed_) {
        if (NativeProjectCard* card = makeProjectCard(project)) {
            cards_.push_back(card);
            card->setParent(grid_);
            // Changing a widget's parent hides it in Qt, so the card has to be shown explicitly
            // after setParent().
            card->show();
        }
    }
    grid_->updateGeometry();
    grid_->arrange(true);
}

// Returns null for a record without a text id, since opening and the menu both need one;
// rebuildCards() skips such records.
NativeProjectCard* NativeProjectsController::makeProjectCard(const nlohmann::json& project) {
    const std::string* idText = jsonText(project, "id");
    if (!idText) {
        return nullptr;
    }
    const std::string id = *idText;
    NativeProjectStore& store = model_.projects();
    std::vector<PeakSnapshot> waves;
    const PeaksByID& peaks = model_.peaks();
    const std::vector<LibrarySnapshot::Item> sounds = store.resolvedCues(id);
    // The limit is on sounds looked at, not on waves found: with 40 cues of which 4 among the
    // first 24 have no peaks, the card gets 20 waves.
    for (std::size_t index = 0; index < std::min<std::size_t>(24, sounds.size()); ++index) {
        if (const auto found = peaks.find(sounds[index].id); found != peaks.end()) {
            waves.push_back(found->second);
        }
    }
    const auto manifest = manifests_.find(id);
    const ProjectManifest empty;
    auto summary = ProjectCardSummary::make(project, manifest == manifests_.end() ? &empty : &manifest->second,
                                            std::move(waves), workingID() == id);
    auto* card = new NativeProjectCard(std::move(summary), overviewLayout_ == ProjectOverviewLayout::list, now());
    QPointer<NativeProjectsController> self(this);
    const QString qid = pageText(id);
    card->onOpen = [self, qid] {
        if (self) {
            self->selectProject(qid);
        }
    };
    // The menu is built when asked for, not with the card, so its working state and status mark
    // reflect the store at that moment.
    card->menuProvider = [self, id]() -> std::unique_ptr<QMenu> {
        return self ? self->cardMenu(id) : nullptr;
    };
    return card;
}

void NativeProjectsController::statusFilterChanged() {
    // Dropping the remembered signature makes refresh() rebuild the cards instead of taking the
    // current ones as up to date.
    renderSignature_.clear();
    refresh(lastQuery_);
}

void NativeProjectsController::sortChanged() {
    model_.setStateValue("native:project-sort", sortChoice_->indexOfSelectedItem());
    renderSignature_.clear();
    refresh(lastQuery_);
}

// The choice is stored even if the page is not built yet; buildOverview() reads it back from the
// model's state later.
void NativeProjectsController::setOverviewLayout(ProjectOverviewLayout layout) {
    if (layout == overviewLayout_) {
        return;
    }
    overviewLayout_ = layout;
    const bool list = layout == ProjectOverviewLayout::list;
    model_.setStateValue("native:project-layout", projectOverviewLayoutName(layout));
    if (isViewLoaded()) {
        // By now overviewLayout_ holds the new value, so if this were to trigger the control's
        // action, the nested call would stop at the equality check above.
        layoutChoice_->setSelectedSegment(list ? 1 : 0);
        grid_->setMaximumColumns(list ? 1 : 3);
        grid_->setGap(list ? 8 : 16);
        // Cards receive their layout when constructed, so changing the grid's columns is not
        // enough. The set of projects is unaffected, and no full refresh is needed.
        rebuildCards();
        // Tells assistive technology that the grid's children have been replaced, so it does not
        // go on using the old cards.
        QAccessibleEvent event(grid_, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&event);
    }
}

std::unique_ptr<QMenu> NativeProjectsController::cardMenu(const std::string& projectID) {
    auto menu = std::make_unique<QMenu>(QStringLiteral("Project"));
    menu->setFont(systemFont(13));
    menu->setMinimumWidth(240);
    QPointer<NativeProjectsController> self(this);
    const QString qid = pageText(projectID);
    const auto add = [&menu](const QString& title, const QString& symbol, std::function<void()> action) {
        return addMenuAction(title, symbol, std::move(action), *menu);
    };
    add(QStringLiteral("Open"), QStringLiteral("arrow.up.right"), [self, qid] {
        if (self) {
            self->selectProject(qid);
        }
    });
    add(QStringLiteral("Open in Explorer"), QStringLiteral("zav.explorer"), [self, qid] {
        if (self && self->onOpenSounds) {
            self->onOpenSounds(qid);
        }
    });
    // Read once and captured, so the command does what its title said when the menu opened, even
    // if the working project changes meanwhile.
    const bool working = workingID() == projectID;
    add(working ? QStringLiteral("Stop working on this project") : QStringLiteral("Work on this project"),
        working ? QStringLiteral("xmark.circle") : QStringLiteral("checkmark.circle"), [self, projectID, working] {
            if (self) {
                self->model_.projects().setWorkingProject(working ? std::nullopt
                                                                  : std::optional<std::string>(projectID));
            }
        });
    menu->addSeparator();
    const nlohmann::json* project = model_.projects().project(projectID);
    // If the project has vanished from the store, "active" is the status that gets the tick.
    const std::string current = project ? projectStatus(*project) : std::string("active");
    for (const auto& [value, label] : projectStatuses()) {
        const QString title = (value == current ? QStringLiteral("✓ ") : QString()) + QStringLiteral("Mark as ") +
                              pageText(label);
        // The init-capture copies the status value into the action, which runs after this loop has
        // ended.
        add(title, QStringLiteral("circle"), [self, projectID, value = value] {
            if (self) {
                self->model_.projects().updateProject(projectID, std::nullopt,
                                                      [value](nlohmann::json& record) { record["status"] = value; });
            }
        });
    }
    return menu;
}

// Opens a project in the workspace and records it in the store as the active one. An id the store
// does not know is ignored, leaving the present selection as it was.
void NativeProjectsController::selectProject(const QString& projectID) {
    const std::string id = projectID.toStdString();
    NativeProjectStore& store = model_.projects();
    if (!store.project(id)) {
        return;
    }
    // The page must exist before selectedID_ is set, because loadView() resets the selection.
    view();
    selectedID_ = id;
    store.setActiveProject(id);
    store.save();
    detailSignature_.clear();
    refresh(lastQuery_);
}

// Shares the table's width among the cue columns, hiding those that fitCueColumns marks, and
// decides whether the References button has room for its title. The flag stops a nested call,
// since changing the title or column widths can itself cause another layout.
void NativeProjectsController::fitToWidth() {
    if (layoutInProgress_ || !isViewLoaded()) {
        return;
    }
    // A table that is not shown has no laid-out width: fitted to the width it was last given (or Qt's
    // default), the References button lost its title, and took it back with a slide of the whole action
    // bar as soon as the project opened. The table's next layout in view fits it.
    if (!cuesTable_->isVisible()) {
        return;
    }
    layoutInProgress_ = true;
    // The viewport's width leaves out the frame and a vertical scroll bar, so it is the space the
    // columns really have.
    const double width = cuesTable_->viewport()->width();
    if (width > 0) {
        const QString title = referencesButtonShowsTitle(width) ? QStringLiteral("References") : QString();
        if (referenceButton_->title() != title) {
            referenceButton_->setTitle(title);
            // The accessible name is set again along with the title, so the button still has a
            // name for screen readers when its title is blank.
            setControlAccessibilityLabel(QStringLiteral("References"), *referenceButton_);
            projectActionBar_->updateGeometry();
        }
        auto* header = dynamic_cast<NativeTableHeaderView*>(cuesTable_->horizontalHeader());
        const auto& identifiers = NativeProjectCuesModel::columnIdentifiers();
        std::vector<double> minimums;
        for (std::size_t section = 0; section < identifiers.size(); ++section) {
            // A header of another type gives no minimums, and 0 then puts no lower bound on the
            // column.
            minimums.push_back(header ? header->columnMinimumWidth(int(section)) : 0);
        }
        const std::vector<CueColumnFit> fits = fitCueColumns(width, identifiers, minimums);
        for (std::size_t section = 0; section < fits.size(); ++section) {
            cuesTable_->setColumnHidden(int(section), fits[section].hidden);
            // Column widths are whole pixels while fits may be fractional, so small differences
            // are left alone: a column of 120 stays for a fit of 120.4 but is changed for 124.
            // This avoids needless layouts.
            if (!fits[section].hidden && std::abs(cuesTable_->columnWidth(int(section)) - fits[section].width) > 0.5) {
                cuesTable_->setColumnWidth(int(section), int(fits[section].width));
            }
        }
    }
    layoutInProgress_ = false;
}

} // namespace zav
