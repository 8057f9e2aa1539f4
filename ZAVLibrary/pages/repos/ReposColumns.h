#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The columns of the repository page's three tables and how they share a table's width: narrow tables
// drop their less needed columns, every shown column gets at least its base width and the width left
// over goes to the name (and, in the downloads table, partly to the waveform). Plain values; the page
// applies the plan to its tables.
namespace zav {

enum class RepoTable { results, downloads, cloud };

struct RepoColumnSpec {
    const char* id;
    const char* title; // empty for the actions column
    double width;      // when made
    double minimum;    // for the layout
};

// The columns of `table` in order.
const std::vector<RepoColumnSpec>& repoColumns(RepoTable table);
// The layout minimum of a column of `table`; 100 for a column the table does not list.
double repoColumnMinimum(RepoTable table, std::string_view id);
// Whether the column is hidden in a table `width` wide (downloads: author under 920, size under 760;
// cloud: path under 760).
bool repoColumnHiddenAt(RepoTable table, std::string_view id, double width);

// One column as the table has it now.
struct RepoColumnState {
    std::string id;
    double ownMinimum = 0; // the smallest width the table itself allows the column
    double width = 0;
    bool hidden = false;
};

// What a layout pass changes: columns to hide or show, widths to set (only those more than half a point
// off). Nothing for a width that is not positive.
struct RepoColumnChange {
    std::size_t column = 0;
    std::optional<bool> hidden;
    std::optional<double> width;
    friend bool operator==(const RepoColumnChange&, const RepoColumnChange&) = default;
};
std::vector<RepoColumnChange> planRepoColumns(RepoTable table, double width,
                                              const std::vector<RepoColumnState>& columns);

} // namespace zav
