#pragma once

#include <array>
#include <string_view>

// The Explorer table's columns and their responsive layout as plain arithmetic: which optional columns
// a content width shows and how the name and waveform columns share what is left.
namespace zav {

enum class ExplorerColumnAlignment { natural, right, centre };

struct ExplorerColumnSpec {
    std::string_view id;
    std::string_view title; // shown in upper case
    double width = 0;
    double minWidth = 0;
    bool fixedWidth = false; // the maximum width is the width
    bool sortable = false;
    bool hiddenAtStart = false;
    ExplorerColumnAlignment headerAlignment = ExplorerColumnAlignment::natural;
};

enum ExplorerColumn : int {
    kFavoriteColumn,
    kNameColumn,
    kWaveColumn,
    kDurationColumn,
    kFormatColumn,
    kPoolColumn,
    kTagsColumn,
    kActionsColumn,
    kLicenseColumn,
    kSizeColumn,
    kWhyColumn,
    kExplorerColumnCount
};

const std::array<ExplorerColumnSpec, kExplorerColumnCount>& explorerColumns();
// The column with `id`, or -1.
int explorerColumnIndex(std::string_view id);

// The leading inset of the name column's header title.
inline constexpr double kExplorerNameHeaderInset = 6;

// The widest the pool column grows to show a long pool name's chip whole.
inline constexpr double kExplorerPoolColumnMaxWidth = 240;

struct ExplorerColumnLayoutInput {
    double contentWidth = 0;
    bool anyTagged = false; // some sound has at least one tag
    bool licences = true;   // "zavlib:licences"
    // The pool cell's width that shows the widest pool name whole; 0 when any fits the column.
    double poolChipWidth = 0;
};

struct ExplorerColumnLayout {
    double usableWidth = 0; // m: the content width, at least 300
    bool favorite = false;
    bool duration = false;
    bool format = false;
    bool pool = false;
    bool tags = false;
    bool license = false;
    bool wave = false;
    double optionalWidth = 0; // S
    double poolWidth = 0;     // the pool column's width while it shows
    double nameWidth = 0;
    double waveWidth = 0;

    friend bool operator==(const ExplorerColumnLayout&, const ExplorerColumnLayout&) = default;
};

// The pool column keeps its table width unless a pool name needs more and the name and waveform
// columns would still have their table widths: then it grows by what the name needs, within that room
// and at most to `kExplorerPoolColumnMaxWidth`.
ExplorerColumnLayout layoutExplorerColumns(const ExplorerColumnLayoutInput& input);

// Whether a computed width should be applied to a column now `current` wide (more than 0.5 apart).
bool explorerWidthChanged(double current, double wanted);

// The empty view's frame within a content rectangle of `width` × `height` at the origin, for a view
// whose fitting height at the chosen width is `fittingHeight(width)`.
struct ExplorerEmptyFrame {
    double x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const ExplorerEmptyFrame&, const ExplorerEmptyFrame&) = default;
};
double explorerEmptyViewWidth(double contentWidth);
ExplorerEmptyFrame explorerEmptyViewFrame(double contentWidth, double contentHeight, double fittingHeight);

} // namespace zav
