// The workspace's screens: the screen tables, switching screens, the header title and screen buttons,
// the pages made on first use, the refresh of the screen on show and the idle preloading of pages.

#include "controls/buttons/NativeButton.h"
#include "controls/buttons/NativeSlidingSegments.h"
#include "controls/buttons/NativeSourceButton.h"
#include "controls/dialogs/NativeInlineDialog.h"
#include "controls/text/NativeLabel.h"
#include "controls/text/NativeSearchField.h"
#include "model/NativeLibraryModel.h"
#include "shell/NativeWindowController.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLayout>

#include <algorithm>

namespace zav {

// Builds the list once, on first call, and hands out a reference that stays valid for the life of
// the program. The filter keeps the table's order. updateNavigationAndTitle takes titles from
// these rows and tabPresentation takes symbols, so an id that is missing here gets the fallbacks
// of those two methods instead.
const std::vector<NativeWindowController::ScreenRow>& NativeWindowController::visibleScreens() {
    // The screen table without its "voice" row (the voice page is not part of this build).
    static const std::vector<ScreenRow> rows = [] {
        const std::vector<ScreenRow> table = {
            {QStringLiteral("explorer"), QStringLiteral("Explorer"), QStringLiteral("zav.explorer")},
            {QStringLiteral("organize"), QStringLiteral("Organize"), QStringLiteral("zav.organize")},
            {QStringLiteral("projects"), QStringLiteral("Projects"), QStringLiteral("folder")},
            {QStringLiteral("voice"), QStringLiteral("AI voice"), QStringLiteral("zav.voiceover")},
            {QStringLiteral("studio"), QStringLiteral("Studio"), QStringLiteral("slider.horizontal.3")},
            {QStringLiteral("repos"), QStringLiteral("Repos"), QStringLiteral("square.stack")},
            {QStringLiteral("guide"), QStringLiteral("Guide"), QStringLiteral("book")},
        };
        std::vector<ScreenRow> visible;
        std::copy_if(table.begin(), table.end(), std::back_inserter(visible),
                     [](const ScreenRow& row) { return row.id != QStringLiteral("voice"); });
        return visible;
    }();
    return rows;
}

// Tells the screens whose search text is also the model's query. showScreen gives the model an
// empty query on other screens, and refreshCurrentScreen starts the semantic search on these two
// alone.
bool NativeWindowController::isQueryScreen(const QString& screenID) {
    return screenID == QStringLiteral("explorer") || screenID == QStringLiteral("organize");
}

bool NativeWindowController::hidesSearchField(const QString& screenID) {
    static const QStringList hiding = {QStringLiteral("voice"), QStringLiteral("studio"),
                                       QStringLiteral("repos"), QStringLiteral("settings"),
                                       QStringLiteral("activity")};
    return hiding.contains(screenID);
}

// Ids without a text of their own get the sound search prompt. That includes screens whose field
// is hidden, so the result says nothing about whether the field can be seen.
QString NativeWindowController::placeholderForScreen(const QString& screenID) {
    if (screenID == QStringLiteral("guide")) {
        return QStringLiteral("Search Guide");
    }
    if (screenID == QStringLiteral("howto")) {
        return QStringLiteral("Search help");
    }
    if (screenID == QStringLiteral("projects")) {
        return QStringLiteral("Search projects");
    }
    return QStringLiteral("Search sounds or describe…");
}

// Looks the page up without making it: null means the id has no page, or that it is one of the two
// pages made on demand (settings, activity) and has not been asked for yet. The map keeps
// ownership.
WorkspacePage* NativeWindowController::page(const QString& screenID) const {
    const auto found = pages_.find(screenID);
    return found == pages_.end() ? nullptr : found->second.get();
}

// Compares first, so restoring the same text on a screen switch does not set the query again.
void NativeWindowController::setModelQuery(const QString& text) {
    const std::string query = text.toStdString();
    if (model_->query() != query) {
        model_->setQuery(query);
    }
}

// Puts the page's view into the host's layout on the first call and does nothing on later ones,
// because the parent is the host by then. Both showScreen and the prewarming come through here, in
// either order.
void NativeWindowController::attachPage(WorkspacePage& page) {
    QWidget& view = page.view();
    if (view.parentWidget() != pageHost_) {
        view.setParent(pageHost_);
        pageHost_->layout()->addWidget(&view);
    }
}

// Switches the window to a screen: leave hooks of the old page, search text, header, title, then
// the page itself. The order matters because screen_ names the old screen until the search text
// has been stored, and currentPage_ stays on the old page until the header is done. Calling it for
// the page already on show skips the hooks and the attaching but still refreshes everything else.
void NativeWindowController::showScreen(const QString& screenID) {
    if (screenID == QStringLiteral("studio") && !model_->studioBetaEnabled()) {
        return;
    }
    // These two pages must exist before the lookup below, which would otherwise return null and
    // end the switch.
    if (screenID == QStringLiteral("settings")) {
        ensureSettingsPage();
    } else if (screenID == QStringLiteral("activity")) {
        ensureActivityPage();
    }
    WorkspacePage* next = page(screenID);
    if (!next) {
        return; // "voice" and anything that is not a screen
    }
    const bool samePage = next == currentPage_;
    if (!samePage) {
        // screen_ still holds the screen being left, which is what selects the right hook and
        // makes the cast to StudioPage valid.
        if (screen_ == QStringLiteral("activity") && activityLog_) {
            activityLog_->setEmbeddedVisible(false);
            activityLog_->stopTicker();
        }
        if (screen_ == QStringLiteral("studio") && currentPage_) {
            static_cast<StudioPage*>(currentPage_)->studioDidHide();
        }
        if (screenID == QStringLiteral("studio")) {
            static_cast<StudioPage&>(*next).studioDidShow();
        }
    }
    // A search still waiting from the old screen is dropped, so it cannot run after the field has
    // been given another screen's text.
    searchTask_.cancel();
    // Each screen keeps its own text. With "kick" typed in Explorer, going to Settings stores
    // "kick" under "explorer", empties the field and the model's query; coming back puts "kick"
    // into both. The store must come before screen_ changes, or the text would be filed under the
    // new screen.
    queries_[screen_] = search_->text();
    const auto remembered = queries_.find(screenID);
    search_->setText(remembered == queries_.end() ? QString() : remembered->second);
    setModelQuery(isQueryScreen(screenID) ? search_->text() : QString());
    screen_ = screenID;

    // Header actions: the page's own, the Explorer's gather button (made with the library commands).
    while (QLayoutItem* item = headerAccessoryLayout_->takeAt(0)) {
        // The widgets belong to pages or to the window and are shown again later, so they are
        // detached and hidden; the layout item alone is deleted.
        if (QWidget* widget = item->widget()) {
            widget->setParent(nullptr);
            widget->hide();
        }
        delete item;
    }
    // Asks for the view before the header actions are read below, so that a page which makes them
    // along with its view has them ready.
    if (next->providesHeaderActions()) {
        next->view();
    }
    if (screenID == QStringLiteral("guide")) {
        guideBar_->setSelectedSegment(0);
    } else if (screenID == QStringLiteral("howto")) {
        guideBar_->setSelectedSegment(1);
    }
    if (next->providesHeaderActions()) {
        if (QWidget* actions = next->headerActions()) {
            headerAccessoryLayout_->addWidget(actions);
            actions->show();
        }
    } else if (screenID == QStringLiteral("explorer") && gatherButton_) {
        headerAccessoryLayout_->addWidget(gatherButton_);
        gatherButton_->show();
    }
    headerAccessory_->setHidden(headerAccessoryLayout_->count() == 0);
    search_->setHidden(hidesSearchField(screenID));
    updateNavigationAndTitle();

    if (!samePage) {
        // refreshCurrentScreen casts currentPage_ to a type chosen by screen_, so both must name
        // the new screen before it is called.
        currentPage_ = next;
    }
    search_->setPlaceholder(placeholderForScreen(screenID));
    if (samePage) {
        refreshCurrentScreen();
    } else {
        attachPage(*next);
        for (const auto& [id, other] : pages_) {
            // The loaded check comes first because asking an unloaded page for its view would
            // build it just to hide it.
            if (other.get() != next && other->isViewLoaded()) {
                other->view().hide();
            }
        }
        next->view().show();
        refreshCurrentScreen();
        if (screenID == QStringLiteral("settings")) {
            settings_->highlightSection();
        } else if (screenID == QStringLiteral("activity")) {
            activityLog_->setEmbeddedVisible(true);
            activityLog_->reload();
            activityLog_->startTicker();
        }
    }
    noteCommandStateChange();
}

// Derives the navigation buttons, title and tooltip from screen_, the model's filter and
// currentPage_. "howto" has no button or row of its own and counts as "guide". The Explorer button
// is lit for the filter "all" alone: with "favorites" on show the title reads "Favorites" and no
// navigation button is active.
void NativeWindowController::updateNavigationAndTitle() {
    const QString key = screen_ == QStringLiteral("howto") ? QStringLiteral("guide") : screen_;
    for (const auto& [id, button] : navigation_) {
        const bool active = id == key && (id != QStringLiteral("explorer") || model_->filter() == "all");
        button->setActive(active);
        button->setChecked(active);
    }
    if (NativeButton* studio = navigationButton(QStringLiteral("studio"))) {
        studio->setVisible(model_->studioBetaEnabled());
    }
    QString title;
    if (screen_ == QStringLiteral("explorer")) {
        title = filterTitle(QString::fromStdString(model_->filter()));
    } else if (const auto found = std::find_if(visibleScreens().begin(), visibleScreens().end(),
                                               [&](const ScreenRow& row) { return row.id == key; });
               found != visibleScreens().end()) {
        title = found->title;
    } else {
        title = screen_ == QStringLiteral("activity")   ? QStringLiteral("Background activity")
                : screen_ == QStringLiteral("settings") ? QStringLiteral("Settings")
                                                        : QStringLiteral("Explorer");
    }
    destinationLabel_->setText(title);
    destinationLabel_->setHidden(screen_ == QStringLiteral("studio"));
    std::optional<QString> subtitle = currentPage_ ? currentPage_->workspaceSubtitle() : std::nullopt;
    // The tooltip is the page's subtitle when it has a non-empty one, and the title otherwise.
    destinationLabel_->setToolTip(subtitle && !subtitle->isEmpty() ? *subtitle : title);
}

QString NativeWindowController::titleText() const {
    return destinationLabel_->text();
}

QString NativeWindowController::titleToolTip() const {
    return destinationLabel_->toolTip();
}

bool NativeWindowController::titleHidden() const {
    return destinationLabel_->isHidden();
}

bool NativeWindowController::headerActionsHidden() const {
    return headerAccessory_->isHidden();
}

bool NativeWindowController::searchFieldHidden() const {
    return search_->isHidden();
}

NativeButton* NativeWindowController::navigationButton(const QString& screenID) const {
    const auto found = navigation_.find(screenID);
    return found == navigation_.end() ? nullptr : found->second;
}

// Brings the window's surroundings up to date first (title, tabs, sidebar, player, source button)
// and then the page on show. The casts rely on the page factory having made the matching type for
// each id, so a new screen with its own refresh needs a branch here.
void NativeWindowController::refreshCurrentScreen() {
    updateNavigationAndTitle();
    syncActiveTab();
    syncSidebarSelection();
    updatePlayerVisibility();
    const auto folder = model_->library().sourceRootURL();
    sourceButton_->setSource(folder ? std::optional(QString::fromStdString(folder->string())) : std::nullopt,
                             static_cast<qint64>(model_->items().size()));
    explorer_->setSidebarVisible(!sidebarCollapsed());
    if (isQueryScreen(screen_)) {
        model_->startSemanticSearch(false);
    }
    if (!currentPage_) {
        return;
    }
    if (screen_ == QStringLiteral("explorer")) {
        explorer_->refresh();
    } else if (screen_ == QStringLiteral("organize")) {
        static_cast<OrganizePage*>(currentPage_)->refresh();
    } else if (screen_ == QStringLiteral("projects")) {
        static_cast<ProjectsPage*>(currentPage_)->refresh(search_->text());
    } else if (screen_ == QStringLiteral("guide") || screen_ == QStringLiteral("howto")) {
        static_cast<ReferencePage*>(currentPage_)->buildGuide(search_->text());
    } else if (screen_ == QStringLiteral("repos")) {
        static_cast<ReposPage*>(currentPage_)->refresh(false);
    } else if (screen_ == QStringLiteral("voice")) {
        static_cast<VoicePage*>(currentPage_)->reloadHistory();
    }
}

void NativeWindowController::showSettings() {
    model_->setTransportSuspended(false);
    ensureSettingsPage();
    settings_->refresh();
    window_->raise();
    window_->activateWindow();
    showScreen(QStringLiteral("settings"));
}

bool NativeWindowController::hasOpenProject() const {
    if (screen_ != QStringLiteral("projects")) {
        return false;
    }
    // The cast keeps a null page null, which the next line tests before reading the selection.
    const auto* projects = static_cast<const ProjectsPage*>(page(QStringLiteral("projects")));
    return projects && projects->selectedID().has_value();
}

void NativeWindowController::showProjectSounds(const QString& projectID) {
    // The filter is set before the switch because showScreen derives the title and refreshes the
    // Explorer from it.
    model_->setFilter("project:" + projectID.toStdString());
    showScreen(QStringLiteral("explorer"));
}

// Shows one sound by making it the whole selection and filtering on "selected". An id the library
// does not know leaves selection, filter and screen as they were. The selection has to be set
// first, since the filter lists what is selected.
void NativeWindowController::revealSound(const QString& soundID) {
    model_->setTransportSuspended(false);
    const std::string id = soundID.toStdString();
    if (!model_->byID().contains(id)) {
        return;
    }
    model_->setSelection({id}, {id});
    model_->setFilter("selected");
    showScreen(QStringLiteral("explorer"));
    window_->raise();
    window_->activateWindow();
}

// Makes the page on the first call; settings_ is a plain pointer into the page that pages_ owns.
// The hook therefore runs once, after the page is registered.
void NativeWindowController::ensureSettingsPage() {
    if (settings_) {
        return;
    }
    auto settings = factory_.settings(*model_);
    settings_ = settings.get();
    pages_.emplace(QStringLiteral("settings"), std::move(settings));
    if (onSettingsPageMade) {
        onSettingsPageMade(*settings_);
    }
}

void NativeWindowController::ensureActivityPage() {
    if (activityLog_) {
        return;
    }
    auto activity = factory_.activity(*model_);
    activityLog_ = activity.get();
    // The page counts the sounds added this session as the pill does, from the same baseline.
    QPointer<QWidget> shown(activityCardView_);
    // The callback holds the pill as a plain pointer and lets the guarded pointer to its card
    // decide: once the card is destroyed, the answer is 0 and the pill is not touched.
    ActivitySidebarPill* pill = activityCard_;
    activityLog_->soundsAdded = [shown, pill]() -> std::int64_t { return shown ? pill->soundsAdded() : 0; };
    pages_.emplace(QStringLiteral("activity"), std::move(activity));
}

// Replaces the waiting run, so at most one is pending. The guarded pointer makes a run that fires
// after the controller is gone do nothing.
void NativeWindowController::schedulePagePrewarm(double delay) {
    prewarmTask_.cancel();
    QPointer<NativeWindowController> self(this);
    prewarmTask_ = mainQueue_.after(MainQueue::Seconds(delay), [self] {
        if (self) {
            self->prewarmNextPage();
        }
    });
}

void NativeWindowController::prewarmNextPage() {
    if (shuttingDown_ || prewarmQueue_.empty() || !window_->isVisible()) {
        return;
    }
    const bool recentInput = mainQueue_.now() - lastInput_ <= MainQueue::Seconds(1.5);
    if (recentInput || QApplication::activeModalWidget() || NativeInlineDialog::current()) {
        schedulePagePrewarm(1.5);
        return;
    }
    const QString id = prewarmQueue_.front();
    // The id leaves the queue whether or not its page needs loading, so pages already loaded, on
    // show or unknown cannot hold up the rest.
    prewarmQueue_.erase(prewarmQueue_.begin());
    WorkspacePage* candidate = page(id);
    if (id != screen_ && candidate && !candidate->isViewLoaded()) {
        // Loaded hidden at the host's size, so that showing it later costs no layout.
        attachPage(*candidate);
        candidate->view().hide();
        candidate->view().resize(pageHost_->size());
    }
    schedulePagePrewarm(0.5);
}

void NativeWindowController::noteCommandStateChange() {
    if (onCommandStateChange) {
        onCommandStateChange();
    }
}

} // namespace zav
