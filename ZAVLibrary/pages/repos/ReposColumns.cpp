/*
 * Defines the columns of the three repository tables and plans their visibility and widths for a
 * given viewport width. The planner touches no widget: it takes the present column states and
 * returns only the differences, which the caller applies. It first decides which columns are
 * hidden, then shares out the space the visible ones leave.
 */
#include "pages/repos/ReposColumns.h"

#include <algorithm>
#include <cmath>

namespace zav {

// The order here is the column order in the model and the view, and the identifiers are matched by
// the cell-text and reuse functions. The lists are built once, on first use, so the returned
// references stay valid.
const std::vector<RepoColumnSpec>& repoColumns(RepoTable table) {
    static const std::vector<RepoColumnSpec> results = {{"name", "Sound", 240, 200},
                                                        {"author", "Author", 140, 140},
                                                        {"duration", "Length", 80, 80},
                                                        {"license", "License", 110, 120},
                                                        {"actions", "", 52, 52}};
    static const std::vector<RepoColumnSpec> downloads = {
        {"name", "Sound", 240, 200},     {"wave", "Waveform", 180, 140}, {"duration", "Length", 80, 80},
        {"license", "License", 110, 120}, {"author", "Author", 140, 140}, {"size", "Size", 90, 100},
        {"actions", "", 52, 52}};
    static const std::vector<RepoColumnSpec> cloud = {{"name", "Sound", 240, 200},
                                                      {"duration", "Length", 80, 80},
                                                      {"format", "Format", 70, 70},
                                                      {"size", "Size", 100, 100},
                                                      {"path", "Path", 240, 220}};
    switch (table) {
    case RepoTable::results:
        return results;
    case RepoTable::downloads:
        return downloads;
    case RepoTable::cloud:
        return cloud;
    }
    // Reached only by a value outside the enum.
    return results;
}

double repoColumnMinimum(RepoTable table, std::string_view id) {
    for (const RepoColumnSpec& spec : repoColumns(table)) {
        if (id == spec.id) {
            return spec.minimum;
        }
    }
    return 100;
}

// At 800 wide, downloads hides author but keeps size; at 700 it hides both, and cloud hides path.
// The limits are exclusive, so author shows at exactly 920.
bool repoColumnHiddenAt(RepoTable table, std::string_view id, double width) {
    switch (table) {
    case RepoTable::downloads:
        return (id == "author" && width < 920) || (id == "size" && width < 760);
    case RepoTable::cloud:
        return id == "path" && width < 760;
    case RepoTable::results:
        return false;
    }
    return false;
}

std::vector<RepoColumnChange> planRepoColumns(RepoTable table, double width,
                                              const std::vector<RepoColumnState>& columns) {
    std::vector<RepoColumnChange> changes;
    // Written as a negation so that NaN is refused along with zero and negative widths.
    if (!(width > 0) || !std::isfinite(width)) {
        return changes;
    }
    std::vector<bool> hidden(columns.size());
    std::vector<double> bases(columns.size(), 0);
    double baseSum = 0;
    for (std::size_t index = 0; index < columns.size(); ++index) {
        const RepoColumnState& column = columns[index];
        hidden[index] = repoColumnHiddenAt(table, column.id, width);
        if (hidden[index] != column.hidden) {
            changes.push_back({index, hidden[index], std::nullopt});
        }
        if (!hidden[index]) {
            // The larger of the header's own minimum and the table's minimum applies. Hidden
            // columns keep a base of 0 and take no space.
            bases[index] = std::max(column.ownMinimum, repoColumnMinimum(table, column.id));
            baseSum += bases[index];
        }
    }
    // When the minimums need more than the width, nothing is left to share and the columns stay at
    // their minimums.
    const double extra = std::max(0.0, width - baseSum);
    const bool downloads = table == RepoTable::downloads;
    for (std::size_t index = 0; index < columns.size(); ++index) {
        if (hidden[index]) {
            continue;
        }
        double target = bases[index];
        if (columns[index].id == "name") {
            // With 200 spare, downloads gives 120 to name and 80 to wave; the other tables give
            // all 200 to name.
            target += downloads ? extra * 0.6 : extra;
        } else if (downloads && columns[index].id == "wave") {
            target += extra * 0.4;
        }
        // Differences of up to half a pixel are ignored: a target of 300.4 leaves a column of 300
        // alone.
        if (std::abs(target - columns[index].width) > 0.5) {
            // A column that also changes visibility gets its width added to that entry, so no
            // column appears twice in the plan.
            auto found = std::find_if(changes.begin(), changes.end(),
                                      [index](const RepoColumnChange& change) { return change.column == index; });
            if (found != changes.end()) {
                found->width = target;
            } else {
                changes.push_back({index, std::nullopt, target});
            }
        }
    }
    return changes;
}

} // namespace zav
