/*
 * Builds the Background Activity page and keeps its lists, badges and tiles in step with the
 * activity center. A change in the center posts one reload to the queue; the reload refreshes the
 * running rows and the tiles, and rebuilds the history when the log's revision has moved. A ticker
 * that is started and stopped separately refreshes the running rows alone, once a second.
 * Callbacks hold a weak reference to `token_`, so those that outlive the controller do nothing.
 */
#include "pages/activity/NativeActivityLogController.h"

#include "controls/buttons/NativeButton.h"
#include "controls/buttons/NativeInfoButton.h"
#include "controls/buttons/NativeInformationBadge.h"
#include "controls/layout/NativeContentScrollView.h"
#include "controls/text/NativeLabel.h"
#include "design/NativePalette.h"
#include "design/NativeSurface.h"
#include "pages/activity/NativeActivityOverview.h"
#include "pages/activity/NativeActivityRows.h"
#include "pages/activity/NativeCardHeading.h"
#include "pages/activity/NativeTimeSavedTile.h"

#include <QBoxLayout>

#include <algorithm>

namespace zav {

namespace {

using Outcome = NativeActivityCenter::LogEntry::Outcome;

// An empty text hides the badge. The heading places its badge by hand, so it must lay out again
// when the text's width changes; a badge that is not in a heading skips that step.
void setBadgeText(NativeInformationBadge& badge, const std::string& text) {
    const QString value = QString::fromStdString(text);
    badge.setText(value);
    badge.setAccessibleName(value);
    badge.setVisible(!text.empty());
    badge.updateGeometry();
    if (auto* heading = dynamic_cast<NativeCardHeading*>(badge.parentWidget())) {
        heading->layoutViews();
    }
}

} // namespace

NativeActivityLogController::NativeActivityLogController(NativeActivityCenter& center, MainQueue& queue)
    : center_(center), queue_(queue) {
    runningCount_ = new NativeInformationBadge(QString(), true);
    historyCount_ = new NativeInformationBadge(QString(), true);
    std::weak_ptr<int> weak = token_;
    // Unlike the badges and lists, this button joins no layout here and so starts without a
    // parent.
    clear_ = new NativeButton(QStringLiteral("Clear"), QStringLiteral("trash"), [this, weak] {
        if (weak.lock()) {
            clear();
        }
    });
    clear_->setTreatment(ButtonTreatment::subtle);
    clear_->setHelp(QStringLiteral("Clear finished work from this list"));
    clear_->setObjectName(QStringLiteral("activityClear"));

    running_ = new QWidget();
    running_->setObjectName(QStringLiteral("activityRunning"));
    runningStack_ = new QVBoxLayout(running_);
    runningStack_->setContentsMargins(0, 0, 0, 0);
    runningStack_->setSpacing(0);
    history_ = new QWidget();
    history_->setObjectName(QStringLiteral("activityHistory"));
    historyStack_ = new QVBoxLayout(history_);
    historyStack_->setContentsMargins(0, 0, 0, 0);
    historyStack_->setSpacing(0);

    auto* column = new QWidget();
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(16);
    columnLayout->addWidget(makeSectionCard(QStringLiteral("Running now"), *runningCount_, *running_));
    columnLayout->addWidget(makeSectionCard(QStringLiteral("This session"), *historyCount_, *history_));
    timeSaved_ = new NativeTimeSavedTile();
    columnLayout->addWidget(timeSaved_);
    overview_ = new NativeActivityOverview();
    columnLayout->addWidget(overview_);
    columnLayout->addStretch(1);

    pageView_ = new NativeSurface(NativeSurface::PaletteRole::fixed, DynamicColour(QColor(Qt::transparent)), 0, false,
                                  false);
    pageView_->setObjectName(QStringLiteral("activityPage"));
    auto scroll = makeVerticalScrollView(*column);
    auto* pageLayout = new QVBoxLayout(pageView_);
    pageLayout->setContentsMargins(24, 24, 24, 24);
    pageLayout->addWidget(scroll.release());

    // The observer posts a reload instead of running it, so a row whose stop button changes the
    // center is not torn down inside its own click.
    center_.observe(token_, [this, weak] {
        if (weak.lock()) {
            scheduleReload();
        }
    });
    // The first fill comes last, because it writes to the stacks, badges and tiles made above.
    reload();
}

NativeActivityLogController::~NativeActivityLogController() {
    stopTicker();
    // Dropped before the widgets are deleted: a reload still waiting in the queue then finds the
    // token gone and returns.
    token_.reset();
    if (!clear_->parent()) {
        delete clear_;
    }
    delete pageView_.data();
}

NativeSurface& NativeActivityLogController::pageView() const { return *pageView_; }

// The card becomes the parent of the heading and the content, and so their owner. The controller's
// member pointers to them are for updates, not for deletion.
QWidget* NativeActivityLogController::makeSectionCard(const QString& title, NativeInformationBadge& badge,
                                                      QWidget& content) {
    badge.setCompact(true);
    auto* card = new NativeSurface(NativeSurface::PaletteRole::fixed, NativePalette::surfaceFill(), 16, false, true);
    card->setBorderColour(NativePalette::separator());
    auto* stack = new QVBoxLayout(card);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    auto* heading = new NativeCardHeading(*sectionTitleLabel(title).release(), badge);
    stack->addWidget(heading);
    stack->addWidget(&content);
    return card;
}

// Merges a burst of changes: ten of them before the queue gets its turn cause one reload.
void NativeActivityLogController::scheduleReload() {
    if (reloadScheduled_) {
        return;
    }
    reloadScheduled_ = true;
    std::weak_ptr<int> weak = token_;
    queue_.post([this, weak] {
        if (!weak.lock()) {
            return;
        }
        // Cleared before the reload, so a change arriving during it can queue another. While
        // `embeddedVisible_` is false the reload is dropped, not kept for later.
        reloadScheduled_ = false;
        if (embeddedVisible_) {
            reload();
        }
    });
}

// The result points into the center's log, so use it at once and do not keep it across a change.
// An entry that ended at the very moment of clearing counts as cleared; one that ended later is
// shown.
std::vector<const NativeActivityCenter::LogEntry*> NativeActivityLogController::shownEntries() const {
    std::vector<const NativeActivityCenter::LogEntry*> entries;
    for (const auto& entry : center_.log()) {
        if (!clearedAt_ || entry.ended > *clearedAt_) {
            entries.push_back(&entry);
        }
    }
    return entries;
}

void NativeActivityLogController::clearStack(QVBoxLayout& stack) {
    while (QLayoutItem* item = stack.takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Hidden at once, since `deleteLater` leaves the widget alive until the event loop
            // runs and it would stay visible until then. The delay also lets a row's own click
            // handler finish. Deleting the layout item does not delete its widget.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

// Running rows and tiles are refreshed on each call, as they depend on the time and the host's
// numbers too. The history depends on the log and the clearing time, so an unchanged revision ends
// the work early.
void NativeActivityLogController::reload() {
    ++reloads_;
    updateRunning();
    updateSummary();
    const auto entries = shownEntries();
    if (shownLog_ == center_.logRevision()) {
        return;
    }
    shownLog_ = center_.logRevision();
    ++historyBuilds_;
    // The rows are made in a list of their own and put in place whole: adding them one by one to the
    // page on show would lay the page out again for every row.
    auto* list = new QWidget();
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    if (entries.empty()) {
        rows->addWidget(makeActivityEmptyNote(QStringLiteral("No recent activity")).release());
    } else {
        std::weak_ptr<int> weak = token_;
        // Walks the log backwards, putting its last entry on top. A rule goes before each row but
        // the first, so none hangs at an end.
        for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
            if (entry != entries.rbegin()) {
                rows->addWidget(new NativeActivityRule());
            }
            // The key is copied into the callback, which can run long after the entry pointers
            // have lapsed.
            const std::string key = logRowKey(**entry);
            rows->addWidget(new NativeActivityLogRow(**entry, openReports_.contains(key), [this, weak, key] {
                if (!weak.lock()) {
                    return;
                }
                // A toggle: `erase` returns 0 when the report was closed, and the key is then
                // added. The next rebuild reads this set to open the same reports again.
                if (!openReports_.erase(key)) {
                    openReports_.insert(key);
                }
            }));
        }
    }
    // The old rows leave once the new list is complete.
    clearStack(*historyStack_);
    historyStack_->addWidget(list);
    setBadgeText(*historyCount_, historyBadgeText(entries));
    clear_->setEnabled(!entries.empty());
}

void NativeActivityLogController::updateRunning() {
    const auto now = queue_.date();
    const auto visible = center_.visibleActivities(now);
    std::vector<NativeActivityRow*> rows;
    for (int index = 0; index < runningStack_->count(); ++index) {
        if (auto* row = dynamic_cast<NativeActivityRow*>(runningStack_->itemAt(index)->widget())) {
            rows.push_back(row);
        }
    }
    // Rows are kept while the same tasks show in the same order, so the tick each second changes
    // texts without replacing widgets. This form of `equal` compares lengths too: rows a, b
    // against tasks a, b are kept, against b alone they are rebuilt.
    const bool sameIDs = std::equal(rows.begin(), rows.end(), visible.begin(), visible.end(),
                                    [](const NativeActivityRow* row, const auto& activity) {
                                        return row->activityID() == activity.id;
                                    });
    // With no rows and no tasks the lists count as equal, so the second test is what puts the
    // empty note into a fresh page. Once the note is there the stack's count is 1 and it stays.
    if (!sameIDs || (visible.empty() && runningStack_->count() == 0)) {
        ++runningBuilds_;
        clearStack(*runningStack_);
        rows.clear();
        if (visible.empty()) {
            runningStack_->addWidget(makeActivityEmptyNote(QStringLiteral("Nothing is running.")).release());
        } else {
            std::weak_ptr<int> weak = token_;
            for (std::size_t index = 0; index < visible.size(); ++index) {
                if (index > 0) {
                    runningStack_->addWidget(new NativeActivityRule());
                }
                const std::string id = visible[index].id;
                auto* row = new NativeActivityRow(id, [this, weak, id] {
                    if (weak.lock()) {
                        center_.stop(id);
                    }
                });
                runningStack_->addWidget(row);
                rows.push_back(row);
            }
        }
    }
    // Fills new rows as well as kept ones; a new row has been given just its id and stop action.
    for (std::size_t index = 0; index < rows.size() && index < visible.size(); ++index) {
        rows[index]->update(visible[index], now, center_.hasStopper(visible[index].id));
    }
    setBadgeText(*runningCount_, runningBadgeText(visible.size()));
}

// Numbers from a callback that is not set stay 0. The finished, failed and cancelled counts come
// from the shown entries, so clearing the list resets them, while sounds, sent and dragged are
// unaffected.
void NativeActivityLogController::updateSummary() {
    const auto entries = shownEntries();
    ActivityOverviewCounts counts;
    if (libraryStats) {
        const LibraryStats stats = libraryStats();
        counts.sounds = stats.sounds;
        // Capped, so 120 listened of 100 sounds counts as 100 and the share cannot pass the whole.
        counts.listened = std::min(stats.listened, stats.sounds);
        counts.added = stats.added;
    }
    for (const auto* entry : entries) {
        counts.finished += entry->outcome == Outcome::done ? 1 : 0;
        counts.failed += entry->outcome == Outcome::failed ? 1 : 0;
        counts.cancelled += entry->outcome == Outcome::cancelled ? 1 : 0;
    }
    counts.running = static_cast<std::int64_t>(center_.visibleActivities(queue_.date()).size());
    if (soundsUsed) {
        const SoundsUsed used = soundsUsed();
        counts.sent = used.sent;
        counts.dragged = used.dragged;
    }
    overview_->counts = counts;
    overview_->refresh();
    timeSaved_->setCounts(counts.sent, counts.dragged);
}

// Hides finished work by time and leaves the center's log alone. As the log's revision does not
// move, `shownLog_` must be reset, or `reload` would return early and leave the old rows in place.
void NativeActivityLogController::clear() {
    clearedAt_ = queue_.date();
    shownLog_.reset();
    reload();
}

// Stops first, so starting twice does not leave two timers. The tick is needed because the visible
// tasks and their texts depend on the current time, even when the center reports no change.
void NativeActivityLogController::startTicker() {
    stopTicker();
    std::weak_ptr<int> weak = token_;
    ticker_ = queue_.every(MainQueue::Seconds(1), [this, weak] {
        if (weak.lock()) {
            updateRunning();
        }
    });
}

void NativeActivityLogController::stopTicker() {
    ticker_.cancel();
    ticker_ = {};
}

} // namespace zav
