/*
 * Computes two unrelated layouts from plain numbers and keeps no state between calls. The grid
 * settles its column count first, then places only the visible cards, row by row. The strip
 * divides its bar places among the sounds and turns each place into a slice of that sound's peak
 * bytes.
 */
#include "projects/CardGridGeometry.h"

#include <algorithm>
#include <cmath>

namespace zav {

CardGridArrangement arrangeCardGrid(double width, const CardGridMetrics& metrics,
                                    const std::vector<CardSlot>& slots) {
    CardGridArrangement result;
    result.frames.resize(slots.size());
    // Written as a negation so that a NaN width also ends here. The frames are already sized, so
    // callers can still index them by slot.
    if (!(width > 0)) {
        result.height = 400;
        return result;
    }
    int columns = 1;
    if (metrics.maximumColumns >= 2) {
        columns = metrics.maximumColumns;
        // With the default metrics two columns need 300 * 2 + 16 = 616; a width of 615 falls back
        // to one.
        while (columns >= 2 && width < metrics.minimumCard * columns + metrics.gap * (columns - 1)) {
            --columns;
        }
        columns = std::max(columns, 1);
    }
    result.columns = columns;
    // Rounded down to whole points: 701 in two columns gives 342, and the remaining point stays
    // free at the right.
    result.cardWidth = std::floor((width - metrics.gap * (columns - 1)) / columns);

    // Rows are counted over this list, so a hidden card leaves no hole, while its entries still
    // point to the original slots.
    std::vector<std::size_t> visible;
    for (std::size_t index = 0; index < slots.size(); ++index) {
        if (!slots[index].hidden) {
            visible.push_back(index);
        }
    }
    double y = 0;
    for (std::size_t rowStart = 0; rowStart < visible.size(); rowStart += std::size_t(columns)) {
        const std::size_t rowEnd = std::min(visible.size(), rowStart + std::size_t(columns));
        double rowHeight = 0;
        for (std::size_t at = rowStart; at < rowEnd; ++at) {
            rowHeight = std::max(rowHeight, slots[visible[at]].compact ? kCompactCardHeight : kCardHeight);
        }
        for (std::size_t at = rowStart; at < rowEnd; ++at) {
            const double column = double(at - rowStart);
            result.frames[visible[at]] = {(result.cardWidth + metrics.gap) * column, y, result.cardWidth, rowHeight};
        }
        y += rowHeight + metrics.gap;
    }
    // Takes off the gap after the last row; with no visible card this would be negative, hence the
    // clamp.
    result.height = std::max(0.0, y - metrics.gap);
    return result;
}

StripLayout layoutStripBars(double width, double height,
                            const std::vector<const std::vector<std::uint8_t>*>& peaks) {
    StripLayout layout;
    layout.inner = {8, 5, width - 16, height - 10};
    if (peaks.empty()) {
        return layout;
    }
    const double innerWidth = layout.inner.width;
    const std::int64_t bars = std::max<std::int64_t>(1, static_cast<std::int64_t>(std::floor(innerWidth / 3)));
    const auto n = static_cast<std::int64_t>(peaks.size());
    // An inner width of 300 has 100 places: 3 sounds get 33 each and the last place stays empty.
    // With 150 sounds each gets one, and those after the first 100 get no bar.
    const std::int64_t perSound = bars < n ? 1 : bars / n;
    const std::int64_t count = std::min(perSound * n, bars);
    const double step = innerWidth / double(bars);
    const double barWidth = std::max(step * 0.6, 1.2);
    const double middle = layout.inner.y + layout.inner.height / 2;
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int64_t k = i / perSound;
        const std::int64_t j = i - k * perSound;
        const std::vector<std::uint8_t>* bytes = peaks[std::size_t(k)];
        const auto d = bytes ? static_cast<std::int64_t>(bytes->size()) : 0;
        if (d == 0) {
            // A missing or empty sound keeps its places blank, so the bars of the others don't
            // shift.
            continue;
        }
        const std::int64_t from = std::min(d * j / perSound, d - 1);
        // The slice holds at least one byte, which max_element needs here. Ten bytes over 4 bars
        // give 0-2, 2-5, 5-7 and 7-10, ends excluded; two bytes over 4 bars use each byte twice.
        const std::int64_t to = std::min(std::max(from + 1, d * (j + 1) / perSound), d);
        const std::uint8_t loudest = *std::max_element(bytes->begin() + from, bytes->begin() + to);
        const double barHeight = std::max(layout.inner.height * std::min(double(loudest) / 100.0, 1.0), 1.5);
        layout.bars.push_back({layout.inner.x + step * double(i), middle - barHeight / 2, barWidth, barHeight});
    }
    return layout;
}

} // namespace zav
