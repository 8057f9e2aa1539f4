/*
 * Checks two sets of decisions that need no widgets: how a table's width is shared among its
 * columns, and which workspace a request leads to. The column planner takes the present columns
 * and returns only the changes, so the helpers build a starting state, apply what comes back and
 * hand the resulting widths to the tests. Feeding a result back in must give no further changes.
 */
#include "pages/repos/ReposColumns.h"
#include "pages/repos/ReposWorkspaces.h"

#include <gtest/gtest.h>

#include <numeric>

namespace zav {
namespace {

// Puts every column at its base width, visible and without a minimum of its own, in the table's
// order. That order matters, because the planner's changes refer to columns by index.
std::vector<RepoColumnState> repoColumnsAsMade(RepoTable table) {
    std::vector<RepoColumnState> columns;
    for (const RepoColumnSpec& spec : repoColumns(table)) {
        columns.push_back({spec.id, 0, spec.width, false});
    }
    return columns;
}

// The widths after a pass over columns as made.
std::vector<std::optional<double>> repoWidthsAfter(RepoTable table, double width) {
    std::vector<RepoColumnState> columns = repoColumnsAsMade(table);
    // A change may carry a visibility, a width or both; an absent value means that the column
    // keeps what it has.
    for (const RepoColumnChange& change : planRepoColumns(table, width, columns)) {
        if (change.hidden) {
            columns[change.column].hidden = *change.hidden;
        }
        if (change.width) {
            columns[change.column].width = *change.width;
        }
    }
    std::vector<std::optional<double>> widths;
    for (const RepoColumnState& column : columns) {
        // A hidden column still has a width in its state, so it is given as nullopt to keep it
        // from being counted as space in use.
        widths.push_back(column.hidden ? std::nullopt : std::optional(column.width));
    }
    return widths;
}

TEST(ReposColumns, narrowTablesDropColumnsAtTheirThresholds) {
    struct Row {
        RepoTable table;
        const char* column;
        double width;
        bool hidden;
    };
    // Each threshold belongs to the shown side: size is hidden at 759.9 and visible at 760. The
    // last two columns stay visible even at 300.
    const std::vector<Row> rows = {
        {RepoTable::downloads, "size", 759.9, true},   {RepoTable::downloads, "size", 760, false},
        {RepoTable::downloads, "author", 919, true},   {RepoTable::downloads, "author", 920, false},
        {RepoTable::cloud, "path", 759, true},         {RepoTable::cloud, "path", 760, false},
        {RepoTable::results, "author", 300, false},    {RepoTable::downloads, "wave", 300, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(repoColumnHiddenAt(row.table, row.column, row.width), row.hidden) << row.column << " " << row.width;
    }
    EXPECT_EQ(repoColumnMinimum(RepoTable::downloads, "size"), 100);
    EXPECT_EQ(repoColumnMinimum(RepoTable::cloud, "wave"), 100) << "a column the table does not list";
}

TEST(ReposColumns, theSpareWidthGoesToTheNameAndTheWaveform) {
    // Downloads at 1200: bases 200+140+80+120+140+100+52 = 832, extra 368: name +220.8, wave +147.2.
    const auto downloads = repoWidthsAfter(RepoTable::downloads, 1200);
    // Fatal, because the lines below index the list and read its widths without checking them.
    ASSERT_EQ(downloads.size(), 7U);
    EXPECT_DOUBLE_EQ(*downloads[0], 200 + 368 * 0.6);
    EXPECT_DOUBLE_EQ(*downloads[1], 140 + 368 * 0.4);
    EXPECT_DOUBLE_EQ(*downloads[3], 120);
    // Exactly the sum of the bases: everything at its base.
    const auto exact = repoWidthsAfter(RepoTable::results, 200 + 140 + 80 + 120 + 52);
    EXPECT_EQ(exact, (std::vector<std::optional<double>>{200, 140, 80, 120, 52}));
    // Cloud at 700: path hidden, the rest of the width to the name.
    const auto cloud = repoWidthsAfter(RepoTable::cloud, 700);
    EXPECT_FALSE(cloud[4]);
    // The fixed columns take 80 + 70 + 100 = 250, so the name gets 450. This table has no waveform
    // to share the spare width with.
    EXPECT_DOUBLE_EQ(*cloud[0], 700 - 80 - 70 - 100);
    // A column's own minimum wins over the table's.
    std::vector<RepoColumnState> columns = repoColumnsAsMade(RepoTable::results);
    // At 592 this column would stay at its base of 80 and need no change. Its own minimum of 96
    // makes the planner report one, and the flag catches a plan that leaves it out.
    columns[2].ownMinimum = 96;
    bool found = false;
    for (const RepoColumnChange& change : planRepoColumns(RepoTable::results, 592, columns)) {
        if (change.column == 2) {
            EXPECT_EQ(change.width, 96);
            found = true;
        }
    }
    EXPECT_TRUE(found);
}

TEST(ReposColumns, aSettledLayoutChangesNothingAndOddWidthsAreSafe) {
    std::vector<RepoColumnState> columns = repoColumnsAsMade(RepoTable::downloads);
    for (const RepoColumnChange& change : planRepoColumns(RepoTable::downloads, 1000, columns)) {
        if (change.hidden) {
            columns[change.column].hidden = *change.hidden;
        }
        if (change.width) {
            // Moves each planned width 0.4 off its target. A planner that compared exactly would
            // report these columns again on every pass.
            columns[change.column].width = *change.width + 0.4; // within the half-point tolerance
        }
    }
    EXPECT_TRUE(planRepoColumns(RepoTable::downloads, 1000, columns).empty());
    EXPECT_TRUE(planRepoColumns(RepoTable::downloads, 0, columns).empty()) << "a width of 0 is skipped";
    EXPECT_TRUE(planRepoColumns(RepoTable::downloads, -5, columns).empty());
    const auto huge = repoWidthsAfter(RepoTable::downloads, 1e6);
    double sum = 0;
    for (const auto& width : huge) {
        sum += width.value_or(0);
    }
    // The widths must fill the table whatever its size; the small tolerance allows for rounding in
    // the sum.
    EXPECT_NEAR(sum, 1e6, 1e-6);
}

TEST(ReposWorkspaces, freesoundIsNeverShownAndOnlyChangesClearTheMessage) {
    using W = ReposWorkspace;
    struct Row {
        W active;
        W requested;
        ReposWorkspaceSwitch expected;
    };
    // The request is redirected before it is compared with the active workspace. Asking for
    // freesound from downloads therefore changes nothing, while asking from sources is a real
    // switch to downloads.
    const std::vector<Row> rows = {
        {W::downloads, W::freesound, {W::downloads, false, false}},
        {W::sources, W::freesound, {W::downloads, true, true}},
        {W::cloud, W::cloud, {W::cloud, false, false}},
        {W::downloads, W::sources, {W::sources, true, true}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(decideReposWorkspaceSwitch(row.active, row.requested), row.expected)
            << reposWorkspaceValue(row.active) << " → " << reposWorkspaceValue(row.requested);
    }
    EXPECT_FALSE(isOfferedReposWorkspace(W::freesound));
    EXPECT_EQ(reposWorkspaceValue(W::cloud), "cloud");
}

} // namespace
} // namespace zav
