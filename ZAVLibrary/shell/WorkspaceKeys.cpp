// The workspace's single keys, how it follows the library model (one coalesced refresh, the status
// line as a notice, each notice once as a toast) and the header search field.

#include "controls/dialogs/NativeInlineDialog.h"
#include "controls/menus/NativeChoiceMenu.h"
#include "controls/menus/NativeCommandMenu.h"
#include "controls/text/NativeSearchField.h"
#include "model/LibraryLoading.h"
#include "model/NativeLibraryModel.h"
#include "platform/UserDefaults.h"
#include "search/CompletionWords.h"
#include "shell/NativeWindowController.h"
#include "storage/app/NativeActivityCenter.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringListModel>
#include <QTextEdit>

namespace zav {

namespace {

// Spin boxes count as text views because digits are typed into them too. A null widget fails the
// casts, so a window without focus reads as false.
bool isTextView(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget);
}

std::string trimmed(const std::string& text) {
    return QString::fromStdString(text).trimmed().toStdString();
}

} // namespace

// ---- Keys ---------------------------------------------------------------------------------------

bool NativeWindowController::handleWorkspaceKey(QKeyEvent& event, QObject* receiver) {
    if (event.type() != QEvent::KeyPress || shuttingDown_) {
        return false;
    }
    auto* target = qobject_cast<QWidget*>(receiver);
    if (!target || target->window() != window_.get()) {
        return false; // another window's key, or a delivery to a window handle
    }
    // Only the first delivery: to the focus widget, or to the window when nothing has focus.
    QWidget* focus = QApplication::focusWidget();
    if (focus ? target != focus : target != window_.get()) {
        return false;
    }
    // Shift and Alt are let through, so a slash still counts on keyboard layouts that need Shift
    // to type it.
    if (event.modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) {
        return false;
    }
    if (isTextView(focus) || welcomeTourShowing_) {
        return false;
    }
    if (screen_ == QStringLiteral("settings")) {
        return settings_ && settings_->handleSectionKey(event);
    }
    // The Studio page has the final word on its keys: even when it returns false, none of the
    // shortcuts below run there.
    if (screen_ == QStringLiteral("studio")) {
        return static_cast<StudioPage*>(currentPage_)->handleKeyDown(event);
    }
    // The pause after a dialog's dismissal matters for keys such as Return: a repeat of the press
    // that closed the dialog would otherwise reach togglePlayback.
    if (NativeChoiceMenu::current() || NativeInlineDialog::current() ||
        NativeInlineDialog::isWithinKeyPauseAfterDismissal()) {
        return false;
    }
    if (NativeCommandMenu* menu = NativeCommandMenu::current(); menu && menu->levelCount() > 0) {
        return false;
    }
    const int key = event.key();
    const bool playKey = key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
    if (playKey && qobject_cast<QAbstractButton*>(focus)) {
        return false; // the button acts
    }
    if (playKey) {
        model_->togglePlayback();
        return true;
    }
    if (key == Qt::Key_Escape) {
        model_->stopPlayback();
        return true;
    }
    // Lower-casing makes the letter shortcuts work with Shift or Caps Lock as well.
    const QString text = event.text().toLower();
    if (text == QStringLiteral("/")) {
        focusSearch();
        return true;
    }
    if (text == QStringLiteral("f")) {
        model_->toggleFavorites(model_->selectedIDs());
        return true;
    }
    if (text == QStringLiteral("l")) {
        // Computed once, before either write, so the transport and the stored state get the same
        // value.
        const bool loop = !model_->loop();
        model_->transport().setLoop(loop);
        model_->setStateValue("native:loop", loop);
        refreshPlayer();
        return true;
    }
    if (text == QStringLiteral("s")) {
        sendFromPlayer();
        return true;
    }
    // The digits count from the newest entry the model lists: 1 plays recent[0] and 9 plays
    // recent[8]. With three recent sounds, 4 returns false and the key travels on, as it does when
    // the sound's ID is no longer in the library.
    if (text.size() == 1 && text.at(0) >= QLatin1Char('1') && text.at(0) <= QLatin1Char('9')) {
        const auto position = static_cast<std::size_t>(text.at(0).digitValue());
        const std::vector<std::string> recent = model_->recentSoundIDs();
        if (position > recent.size()) {
            return false;
        }
        const auto* item = model_->byID().find(recent[position - 1]);
        if (!item) {
            return false;
        }
        // Copied, so playSound gets a value of its own and not a reference into the model's index.
        const LibrarySnapshot::Item sound = *item;
        model_->playSound(sound, false, false, std::nullopt, std::nullopt);
        return true;
    }
    return false;
}

