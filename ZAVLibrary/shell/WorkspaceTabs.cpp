// The workspace's tabs: their stored form, and the window controller's operations behind the tab strip,
// the menu's tab commands and the recording of every navigation into the active tab.

#include "shell/WorkspaceTabs.h"

#include "controls/tables/NativeOutlineView.h"
#include "controls/text/NativeSearchField.h"
#include "model/NativeLibraryModel.h"
#include "shell/NativeTabs.h"
#include "shell/NativeWindowController.h"
#include "shell/WorkspaceSidebar.h"

#include <QGuiApplication>
#include <QItemSelectionModel>

#include <algorithm>
#include <functional>
#include <map>

namespace zav {

// ---- Values ----------------------------------------------------------------------------------------

std::optional<NativeWorkspaceTab> NativeWorkspaceTab::fromStored(const nlohmann::json& element) {
    // Anything but an object is turned away here, since the key lookups below need one.
    if (!element.is_object()) {
        return std::nullopt;
    }
    // Every value is checked, also under keys that are not read here, so one number anywhere
    // rejects the whole element: {"screen":"explorer","x":1} gives none. The later
    // get<std::string>() calls rely on this check, as they would throw on another type.
    for (const auto& [key, value] : element.items()) {
        if (!value.is_string()) {
            return std::nullopt;
        }
    }
    const auto screen = element.find("screen");
    if (screen == element.end()) {
        return std::nullopt;
    }
    NativeWorkspaceTab tab;
    tab.screen = QString::fromStdString(screen->get<std::string>());
    // A stored "functions" screen is read as "guide". This has to happen before restoreTabs looks
    // the page up by screen name.
    if (tab.screen == QStringLiteral("functions")) {
        tab.screen = QStringLiteral("guide");
    }
    const auto filter = element.find("filter");
    tab.filter =
        filter == element.end() ? QStringLiteral("all") : QString::fromStdString(filter->get<std::string>());
    const auto query = element.find("query");
    // Search text counts on the Explorer only and is dropped for other screens. syncActiveTab
    // builds its places by the same rule, so a restored tab can compare equal to the place on
    // screen.
    tab.query = tab.screen == QStringLiteral("explorer") && query != element.end()
                    ? QString::fromStdString(query->get<std::string>())
                    : QString();
    return tab;
}

nlohmann::json NativeWorkspaceTab::stored() const {
    // The query key is left out when empty, and fromStored reads a missing key as empty text, so
    // the round trip loses nothing.
    nlohmann::json element = {{"screen", screen.toStdString()}, {"filter", filter.toStdString()}};
    if (!query.isEmpty()) {
        element["query"] = query.toStdString();
    }
    return element;
}

nlohmann::json storedTabs(const std::vector<NativeWorkspaceTab>& tabs) {
    // Created explicitly as an array, because a default json value is null and tabsFromStored
    // takes arrays only; no tabs are thus stored as [].
    nlohmann::json list = nlohmann::json::array();
    for (const NativeWorkspaceTab& tab : tabs) {
        list.push_back(tab.stored());
    }
    return list;
}

std::vector<NativeWorkspaceTab> tabsFromStored(const nlohmann::json* value) {
    std::vector<NativeWorkspaceTab> tabs;
    if (!value || !value->is_array()) {
        return tabs;
    }
    for (const nlohmann::json& element : *value) {
        if (auto tab = NativeWorkspaceTab::fromStored(element)) {
            tabs.push_back(std::move(*tab));
        }
    }
    return tabs;
}

// Examples with a count of 3: a stored 7 gives 2, −4 gives 0, and a text or a null pointer gives
// 0.
int activeTabFromStored(const nlohmann::json* value, int count) {
    std::int64_t index = 0;
    if (value && value->is_number_integer()) {
        // An unsigned value is capped before the cast, as one above the signed 64-bit range would
        // otherwise turn negative and clamp to the first tab instead of the last.
        index =
            value->is_number_unsigned()
                ? static_cast<std::int64_t>(std::min<std::uint64_t>(value->get<std::uint64_t>(), INT32_MAX))
                : value->get<std::int64_t>();
    }
    // The inner max keeps the upper bound from falling below 0 for an empty list, which std::clamp
    // does not allow.
    return static_cast<int>(std::clamp<std::int64_t>(index, 0, std::max(count - 1, 0)));
}

// `to` is the position the tab has after the move, as in moveTab. Moving 0 to 3 with tab 2 active
// closes the gap in front of it and gives 1; moving 3 to 0 with tab 1 active pushes it on to 2. A
// move entirely on one side of the active tab changes nothing.
int activeTabAfterMove(int active, int count, int from, int to) {
    const int a = active >= 0 && active < count ? active : 0;
    if (from == a) {
        return to;
    }
    if (from < a && to >= a) {
        return a - 1;
    }
    if (a < from && a >= to) {
        return a + 1;
    }
    return active;
}

// Order and length stay as given, which tabItems depends on. "A", "B", "A", "A" become "A", "B",
// "A 2", "A 3".
QStringList uniqueTabTitles(const QStringList& titles) {
    std::map<QString, int> seen;
    QStringList result;
    for (const QString& title : titles) {
        const int k = ++seen[title];
        result.push_back(k == 1 ? title : title + QLatin1Char(' ') + QString::number(k));
    }
    return result;
}

// ---- The window's tabs -----------------------------------------------------------------------------

void NativeWindowController::writeTabs() {
    // List and active index are written together, because the index means something only for the
    // list it belongs to.
    model_->setStateValue(kTabsKey, storedTabs(tabs_));
    model_->setStateValue(kActiveTabKey, activeTab_);
}

void NativeWindowController::selectTab(int index) {
    if (index < 0 || index >= static_cast<int>(tabs_.size())) {
        return;
    }
    // The index is set before any navigation, because syncActiveTab records the place on screen
    // into whichever tab is active; with the old index the tab being left would be overwritten.
    activeTab_ = index;
    // A copy, not a reference: syncActiveTab assigns to this same element, and the steps below
    // still need the tab's remembered values.
    const NativeWorkspaceTab tab = tabs_[static_cast<std::size_t>(index)];
    if (QString::fromStdString(model_->filter()) != tab.filter) {
        model_->setFilter(tab.filter.toStdString());
    }
    if (tab.screen == QStringLiteral("explorer")) {
        // The remembered query goes into queries_ before the screen is shown. The search field
        // itself is set directly only when the Explorer is already the current screen.
        queries_[QStringLiteral("explorer")] = tab.query;
        if (screen_ == QStringLiteral("explorer")) {
            search_->setText(tab.query);
        }
    }
    // While the Studio beta is off, a Studio tab opens the Explorer instead.
    const QString target = tab.screen == QStringLiteral("studio") && !model_->studioBetaEnabled()
                               ? QStringLiteral("explorer")
                               : tab.screen;
    showScreen(target);
}

void NativeWindowController::newTab() {
    // The new tab goes right after the active one; the limit keeps the position at or before the
    // end of the list.
    const auto at =
        tabs_.begin() + std::min<std::ptrdiff_t>(activeTab_ + 1, static_cast<std::ptrdiff_t>(tabs_.size()));
    const auto inserted = tabs_.insert(at, NativeWorkspaceTab::defaultTab());
    // The index comes from the iterator insert returned, since the insertion may have moved the
    // list's storage and made older iterators invalid.
    selectTab(static_cast<int>(inserted - tabs_.begin()));
}

// The last remaining tab cannot be closed. Closing asks first in one case only: the sole Studio
// tab, with the Studio page already loaded.
void NativeWindowController::closeTab(int index) {
    if (tabs_.size() <= 1 || index < 0 || index >= static_cast<int>(tabs_.size())) {
        return;
    }
    const NativeWorkspaceTab closed = tabs_[static_cast<std::size_t>(index)];
    if (closed.screen != QStringLiteral("studio")) {
        removeTab(index);
        return;
    }
    const auto studioTabs = std::count_if(tabs_.begin(), tabs_.end(), [](const NativeWorkspaceTab& tab) {
        return tab.screen == QStringLiteral("studio");
    });
    WorkspacePage* studio = page(QStringLiteral("studio"));
    // With a second Studio tab the page stays reachable, and a page whose view was never loaded is
    // not asked, so both cases remove the tab at once.
    if (studioTabs != 1 || !studio || !studio->isViewLoaded()) {
        removeTab(index);
        return;
    }
    // The answer may come after the window controller is gone; the QPointer then reads null and
    // the callback does nothing.
    QPointer<NativeWindowController> self(this);
    static_cast<StudioPage*>(studio)->confirmCloseStudio([self, closed](bool proceed) {
        if (!self || !proceed) {
            return;
        }
        // The tab is found again by value: the list may have changed while Studio asked.
        const auto found = std::find(self->tabs_.begin(), self->tabs_.end(), closed);
        // If no equal tab is left by the time of the answer, nothing is removed and
        // onStudioTabClosed is not called.
        if (found != self->tabs_.end()) {
            self->removeTab(static_cast<int>(found - self->tabs_.begin()));
            if (self->onStudioTabClosed) {
                self->onStudioTabClosed();
            }
        }
    });
}

void NativeWindowController::rebuildStudioPage() {
    // The page is not replaced while Studio is the current screen or its page is the one being
    // shown.
    if (screen_ == QStringLiteral("studio") || currentPage_ == page(QStringLiteral("studio"))) {
        return;
    }
    pages_[QStringLiteral("studio")] = factory_.studio(*model_);
}

void NativeWindowController::editInStudio(const LibrarySnapshot::Item& item) {
    if (!model_->studioBetaEnabled()) {
        return;
    }
    // Studio is shown first and is then given the sound to open.
    showScreen(QStringLiteral("studio"));
    if (auto* studio = static_cast<StudioPage*>(page(QStringLiteral("studio")))) {
        studio->openLibrarySound(item);
    }
}

void NativeWindowController::removeTab(int index) {
    if (tabs_.size() <= 1 || index < 0 || index >= static_cast<int>(tabs_.size())) {
        return;
    }
    tabs_.erase(tabs_.begin() + index);
    // The index moves down when a tab before the active one goes, or when the active one was last.
    // Of three tabs with 2 active, closing 0 or 2 gives 1. Closing the active tab 1 keeps 1, which
    // is now the tab that followed it.
    if (index < activeTab_ || activeTab_ >= static_cast<int>(tabs_.size())) {
        activeTab_ = std::max(activeTab_ - 1, 0);
    }
    writeTabs();
    selectTab(activeTab_);
}

void NativeWindowController::moveTab(int from, int to) {
    const int count = static_cast<int>(tabs_.size());
    if (from == to || from < 0 || to < 0 || from >= count || to >= count) {
        return;
    }
    // Copied out before the erase. `to` then counts in the shortened list: A, B, C with 0 moved to
    // 2 becomes B, C, A. As `to` is below the old count, it reaches the end at most.
    const NativeWorkspaceTab moved = tabs_[static_cast<std::size_t>(from)];
    tabs_.erase(tabs_.begin() + from);
    tabs_.insert(tabs_.begin() + to, moved);
    activeTab_ = activeTabAfterMove(activeTab_, count, from, to);
    // The active tab's place is the same after a move, so no navigation follows, and the strip and
    // the stored state have to be updated here.
    tabStrip_->update(tabItems(), activeTab_);
    writeTabs();
}

void NativeWindowController::restoreTabs() {
    std::vector<NativeWorkspaceTab> survivors;
    for (NativeWorkspaceTab& tab : tabsFromStored(model_->stateValue(kTabsKey))) {
        // A tab survives if its screen has a page; "settings" and "activity" are accepted without
        // one.
        if (page(tab.screen) || tab.screen == QStringLiteral("settings") ||
            tab.screen == QStringLiteral("activity")) {
            survivors.push_back(std::move(tab));
        }
    }
    // When nothing usable was stored, the tabs already in the list stay.
    if (!survivors.empty()) {
        tabs_ = std::move(survivors);
    }
    // The index is clamped to the list as it now stands, so this has to follow the replacement of
    // tabs_.
    const int index = activeTabFromStored(model_->stateValue(kActiveTabKey), static_cast<int>(tabs_.size()));
    // Restoring writes nothing by itself: the recording that ends the navigation writes only a change.
    restoringTabs_ = true;
    selectTab(index);
    restoringTabs_ = false;
}

void NativeWindowController::syncActiveTab() {
    if (activeTab_ < 0 || activeTab_ >= static_cast<int>(tabs_.size())) {
        return;
    }
    // The place is read from the window itself: the current screen, the model's filter and, on the
    // Explorer only, the search text.
    const NativeWorkspaceTab place{screen_, QString::fromStdString(model_->filter()),
                                   screen_ == QStringLiteral("explorer") ? search_->text() : QString()};
    NativeWorkspaceTab& active = tabs_[static_cast<std::size_t>(activeTab_)];
    // Compared before the assignment below, which would make the two equal in any case.
    const bool unchanged = active == place;
    active = place;
    tabStrip_->update(tabItems(), activeTab_);
    const nlohmann::json* stored = model_->stateValue(kActiveTabKey);
    // The index is checked as well as the place: switching between two tabs with equal places
    // changes no tab, yet the new active index still has to be stored.
    const bool storedIndexMatches =
        stored && stored->is_number_integer() && stored->get<std::int64_t>() == activeTab_;
    if (unchanged && storedIndexMatches) {
        return;
    }
    // During a restore, an index that was only clamped, say from 7 to 2, is not written back.
    if (restoringTabs_ && unchanged) {
        return;
    }
    writeTabs();
}

std::vector<NativeTabStrip::Item> NativeWindowController::tabItems() {
    QStringList titles;
    std::vector<QImage> icons;
    for (const NativeWorkspaceTab& tab : tabs_) {
        auto [title, icon] = tabPresentation(tab);
        titles.push_back(title);
        icons.push_back(icon);
    }
    const QStringList unique = uniqueTabTitles(titles);
    std::vector<NativeTabStrip::Item> items;
    // The unique titles stand in the order of the tabs, so i names the same tab in both lists.
    for (int i = 0; i < unique.size(); ++i) {
        items.push_back({unique[i], icons[static_cast<std::size_t>(i)]});
    }
    return items;
}

// Puts a copy after the active tab and makes the copy active, so the navigation that follows is
// recorded there and the original keeps its place. A, B with 0 active becomes A, A, B with 1
// active. Nothing is stored here; the result tells whether a tab was added.
bool NativeWindowController::duplicateTabForCommandClick(bool commandHeld) {
    if (!commandHeld || activeTab_ < 0 || activeTab_ >= static_cast<int>(tabs_.size())) {
        return false;
    }
    const NativeWorkspaceTab copy = tabs_[static_cast<std::size_t>(activeTab_)];
    tabs_.insert(tabs_.begin() + activeTab_ + 1, copy);
    ++activeTab_;
    return true;
}

void NativeWindowController::studioAvailabilityChanged(bool enabled) {
    updateNavigationAndTitle();
    if (enabled) {
        return;
    }
    if (auto* studio = static_cast<StudioPage*>(page(QStringLiteral("studio")))) {
        studio->studioDidHide();
    }
    std::vector<NativeWorkspaceTab> kept;
    // Only Studio tabs in front of the active one lower the index. For Studio, Explorer, Studio,
    // Guide with 2 active, it drops to 1, and in the kept list 1 is Guide.
    int active = activeTab_;
    bool activeRemoved = false;
    for (int i = 0; i < static_cast<int>(tabs_.size()); ++i) {
        if (tabs_[static_cast<std::size_t>(i)].screen == QStringLiteral("studio")) {
            if (i < activeTab_) {
                --active;
            } else if (i == activeTab_) {
                activeRemoved = true;
            }
        } else {
            kept.push_back(tabs_[static_cast<std::size_t>(i)]);
        }
    }
    (void)activeRemoved; // the tab that followed the removed active one now stands at `active`
    if (kept.empty()) {
        kept.push_back(NativeWorkspaceTab::defaultTab());
    }
    tabs_ = std::move(kept);
    // The clamp matters when the removed active tab was last: Explorer, Studio with 1 active
    // leaves one tab, so 1 becomes 0.
    activeTab_ = std::clamp(active, 0, static_cast<int>(tabs_.size()) - 1);
    writeTabs();
    selectTab(activeTab_);
}

void NativeWindowController::syncSidebarSelection() {
    if (!outline_ || !sidebarModel_) {
        return;
    }
    QItemSelectionModel* selection = outline_->selectionModel();
    if (!selection) {
        return;
    }
    // The earlier value is put back at the end, so a call made during a running refresh does not
    // clear that refresh's flag.
    const bool wasRefreshing = refreshingSidebar_;
    refreshingSidebar_ = true;
    if (screen_ != QStringLiteral("explorer") || model_->filter() == "all") {
        selection->clearSelection();
    } else {
        // The outline's rows from the top: children of expanded rows only.
        const QString filter = QString::fromStdString(model_->filter());
        // Held in a std::function so that the lambda can call itself. It captures by reference and
        // is used only within this call.
        std::function<QModelIndex(const QModelIndex&)> search =
            [&](const QModelIndex& parent) -> QModelIndex {
            for (int row = 0; row < sidebarModel_->rowCount(parent); ++row) {
                const QModelIndex index = sidebarModel_->index(row, 0, parent);
                if (sidebarModel_->itemAt(index)->id == filter) {
                    return index;
                }
                // Rows under a collapsed parent are passed over. If the filter's row is hidden
                // that way, nothing is found and the selection stays as it is.
                if (outline_->isExpanded(index)) {
                    if (const QModelIndex inner = search(index); inner.isValid()) {
                        return inner;
                    }
                }
            }
            return {};
        };
        const QModelIndex found = search(QModelIndex());
        // A row that is already the only one selected is not selected again, which avoids needless
        // selection changes.
        if (found.isValid() && !(selection->selectedRows().size() == 1 && selection->isSelected(found))) {
            selection->select(found, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            // NoUpdate moves the current index without touching the selection just made.
            selection->setCurrentIndex(found, QItemSelectionModel::NoUpdate);
        }
    }
    refreshingSidebar_ = wasRefreshing;
}

} // namespace zav

namespace zav {

// Has to run before moveTab or syncActiveTab, which use tabStrip_ without a null check.
QWidget* NativeWindowController::makeTabStrip() {
    tabStrip_ = new NativeTabStrip();
    tabStrip_->setFixedHeight(30);
    tabStrip_->setConnectedSurface(tabSurface_);
    // The callbacks live in the strip and may outlast the controller, so each one checks this
    // guarded pointer first.
    QPointer<NativeWindowController> self(this);
    tabStrip_->onSelect = [self](int index) {
        if (self) {
            self->selectTab(index);
        }
    };
    tabStrip_->onClose = [self](int index) {
        if (self) {
            self->closeTab(index);
        }
    };
    tabStrip_->onNew = [self] {
        if (self) {
            self->newTab();
        }
    };
    tabStrip_->onMove = [self](int from, int to) {
        if (self) {
            self->moveTab(from, to);
        }
    };
    tabStrip_->update(tabItems(), activeTab_);
    return tabStrip_;
}

} // namespace zav
