// The Freesound workspace of the repository page: the key row and connection summary, the query
// controls with their filters, sort and paging, and the actions on selected results.
#include "controls/buttons/NativeButton.h"
#include "controls/buttons/NativePopup.h"
#include "controls/layout/LayoutKit.h"
#include "controls/layout/NativeActionBar.h"
#include "controls/layout/NativeStackView.h"
#include "controls/text/NativeLabel.h"
#include "controls/text/NativeSearchField.h"
#include "design/ColourHelpers.h"
#include "design/NativeInputSurface.h"
#include "design/NativePalette.h"
#include "design/NativeSurface.h"
#include "design/TypeScale.h"
#include "model/NativeLibraryModel.h"
#include "pages/repos/NativeReposTableParts.h"
#include "platform/ThreadPool.h"
#include "platform/Utf8.h"

#include <QItemSelectionModel>
#include <QLineEdit>

namespace zav {
namespace {

// Builds the Freesound controls and runs them from state the controller's methods share:
// tokenCache_ and connected_ for the key, paging_ and results_ for the list. Paging buttons,
// filter popups and a newly saved key all end in startSearch, which cancels the running search,
// makes sure the key has been read and shows the key row if there is none. updateConnection turns
// the key state into texts and visibility, so it has to run after that state changes. key_,
// search_, sort_ and filter_ must exist before buildFreesoundControls, which places them in its
// rows.
NativeLabel* makeFreesoundCaption(const QString& text) {
    auto* label = new NativeLabel(text);
    label->setFont(fontForTextStyle(TextStyle::caption1));
    label->setTextColour(NativePalette::textSecondary());
    return label;
}

} // namespace

const std::vector<FreesoundFilterOption>& NativeReposController::filterOptions(SearchFilter filter) {
    return freesoundFilterOptions(filter);
}

// ---- Views ----------------------------------------------------------------------------------------------

void NativeReposController::buildFreesoundControls() {
    // The handlers below hold this weak pointer instead of a bare this, so a click that arrives
    // after the controller is gone does nothing.
    QPointer<NativeReposController> weak(this);
    // The paging bar.
    previousButton_ = new NativeButton(QStringLiteral("Previous"), QStringLiteral("chevron.left"), [weak] {
        if (weak) {
            weak->previousPage();
        }
    });
    nextButton_ = new NativeButton(QStringLiteral("Next"), QStringLiteral("chevron.right"), [weak] {
        if (weak) {
            weak->nextPage();
        }
    });
    pageLabel_ = makeFreesoundCaption(QStringLiteral("Page 1"));
    pageLabel_->setObjectName(QStringLiteral("repositoryPageLabel"));
    pageLabel_->setAlignment(Qt::AlignCenter);
    pageLabel_->setMaximumNumberOfLines(1);
    auto* pageHolder = new QWidget();
    // The fixed width keeps the Next and Previous buttons from moving as the page text grows or
    // shrinks.
    pageHolder->setFixedWidth(160);
    const int natural = pageLabel_->sizeHint().height();
    // Rounds an odd height up to the next even one: 15 gives 15 + 1 = 16, while 16 stays 16.
    pageHolder->setFixedHeight(natural + natural % 2);
    pinToEdges(*pageLabel_, *pageHolder, 0);
    paging_bar_ = new NativeActionBar({previousButton_, pageHolder, new NativeFlexibleGap(), nextButton_}, 8);
    paging_bar_->setObjectName(QStringLiteral("repositoryPagination"));

    // The key row.
    connectButton_ = new NativeButton(QStringLiteral("Connect"), std::nullopt, [weak] {
        if (weak) {
            weak->connectKey();
        }
    });
    disconnectButton_ = new NativeButton(QStringLiteral("Disconnect"), std::nullopt, [weak] {
        if (weak) {
            weak->disconnectKey();
        }
    });
    authentication_ = makeRepositoryFieldRow(*key_, {connectButton_, disconnectButton_});
    authentication_->setObjectName(QStringLiteral("repositoryConnection"));

    // The connection summary.
    connectionStatus_ = makeFreesoundCaption(QString());
    connectionStatus_->setMaximumNumberOfLines(2);
    connectionStatus_->setObjectName(QStringLiteral("repositoryConnectionStatus"));
    connectionStatus_->setToolTip(QStringLiteral("Freesound connection status"));
    connectionStatus_->setAccessibleDescription(QStringLiteral("Freesound connection status"));
    // Static, so the colour is made once and shared by later builds of the controls.
    static const DynamicColour connectedGreen = adaptiveHexColour("#1E7A35", "#32C25A");
    auto* indicator = new NativeSurface(NativeSurface::PaletteRole::fixed, connectedGreen, 4, false, false);
    indicator->setFixedSize(8, 8);
    indicator->setObjectName(QStringLiteral("repositoryConnectionIndicator"));
    connectionIndicator_ = indicator;
    credentialRetry_ = new NativeButton(QString::fromUtf8(kFreesoundRetryTitle), QStringLiteral("lock"), [weak] {
        if (weak) {
            weak->retryKeychainAccess();
        }
    });
    connectionButton_ = new NativeButton(QStringLiteral("Connection…"), QStringLiteral("link"), [weak] {
        if (weak) {
            weak->toggleSection(*weak->authentication_);
        }
    });
    connectionButton_->setTreatment(ButtonTreatment::subtle);
    connectionButton_->setAlignsByInk(true);
    connectionButton_->setHelp(
        QStringLiteral("Connect Freesound with an API key, replace the key, or disconnect."));
    // release() gives up the stack's owning pointer, so the widget depends on the parent it gets
    // when it is placed in the summary stack below.
    QWidget* status = makeStack({connectionIndicator_, connectionStatus_}, false, 8).release();
    connectionSummary_ = makeStack({status, credentialRetry_, connectionButton_}, false, 8).release();
    connectionSummary_->setObjectName(QStringLiteral("repositoryConnectionSummary"));
    NativeTableScrollView* results = tableScroll(RepoTable::results);
    results->setEmptyAction(QStringLiteral("Connection…"), [weak] {
        if (weak) {
            // Goes through the button rather than calling toggleSection, so the empty table's
            // action and the button cannot come to do different things.
            weak->connectionButton_->click();
        }
    });

    // The filters.
    std::vector<QWidget*> columns;
    // Items are added in the order of filterOptions, and currentQuery relies on this: it uses the
    // selected index to look up the expression in the same list. Sorting or skipping items here
    // would send the wrong filter.
    for (const SearchFilter filter : kFreesoundFilters) {
        auto* popup = new NativePopup();
        for (const FreesoundFilterOption& option : filterOptions(filter)) {
            popup->addItem(QString::fromStdString(option.label));
        }
        const std::string value(freesoundFilterValue(filter));
        // The length is passed along with the data, so the conversion does not depend on a
        // terminating zero.
        const QString caption = QString::fromUtf8(freesoundFilterCaption(filter).data(),
                                                  static_cast<int>(freesoundFilterCaption(filter).size()));
        popup->setObjectName(QStringLiteral("repositoryFilter-") + QString::fromStdString(value));
        popup->setAccessibleName(QStringLiteral("Freesound ") + caption.toLower());
        popup->setHandler([weak](NativePopup&) {
            if (weak) {
                // A changed filter gives a different result list, so the search goes back to page
                // 1 instead of keeping the current page number.
                weak->searchFromStart();
            }
        });
        filterChoices_[filter] = popup;
        auto* column = makeStack({makeFreesoundCaption(caption), popup}, true, 8).release();
        column->setMatchesStackWidth(*popup, true);
        // License columns get 300, category columns 200 and the others 160; the popup is matched
        // to its column's width above.
        column->setFixedWidth(filter == SearchFilter::license ? 300 : filter == SearchFilter::category ? 200 : 160);
        columns.push_back(column);
    }
    auto* choices = new NativeActionBar(columns, 12);
    choices->setObjectName(QStringLiteral("repositoryFilterChoices"));
    {
        auto* advanced = new NativeStackView(Qt::Vertical);
        advanced->setSpacing(8);
        advanced->setStackAlignment(StackAlignment::fill);
        advanced->addArrangedView(*makeFreesoundCaption(QStringLiteral("Additional filter expression")));
        advanced->addArrangedView(*wrapInInputSurface(*filter_).release());
        advanced_ = advanced;
    }
    advanced_->setObjectName(QStringLiteral("repositoryAdvancedFilters"));
    // Starts hidden inside the filters block, which is hidden as well. The two are opened
    // separately, so opening the filters does not reveal the expression field.
    advanced_->hide();
    advancedButton_ = new NativeButton(QStringLiteral("Advanced…"), std::nullopt, [weak] {
        if (weak) {
            weak->toggleAdvanced();
        }
    });
    clearFiltersButton_ = new NativeButton(QStringLiteral("Clear filters"), QStringLiteral("xmark"), [weak] {
        if (weak) {
            weak->clearFilters();
        }
    });
    auto* filterActions = new NativeActionBar({advancedButton_, clearFiltersButton_}, 8);
    {
        auto* block = new NativeStackView(Qt::Vertical);
        block->setSpacing(8);
        block->setStackAlignment(StackAlignment::fill);
        for (QWidget* view : {static_cast<QWidget*>(choices), static_cast<QWidget*>(filterActions), advanced_}) {
            block->addArrangedView(*view);
            block->setMatchesStackWidth(*view, true);
        }
        filters_ = block;
    }
    filters_->setObjectName(QStringLiteral("repositoryFilters"));
    filters_->hide();

    // The query controls.
    filterToggle_ = new NativeButton(QStringLiteral("Filters…"), QStringLiteral("slider.horizontal.3"), [weak] {
        if (weak) {
            weak->toggleSection(*weak->filters_);
        }
    });
    filterToggle_->setTreatment(ButtonTreatment::subtle);
    // Not aligned by its ink: the pane's scroll view clips at the card's inset, which would cut the
    // title's end off.
    queryControls_ = makeStack({search_, sort_, filterToggle_}, false, 8).release();
    queryControls_->setObjectName(QStringLiteral("repositoryQueryControls"));
}

// ---- The key --------------------------------------------------------------------------------------------

std::optional<std::string> NativeReposController::currentToken() {
    // A finished read counts even when it found no key, so a missing key is not looked up again on
    // every call. An empty return therefore has two meanings, no key or not read yet, and
    // tokenCache_.read tells them apart.
    if (tokenCache_.read) {
        return tokenCache_.key;
    }
    // Starts the load and returns at once without a key; the load's coroutine fills the cache
    // later.
    if (services_.key.loadsInBackground) {
        beginTokenLoad();
        return std::nullopt;
    }
    tokenCache_ = {true, services_.key.provider()};
    return tokenCache_.key;
}

void NativeReposController::beginTokenLoad() {
    // Lets callers ask freely: a second request during a load, or one after the cache is filled,
    // starts nothing.
    if (tokenLoadRunning() || tokenCache_.read) {
        return;
    }
    Executor& background =
        services_.background != nullptr ? *services_.background : ThreadPool::shared().executor(TaskPriority::userInitiated);
    // The coroutine takes what it needs as parameters, not captures. Parameters are copied into
    // its frame, while captures would live in this local closure, which is gone once
    // beginTokenLoad returns and the coroutine is still waiting.
    auto load = [](std::function<std::optional<std::string>()> provider, Executor* background,
                   QPointer<NativeReposController> weak) -> Task<void> {
        auto read = [provider] { return provider(); };
        std::optional<std::string> key = co_await runOn(*background, std::move(read));
        // The controller may have been destroyed while the read was running, so the weak pointer
        // is tested before any member is touched.
        if (!weak) {
            co_return;
        }
        NativeReposController& page = *weak;
        page.tokenLoad_ = Job<void>();
        // Marked as read whether or not a key came back. This must precede startSearch below,
        // which would otherwise put the search off again.
        page.tokenCache_ = {true, std::move(key)};
        page.connected_ = page.tokenCache_.key.has_value();
        // The load can finish before the view exists; the state is stored either way and the
        // widgets are left alone until then.
        if (page.isViewLoaded()) {
            page.updateConnection();
        }
        // However many searches were asked for during the load, they left one flag, so one search
        // starts. It uses the text and page as they are now. The flag is cleared first so that it
        // cannot fire a second time.
        if (page.searchAfterTokenLoad_) {
            page.searchAfterTokenLoad_ = false;
            page.startSearch(std::nullopt);
        }
    };
    tokenLoad_ = spawn(queue_, load(services_.key.provider, &background, QPointer<NativeReposController>(this)));
}

// Collects the key state, the stored credential's state and the search state into one input, lets
// freesoundConnectionView decide what to show, and applies the answer. It ends in updateControls,
// so callers need not call that themselves.
void NativeReposController::updateConnection() {
    if (!root_) {
        return;
    }
    FreesoundConnectionInput input;
    input.token = tokenCache_;
    input.loadsInBackground = services_.key.loadsInBackground;
    input.connected = connected_;
    input.rejected = connectionRejected_;
    // While the background read runs, the secret store is not asked on the main thread (it may wait on
    // the desktop's keyring); once it has answered, its cache answers here at once.
    const bool pending = !tokenCache_.read && services_.key.loadsInBackground;
    input.stored = pending ? NativeCredentialRead::Case::missing
                           : services_.credentials->read(services_.keyService, kFreesoundKeyAccount, false).kind;
    input.searching = paging_.searching;
    input.resultsEmpty = results_.empty();
    const FreesoundConnectionView shown = freesoundConnectionView(input);
    credentialRetry_->setVisible(shown.retryVisible);
    credentialRetry_->setHelp(QString::fromStdString(shown.retryToolTip));
    NativeTableScrollView* results = tableScroll(RepoTable::results);
    results->setAllowsEmptyAction(shown.allowsEmptyAction);
    connectionStatus_->setText(QString::fromStdString(shown.status));
    connectionIndicator_->setVisible(shown.indicatorVisible);
    key_->setPlaceholderText(QString::fromStdString(shown.keyPlaceholder));
    // Without an empty text in the answer, the table keeps the one it already has.
    if (shown.emptyText) {
        results->setEmptyText(QString::fromStdString(*shown.emptyText));
        results->updateEmptyState();
    }
    updateControls();
}

void NativeReposController::connectKey() {
    // Surrounding blanks and line breaks from pasting are dropped, so " abc\n" is saved as "abc".
    // If nothing is left, the method returns and an existing key stays in place.
    const std::string typed = trimmedWhitespaceAndNewlines(key_->text().toStdString());
    if (typed.empty()) {
        return;
    }
    // Saving comes before any change of state: if it fails, the typed text stays in the field and
    // the previous connection is untouched.
    if (!services_.key.save(typed)) {
        showMessage(kFreesoundSaveFailed);
        return;
    }
    key_->clear();
    // The cache takes the typed key directly, so the search below finds it without reading the
    // store again.
    tokenCache_ = FreesoundTokenCache::present(typed);
    connected_ = true;
    connectionRejected_ = false;
    authentication_->hide();
    showMessage("");
    updateConnection();
    // Results under the new key begin at page 1; startSearch given no query would otherwise keep
    // the old page.
    paging_.page = 1;
    startSearch(std::nullopt);
}

void NativeReposController::disconnectKey() {
    // The search is stopped before the key is removed, so it cannot deliver results into a list
    // that is about to be emptied.
    searchTask_.cancel();
    searchTask_ = Job<void>();
    paging_.searching = false;
    // If removal fails, the key, the results and the connected state all stay. The search has been
    // stopped by now, so the controls still need an update.
    if (!services_.key.remove()) {
        showMessage(kFreesoundRemoveFailed);
        updateControls();
        return;
    }
    tokenCache_ = FreesoundTokenCache::absent();
    connected_ = false;
    connectionRejected_ = false;
    // startSearch sets this once it has a key; resetting it makes the page count as not yet
    // browsed for the next connection.
    hasRequestedInitialBrowse_ = false;
    searchError_.clear();
    authentication_->show();
    // The results and paging are emptied before the table reloads, and the selection is cleared so
    // that it does not point at rows that are gone.
    results_.clear();
    paging_.reset();
    NativeReposTable* list = table(RepoTable::results);
    list->clearSelection();
    static_cast<NativeReposTableModel*>(list->model())->reloadAll();
    NativeTableScrollView* scroll = tableScroll(RepoTable::results);
    scroll->updateEmptyState();
    showMessage("");
    scroll->loadingView().setState(NativeLoadingView::State::cancelled(), 0);
    updateConnection();
}

void NativeReposController::retryKeychainAccess() {
    // Reads the store again on the user's request, past the cache. updateConnection makes the same
    // read with false as its last argument; this one passes true.
    NativeCredentialRead read = services_.credentials->read(services_.keyService, kFreesoundKeyAccount, true);
    const bool available = read.kind == NativeCredentialRead::Case::available;
    // Anything other than an available key is cached as absent, so later searches show the key row
    // instead of repeating the read. A key that is found is cached, but no search is started here.
    tokenCache_ = available ? FreesoundTokenCache::present(std::move(read.text)) : FreesoundTokenCache::absent();
    connected_ = available;
    updateConnection();
}

// ---- Searching ------------------------------------------------------------------------------------------

void NativeReposController::searchFromStart() {
    paging_.page = 1;
    startSearch(std::nullopt);
}

void NativeReposController::clearFilters() {
    // Item 0 is the choice currentQuery leaves out of the query, so selecting it lifts the filter.
    // The search text and the sort order are kept.
    for (auto& [filter, popup] : filterChoices_) {
        popup->selectItem(0);
    }
    filter_->clear();
    searchFromStart();
}

void NativeReposController::toggleAdvanced() {
    // isHidden reports the widget's own hidden flag, while isVisible is also false when a parent
    // is hidden. The toggle thus stays right even if the filters block around it is closed.
    advanced_->setVisible(advanced_->isHidden());
    if (root_) {
        root_->updateGeometry();
    }
}

// A given query replaces the text in the search field and returns to page 1. Without one, text and
// page stay as they are, which previousPage and nextPage depend on: they move the page first and
// then call this.
void NativeReposController::startSearch(const std::optional<QString>& query) {
    if (query && search_ != nullptr) {
        search_->setText(*query);
        paging_.page = 1;
    }
    // A new search replaces the running one, so cancelling comes before every way out of this
    // method, including the two that start no search.
    searchTask_.cancel();
    searchTask_ = Job<void>();
    paging_.searching = false;
    // With the key still unknown, the search is noted for beginTokenLoad to start later. Going on
    // would treat the key as missing and open the key row for a user who may have one.
    if (!tokenCache_.read && services_.key.loadsInBackground) {
        searchAfterTokenLoad_ = true;
        beginTokenLoad();
        return;
    }
    const std::optional<std::string> key = currentToken();
    if (key) {
        hasRequestedInitialBrowse_ = true;
        paging_.searching = true;
        ++searchesStarted_;
        searchError_.clear();
        // Messages are cleared only while Freesound is the active workspace, so that a search
        // started from elsewhere does not wipe another workspace's message.
        if (activeWorkspace_ == Workspace::freesound) {
            showMessage("");
        }
        updateControls();
        // The request would run here; this build makes none, so the search ends at once.
        paging_.searching = false;
        if (auto* scroll = tableScroll(RepoTable::results)) {
            scroll->loadingView().setState(NativeLoadingView::State::idle(), 0);
        }
        updateControls();
        return;
    }
    // The key has been read by now and there is none, so the key row is opened and the summary
    // updated to match.
    connected_ = false;
    if (authentication_ != nullptr) {
        authentication_->show();
    }
    searchError_.clear();
    if (activeWorkspace_ == Workspace::freesound) {
        showMessage("");
    }
    updateConnection();
    // Focus moves to the key field only in a window that is on screen; a search started before the
    // window is shown leaves the focus alone.
    if (root_ && root_->window()->isVisible()) {
        key_->setFocus(Qt::OtherFocusReason);
    }
}

FreesoundQuery NativeReposController::currentQuery() const {
    FreesoundQuery query;
    if (search_ != nullptr) {
        query.text = trimmedWhitespaceAndNewlines(search_->text().toStdString());
    }
    for (const auto& [filter, popup] : filterChoices_) {
        const auto& options = filterOptions(filter);
        const int index = popup->indexOfSelectedItem();
        // Index 0 adds no expression, and a popup without a selection (a negative index) is left
        // out too. With four options, indexes 1 to 3 each add theirs.
        if (index > 0 && index < static_cast<int>(options.size())) {
            query.filterExpressions.push_back(options[static_cast<std::size_t>(index)].expression);
        }
    }
    if (filter_ != nullptr) {
        query.expression = trimmedWhitespaceAndNewlines(filter_->text().toStdString());
    }
    if (sort_ != nullptr) {
        query.sort = sort_->titleOfSelectedItem().toStdString();
    }
    query.page = paging_.page;
    // Taken from the cache alone, with no read started here; a key that is absent or not read yet
    // becomes an empty string.
    query.key = tokenCache_.key.value_or(std::string());
    return query;
}

void NativeReposController::showResults(const FreesoundPage& answer) {
    results_.clear();
    // An answer whose results are not an array is shown as an empty list, and the old rows do not
    // remain.
    if (answer.results.is_array()) {
        results_.assign(answer.results.begin(), answer.results.end());
    }
    paging_.resultTotal = answer.total;
    paging_.loadedPage = answer.page;
    paging_.nextPage = answer.nextPage;
    paging_.searching = false;
    // The results and paging are stored even when there is no table yet; only the widget updates
    // are skipped.
    if (NativeReposTable* list = table(RepoTable::results)) {
        list->clearSelection();
        static_cast<NativeReposTableModel*>(list->model())->reloadAll();
        tableScroll(RepoTable::results)->loadingView().setState(NativeLoadingView::State::idle(), 0);
        tableScroll(RepoTable::results)->updateEmptyState();
    }
    updateControls();
}

void NativeReposController::previousPage() {
    // A search starts only if paging_ reports that it could step back, so a click at the limit
    // does not repeat the current page. nextPage works the same way.
    if (paging_.previous()) {
        startSearch(std::nullopt);
    }
}

void NativeReposController::nextPage() {
    if (paging_.next()) {
        startSearch(std::nullopt);
    }
}

// ---- Result actions -------------------------------------------------------------------------------------

void NativeReposController::previewResult() {
    const std::optional<nlohmann::json> result = selectedResult();
    if (!result) {
        return;
    }
    // A result without a preview link leaves the player and the message as they are.
    const std::optional<std::string> link = freesoundPreviewLink(*result);
    if (!link) {
        return;
    }
    const std::string title = freesoundTitle(*result);
    model_.playStream(*link, title);
    showMessage("Streaming preview · " + title);
}

void NativeReposController::openResultPage() {
    const std::optional<nlohmann::json> result = selectedResult();
    if (!result) {
        return;
    }
    const std::optional<std::string> page = freesoundSoundPage(*result);
    if (!page) {
        return;
    }
    // openSource checks the address again with webLink and chooses how to open it, so result pages
    // and source rows share one path.
    openSource(*page);
}

void NativeReposController::downloadSelectedResults(std::optional<NativeEditorDestination> destination) {
    std::vector<RepositoryTasks::Item> items;
    for (const nlohmann::json& result : selectedResults()) {
        // Selected results for which no download request can be made are dropped without stopping
        // the rest. Of three selected with one such result, two items remain and go out as a
        // batch.
        if (auto download = freesoundDownloadRequest(result)) {
            items.push_back({std::move(download->link), std::move(download->request)});
        }
    }
    // The choice goes by the items left, not by the number selected: one uses the single download,
    // several the batch, and none starts nothing. The controls are updated in all three cases.
    if (items.size() == 1) {
        tasks_->startDownload(items.front().link, items.front().request, destination);
    } else if (items.size() > 1) {
        tasks_->startBatchDownload(std::move(items), destination);
    }
    updateControls();
}

} // namespace zav
