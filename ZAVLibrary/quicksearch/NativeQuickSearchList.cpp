/*
 * Runs the sound list of the quick search card: it turns the field's text into a scope,
 * suggestions, recent sounds or a library search, and puts the outcome in the table. Typing goes
 * through a short delay to refresh, which fills content_ itself or starts runSearch, and almost
 * every route ends in reloadList, which syncs the table, empty box, footer and height with
 * content_. Keys, clicks and the footer controls change the selection, the scope or playback.
 * Everything shares content_, and answers that arrive late are matched against searchGeneration_
 * before they may touch it.
 */
#include "quicksearch/NativeQuickSearchList.h"

#include "controls/buttons/NativeSwitch.h"
#include "controls/events/QtMainQueue.h"
#include "model/SearchResultKind.h"
#include "platform/StoredCallback.h"
#include "quicksearch/NativeQuickSearchCard.h"
#include "quicksearch/NativeQuickSearchPanel.h"
#include "quicksearch/NativeQuickTable.h"
#include "quicksearch/QuickSearchModel.h"
#include "quicksearch/QuickVoiceScopes.h"

#include <nlohmann/json.hpp>

#include <QAbstractButton>
#include <QApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <set>

namespace zav {
namespace {

// Offers the field's editing keys to the controller before the field edits.
class FieldKeys final : public QObject {
public:
    FieldKeys(QObject* parent, std::function<bool(QuickFieldKey, bool)> handle)
        : QObject(parent)
        , handle_(std::move(handle)) {}

protected:
    // Returning true swallows the key press, so the field never sees it; this happens only when
    // the handler took the key. A key that maps to `other`, such as a letter, skips the handler
    // and goes straight to the field, so ordinary typing is untouched.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const auto& key = static_cast<const QKeyEvent&>(*event);
            const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
            // Shift only tells apart the arrow and Tab variants. Shift with Enter, Backspace or
            // Escape gives the same key as without it.
            const bool shift = modifiers.testFlag(Qt::ShiftModifier);
            QuickFieldKey which = QuickFieldKey::other;
            switch (key.key()) {
            case Qt::Key_Down:
                which = shift ? QuickFieldKey::shiftDown : QuickFieldKey::down;
                break;
            case Qt::Key_Up:
                which = shift ? QuickFieldKey::shiftUp : QuickFieldKey::up;
                break;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                which = QuickFieldKey::enter;
                break;
            case Qt::Key_Tab:
                which = shift ? QuickFieldKey::backtab : QuickFieldKey::tab;
                break;
            // Qt usually reports Shift+Tab as Key_Backtab rather than as Tab with Shift, so both
            // forms lead to the same key.
            case Qt::Key_Backtab:
                which = QuickFieldKey::backtab;
                break;
            case Qt::Key_Backspace:
                which = QuickFieldKey::backspace;
                break;
            case Qt::Key_Escape:
                which = QuickFieldKey::escape;
                break;
            default:
                break;
            }
            // Control travels as a separate flag instead of making its own key values. On macOS Qt
            // reports the Command key as ControlModifier by default, which is why the receiver
            // calls it `command`.
            if (which != QuickFieldKey::other && handle_(which, modifiers.testFlag(Qt::ControlModifier))) {
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool(QuickFieldKey, bool)> handle_;
};

std::string fieldText(const NativeQuickSearchCard& card) {
    return static_cast<QLineEdit&>(card.field()).text().toStdString();
}

} // namespace

// Keeps the library's order and skips ids that no longer resolve to a sound. Skipped ids do not
// use up the limit: with a limit of 2 and ids a, b, c where b is gone, the result is a and c. A
// limit of 0 gives an empty list.
std::vector<LibrarySnapshot::Item> recentSounds(const QuickSearchLibrary& library, std::size_t limit) {
    std::vector<LibrarySnapshot::Item> items;
    for (const std::string& id : library.recentSoundIDs()) {
        if (items.size() >= limit) {
            break;
        }
        if (auto item = library.soundWithID(id)) {
            items.push_back(std::move(*item));
        }
    }
    return items;
}

// The card is held by reference, so it has to outlive this object. The hooks must be usable at
// once: listInstalled ends in updateFooterHints, which calls hooks_.sendHint while this
// constructor is still running.
NativeQuickSearchList::NativeQuickSearchList(const QuickSearchModel& model, NativeQuickSearchCard& card,
                                             Hooks hooks)
    : model_(model)
    , card_(card)
    , hooks_(std::move(hooks)) {
    auto* listLayout = new QVBoxLayout(&card_.listArea());
    listLayout->setContentsMargins(0, 0, 0, 0);
    // The table gets content_ once, here. Later changes are made to content_ in place and followed
    // by reloadList, which syncs the table without handing it the content again. The list area is
    // the table's Qt parent and so owns it.
    table_ = new NativeQuickTable(content_, &card_.listArea());
    listLayout->addWidget(table_);
    installQuickVoice();
    listInstalled();
}

NativeQuickSearchList::~NativeQuickSearchList() = default;

// Prefers the queue the model supplies, which is borrowed and has to stay alive as long as timers
// are set on it. Without one, a queue of its own is made on first use and kept for later calls.
MainQueue& NativeQuickSearchList::queue() {
    if (model_.queue != nullptr) {
        return *model_.queue;
    }
    if (!ownQueue_) {
        ownQueue_ = std::make_unique<QtMainQueue>(this);
    }
    return *ownQueue_;
}

void NativeQuickSearchList::listInstalled() {
    // The library is set before anything else because the placeholder and footer updates below
    // read it. An empty stand-alone library takes the place of an absent one, so the other methods
    // use library_ without a null check.
    library_ = model_.library ? model_.library : std::make_shared<QuickSearchLibrary>();
    // The callbacks stored in the card and the table are plain functions that Qt does not
    // disconnect when this object dies. Each one holds a QPointer, which turns null at that
    // moment, and checks it before calling in.
    QPointer<NativeQuickSearchList> self(this);
    auto& field = static_cast<QLineEdit&>(card_.field());
    // textEdited fires for the user's edits only, not for setText. Code that fills the field
    // itself, as insertScopeSymbol does, therefore has to call refresh on its own, and refresh can
    // rewrite the field without starting another round.
    connect(&field, &QLineEdit::textEdited, this, [self] {
        if (self) {
            self->scheduleRefresh();
        }
    });
    // The filter is a child of this object, and Qt removes an event filter when it is destroyed,
    // so no explicit removal is needed.
    field.installEventFilter(new FieldKeys(this, [self](QuickFieldKey key, bool command) {
        return self && self->handleFieldKey(key, command);
    }));
    table_->onClick = [self](int row, Qt::KeyboardModifiers modifiers) {
        if (self) {
            self->clicked(row, modifiers);
        }
    };
    // Both the footer and the row marks depend on the selection: the footer counts the selected
    // sounds, and a row is marked differently when it is the sole selected one.
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [self] {
        if (self) {
            self->updateFooterHints();
            self->refreshPlaybackStates();
        }
    });
    card_.searchKind().onChange = [self](bool toName) {
        if (self) {
            self->switchResultKind(toName);
        }
    };
    // The stored value is put on the switch before `changed` is assigned, so loading it cannot be
    // written back through setAutoplay as if the user had flipped it.
    card_.autoplaySwitch().setOn(isAutoplayOn());
    card_.autoplaySwitch().changed = [self](bool on) {
        if (self) {
            self->setAutoplay(on);
        }
    };
    if (QAbstractButton* help = card_.footer().help) {
        connect(help, &QAbstractButton::clicked, this, [self] {
            if (self) {
                self->showHelpMenu();
            }
        });
    }
    table_->setLibrary(library_);
    card_.scopeChip().hide();
    updatePlaceholder();
    updateFooterHints();
}

std::vector<int> NativeQuickSearchList::selectedRows() const {
    return table_->selectedRows();
}

std::vector<LibrarySnapshot::Item> NativeQuickSearchList::selectedItems() const {
    return itemsAtRows(content_, selectedRows());
}

std::vector<std::string> NativeQuickSearchList::selectedSoundIDs() const {
    std::vector<std::string> ids;
    for (const auto& item : selectedItems()) {
        ids.push_back(item.id);
    }
    return ids;
}

// Replaces the whole content, scope included, and shows it. The query is not searched for;
// reloadList uses it only to word the empty box.
void NativeQuickSearchList::showContent(QuickSearchContent content, const std::string& query) {
    content_ = std::move(content);
    reloadList(query);
}

// Call this after each change to the rows in content_. It resets the selection to the first usable
// row and scrolls to the top, so a selection the user made does not survive it. It also writes the
// empty box text, so a caller that wants other wording must set it afterwards.
void NativeQuickSearchList::reloadList(const std::string& query) {
    // Undoes the dimming of a search in progress. If searchingFor_ is still set, showSearching
    // below dims the table again, which is why finishSearch clears it before the list is reloaded.
    table_->setAlpha(1);
    table_->dropCells();
    syncTableRowsAndReloadVisible(*table_);
    const QuickRows map = rows();
    if (map.count() > 0) {
        table_->updateRowHeights();
    }
    if (content_.isSuggesting && map.count() > 0) {
        table_->selectRows({0});
    } else if (!content_.isSuggesting && map.count() > 0) {
        // Not every row has to be a result, so the first one that is gets selected; row 0 is the
        // fallback when there is none.
        table_->selectRows({map.firstResultRow().value_or(0)});
    } else {
        table_->clearSelection();
    }
    if (map.count() > 0) {
        table_->scrollToTop();
    }
    QuickEmptyStateInput empty;
    empty.soundCount = library_->soundCount();
    empty.isSuggesting = content_.isSuggesting;
    empty.suggestionKind = content_.suggestionKind;
    // Only project suggestions ask (the project store opens on first use).
    empty.hasProjects = content_.isSuggesting && content_.suggestionKind == QuickSuggestionKind::project &&
                        library_->hasProjects();
    empty.scope = content_.scope;
    empty.query = query;
    const nlohmann::json* kind = model_.stateValue ? model_.stateValue("native:search-result-kind") : nullptr;
    // A missing state reader, a missing value or a value that is not a string all count as
    // searching by meaning. Only the exact string "name" selects names.
    empty.byName = kind != nullptr && kind->is_string() && kind->get_ref<const std::string&>() == "name";
    empty.audioIndexing = library_->audioIndexing();
    empty.missingTranslationLanguage = library_->missingTranslationLanguage();
    empty.missingTranslationPackage = library_->missingTranslationPackage();
    empty.comparisonBuildTag = library_->comparisonBuildTag();
    card_.setEmptyText(QString::fromStdString(emptyStateText(empty)));
    showSearching();
    // Called directly although a selection change does the same, because Qt sends selectionChanged
    // only when the selection really differs. Going from ten rows to three with row 0 selected
    // both times may send nothing, yet the footer and marks must follow the new rows.
    updateFooterHints();
    hooks_.updateHeight(true);
    // Comes after the height hook because only the rows visible at this moment are marked.
    refreshPlaybackStates();
}

// ---- Refresh and search ------------------------------------------------------------------------------

void NativeQuickSearchList::scheduleRefresh() {
    // Each edit replaces the waiting refresh, so typing "a" and then "ab" within kRefreshDelay
    // leads to one refresh, for "ab". The text is captured now rather than read when the timer
    // fires.
    pending_.cancel();
    const std::string text = fieldText(card_);
    QPointer<NativeQuickSearchList> self(this);
    pending_ = queue().after(MainQueue::Seconds(kRefreshDelay), [self, text] {
        if (self) {
            self->refresh(text);
        }
    });
}

// Does not stop work in the library; it makes the answer worthless. A search started at generation
// 4 finds the counter at 5 when it replies and is dropped. The text in searchingFor_ stays, so a
// caller that also wants the dimming gone has to clear it, as refresh does.
void NativeQuickSearchList::cancelSearch() {
    ++searchGeneration_;
    searchRunning_ = false;
}

void NativeQuickSearchList::refresh(const std::string& text) {
    // The last answer belongs to the old text. Dropping it means that switching between Meaning
    // and Name over recent sounds, a project's cues or suggestions has nothing to reapply and
    // leaves the list as it is.
    preparedResults_.reset();
    // refresh is also called directly, for example after a suggestion is accepted. A refresh still
    // waiting from earlier typing would otherwise run afterwards with outdated text.
    pending_.cancel();
    searchingFor_.reset();
    autoplayTask_.cancel();
    std::string trimmed = trimBlanksAndTabs(text);

    // Scope symbols are read only while no scope is set. Once one is, the whole text is the query,
    // even if it begins with a symbol.
    if (!content_.scope) {
        const auto symbols = NativePanelSymbols::fromState(
            model_.stateValue ? model_.stateValue(NativePanelSymbols::kStateKey) : nullptr);
        const auto firstProject = [this](const std::string& word) -> std::optional<std::string> {
            auto matches = library_->matchingProjects(word);
            return matches.empty() ? std::nullopt : std::optional<std::string>(matches.front().id);
        };
        const auto firstPool = [this](const std::string& word) -> std::optional<std::string> {
            auto pools = poolSuggestions(word);
            return pools.empty() ? std::nullopt : std::optional<std::string>(pools.front().id);
        };
        const ScopeGrammarResult grammar = parseScopeText(trimmed, symbols, firstProject, firstPool);
        switch (grammar.kind) {
        case ScopeGrammarResult::Kind::scope:
            // The scope moves out of the text into the chip, and the field keeps only the
            // remainder. Control then falls through to the code below, so that remainder is
            // searched within the new scope in the same pass.
            setScope(grammar.scope);
            static_cast<QLineEdit&>(card_.field()).setText(QString::fromStdString(grammar.rest));
            trimmed = trimBlanksAndTabs(grammar.rest);
            break;
        case ScopeGrammarResult::Kind::suggestProjects: {
            // Suggestions are filled in at once, so an answer still under way for the previous
            // text must not replace them.
            cancelSearch();
            content_.isSuggesting = true;
            content_.suggestionKind = QuickSuggestionKind::project;
            content_.suggestions.clear();
            for (const auto& match : library_->matchingProjects(grammar.rest)) {
                content_.suggestions.push_back({match.id, match.name, match.cues});
            }
            content_.results.clear();
            reloadList(grammar.rest);
            return;
        }
        case ScopeGrammarResult::Kind::suggestPools:
            suggestPoolsOrLoad(grammar.rest);
            return;
        case ScopeGrammarResult::Kind::none:
            break;
        }
    }

    content_.isSuggesting = false;
    content_.suggestions.clear();
    cancelSearch();
    // Voice scopes have their own handling and never reach the sound search below. The suggestions
    // are cleared and the running search cancelled first, so this route starts from the same state
    // as the others.
    if (content_.scope && content_.scope->isVoice()) {
        refreshVoiceScope(trimmed);
        return;
    }
    const auto& scope = content_.scope;
    // A project with no query lists its resolved cues directly, cut to kListLimit. matchCount is
    // reset because nothing was matched. A pool with no query has no such shortcut: it goes
    // through runSearch with an empty string.
    if (scope && scope->kind == QuickSearchScope::Kind::project && trimmed.empty()) {
        auto cues = library_->resolvedCues(scope->id);
        if (cues.size() > static_cast<std::size_t>(kListLimit)) {
            cues.resize(kListLimit);
        }
        content_.results = std::move(cues);
        content_.matchCount.reset();
        reloadList(trimmed);
        return;
    }
    if (!scope && trimmed.empty()) {
        content_.matchCount.reset();
        content_.results = recentSounds(*library_, kListLimit);
        reloadList(trimmed);
        return;
    }
    std::optional<std::string> pool;
    std::optional<std::set<std::string>> members;
    if (scope && scope->kind == QuickSearchScope::Kind::category) {
        pool = scope->id;
    } else if (scope && scope->kind == QuickSearchScope::Kind::project) {
        // The set is created before the loop, so a project without cues is passed on as an empty
        // set. That is different from nullopt, which stands for a search not limited to a project.
        members.emplace();
        for (const auto& cue : library_->resolvedCues(scope->id)) {
            members->insert(cue.id);
        }
    }
    // Set before showSearching and updateFooterHints, since both read it: the first dims the old
    // rows, which stay visible until the answer comes, and the second words an empty list as
    // waiting rather than as finding nothing.
    searchingFor_ = trimmed;
    showSearching();
    updateFooterHints();
    runSearch(trimmed, std::move(pool), std::move(members), scope);
}

// Returns true when the suggestions are already listed and false when the counts are being loaded.
// Counting happens in place if the cached counts still fit the library or it has fewer than
// kBackgroundPoolCountFrom sounds; otherwise the list stays empty with a loading text until the
// counts arrive.
bool NativeQuickSearchList::suggestPoolsOrLoad(const std::string& rest) {
    content_.isSuggesting = true;
    content_.suggestionKind = QuickSuggestionKind::category;
    cancelSearch();
    const std::int64_t sounds = library_->soundCount();
    const bool valid = categoryCounts_ && categoryCounts_->validFor(library_->listRevision(), sounds);
    content_.results.clear();
    if (valid || sounds < kBackgroundPoolCountFrom) {
        content_.suggestions = poolSuggestions(rest);
        reloadList(rest);
        return true;
    }
    content_.suggestions.clear();
    reloadList(rest);
    // Has to follow reloadList, which has just written its own text into the empty box.
    card_.setEmptyText(QString::fromUtf8(kLoadingPoolsText));
    // Read after cancelSearch above has raised the counter, so the loading of counts shares the
    // searches' guard: any later refresh makes this reply outdated.
    const std::uint64_t generation = searchGeneration_;
    searchRunning_ = true;
    updateFooterHints();
    QPointer<NativeQuickSearchList> self(this);
    library_->loadPoolCounts([self, generation](std::optional<std::unordered_map<std::string, int>> counts) {
        if (!self || generation != self->searchGeneration_ || !counts) {
            return;
        }
        // The counts are stored with the revision and sound count they are valid for. The refresh
        // below then normally takes the direct branch, and it reads the field again so that the
        // suggestions fit what it holds now.
        self->categoryCounts_ = QuickCategoryCounts{self->library_->listRevision(),
                                                    self->library_->soundCount(), std::move(*counts)};
        self->searchRunning_ = false;
        self->refresh(fieldText(self->card_));
    });
    return false;
}

// Counts the pools on the spot when the cache is absent or was made for another revision or sound
// count, then ranks them for the query. Repeated calls on an unchanged library reuse the same
// counts.
std::vector<QuickSuggestion> NativeQuickSearchList::poolSuggestions(const std::string& query) {
    const std::int64_t revision = library_->listRevision();
    const std::int64_t sounds = library_->soundCount();
    if (!categoryCounts_ || !categoryCounts_->validFor(revision, sounds)) {
        categoryCounts_ = QuickCategoryCounts{revision, sounds, library_->countPoolsNow()};
    }
    return zav::poolSuggestions(
        query, categoryCounts_->counts,
        [this](const std::string& pool, const std::string& q) { return library_->poolMatchRank(pool, q); },
        [this](const std::string& pool) { return library_->poolName(pool); });
}

// Expects cancelSearch to have run just before, as refresh does, so that the generation taken here
// belongs to this search alone. Pool, members and scope are taken by value because the answer may
// come after content_ has changed.
void NativeQuickSearchList::runSearch(const std::string& query, std::optional<std::string> pool,
                                      std::optional<std::set<std::string>> members,
                                      std::optional<Scope> scope) {
    const std::uint64_t generation = searchGeneration_;
    searchRunning_ = true;
    if (library_->isShuttingDown()) {
        finishSearch(generation, scope, query, std::nullopt);
        return;
    }
    QPointer<NativeQuickSearchList> self(this);
    library_->prepareSearch(query, [self, generation, query, pool = std::move(pool),
                                    members = std::move(members), scope = std::move(scope)] {
        if (!self || generation != self->searchGeneration_) {
            return;
        }
        // Asked a second time because the library may have begun to shut down while the search was
        // being prepared. Finishing with no answer clears the dimmed, waiting state instead of
        // leaving it on screen.
        if (self->library_->isShuttingDown()) {
            self->finishSearch(generation, scope, query, std::nullopt);
            return;
        }
        // The library gets both texts, the expanded one and the one typed. The typed one is
        // carried on to finishSearch, so messages show the user's own words.
        const std::string expanded = self->library_->expandedQuery(query);
        // Asks again, at most 3 more times, while the model says its search restarted.
        auto attempt = std::make_shared<std::function<void(int)>>();
        *attempt = [self, generation, query, expanded, pool, members, scope,
                    weakAttempt = std::weak_ptr<std::function<void(int)>>(attempt)](int attempts) {
            if (!self || generation != self->searchGeneration_) {
                return;
            }
            // The function refers to itself only weakly, since a strong reference would be a cycle
            // that never frees. The strong one taken here goes into the answer callback, so the
            // function lives as long as a reply is awaited and is released with the last callback.
            auto again = weakAttempt.lock();
            self->library_->search(
                expanded, query, pool, members, kListLimit,
                [self, generation, query, scope, attempts, again](QuickSearchLibrary::Answer answer) {
                    if (!self || generation != self->searchGeneration_) {
                        return;
                    }
                    // The count starts at 0, so replies to attempts 0, 1 and 2 may each lead to
                    // another, and the reply to attempt 3 is final: four searches at most. An
                    // empty reply that is not due to a restart, or that comes during shutdown,
                    // goes to finishSearch at once.
                    if (!answer && !self->library_->isShuttingDown() && self->library_->searchRestarts() &&
                        attempts < 3 && again) {
                        (*again)(attempts + 1);
                        return;
                    }
                    self->finishSearch(generation, scope, query, std::move(answer));
                });
        };
        // The chain keeps itself alive until an answer is taken.
        auto keep = attempt;
        (*keep)(0);
    });
}

// An absent answer means the search failed, which is different from an answer with no rows: the
// first shows the failure text, the second the usual empty text. A successful answer is kept
// whole, so the result kind can be switched later without searching again.
void NativeQuickSearchList::finishSearch(std::uint64_t generation, const std::optional<Scope>& scope,
                                         const std::string& query, QuickSearchLibrary::Answer answer) {
    if (generation != searchGeneration_) {
        return;
    }
    if (content_.scope != scope) {
        return; // the scope changed while this search ran: its answer is for another list
    }
    searchingFor_.reset();
    if (!answer) {
        content_.results.clear();
        reloadList(query);
        // Written after reloadList so that the failure text replaces the general one.
        card_.setEmptyText(QString::fromStdString(searchFailedText(query)));
    } else {
        preparedResults_ = std::move(answer);
        preparedQuery_ = query;
        applyPreparedResults();
    }
    searchRunning_ = false;
}

// Picks the Meaning or Name rows from the kept answer according to the stored kind, which is read
// anew on each call. That is how a switch made during a search takes effect when its answer
// arrives. Without a kept answer it does nothing.
void NativeQuickSearchList::applyPreparedResults() {
    if (!preparedResults_) {
        return;
    }
    const nlohmann::json* stored = model_.stateValue ? model_.stateValue(kSearchResultKindKey) : nullptr;
    const bool byName =
        stored != nullptr && stored->is_string() && stored->get_ref<const std::string&>() == "name";
    const NativeSearchRows& set = byName ? preparedResults_->name : preparedResults_->meaning;
    content_.results = set.rows.items();
    const bool closeBefore = content_.closeMatch;
    // With no query there is nothing to count or compare, so both counts are absent and the match
    // counts as close. Having no results counts as close too, whatever the answer itself says.
    if (preparedQuery_.empty()) {
        content_.matchCount.reset();
        content_.similarCount.reset();
        content_.closeMatch = true;
    } else {
        content_.matchCount = set.matchCount;
        content_.similarCount = set.similarCount;
        content_.closeMatch = set.closeMatch || content_.results.empty();
    }
    // The notice hook runs only when the flag flips, and before reloadList, which then calls the
    // height hook with the notice already settled.
    if (closeBefore != content_.closeMatch) {
        hooks_.updateNotice();
    }
    reloadList(preparedQuery_);
}

void NativeQuickSearchList::showSearching() {
    if (!searchingFor_) {
        return;
    }
    table_->setAlpha(0.45);
    // Old rows stay in view, dimmed, while a search runs. The searching text is needed only when
    // there are none and the empty box shows instead.
    if (content_.results.empty()) {
        card_.setEmptyText(QString::fromStdString(searchingText(*searchingFor_)));
    }
}

void NativeQuickSearchList::switchResultKind(bool toName) {
    auto& field = static_cast<QLineEdit&>(card_.field());
    // selectionStart gives -1 when nothing is selected, so the cursor position is used in that
    // case, with a length of 0.
    const int start = field.hasSelectedText() ? field.selectionStart() : field.cursorPosition();
    const int length = field.hasSelectedText() ? static_cast<int>(field.selectedText().size()) : 0;
    library_->setSearchResultKind(toName);
    // With a search under way there is no answer to show yet; the new kind is picked up when it
    // arrives.
    if (!searchingFor_) {
        table_->fadeIn(0.18);
        applyPreparedResults();
    }
    field.setFocus(Qt::OtherFocusReason);
    // The old selection is restored only if it still fits the text. A selection of 3 characters
    // from position 2 needs at least 5; with 4 the cursor goes to the end instead.
    if (start + length <= field.text().size()) {
        field.setSelection(start, length);
        if (length == 0) {
            field.setCursorPosition(start);
        }
    } else {
        field.setCursorPosition(static_cast<int>(field.text().size()));
    }
}

QString NativeQuickSearchList::emptyText() const {
    return card_.emptyLabel().text();
}

// ---- Scopes ------------------------------------------------------------------------------------------

std::string NativeQuickSearchList::scopeName(const Scope& scope) const {
    switch (scope.kind) {
    case QuickSearchScope::Kind::category:
        return library_->poolName(scope.id);
    case QuickSearchScope::Kind::project:
        return library_->projectName(scope.id);
    case QuickSearchScope::Kind::voices:
    case QuickSearchScope::Kind::voice:
        return {};
    }
    return {};
}

// Sets or clears the scope and updates the chip and placeholder, but does not fill the list: the
// caller follows it with refresh, or is refresh itself. Setting the scope that is already there
// leaves the search and selection alone and only renews the chip.
void NativeQuickSearchList::setScope(std::optional<Scope> scope) {
    // Worked out before content_.scope is overwritten, because it concerns the scope being left.
    // Going to the `voices` scope still counts as leaving; only a scope of kind `voice` does not.
    const bool leavesVoice = inVoiceScope() && !(scope && scope->kind == QuickSearchScope::Kind::voice);
    if (scope != content_.scope) {
        cancelSearch();
        autoplayTask_.cancel();
        content_.isSuggesting = false;
        content_.suggestions.clear();
        table_->clearSelection();
    }
    content_.scope = std::move(scope);
    if (leavesVoice) {
        voice_->leaveVoiceScope();
        hooks_.updateHeight(false);
    }
    NativeQuickKeycap& chip = card_.scopeChip();
    if (!content_.scope) {
        chip.setText(QString());
        chip.hide();
    } else {
        std::string text;
        if (content_.scope->isVoice()) {
            const auto symbols = NativePanelSymbols::fromState(
                model_.stateValue ? model_.stateValue(NativePanelSymbols::kStateKey) : nullptr);
            const bool voiceLine = content_.scope->kind == QuickSearchScope::Kind::voice;
            text = QuickVoiceScopes::chipText(voiceLine ? QuickVoiceScopes::VoiceScope::voice
                                                        : QuickVoiceScopes::VoiceScope::voices,
                                              voiceLine ? symbols.voice : symbols.voices);
        } else {
            text = chipText(content_.scope, scopeName(*content_.scope));
        }
        chip.setText(QString::fromStdString(text));
        chip.updateGeometry();
        chip.show();
    }
    updatePlaceholder();
}

void NativeQuickSearchList::acceptSuggestion(int row) {
    // Also covers Enter with nothing selected, for which handleFieldKey passes -1.
    if (row < 0 || row >= static_cast<int>(content_.suggestions.size())) {
        return;
    }
    // A copy, not a reference: setScope clears content_.suggestions when the scope changes, which
    // would leave a reference dangling.
    const QuickSuggestion suggestion = content_.suggestions[static_cast<std::size_t>(row)];
    setScope(content_.suggestionKind == QuickSuggestionKind::project
                 ? QuickSearchScope::project(suggestion.id)
                 : QuickSearchScope::pool(suggestion.id));
    static_cast<QLineEdit&>(card_.field()).clear();
    refresh({});
}

void NativeQuickSearchList::insertScopeSymbol(const std::string& symbol) {
    // Any scope must go first, since refresh looks for scope symbols only when none is set;
    // otherwise the symbol would be searched for as plain text.
    setScope(std::nullopt);
    auto& field = static_cast<QLineEdit&>(card_.field());
    field.setText(QString::fromStdString(symbol));
    refresh(symbol);
    field.setFocus(Qt::OtherFocusReason);
}

// The voice wording replaces the general placeholder when a voice scope is set. The tooltip names
// the current scope symbols and doubles as the accessible description; both are renewed whenever
// setScope runs.
void NativeQuickSearchList::updatePlaceholder() {
    auto& field = static_cast<QLineEdit&>(card_.field());
    const std::string name = content_.scope ? scopeName(*content_.scope) : std::string();
    std::string placeholder = placeholderText(content_.scope, name, library_->soundCount());
    if (content_.scope && content_.scope->isVoice()) {
        placeholder = QuickVoiceScopes::placeholder(content_.scope->kind == QuickSearchScope::Kind::voice
                                                        ? QuickVoiceScopes::VoiceScope::voice
                                                        : QuickVoiceScopes::VoiceScope::voices);
    }
    field.setPlaceholderText(QString::fromStdString(placeholder));
    const auto symbols = NativePanelSymbols::fromState(
        model_.stateValue ? model_.stateValue(NativePanelSymbols::kStateKey) : nullptr);
    const QString tip = QString::fromStdString(fieldToolTip(symbols));
    field.setToolTip(tip);
    field.setAccessibleDescription(tip);
}

// ---- Keys, clicks and autoplay -----------------------------------------------------------------------

bool NativeQuickSearchList::handleFieldKey(QuickFieldKey key, bool commandHeld) {
    QuickCommandContext context;
    context.commandHeld = commandHeld;
    context.voiceScope = content_.scope && content_.scope->kind == QuickSearchScope::Kind::voice;
    context.suggesting = content_.isSuggesting;
    context.fieldEmpty = static_cast<QLineEdit&>(card_.field()).text().isEmpty();
    context.hasScope = content_.scope.has_value();
    switch (fieldCommand(key, context)) {
    case QuickCommand::notHandled:
        return false;
    case QuickCommand::moveDown:
        moveSelection(1, false);
        return true;
    case QuickCommand::moveUp:
        moveSelection(-1, false);
        return true;
    case QuickCommand::extendDown:
        moveSelection(1, true);
        return true;
    case QuickCommand::extendUp:
        moveSelection(-1, true);
        return true;
    case QuickCommand::acceptSuggestion: {
        const auto selected = selectedRows();
        acceptSuggestion(selected.empty() ? -1 : selected.front());
        return true;
    }
    case QuickCommand::preview:
        previewSelection();
        return true;
    case QuickCommand::startDirectDrop:
        hooks_.startDirectDrop(selectedItems());
        return true;
    case QuickCommand::clearScope:
        setScope(std::nullopt);
        refresh({});
        return true;
    case QuickCommand::close:
        hooks_.close("Escape");
        return true;
    case QuickCommand::stepVoiceForward:
    case QuickCommand::stepVoiceBack:
    case QuickCommand::generateVoice:
    case QuickCommand::generateVoiceAndSend:
    case QuickCommand::nextTile:
    case QuickCommand::previousTile:
        return handleVoiceCommand(fieldCommand(key, context));
    // Both count as handled although nothing happens, so the field does not act on the key either.
    case QuickCommand::nothing:
    case QuickCommand::dismissChooser:
        return true; // the chooser takes these when it shows
    }
    return false;
}

// zav::moveSelection works out the new rows; this applies them. The target is the row to keep in
// view, which matters when a selection of several rows is extended. If nothing moved, neither
// scrolling nor autoplay takes place.
void NativeQuickSearchList::moveSelection(int delta, bool extend) {
    const QuickSelectionMove move = zav::moveSelection(rows(), selectedRows(), delta, extend, isAutoplayOn());
    if (!move.moved) {
        return;
    }
    table_->selectRows(move.selection);
    table_->scrollTo(table_->model()->index(move.target, 0));
    if (move.autoplay) {
        scheduleAutoplay();
    }
}

// Plays the selected sound once the selection has rested for kAutoplayDelay. Stepping quickly over
// three sounds cancels the first two tasks, so only the third plays. Nothing is scheduled unless
// exactly one sound is selected.
void NativeQuickSearchList::scheduleAutoplay() {
    const auto selected = selectedItems();
    if (selected.size() != 1) {
        return;
    }
    const std::string id = selected.front().id;
    autoplayTask_.cancel();
    QPointer<NativeQuickSearchList> self(this);
    autoplayTask_ = queue().after(MainQueue::Seconds(kAutoplayDelay), [self, id] {
        if (!self || self->content_.isSuggesting) {
            return;
        }
        const auto now = self->selectedItems();
        // The selection can change by other means than the arrow keys, which do not cancel this
        // task, so it plays only if the same sound is still the sole selected one.
        if (now.size() != 1 || now.front().id != id) {
            return;
        }
        self->hooks_.playbackStarted();
        // Starts the sound directly rather than through playOrPause, which would pause it if it
        // were already playing.
        self->library_->playSound(now.front());
        self->refreshPlaybackStates();
    });
}

void NativeQuickSearchList::playOrPause(const LibrarySnapshot::Item& item) {
    const QuickPlaybackState state = library_->playback();
    // Only a sound that is playing right now is toggled. The same sound when paused or finished
    // goes through playSound, as does any other sound, and the playbackStarted hook is called just
    // before that.
    if (state.playingID == item.id && state.playing) {
        library_->togglePlayback();
    } else {
        hooks_.playbackStarted();
        library_->playSound(item);
    }
    refreshPlaybackStates();
}

void NativeQuickSearchList::previewSelection() {
    if (content_.isSuggesting) {
        return;
    }
    const auto selected = selectedRows();
    if (selected.empty()) {
        return;
    }
    // With several rows selected, the first one in the list is used. A row that is not a result
    // has no index and is ignored.
    const auto index = rows().resultIndex(selected.front());
    if (!index) {
        return;
    }
    playOrPause(content_.results[static_cast<std::size_t>(*index)]);
}

void NativeQuickSearchList::clicked(int row, Qt::KeyboardModifiers modifiers) {
    if (content_.isSuggesting) {
        acceptSuggestion(row);
        return;
    }
    const auto index = rows().resultIndex(row);
    if (!index) {
        return;
    }
    // Clicks with Control or Shift are for selecting several rows, so they start no playback.
    if (modifiers.testFlag(Qt::ControlModifier) || modifiers.testFlag(Qt::ShiftModifier)) {
        return;
    }
    playOrPause(content_.results[static_cast<std::size_t>(*index)]);
}

bool NativeQuickSearchList::isAutoplayOn() const {
    return zav::isAutoplayOn(model_.stateValue ? model_.stateValue(kQuickAutoplayKey) : nullptr);
}

void NativeQuickSearchList::setAutoplay(bool on) {
    callStored(model_.setStateValue, kQuickAutoplayKey, on);
}

// The order is fixed: showHelpMenu ties the first title to the pool symbol and the second to the
// project symbol. With # as the project symbol, the second title reads "#  Projects".
std::vector<std::string> NativeQuickSearchList::helpMenuTitles() const {
    const auto symbols = NativePanelSymbols::fromState(
        model_.stateValue ? model_.stateValue(NativePanelSymbols::kStateKey) : nullptr);
    return {symbols.category + "  Pools", symbols.project + "  Projects"};
}

void NativeQuickSearchList::showHelpMenu() {
    QAbstractButton* help = card_.footer().help;
    auto* menu = new QMenu(help);
    // popup returns at once while the menu stays open, so the menu deletes itself on closing. For
    // the same reason the actions hold copies of the symbols and not references to locals.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const auto symbols = NativePanelSymbols::fromState(
        model_.stateValue ? model_.stateValue(NativePanelSymbols::kStateKey) : nullptr);
    const auto titles = helpMenuTitles();
    QPointer<NativeQuickSearchList> self(this);
    const std::string pool = symbols.category;
    const std::string project = symbols.project;
    menu->addAction(QString::fromStdString(titles[0]), this, [self, pool] {
        if (self) {
            self->insertScopeSymbol(pool);
        }
    });
    menu->addAction(QString::fromStdString(titles[1]), this, [self, project] {
        if (self) {
            self->insertScopeSymbol(project);
        }
    });
    menu->addSeparator();
    for (const std::string& line : helpMenuLines()) {
        // The remaining lines are there to be read, so they are disabled and cannot be chosen.
        menu->addAction(QString::fromStdString(line))->setEnabled(false);
    }
    menu->popup(help->mapToGlobal(QPoint(0, help->height() + 4)));
}