// The repos screen has a search field of its own. Elsewhere the header's field takes the focus,
// unless it is hidden on the current screen.
void NativeWindowController::focusSearch() {
    if (screen_ == QStringLiteral("repos")) {
        if (auto* repos = static_cast<ReposPage*>(page(QStringLiteral("repos")))) {
            repos->focusSearchField();
        }
        return;
    }
    if (!search_->isHidden()) {
        search_->setFocus(Qt::ShortcutFocusReason);
    }
}

// ---- Following the model ---------------------------------------------------------------------------

void NativeWindowController::scheduleRefresh() {
    // While a refresh is pending, further calls add nothing: ten model changes in one turn of the
    // event loop end in a single refreshWorkspace. The zero delay lets the code that made the
    // changes finish first.
    if (refreshPending() || shuttingDown_) {
        return;
    }
    QPointer<NativeWindowController> self(this);
    refreshTask_ = mainQueue_.after(MainQueue::Seconds(0), [self] {
        if (!self) {
            return;
        }
        // Cleared before the refresh, so a change raised by refreshWorkspace can schedule a
        // refresh of its own and is not taken for one already pending.
        self->refreshTask_ = TimerHandle();
        self->refreshWorkspace();
    });
}

void NativeWindowController::postStatusNotice() {
    const std::string text = trimmed(model_->status());
    if (model_->statusRevision() == lastStatusRevision_) {
        return;
    }
    // Recorded before the filters below, so a status they drop is not looked at again until the
    // model's revision moves. The revision, not the text, decides: the same message set twice can
    // be posted twice.
    lastStatusRevision_ = model_->statusRevision();
    // The ellipsis takes three bytes in UTF-8, hence the 3. "Loading…" is ten bytes long, so the
    // comparison starts at byte 7 and the line counts as work in progress.
    const bool inProgress = text.size() >= 3 && text.compare(text.size() - 3, 3, "…") == 0;
    if (text.empty() || text == model_->libraryStatus() || inProgress ||
        model_->activity().isShowingMessage(text)) {
        return;
    }
    model_->activity().postNotice(text, NativeActivityCenter::LogEntry::Outcome::notice);
    // Only this status is remembered, together with the source folder at that moment;
    // withdrawEndedNotices compares both later to tell when the toast has had its day.
    if (const auto& posted = model_->activity().notice(); posted && text == LibraryLoading::kNoFolderStatus) {
        conditionNotice_ = *posted;
        conditionRoot_ = model_->library().sourceRootURL();
    }
}

void NativeWindowController::withdrawEndedNotices() {
    if (!conditionNotice_) {
        return;
    }
    // The one condition a status notice names today, no usable source folder, ends when a folder is
    // chosen or the library's status moves on (a load has started or finished).
    const bool folderChanged = model_->library().sourceRootURL() != conditionRoot_;
    if (!folderChanged && trimmed(model_->status()) == conditionNotice_->message) {
        return;
    }
    // The ID is copied out first, because the reset destroys the notice that holds it.
    const std::string id = conditionNotice_->id;
    conditionNotice_.reset();
    conditionRoot_.reset();
    toasts_->withdraw(id);
}

void NativeWindowController::showLatestNotice() {
    const auto& notice = model_->activity().notice();
    if (!notice || notice->id == lastNoticeID_) {
        return;
    }
    // One ID is remembered, which is enough to show the latest notice once however often a refresh
    // comes by here.
    lastNoticeID_ = notice->id;
    toasts_->show(*notice);
    layoutOverlays();
}

// ---- The header search field ----------------------------------------------------------------------

void NativeWindowController::searchTextDidChange() {
    // The text is kept for each screen and the model's query changes at once. Only the page's
    // refresh waits: every edit cancels the previous timer, so it runs kSearchPause seconds after
    // the last one.
    queries_[screen_] = search_->text();
    if (isQueryScreen(screen_)) {
        setModelQuery(search_->text());
    }
    searchTask_.cancel();
    QPointer<NativeWindowController> self(this);
    searchTask_ = mainQueue_.after(MainQueue::Seconds(kSearchPause), [self] {
        if (!self) {
            return;
        }
        self->searchTask_ = TimerHandle();
        self->refreshCurrentScreen();
    });
}

