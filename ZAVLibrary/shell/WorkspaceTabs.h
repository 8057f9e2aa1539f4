#pragma once

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

// The workspace's tabs as values: one remembered place per tab, their stored form in the state
// dictionary and the index arithmetic of reordering and removing. The window controller holds the list
// and carries out the operations (WorkspaceTabs.cpp).
namespace zav {

// One place of the workspace: a screen, the filter that scopes the Explorer and, on the Explorer, the
// search text.
struct NativeWorkspaceTab {
    QString screen = QStringLiteral("explorer");
    QString filter = QStringLiteral("all");
    QString query;

    friend bool operator==(const NativeWorkspaceTab&, const NativeWorkspaceTab&) = default;

    // The default tab: the Explorer over the whole library without search text.
    static NativeWorkspaceTab defaultTab() { return {}; }
    // One stored element; none for anything that is not an object of texts with a "screen".
    static std::optional<NativeWorkspaceTab> fromStored(const nlohmann::json& element);
    // "screen", "filter" and, when not empty, "query".
    nlohmann::json stored() const;
};

inline constexpr char kTabsKey[] = "native:tabs";
inline constexpr char kActiveTabKey[] = "native:active-tab";

// The stored list: one object per tab in order.
nlohmann::json storedTabs(const std::vector<NativeWorkspaceTab>& tabs);
// The tabs read back from a stored value: anything but an array is an empty list; bad elements are
// skipped.
std::vector<NativeWorkspaceTab> tabsFromStored(const nlohmann::json* value);
// The stored active index clamped into a list of `count` (≥ 1) tabs; 0 when missing or not an integer.
int activeTabFromStored(const nlohmann::json* value, int count);

// Where the active tab `active` of `count` tabs is after moving `from` to `to`.
int activeTabAfterMove(int active, int count, int from, int to);

// Titles made unique: the k-th repeat (k ≥ 2) of a title gets a blank and k.
QStringList uniqueTabTitles(const QStringList& titles);

} // namespace zav