// ---- Footer and playback marks -----------------------------------------------------------------------

void NativeQuickSearchList::updateFooterHints() {
    const auto& footer = card_.footer();
    // The count comes from the table's model and not from content_, so after a change of rows the
    // table has to be synced before this runs, as reloadList does.
    const int count = table_->model()->rowCount();
    const bool suggesting = content_.isSuggesting;
    footer.browse->setVisible(count >= 1);
    footer.play->setVisible(count >= 1);
    footer.send->setVisible(count >= 1 && !suggesting);
    card_.searchKind().setVisible(!suggesting);
    footer.autoplay->setVisible(!suggesting && count >= 1);
    footer.playHint->setText(suggesting ? QStringLiteral("Choose") : QStringLiteral("Play"));
    footer.browseHint->setText(QStringLiteral("Browse"));
    QString selection;
    if (count < 1) {
        // A search that has not answered yet, or pools still being counted, found nothing wanting yet.
        const bool waiting = searchingFor_.has_value() || (suggesting && searchRunning_);
        selection = QString::fromStdString(emptyListHint(suggesting, waiting));
    } else if (!suggesting) {
        const std::size_t n = selectedItems().size();
        // A single selected sound is the normal state and gets no text; from two on the footer
        // says, for example, "3 selected".
        if (n >= 2) {
            selection = QString::number(n) + QStringLiteral(" selected");
        }
    }
    footer.selectionHint->setText(selection);
    footer.selectionHint->setVisible(!selection.isEmpty());
    const QuickSearchSending::SendHint send = hooks_.sendHint();
    footer.sendHint->setText(QString::fromStdString(send.text));
    footer.sendHint->setToolTip(QString::fromStdString(send.toolTip));
    footer.sendHint->setAccessibleName(footer.sendHint->toolTip());
    // The voice scopes adjust what was set above, so this block must stay last. A hint they leave
    // out keeps the general text, and only the `voice` kind overrides the browse, play and send
    // groups.
    if (content_.scope && content_.scope->isVoice()) {
        const bool voiceLine = content_.scope->kind == QuickSearchScope::Kind::voice;
        const auto voiceFooter = QuickVoiceScopes::footer(
            voiceLine ? QuickVoiceScopes::VoiceScope::voice : QuickVoiceScopes::VoiceScope::voices,
            voice_->voiceLine(), voice_->makingVoice(), static_cast<int>(selectedItems().size()), count);
        card_.searchKind().setVisible(voiceFooter.kindControlShown);
        footer.autoplay->setVisible(voiceFooter.autoplayShown && count >= 1);
        if (voiceLine) {
            footer.browse->setVisible(voiceFooter.browseShown);
            footer.play->setVisible(voiceFooter.playShown);
            footer.send->setVisible(voiceFooter.directDropShown);
        }
        const auto setHint = [](QLabel* label, const std::optional<std::string>& text) {
            if (text) {
                label->setText(QString::fromStdString(*text));
            }
        };
        setHint(footer.browseHint, voiceFooter.browseHint);
        setHint(footer.playHint, voiceFooter.playHint);
        setHint(footer.sendHint, voiceFooter.sendHint);
        if (voiceFooter.sendToolTip) {
            footer.sendHint->setToolTip(QString::fromStdString(*voiceFooter.sendToolTip));
            footer.sendHint->setAccessibleName(footer.sendHint->toolTip());
        }
        if (voiceFooter.selectionHint) {
            footer.selectionHint->setText(QString::fromStdString(*voiceFooter.selectionHint));
            footer.selectionHint->setVisible(!voiceFooter.selectionHint->empty());
        } else if (voiceLine && count >= 1) {
            footer.selectionHint->setVisible(false);
        }
    }
}