void NativeWindowController::submitSearch() {
    queries_[screen_] = search_->text();
    // The pending pause is dropped because the refresh below does its work now; left running, it
    // would refresh the screen a second time.
    searchTask_.cancel();
    searchTask_ = TimerHandle();
    if (isQueryScreen(screen_)) {
        setModelQuery(search_->text());
    }
    rememberSearch(search_->text());
    refreshCurrentScreen();
}

// Returns true when the key has been dealt with here and the field should not act on it.
bool NativeWindowController::searchFieldCommand(int key) {
    if (key == Qt::Key_Escape) {
        search_->clear();
        queries_[screen_] = QString();
        // Cancelled after the field is cleared, so a timer started by that change of text is
        // stopped too.
        searchTask_.cancel();
        searchTask_ = TimerHandle();
        setModelQuery(QString());
        refreshCurrentScreen();
        return true;
    }
    if (key != Qt::Key_Return && key != Qt::Key_Enter) {
        return false;
    }
    if (screen_ == QStringLiteral("repos")) {
        if (auto* repos = static_cast<ReposPage*>(page(QStringLiteral("repos")))) {
            repos->startSearch(search_->text());
        }
        return true;
    }
    submitSearch();
    return true;
}

// The words are rebuilt only when the library's revision has changed, since that walks over every
// item. The reference points at the cached list, so its contents change with the next rebuild.
const std::vector<std::string>& NativeWindowController::completionVocabulary() {
    if (vocabularyRevision_ != model_->libraryRevision()) {
        std::vector<std::string> names;
        names.reserve(model_->items().size());
        for (const auto& item : model_->items()) {
            names.push_back(item.name);
        }
        vocabulary_ = completionWords(names, model_->catalog());
        vocabularyRevision_ = model_->libraryRevision();
    }
    return vocabulary_;
}

QStringList NativeWindowController::completions(const QString& partialWord) {
    QStringList words;
    if (screen_ != QStringLiteral("explorer")) {
        return words;
    }
    // Only the typed part is lower-cased, so matching relies on completionWords giving lower-case
    // words. rfind from position 0 is a prefix test: "ki" finds "kick" but not "skin". The list
    // stops at kCompletionLimit, in vocabulary order.
    const std::string partial = partialWord.toLower().toStdString();
    for (const std::string& word : completionVocabulary()) {
        if (word.rfind(partial, 0) == 0) {
            words << QString::fromStdString(word);
            if (words.size() == kCompletionLimit) {
                break;
            }
        }
    }
    return words;
}

void NativeWindowController::showCompletions() {
    const QString text = search_->text();
    const int cursor = search_->cursorPosition();
    // Walks back from the cursor to the start of the word. In "deep ki drum" with the cursor at 7,
    // start becomes 5 and the partial word is "ki".
    int start = cursor;
    while (start > 0 && !text.at(start - 1).isSpace()) {
        --start;
    }
    const QString partial = text.mid(start, cursor - start);
    if (partial.isEmpty()) {
        return;
    }
    QStringList lines;
    for (const QString& word : completions(partial)) {
        // Each line is the whole field with the word put in place: "deep " + "kick" + " drum".
        // Text on both sides of the cursor survives the choice.
        lines << text.left(start) + word + text.mid(cursor);
    }
    completionModel_->setStringList(lines);
    if (!lines.isEmpty()) {
        completer_->complete();
    }
}

void NativeWindowController::rememberSearch(const QString& text) {
    const QString entry = text.trimmed();
    if (entry.isEmpty()) {
        return;
    }
    QStringList recents = recentSearches();
    // Searching again for an old entry moves it to the front. The comparison is exact, so "Kick"
    // and "kick" stay two entries.
    recents.removeAll(entry);
    recents.prepend(entry);
    while (recents.size() > kRecentSearchLimit) {
        recents.removeLast();
    }
    nlohmann::json list = nlohmann::json::array();
    for (const QString& recent : recents) {
        list.push_back(recent.toStdString());
    }
    defaults_.set(kSearchesAutosaveName.toStdString(), list);
}

QStringList NativeWindowController::recentSearches() const {
    QStringList recents;
    const auto value = defaults_.value(kSearchesAutosaveName.toStdString());
    // A missing value or one that is not an array reads as no searches, and entries that are not
    // strings are skipped, so malformed defaults do not throw here.
    if (value && value->is_array()) {
        for (const auto& entry : *value) {
            if (entry.is_string()) {
                recents << QString::fromStdString(entry.get<std::string>());
            }
        }
    }
    return recents;
}

} // namespace zav
