#pragma once

#include "pages/repos/NativeReposController.h"
#include "pages/repos/NativeReposTable.h"

#include <QString>

#include <map>
#include <string>
#include <utility>
#include <vector>

class QLineEdit;
class QWidget;

namespace zav {

// One table of the page with its list view and its cell views: those standing on cells now, by (row,
// column), and spare ones by reuse identifier.
struct NativeReposController::TableParts {
    RepoTable kind = RepoTable::results;
    NativeReposTable* table = nullptr;        // owned by the scroll view
    NativeReposTableModel* model = nullptr;   // a child of the table
    NativeTableScrollView* scroll = nullptr;  // owned by its pane
    std::map<std::pair<int, int>, QWidget*> placed;
    std::map<std::string, std::vector<QWidget*>> spare;
    std::map<QWidget*, std::string> reuseIdentifiers;
};

// The builders every pane is made with. A field row: the field in its input surface (at least 160 wide,
// taking the width left) followed by the controls, 8 apart and centred vertically.
QWidget* makeRepositoryFieldRow(QLineEdit& field, const std::vector<QWidget*>& controls);
// A workspace pane: the views stacked 16 apart, as wide as the stack, scrolling, in a card inset 16.
QWidget* makeRepositoryPanel(const std::vector<QWidget*>& views, const QString& identifier);
// A header: the leading view (a label wraps to two lines), a flexible gap and the controls, as one group.
QWidget* makeRepositoryHeaderBar(const QString& label, QWidget& leading, const std::vector<QWidget*>& controls);

} // namespace zav