void NativeQuickSearchList::refreshPlaybackStates() {
    const QuickPlaybackState state = library_->playback();
    double progress = 0;
    // A duration of zero or a value that is not finite would make the division meaningless, so
    // progress stays 0. Otherwise 3 seconds into a 12-second sound gives 0.25, and a position past
    // the end is held at 1.
    if (state.duration > 0 && std::isfinite(state.duration) && std::isfinite(state.position)) {
        progress = std::clamp(state.position / state.duration, 0.0, 1.0);
    }
    if (content_.isSuggesting) {
        return;
    }
    const QuickRows map = rows();
    const auto selected = selectedRows();
    // The ticker calls this 30 times a second, so it looks only at visible rows that have a cell.
    // Rows without a result are skipped.
    const auto [first, visible] = visibleTableRows(*table_);
    for (int row = first; row < first + visible; ++row) {
        const auto index = map.resultIndex(row);
        if (!index || !table_->hasCell(row)) {
            continue;
        }
        const auto& item = content_.results[static_cast<std::size_t>(*index)];
        const bool playingThis = state.playingID == item.id;
        const bool sole = selected.size() == 1 && selected.front() == row;
        // A paused sound keeps its progress but is not shown as playing; other rows get 0, which
        // clears marks left by an earlier sound.
        table_->showPlayback(row, playingThis && state.playing, sole, playingThis ? progress : 0);
    }
}

void NativeQuickSearchList::startTicker() {
    // A running ticker is left as it is, so repeated calls never stack up timers.
    if (!ticker_.isCancelled()) {
        return;
    }
    QPointer<NativeQuickSearchList> self(this);
    ticker_ = queue().every(MainQueue::Seconds(1.0 / 30.0), [self] {
        if (self) {
            self->refreshPlaybackStates();
        }
    });
}

void NativeQuickSearchList::stopTicker() {
    ticker_.cancel();
    ticker_ = TimerHandle();
}

} // namespace zav
