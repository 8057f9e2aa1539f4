/*
 * Holds the table's fixed column data and computes from a content width which columns show and how
 * wide the flexible ones are. The calculations keep no state, so equal input gives equal results.
 * layoutExplorerColumns() first picks the optional columns, then lets the pool column grow, and
 * last splits the rest between name and waveform; each step uses what the one before left over.
 */
#include "pages/explorer/ExplorerColumns.h"

#include <algorithm>
#include <cmath>

namespace zav {

const std::array<ExplorerColumnSpec, kExplorerColumnCount>& explorerColumns() {
    using A = ExplorerColumnAlignment;
    // The rows must stand in the order of the ExplorerColumn enum, because the layout uses those
    // values as indexes.
    static const std::array<ExplorerColumnSpec, kExplorerColumnCount> columns = {{
        {"favorite", "", 44, 44, true, false, false, A::natural},
        {"name", "SOUND", 240, 180, false, true, false, A::natural},
        {"wave", "WAVEFORM", 220, 120, false, false, false, A::natural},
        {"duration", "LENGTH", 88, 88, true, true, false, A::right},
        {"format", "FORMAT", 72, 72, true, true, false, A::natural},
        {"pool", "POOL", 120, 120, true, true, false, A::natural},
        {"tags", "TAGS", 140, 140, true, true, false, A::natural},
        {"actions", "ACTIONS", 120, 120, true, false, false, A::centre},
        {"license", "LICENSE", 110, 110, true, true, false, A::natural},
        {"size", "SIZE", 80, 80, false, true, true, A::right},
        {"why", "MATCHED BY", 130, 130, false, true, true, A::natural},
    }};
    return columns;
}

int explorerColumnIndex(std::string_view id) {
    const auto& columns = explorerColumns();
    for (int index = 0; index < kExplorerColumnCount; ++index) {
        if (columns[static_cast<std::size_t>(index)].id == id) {
            return index;
        }
    }
    // Check for -1 before using the result as an index.
    return -1;
}

ExplorerColumnLayout layoutExplorerColumns(const ExplorerColumnLayoutInput& input) {
    ExplorerColumnLayout layout;
    // A width that is not a number (or below the floor) counts as the floor.
    const double m = input.contentWidth >= 300 ? input.contentWidth : 300;
    layout.usableWidth = m;
    layout.favorite = m >= 344;
    layout.format = m >= 760;
    layout.duration = m >= 552;
    layout.pool = m >= 620;
    layout.tags = m >= 1040 && input.anyTagged;
    layout.license = m >= 1240 && input.licences;
    const auto& columns = explorerColumns();
    const auto width = [&](int column) { return columns[static_cast<std::size_t>(column)].width; };
    double optional = 0;
    optional += layout.format ? width(kFormatColumn) : 0;
    optional += layout.duration ? width(kDurationColumn) : 0;
    optional += layout.pool ? width(kPoolColumn) : 0;
    optional += layout.tags ? width(kTagsColumn) : 0;
    optional += layout.license ? width(kLicenseColumn) : 0;
    // 164 equals the table's favourite width (44) plus its actions width (120). The numbers are
    // written out here, so a change in the table does not reach them.
    double left = m - (layout.favorite ? 164 : 120) - optional;
    layout.poolWidth = width(kPoolColumn);
    if (layout.pool) {
        const double wanted = std::min(input.poolChipWidth, kExplorerPoolColumnMaxWidth) - width(kPoolColumn);
        const double room = left - width(kNameColumn) - width(kWaveColumn);
        // A negative `wanted` or `room` gives no growth. At m = 1000 without tags or licence,
        // `left` is 556 and `room` 96; a chip of 200 wants 80, so the pool column becomes 200 and
        // `left` 476.
        const double growth = std::max(std::min(wanted, room), 0.0);
        layout.poolWidth += growth;
        optional += growth;
        left -= growth;
    }
    layout.optionalWidth = optional;
    // `left` already lacks the optional columns, so a wider table can lose its waveform: 619
    // leaves 367, but 620 adds the pool column and leaves 248.
    layout.wave = left >= 300 && m >= 464;
    left = std::max(left, layout.wave ? 300.0 : 180.0);
    // With 400 left, the name gets 256 and the waveform 144. When the waveform is hidden the name
    // takes everything and waveWidth still reads 120, so look at `wave` first.
    layout.nameWidth = layout.wave ? std::max(0.64 * left, 180.0) : left;
    layout.waveWidth = std::max(left - layout.nameWidth, 120.0);
    return layout;
}

bool explorerWidthChanged(double current, double wanted) {
    // A gap of exactly 0.5 does not count as a change.
    return std::fabs(current - wanted) > 0.5;
}

double explorerEmptyViewWidth(double contentWidth) {
    return std::clamp(contentWidth - 48, 1.0, 380.0);
}

ExplorerEmptyFrame explorerEmptyViewFrame(double contentWidth, double contentHeight, double fittingHeight) {
    ExplorerEmptyFrame frame;
    frame.width = explorerEmptyViewWidth(contentWidth);
    // The upper bound is raised to at least 1 because std::clamp requires it not to be below the
    // lower one.
    frame.height = std::clamp(fittingHeight, 1.0, std::max(contentHeight, 1.0));
    frame.x = (contentWidth - frame.width) / 2;
    frame.y = (contentHeight - frame.height) / 2;
    return frame;
}

} // namespace zav
